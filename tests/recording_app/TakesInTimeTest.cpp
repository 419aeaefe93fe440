// Takes recorded over the running loopback device land where what they
// recorded was played: the device feeds its outputs back into its inputs,
// so a click the session plays comes back in the take, and once the
// device's latency is trimmed it must lie where the click lies in the
// session, whatever latency the inserts report and however long the
// player spends feeding them before the first sound.
#include "tests/recording_app/RecordingFixture.h"

#include "support/GainDelayPlugin.h"
#include "support/MessagePump.h"

#include <optional>

using recording_test::ServicesRecordingTest;

namespace
{
constexpr double rate = 44100.0;
constexpr int deviceLatency = 96 + 128;
const char* const loopback = "input=loopback;rate=44100;block=128;inputs=2;latency=96/128;pace=4";

/** Where a take's left channel first goes above half the click's level. */
std::optional<juce::int64> firstLoud (const SampleStore& store, juce::int64 from, juce::int64 length)
{
    std::vector<float> left ((size_t) length);
    store.read (0, from, (int) length, left.data());
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs (left[i]) > 0.4f)
            return (juce::int64) i;
    return std::nullopt;
}
} // namespace

TEST_F (ServicesRecordingTest, SessionTakesOverTheLoopbackLandWhereTheClickPlayed)
{
    // A click at 1 s on the first track; the take goes onto the third. An
    // insert with latency on the played track or on an empty one, a
    // latency longer than a second, a start from the middle.
    struct Case
    {
        const char* name;
        int insertTrack;          // -1: none
        int insertLatency;
        juce::int64 recordStart;
    };
    const Case cases[] = {
        { "no insert", -1, 0, 0 },
        { "latency insert on the played track", 0, 4410, 0 },
        { "latency insert on an empty track", 1, 4410, 0 },
        { "half a second of latency", 0, 22050, 0 },
        { "latency longer than a second", 0, 50000, 0 },
        { "start from the middle", 0, 4410, 30000 },
    };
    constexpr juce::int64 clickAt = 44100;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeRunningParts (loopback);
        Session& session = parts->fake.session;
        juce::AudioBuffer<float> click (2, 4410);
        click.clear();
        click.setSample (0, 0, 0.8f);
        click.setSample (1, 0, 0.8f);
        session.addAudio (click, rate, "Click", {}, 0, 0);
        session.moveClip (session.getTracks()[0].clips[0].id, 0, clickAt);
        ASSERT_EQ (session.getSampleRate(), rate);
        if (c.insertTrack >= 0)
        {
            auto fx = std::make_shared<TrackFx>();
            fx->instance = std::make_unique<wavelot::test::GainDelayPlugin> (true, 0.0f, c.insertLatency);
            session.addInsert (c.insertTrack, fx);
        }
        session.setCursor (c.recordStart);
        session.setArmed (2, true);
        session.clearHistory();
        parts->fake.shell.setView (EditorView::multitrack);

        recording().toggleRecord();
        ASSERT_TRUE (recording().isRecording());
        auto& recorder = recording().getRecorder();
        // Past the click by a fifth of a second, however long the pre-roll took.
        const auto enough = clickAt - c.recordStart + c.insertLatency + deviceLatency + 8820;
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return recorder.getFirstTakeLength() >= enough; }, 300000));
        recording().toggleRecord();
        ASSERT_FALSE (recording().isRecording());

        ASSERT_EQ (session.getTracks()[2].clips.size(), 1u);
        const auto& clip = session.getTracks()[2].clips.front();
        EXPECT_EQ (clip.start, c.recordStart);
        EXPECT_EQ (clip.offset, deviceLatency);
        const auto heard = firstLoud (*clip.source->store, clip.offset, clip.length);
        ASSERT_TRUE (heard.has_value()) << "the click came back";
        EXPECT_NEAR ((double) (clip.start + *heard - clickAt), 0.0, 1.0) << "samples late";

        TearDown();
    }
}

TEST_F (ServicesRecordingTest, APunchInOverTheLoopbackLandsWhereTheClickPlayed)
{
    // A click in the run-up of a Punch and Roll: the take, once the run-up
    // and the device's latency are skipped, lines up with the file.
    makeRunningParts (loopback);
    const auto file = folder.getChildFile ("punch-click.wav");
    {
        juce::AudioBuffer<float> audio (2, 132300);
        audio.clear();
        audio.setSample (0, 44100, 0.8f);
        audio.setSample (1, 44100, 0.8f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }
    openNow (file);
    document().setCursor (88200);

    recording().togglePunchAndRoll();
    ASSERT_TRUE (recording().isRecording());
    EXPECT_EQ (recording().getRecordStart(), 0);
    auto& recorder = recording().getRecorder();
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return recorder.getFirstTakeLength() >= 88200 + deviceLatency + 4410; },
                                           300000));

    // The take as the stop hands it over, before the run-up is cut off.
    recorder.clearRecordingFlags();
    const auto stores = recorder.stop();
    ASSERT_EQ (stores.size(), 1u);
    ASSERT_NE (stores[0], nullptr);
    const auto heard = firstLoud (*stores[0], deviceLatency, 88200);
    ASSERT_TRUE (heard.has_value()) << "the click came back";
    EXPECT_NEAR ((double) (*heard - 44100), 0.0, 1.0) << "samples late";

    parts->window.stopTransport();
    EXPECT_FALSE (recording().isRecording());
}
