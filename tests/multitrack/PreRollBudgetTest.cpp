// The session player's callbacks around a start, a seek and a skip on a
// session with a delaying insert beside a costly one without latency: the
// pre-roll feeds only the delaying chain, but the first block that sounds
// runs both, and no callback may cost more than the device period while a
// steady block fits in it. Timed on a clock driven by the inserts' work, so
// the costs are exact however busy the machine.
#include "tests/multitrack/SessionFixtures.h"
#include "tests/multitrack/WorkClock.h"

#include "playback/SessionPlayer.h"

#include "support/GainDelayPlugin.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
float ramp (int, int i) { return (float) (i + 1) / 262144.0f; }

GainDelayPlugin& addPlugin (Session& session, int track, int delay)
{
    auto fx = std::make_shared<TrackFx>();
    auto plugin = std::make_unique<GainDelayPlugin> (true, 0.0f, delay);
    auto& insert = *plugin;
    fx->instance = std::move (plugin);
    session.addInsert (track, fx);
    return insert;
}
} // namespace

TEST (SessionPlayer, NoCallbackOverrunsThePeriodWhenASteadyBlockFitsInIt)
{
    // Shares of the period a block costs through each chain: the delaying
    // one (a tenth of a second of latency) and the one without latency.
    struct Case
    {
        int block;
        double delaying, plain;
    };
    const Case cases[] = {
        { 512, 0.2, 0.5 }, { 512, 0.05, 0.9 }, { 512, 0.1, 0.8 }, { 512, 0.3, 0.6 }, { 512, 0.45, 0.5 },
        { 128, 0.2, 0.5 }, { 128, 0.05, 0.9 }, { 128, 0.1, 0.8 }, { 128, 0.3, 0.6 }, { 128, 0.45, 0.5 },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.block) + ": " + juce::String (c.delaying) + " + " + juce::String (c.plain);
        Session session;
        keepTracks (session, 2);
        addStoreClip (session, generatedStore (200000, 2, ramp), 0, 0);
        addStoreClip (session, constantStore (200000, 0.25f), 1, 0);
        WorkClock clock;
        clock.watch (addPlugin (session, 0, 4410), c.delaying);
        clock.watch (addPlugin (session, 1, 0), c.plain);
        SessionPlayer player (session);
        player.useClock (clock);
        juce::AudioBuffer<float> buffer (2, c.block);
        const double period = c.block / WorkClock::rate;

        // Plays callbacks until one sounds; the costliest of them, in periods.
        const auto untilSound = [&] (juce::int64 heardFrom, const char* event) {
            double worst = 0.0;
            for (int callbacks = 0; callbacks < 200; ++callbacks)
            {
                const double before = clock.seconds();
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, c.block));
                worst = std::max (worst, (clock.seconds() - before) / period);
                if (buffer.getMagnitude (0, 0, c.block) > 0.0f)
                {
                    EXPECT_NEAR (buffer.getSample (0, 0), ramp (0, (int) heardFrom) + 0.25f, 1.0e-6f)
                        << name << ", " << event << ": the first block sounds where it was asked to";
                    return worst;
                }
            }
            ADD_FAILURE() << name << ", " << event << ": no sound";
            return worst;
        };

        player.startRange (1000, 190000, false);
        EXPECT_LE (untilSound (1000, "start"), 1.0 + 1.0e-9) << name << ": a callback after the start overran";
        for (int i = 0; i < 4; ++i)
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, c.block));
        player.setNextReadPosition (60000);
        EXPECT_LE (untilSound (60000, "seek"), 1.0 + 1.0e-9) << name << ": a callback after the seek overran";
        const auto at = player.getNextReadPosition();
        player.skip (30000);
        EXPECT_LE (untilSound (at + 30000, "skip"), 1.0 + 1.0e-9) << name << ": a callback after the skip overran";
    }
}
