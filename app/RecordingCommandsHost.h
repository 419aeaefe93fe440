#pragma once

#include "recording/RecordInputs.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The recorder's commands: recording, monitoring, punch-and-roll and the
    Edit View's record input. Message thread only. */
class RecordingCommandsHost
{
public:
    virtual ~RecordingCommandsHost() = default;

    virtual bool isRecording() const = 0;
    virtual void toggleRecord() = 0;

    virtual bool isMonitoring() const = 0;
    virtual void toggleMonitoring() = 0;
    virtual void togglePunchAndRoll() = 0;

    /** The Edit View's record-input choices (names and device channel
        pairs) and the one in use. */
    virtual juce::StringArray getRecordInputNames() const = 0;
    virtual std::vector<InputPair> getRecordInputPairs() const = 0;
    virtual InputPair getRecordInputPair() const = 0;
    virtual void setRecordInputPair (InputPair pair) = 0;
};
