#pragma once

#include "FakeServices.h"
#include "recording/RecordingShell.h"

namespace app_test
{
/** What recording asks of the window beyond the services, answered from
    the fake services of a test run: their document, views and session, and
    a transport panel of its own; no start of playback is reported and there
    are no open files. */
class ServicesRecordingShell : public RecordingShell
{
public:
    explicit ServicesRecordingShell (FakeServices& services) : fake (services) {}

    AudioDocument& getDocument() override                       { return fake.document; }
    WaveformView& getWaveformView() override                    { return fake.waveformView; }
    TransportPanel& getTransportPanel() override                { return panel; }
    Session* getSession() override                              { return &fake.session; }
    MultitrackView* getMultitrackView() override                { return &fake.multitrackView; }
    void reportStart (PlaybackController::Start) override       {}
    void newFile() override                                     {}
    void refreshFileList() override                             {}

protected:
    FakeServices& fake;
    TransportPanel panel;
};
} // namespace app_test
