// A recording on the running virtual device, over the services of a test
// run: the timer drains the take while the device thread fills the ring,
// and the waveform shows it grow.
#include "tests/recording_app/RecordingFixture.h"
#include "app/MicCheckController.h"
#include "ui/TimeRuler.h"

#include "support/CapturedLog.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/Scratch.h"

using recording_test::ServicesRecordingTest;

TEST_F (ServicesRecordingTest, RecordingTwoSecondsOfASineIntoAnEmptyEditView)
{
    wavelot::test::CapturedLog log;
    makeRunningParts ("input=sine:440;rate=48000;block=512;inputs=2;latency=96/128;pace=4");

    recording().toggleRecord();
    ASSERT_TRUE (recording().isRecording());
    auto& recorder = recording().getRecorder();
    // Waits for the recorded length, however long a busy machine takes to
    // bring it (the limit only ends a test that would otherwise hang).
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return recorder.getFirstTakeLength() >= 48000; }, 300000));

    // Half way: the growing take is drawn in the record colour.
    timerTick();
    auto& view = waveformView();
    const auto picture = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
    EXPECT_TRUE (wavelot::test::writePng (picture, wavelot::test::snapshotFolder().getChildFile ("record-live-take.png")).existsAsFile());
    int red = 0;
    for (int x = 0; x < picture.getWidth(); x += 2)
        for (int y = 0; y < picture.getHeight(); y += 2)
        {
            const auto c = picture.getPixelAt (x, y);
            red += c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90 ? 1 : 0;
        }
    EXPECT_GT (red, 50) << "the live take is drawn";

    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return recorder.getFirstTakeLength() >= 96000; }, 300000));
    recording().toggleRecord();
    EXPECT_FALSE (recording().isRecording());

    const auto& document = this->document();
    const auto status = this->status();
    // At least the two seconds waited for; the device may have brought more
    // before the stop was seen, and the status tells what was kept.
    EXPECT_EQ (status, "Recorded " + formatTime (document.getLength(), 48000.0) + " - Save As to keep it");
    EXPECT_TRUE (status.endsWith (" - Save As to keep it")) << status;
    EXPECT_GE (document.getLength(), 96000);
    EXPECT_EQ (document.getSampleRate(), 48000.0);
    EXPECT_EQ (document.getSourceBits(), 24);
    EXPECT_TRUE (document.isModified());
    EXPECT_EQ (document.getFile(), juce::File());

    // The take is the device's sine: half level, not silence.
    float min = 0.0f, max = 0.0f;
    document.getLayout()->getMinMax (0, 1000, 90000, min, max);
    EXPECT_NEAR (max, 0.5f, 0.01f);
    EXPECT_NEAR (min, -0.5f, 0.01f);

    const auto text = log.lines.joinIntoString ("\n");
    EXPECT_TRUE (text.contains ("Audio device: Virtual / Virtual Audio, 48000 Hz, 512-sample buffer, 2 of 2 inputs on")) << text;
    EXPECT_TRUE (text.contains ("Recording started (Edit View) at 48000 Hz, ")) << text;
}

TEST_F (ServicesRecordingTest, MicCheckIsRefusedWhileRecording)
{
    makeRunningParts ("input=sine:440;rate=48000;block=512;inputs=2;latency=96/128;pace=4");

    MicCheckController micCheck { parts->fake.services, recording(), parts->fake.session };

    recording().toggleRecord();
    ASSERT_TRUE (recording().isRecording());
    micCheck.open();
    EXPECT_EQ (status(), "Stop recording before the mic check");
    wavelot::test::pumpFor (50);
    EXPECT_EQ (micCheck.getWindow(), nullptr);
    EXPECT_TRUE (recording().isRecording()) << "the refusal leaves the recording running";

    recording().toggleRecord();
    EXPECT_FALSE (recording().isRecording());
}

TEST_F (ServicesRecordingTest, RecordingOntoTwoArmedTracksOverTheLoopback)
{
    // The outputs come back as the inputs 96 + 128 samples later (a loopback
    // cannot be shorter than a block).
    wavelot::test::CapturedLog log;
    makeRunningParts ("input=loopback;rate=48000;block=128;inputs=2;latency=96/128;pace=4");

    // A click on the third track, half a second in; the first two armed.
    Session& session = parts->fake.session;
    constexpr juce::int64 clickAt = 24010; // not on a block boundary
    juce::AudioBuffer<float> click (2, 4800);
    click.clear();
    click.setSample (0, 0, 0.8f);
    click.setSample (1, 0, 0.8f);
    session.addAudio (click, 48000.0, "Click", {}, 2, 0);
    session.moveClip (session.getTracks()[2].clips[0].id, 2, clickAt);
    ASSERT_EQ (session.getSampleRate(), 48000.0);
    session.clearHistory();
    session.setArmed (0, true);
    session.setArmed (1, true);
    parts->fake.shell.setView (EditorView::multitrack);

    // Every track header offers the device's inputs.
    auto& view = multitrackView();
    ASSERT_GT (view.getNumHeaders(), 2);
    const auto& inputBox = view.getHeader (2)->inputBox;
    juce::StringArray offered;
    for (int i = 0; i < inputBox.getNumItems(); ++i)
        offered.add (inputBox.getItemText (i));
    EXPECT_EQ (offered, juce::StringArray ({ "In 1+2", "In 1", "In 2" }));

    recording().toggleRecord();
    ASSERT_TRUE (recording().isRecording());
    auto& recorder = recording().getRecorder();
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return recorder.getFirstTakeLength() >= 24000; }, 30000));

    // The takes grow on the armed tracks, not on the third.
    timerTick();
    ASSERT_GT (view.getWidth(), MultitrackView::headerWidth);
    const auto picture = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
    const auto laneTop = [&] (int track)
    {
        return picture.getPixelAt ((int) view.timeToX (0) + 3, view.trackTop (track) + MultitrackView::clipInset + 2);
    };
    EXPECT_EQ (laneTop (0), juce::Colour (0xFF8A1C22));
    EXPECT_EQ (laneTop (1), juce::Colour (0xFF8A1C22));
    EXPECT_NE (laneTop (2), juce::Colour (0xFF8A1C22));

    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return recorder.getFirstTakeLength() >= 48000; }, 30000));
    recording().toggleRecord();
    ASSERT_FALSE (recording().isRecording());

    const auto status = this->status();
    EXPECT_TRUE (status.endsWith (" onto 2 tracks (latency trimmed: 224 samples)")) << status;

    for (int t = 0; t < 2; ++t)
    {
        SCOPED_TRACE (t);
        ASSERT_EQ (session.getTracks()[(size_t) t].clips.size(), 1u);
        const auto& clip = session.getTracks()[(size_t) t].clips.front();
        EXPECT_EQ (clip.source->name, "Track " + juce::String (t + 1) + " take 1");
        EXPECT_EQ (clip.start, 0);
        EXPECT_EQ (clip.offset, 224);

        // The click is heard in the take once, where it lies in the session.
        std::vector<float> left ((size_t) clip.length);
        clip.source->store->read (0, clip.offset, (int) clip.length, left.data());
        std::vector<juce::int64> heard;
        for (size_t i = 0; i < left.size(); ++i)
            if (std::abs (left[i]) > 0.05f)
                heard.push_back (clip.start + (juce::int64) i);
        EXPECT_EQ (heard, std::vector<juce::int64> { clickAt });
    }

    const auto text = log.lines.joinIntoString ("\n");
    EXPECT_TRUE (text.contains ("Recording started onto 2 track(s) at 48000 Hz, ")) << text;
}

TEST_F (ServicesRecordingTest, RecordingIntoAnEmptySessionTakesTheDeviceRate)
{
    makeRunningParts ("input=sine:440;rate=48000;block=512;inputs=2;latency=96/128;pace=4");

    // Nothing to play, a second in at 44100 Hz, two tracks armed.
    Session& session = parts->fake.session;
    ASSERT_TRUE (session.isEmpty());
    ASSERT_EQ (session.getSampleRate(), 44100.0);
    session.setCursor (44100);
    session.setArmed (0, true);
    session.setArmed (3, true);
    parts->fake.shell.setView (EditorView::multitrack);

    recording().toggleRecord();
    ASSERT_TRUE (recording().isRecording()) << "an empty session still runs the transport for the capture";
    auto& recorder = recording().getRecorder();
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return recorder.getFirstTakeLength() >= 9600; }, 30000));
    recording().toggleRecord();

    EXPECT_EQ (session.getSampleRate(), 48000.0);
    for (const int t : { 0, 3 })
    {
        SCOPED_TRACE (t);
        ASSERT_EQ (session.getTracks()[(size_t) t].clips.size(), 1u);
        EXPECT_EQ (session.getTracks()[(size_t) t].clips[0].start, 48000) << "the record start at the new rate";
        EXPECT_EQ (session.getTracks()[(size_t) t].clips[0].offset, 224);
    }
    EXPECT_TRUE (status().endsWith (" onto 2 tracks (latency trimmed: 224 samples)"))
        << status();
}
