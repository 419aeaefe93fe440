// Recording onto armed tracks through the recording controller, on a shell
// of its own: the session plays while the takes grow, the takes are drawn on
// their tracks, and stopping places them as clips.
#include "recording/RecordingController.h"
#include "document/DocumentEditTarget.h"
#include "multitrack/SessionEditTarget.h"
#include "tests/multitrack/SessionFixtures.h"
#include "support/CapturedLog.h"
#include "tests/recording/FakeAudioDevice.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
/** The window around the recording, showing the Multitrack View: its
    services (a player whose "session playback" is its transport over a
    second of silence, jobs at once, warnings kept, the status on its
    transport panel, the players put back counted) and its recording shell. */
class SessionShell : public RecordingShell,
                     public EditorShell,
                     public EditApplier,
                     public StatusLine,
                     public TaskRunner
{
public:
    SessionShell()
    {
        // JUCE leaves a new buffer's samples uninitialised. The source below reads this buffer in
        // place, so clearing it here still reaches the source, although that was built earlier.
        silence.clear();
        transport().setSource (&source);
        transport().prepareToPlay (512, 48000.0);
        // laneTop() takes a snapshot of the view's local bounds, so the view needs a real size
        // even though it never goes on screen.
        view.setSize (1200, 700);
        views.setCurrentView (EditorView::multitrack);

        // A cursor to go back to, left from an earlier playback.
        playback.setReturnPosition (0);
    }

    // Runs before any member is destroyed, so the transport lets go of the source while both still
    // exist.
    ~SessionShell() override { transport().setSource (nullptr); }

    PlaybackTransport& transport()                              { return playback.getTransport(); }

    // The recording shell
    AudioDocument& getDocument() override                       { return document; }
    WaveformView& getWaveformView() override                    { return waveform; }
    TransportPanel& getTransportPanel() override                { return panel; }
    Session* getSession() override                              { return &session; }
    MultitrackView* getMultitrackView() override                { return &view; }

    // Stands in for session playback. It notes the requested range as "start..end" and runs the
    // transport over the silence from 0, whatever the range. With canPlay off it notes nothing,
    // leaves the transport alone and returns false, which the controller must take as a refusal to
    // record.
    bool playSessionRange (juce::int64 start, juce::int64 end) override
    {
        if (! canPlay)
        {
            panel.setStatus ("No output device");
            return false;
        }
        played.add (juce::String (start) + ".." + juce::String (end));
        transport().setPosition (0.0);
        transport().start();
        return true;
    }

    void reportStart (PlaybackController::Start) override       {}
    void newFile() override                                     {}
    void refreshFileList() override                             {}

    // The main window
    void setView (EditorView shown) override                    { views.setCurrentView (shown); }
    void refreshMenus() override                                {}
    void updateTitle() override                                 {}
    // The controller is made after the shell and attached only between SetUp() and TearDown(), so
    // a null pointer has to count as not recording.
    bool isRecording() const noexcept override                  { return controller != nullptr && controller->isRecording(); }
    bool refuseWhileRecording() override                        { return isRecording(); }

    // A recording in progress is finished through the controller first, so that its takes are
    // placed, and only then is the transport stopped.
    void stopTransport() override
    {
        if (controller != nullptr && controller->isRecording())
            controller->stopRecording();
        transport().stop();
    }

    // The road of edits
    void applyEdit (AudioDocument&, const std::function<void()>& edit) override { edit(); }
    AudioDocument* findDocument (const juce::String&) override   { return nullptr; }
    void detachPlayer() override                                {}
    // Counted so that tests can tell whether the player was put back: once when the session
    // changes its rate, not at all when it keeps it.
    void attachPlayer() override                                { ++attaches; }

    // The status line
    void setStatus (const juce::String& text) override          { panel.setStatus (text); }
    // Kept as "title: text", the form that the tests compare against.
    void showWarning (const juce::String& title, const juce::String& text) override { warnings.add (title + ": " + text); }
    const juce::String& getLastWarning() const noexcept override { return lastWarning; }

    // Jobs run at once
    void runStaged (const juce::String&, bool, std::function<bool (const StagedProgress&)> job,
                    Completion completion) override
    {
        // The job runs on the calling thread with a progress callback that returns true each time,
        // and completion follows before runStaged() returns. Tests can therefore check results
        // straight after the call, without a message loop.
        const bool ok = job ([] (float, const juce::String&) { return true; });
        completion (ok, false);
    }

    // Declaration order matters from here to the services: the views, targets and controllers
    // below are built from members above them, and C++ destroys them in reverse order.
    AudioDocument document;
    WaveformView waveform { document };
    TransportPanel panel;
    juce::AudioBuffer<float> silence { 2, 48000 };
    // The false means the samples are not copied, so the silence buffer must be declared before
    // the source and outlive it.
    juce::MemoryAudioSource source { silence, false };
    Session session;
    MultitrackView view { session };
    DocumentEditTarget documentTarget { document };
    SessionEditTarget sessionTarget { session };
    ViewTargets views { { documentTarget, waveform }, { sessionTarget, view } };
    PlaybackController playback { document, documentTarget };
    juce::Component window;
    AlertQueue alerts;
    CommandRegistry commands;
    // The shell passes itself four times, once for each role it plays for the services. Its fifth
    // role, the recording shell, goes to the controller separately.
    EditorServices services { views, playback, *this, *this, *this, *this, commands, window, alerts, true };

    // Not owned; the fixture sets it in SetUp() and clears it in TearDown().
    RecordingController* controller = nullptr;
    bool canPlay = true;
    juce::StringArray played, warnings;
    juce::String lastWarning;
    int attaches = 0;
};

// Drives the controller without an audio thread or a timer: feed() plays the device callback and
// recordingTick() the timer, so each test decides exactly how many samples arrive and when they
// are drained.
class SessionRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepTracks (shell.session, 3);
        // The checks that come before a recording are replaced, so the tests depend neither on a
        // real input nor on the disk of the machine: any input opens, and the volume reports 2^40
        // bytes free.
        controller.openInput = [] (juce::String&) { return true; };
        controller.freeBytesOnVolume = [] (const juce::File&) { return (juce::int64) 1 << 40; };
        shell.controller = &controller;

        // 48 kHz, four inputs, 96 + 128 samples of latency.
        device.setInputs (4);
        device.inputLatency = 96;
        device.outputLatency = 128;
        // Must come after the inputs and latencies are set, as this call is where the recorder
        // meets the device. The two latencies add up to the 224 samples trimmed from the takes.
        controller.getRecorder().audioDeviceAboutToStart (&device);
    }

    // The controller is declared after the shell and so is destroyed before it; clearing the
    // pointer keeps the shell from calling a controller that is gone.
    void TearDown() override { shell.controller = nullptr; }

    /** Runs the device callback for that many samples, input c holding (c + 1) / 10. */
    void feed (int samples)
    {
        // Sends blocks of 512 and a shorter last one: 1584 samples go as 512 + 512 + 512 + 48. It
        // never ticks, so what it feeds stays in the recorder's ring until someone else drains it.
        while (samples > 0)
        {
            const int n = std::min (512, samples);
            for (int c = 0; c < in.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (in.getWritePointer (c), (float) (c + 1) / 10.0f, n);
            controller.getRecorder().audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 4,
                                                                       out.getArrayOfWritePointers(), 2, n, {});
            samples -= n;
        }
    }

    /** Feeds and ticks in 1584-sample steps (33 ms at 48 kHz). */
    void record (int samples)
    {
        // Ticking after each step keeps the ring nearly empty, as a running timer would. 48000
        // samples make 30 full steps and one of 480.
        while (samples > 0)
        {
            const int n = std::min (1584, samples);
            feed (n);
            controller.recordingTick();
            samples -= n;
        }
    }

    /** The colour of the top of the lane of a track at a session position. */
    juce::Colour laneTop (int track, juce::int64 position)
    {
        // Paints the whole view afresh on each call, so the colour shows the state at that moment.
        // The pixel is taken 3 to the right of the position and 2 below the clip inset, to land
        // inside a clip that starts there instead of on its edge.
        const auto image = shell.view.createComponentSnapshot (shell.view.getLocalBounds());
        return image.getPixelAt ((int) shell.view.timeToX (position) + 3,
                                 shell.view.trackTop (track) + MultitrackView::clipInset + 2);
    }

    // One line per clip, in track order and then in the order the track holds them; a track
    // without clips adds no line, so comparing the whole list also proves that nothing landed
    // elsewhere.
    std::vector<std::string> clips()
    {
        std::vector<std::string> lines;
        for (size_t t = 0; t < shell.session.getTracks().size(); ++t)
            for (const auto& clip : shell.session.getTracks()[t].clips)
                lines.push_back ((juce::String ((int) t) + ": " + clip.source->name + " at " + juce::String (clip.start)
                                  + " from " + juce::String (clip.offset) + " for " + juce::String (clip.length)
                                  + " ch " + juce::String (clip.source->store->numChannels))
                                     .toStdString());
        return lines;
    }

    // The shell comes first because the controller is built from it and must be destroyed before
    // it.
    SessionShell shell;
    RecordingController controller { shell.services, shell };
    FakeAudioDevice device;
    juce::AudioBuffer<float> in { 4, 512 };
    juce::AudioBuffer<float> out { 2, 512 };
};

const juce::Colour recordingTitle (0xFF8A1C22);
} // namespace

TEST_F (SessionRecording, ArmedTracksRecordTheirOwnInputsWhileTheSessionPlays)
{
    auto& session = shell.session;
    session.setArmed (0, true);
    session.setArmed (2, true);
    // Input 3 alone, with -1 for no second channel: the take becomes mono and holds 0.4, the level
    // feed() gives the fourth input.
    session.setTrackInputs (2, 3, -1);
    session.setCursor (22050);
    session.setVisibleRange (session.getViewStart(), 441000);

    controller.toggleRecord();
    ASSERT_TRUE (controller.isRecording());
    EXPECT_TRUE (controller.isRecordingIntoSession());
    EXPECT_EQ (controller.getRecordTracks(), (std::vector<int> { 0, 2 }));
    // Six hours are 21600 s * 44100 = 952560000 samples, and the cursor adds 22050.
    EXPECT_EQ (shell.played, juce::StringArray ("22050..952582050")) << "six hours from the cursor";
    // The shell's constructor left a return position of 0; starting a recording has to drop it.
    EXPECT_EQ (shell.playback.getReturnPosition(), -1);

    // The capture began with the first block the transport played.
    record (48000);
    EXPECT_EQ (controller.getRecorder().getFirstTakeLength(), 48000);
    EXPECT_EQ (shell.panel.getStatus(), "Recording 0:01.000 onto 2 tracks  -  Stop or Space to finish");
    // The recorder counts at 48000 Hz but the session is still at 44100 Hz, so 48000 captured
    // samples move the head by 44100.
    EXPECT_EQ (shell.panel.getPosition(), 22050 + 44100) << "the head in session samples";

    // The takes grow on their own tracks.
    EXPECT_EQ (laneTop (0, 22050), recordingTitle);
    // Track 1 is not armed and serves as the counter-check.
    EXPECT_NE (laneTop (1, 22050), recordingTitle);
    EXPECT_EQ (laneTop (2, 22050), recordingTitle);

    controller.toggleRecord();
    EXPECT_FALSE (controller.isRecording());
    EXPECT_NE (laneTop (0, 22050), recordingTitle) << "the live takes are gone";

    // An empty session took the device's rate: the cursor moved with it.
    EXPECT_EQ (session.getSampleRate(), 48000.0);
    // The cursor at 22050 becomes 22050 * 48000 / 44100 = 24000. The latency is skipped by the
    // clip's offset, not cut from the store, which leaves 48000 - 224 = 47776 samples.
    EXPECT_EQ (clips(), (std::vector<std::string> { "0: Track 1 take 1 at 24000 from 224 for 47776 ch 2",
                                                    "2: Track 3 take 1 at 24000 from 224 for 47776 ch 1" }));
    // The status gives the length after the trim: 47776 / 48000 = 0.995 s.
    EXPECT_EQ (shell.panel.getStatus(), "Recorded 0:00.995 onto 2 tracks (latency trimmed: 224 samples)");
    EXPECT_EQ (shell.attaches, 1) << "the player follows the new rate";

    // Each take holds its own input.
    float left = 0, mono = 0;
    session.getTracks()[0].clips[0].source->store->read (0, 1000, 1, &left);
    session.getTracks()[2].clips[0].source->store->read (0, 1000, 1, &mono);
    EXPECT_FLOAT_EQ (left, 0.1f);
    EXPECT_FLOAT_EQ (mono, 0.4f);

    // The whole recording is one undo step.
    session.undo();
    EXPECT_TRUE (session.isEmpty());
}

TEST_F (SessionRecording, NothingArmedRecordsOntoTheSelectedTrackFromTheSelection)
{
    auto& session = shell.session;
    // A clip already in the session is what makes it keep its 44100 Hz, unlike the empty session
    // of the test before.
    addStoreClip (session, constantStore (44100, 0.1f), 0, 0);
    session.selectTrack (1);
    session.setSelection (4410, 8820);
    // The cursor is set away from the selection, so a start of 4410 can only have come from the
    // selection.
    session.setCursor (100);

    // The second pass finds the track armed by the first and the selection still in place, so its
    // take starts at the same position under the next number.
    for (int take = 1; take <= 2; ++take)
    {
        controller.toggleRecord();
        ASSERT_TRUE (controller.isRecording());
        EXPECT_TRUE (session.getTracks()[1].arm);
        EXPECT_EQ (controller.getRecordStart(), 4410);
        record (4800);
        controller.stopRecording();
        EXPECT_EQ (controller.getTakeCounter(), take);
    }

    // The session kept its rate: the takes went in converted, trimmed first.
    EXPECT_EQ (session.getSampleRate(), 44100.0);
    ASSERT_EQ (session.getTracks()[1].clips.size(), 2u);
    EXPECT_EQ (session.getTracks()[1].clips[0].source->name, "Track 2 take 1");
    EXPECT_EQ (session.getTracks()[1].clips[1].source->name, "Track 2 take 2");
    EXPECT_EQ (session.getTracks()[1].clips[1].start, 4410);
    // 4576 samples remain after the trim, about 4204 at 44100 Hz; the tolerance allows for
    // rounding in the conversion.
    EXPECT_NEAR ((double) session.getTracks()[1].clips[1].length, (4800 - 224) * 44100.0 / 48000.0, 2.0);
    EXPECT_EQ (shell.attaches, 0);
}

TEST_F (SessionRecording, ASessionThatCannotPlayRecordsNothing)
{
    shell.canPlay = false;
    shell.session.setArmed (0, true);

    controller.toggleRecord();
    EXPECT_FALSE (controller.isRecording());
    // 4800 samples are above the minimum length of a take, so a capture left running would have
    // had enough to make a clip.
    feed (4800);
    controller.recordingTick();
    EXPECT_TRUE (shell.session.isEmpty());
    EXPECT_EQ (shell.panel.getStatus(), "No output device");
}

TEST_F (SessionRecording, AFailedFirstTakeIsNamedAndTheOthersAreKept)
{
    shell.session.setArmed (0, true);
    shell.session.setArmed (1, true);

    // The first take's disk failed before it got anything.
    controller.toggleRecord();
    // Set before any samples are fed, so this writer has nothing to keep while the second one goes
    // on.
    controller.getRecorder().getWriter (0)->failed = true;
    record (19200);
    controller.stopRecording();

    EXPECT_TRUE (shell.session.getTracks()[0].clips.empty());
    ASSERT_EQ (shell.session.getTracks()[1].clips.size(), 1u);
    EXPECT_EQ (shell.session.getTracks()[1].clips[0].length, 19200 - 224);
    // Length and track count come from the take that was kept: (19200 - 224) / 48000 = 0.395 s
    // onto 1 track.
    EXPECT_EQ (shell.panel.getStatus(), "Recorded 0:00.395 onto 1 track (latency trimmed: 224 samples)");
    EXPECT_EQ (shell.warnings, juce::StringArray ("Recording failed: Recording failed on Track 1: could not write to disk"));
}

TEST_F (SessionRecording, AudioLostToASlowDiskIsReportedAndMarksTheTake)
{
    CapturedLog log;
    shell.session.setArmed (0, true);

    // The disk never drains the 20-second ring: the last 4,801 samples find it full.
    controller.toggleRecord();
    ASSERT_TRUE (controller.isRecording());
    // feed() and not record(): without ticks nothing empties the ring. Of 964800 samples 959999
    // fit, and the 4801 lost are 100 ms.
    feed (48000 * 20 + 4800);
    controller.stopRecording();

    ASSERT_EQ (shell.session.getTracks()[0].clips.size(), 1u) << "the take is kept";
    EXPECT_EQ (shell.session.getTracks()[0].clips[0].source->name, "Track 1 take 1 (gaps)");
    // 959999 - 224 = 959775 samples, or 19.995 s. The loss is added to the usual status, not put
    // in its place.
    EXPECT_EQ (shell.panel.getStatus(), "Recorded 0:19.995 onto 1 track (latency trimmed: 224 samples)"
                                        " - Recording lost 100 ms because the disk could not keep up");
    EXPECT_TRUE (log.lines.contains ("Recording lost 100 ms because the disk could not keep up")) << log.lines.joinIntoString ("\n");

    // A recording that kept up says nothing of losses.
    controller.toggleRecord();
    record (4800);
    controller.stopRecording();
    // The take number goes on from the first recording, but neither the gaps mark nor the count of
    // lost samples may carry over.
    EXPECT_EQ (shell.session.getTracks()[0].clips.back().source->name, "Track 1 take 2");
    EXPECT_FALSE (shell.panel.getStatus().contains ("lost"));
}
