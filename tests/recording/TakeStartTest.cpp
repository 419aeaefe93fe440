// Takes recorded against a session played through the transport, over a
// loopback: each device callback plays the transport's block, then hands
// it to the recorder as its input, so a click the session plays comes back
// in the take. The session player holds its start silent while it feeds a
// costly insert its pre-roll, and the framework's resampler in front of it
// (there even at ratio 1) pulls it in pieces that do not line up with the
// device's blocks: the take must start with the first sample heard, so
// that the click lies in the take where it lies in the session. Timed on a
// clock driven by the insert's work, so the pre-roll is the same however
// busy the machine. A device at another rate than the session's may be off
// by the resampler's own smear of the click's edge.
#include "recording/Recorder.h"

#include "playback/SessionPlayer.h"
#include "tests/multitrack/SessionFixtures.h"
#include "tests/multitrack/WorkClock.h"
#include "tests/recording/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace wavelot::test;

namespace
{
constexpr double rate = 44100.0;
constexpr juce::int64 clickAt = 44100;

/** Where a take's left channel first goes above half the click's level (the click is a step up). */
std::optional<juce::int64> firstLoud (const SampleStore& store)
{
    std::vector<float> left ((size_t) store.length);
    store.read (0, 0, (int) store.length, left.data());
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs (left[i]) > 0.4f)
            return (juce::int64) i;
    return std::nullopt;
}
} // namespace

TEST (Recorder, ATakeOverACostlyInsertStartsWithTheFirstSampleHeard)
{
    // An insert with a second of latency costing a share of real time: the
    // cheap one is fed its pre-roll within the first callback, the dearer
    // ones over several.
    struct Case
    {
        int block;
        double cost;
        juce::int64 recordStart;
        double deviceRate = rate;
    };
    const Case cases[] = {
        { 512, 0.001, 0 }, { 512, 0.02, 0 }, { 512, 0.05, 0 }, { 512, 0.1, 0 }, { 512, 0.2, 0 }, { 512, 0.1, 30000 },
        { 128, 0.001, 0 }, { 128, 0.02, 0 }, { 128, 0.05, 0 }, { 128, 0.1, 0 }, { 128, 0.2, 0 }, { 128, 0.1, 30000 },
        { 512, 0.05, 0, 48000.0 }, { 128, 0.1, 0, 48000.0 }, { 512, 0.1, 30000, 32000.0 },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.block) + " at " + juce::String (c.cost) + " from " + juce::String (c.recordStart)
                        + ", device at " + juce::String (c.deviceRate);
        Session session;
        keepTracks (session, 2);
        addStoreClip (session, generatedStore ((int) clickAt * 2, 2, [] (int, int i) { return i >= clickAt ? 0.8f : 0.0f; }),
                      0, 0);
        auto fx = std::make_shared<TrackFx>();
        auto plugin = std::make_unique<GainDelayPlugin> (true, 0.0f, (int) rate);
        const WorkClock clock (*plugin, c.cost);
        fx->instance = std::move (plugin);
        session.addInsert (0, fx);

        SessionPlayer player (session);
        player.useClock (clock);
        PlaybackTransport transport;
        transport.setSource (&player, 0, nullptr, rate);
        transport.prepareToPlay (c.block, c.deviceRate);

        Recorder recorder;
        FakeAudioDevice device;
        device.sampleRate = c.deviceRate;
        device.blockSize = c.block;
        recorder.audioDeviceAboutToStart (&device);
        recorder.start ({ { 0, 1 } }, &transport);
        player.startRange (c.recordStart, c.recordStart + (juce::int64) rate * 3, false);
        transport.start();

        juce::AudioBuffer<float> played (2, c.block), unused (2, c.block);
        const auto clickInTake = (juce::int64) std::llround ((double) (clickAt - c.recordStart) * c.deviceRate / rate);
        for (int callbacks = 0; recorder.getFirstTakeLength() < clickInTake + 4410; ++callbacks)
        {
            ASSERT_LT (callbacks, 10000) << name;
            transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&played, 0, c.block));
            recorder.audioDeviceIOCallbackWithContext (played.getArrayOfReadPointers(), 2, unused.getArrayOfWritePointers(), 2,
                                                       c.block, {});
            recorder.writePending();
        }

        recorder.clearRecordingFlags();
        const auto stores = recorder.stop();
        ASSERT_EQ (stores.size(), 1u);
        ASSERT_NE (stores[0], nullptr);
        const auto heard = firstLoud (*stores[0]);
        ASSERT_TRUE (heard.has_value()) << name << ": the click came back";
        EXPECT_NEAR ((double) (*heard - clickInTake), 0.0, c.deviceRate == rate ? 0.0 : 2.0)
            << name << ": where the take starts, against the first sample heard";

        transport.releaseResources(); // nothing plays it now: the stop need not wait for a fade
        transport.stop();
        transport.setSource (nullptr);
    }
}
