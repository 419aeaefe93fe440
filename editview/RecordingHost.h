#pragma once

/** What the Edit View's transport keys ask of the recorder. Message thread only. */
class RecordingHost
{
public:
    virtual ~RecordingHost() = default;

    virtual bool isRecording() const = 0;
    virtual void toggleRecord() = 0;
};
