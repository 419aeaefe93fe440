/*
 * Renders small synthetic sessions into a buffer and compares chosen samples with values worked
 * out beforehand. Stores hold either constants, which show a gain directly, or a ramp, whose value
 * differs from one sample to the next and so shows a timing error of a single sample. A test
 * builds its session, sets volumes, fades, inserts or ducking, calls render or renderOffline and
 * then reads the output. Inserts are GainDelayPlugin objects with a known gain and delay, and
 * their counters tell how the engine called them.
 */
#include "tests/multitrack/SessionFixtures.h"

#include "support/GainDelayPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wavelot::test;

namespace
{
// A fade covers a quarter turn of the sine, from sin (0) = 0 to sin (pi / 2) = 1.
constexpr float halfPi = 1.5707964f;

// The track's TrackFx owns the plugin. The returned pointer is for reading its counters, is valid
// no longer than that insert, and must not be deleted by the test.
GainDelayPlugin* addPlugin (Session& session, int track, bool stereo, float gainDb, int delay)
{
    auto fx = std::make_shared<TrackFx>();
    auto plugin = std::make_unique<GainDelayPlugin> (stereo, gainDb, delay);
    // Taken before the move below, which leaves plugin empty.
    auto* raw = plugin.get();
    fx->instance = std::move (plugin);
    session.addInsert (track, fx);
    return raw;
}

/** A one-track session holding one clip of the given store at 0. */
struct OneTrack
{
    explicit OneTrack (SampleStorePtr store)
    {
        keepTracks (session, 1);
        clip = addStoreClip (session, std::move (store), 0, 0);
    }

    Session session;
    int clip = -1;
};

/** A signal that never repeats over a test's length: a ramp. */
float ramp (int, int i) { return (float) (i + 1) / 65536.0f; }
} // namespace

TEST (MixEngine, TrackVolumeAndPanTable)
{
    struct Case { const char* name; float volumeDb; float pan; float left; float right; };
    // Panning lowers the far side and leaves the near one at full level: +0.5 gives left 1 - 0.5 =
    // 0.5 and right 1. Volume is 10^(dB / 20), so -6 dB is 10^-0.3, but -60 dB is cut to exact
    // silence while -59.9 dB still gives about 0.00101.
    const Case cases[] = {
        { "-6 dB", -6.0f, 0.0f, std::pow (10.0f, -0.3f), std::pow (10.0f, -0.3f) },
        { "pan +0.5", 0.0f, 0.5f, 0.5f, 1.0f },
        { "pan -1", 0.0f, -1.0f, 1.0f, 0.0f },
        { "pan +1", 0.0f, 1.0f, 0.0f, 1.0f },
        { "-60 dB is silence", -60.0f, 0.0f, 0.0f, 0.0f },
        { "-59.9 dB is not", -59.9f, 0.0f, std::pow (10.0f, -59.9f * 0.05f), std::pow (10.0f, -59.9f * 0.05f) },
    };

    for (const auto& c : cases)
    {
        OneTrack t (constantStore (2000, 1.0f));
        t.session.setTrackVolumeDb (0, c.volumeDb);
        t.session.setTrackPan (0, c.pan);
        const auto out = render (t.session, 0, 2000);
        // Both ends of the render and the two samples either side of 1024, so a gain that jumped
        // or restarted there would show.
        for (int i : { 0, 1023, 1024, 1999 })
        {
            EXPECT_FLOAT_EQ (out.getSample (0, i), c.left) << c.name << " @" << i;
            EXPECT_FLOAT_EQ (out.getSample (1, i), c.right) << c.name << " @" << i;
        }
    }
    // Ties the formula used in the table to a written number.
    EXPECT_NEAR (std::pow (10.0f, -0.3f), 0.50119f, 1.0e-5f);
}

TEST (MixEngine, TrackPanPlusPanEnvelopeIsClamped)
{
    OneTrack t (constantStore (100, 1.0f));
    t.session.setTrackPan (0, 0.5f);
    // The flag true picks the pan envelope, false the volume one. The single point holds for the
    // whole clip, so the sum is 0.5 + 0.8 = 1.3, limited to 1. Unlimited, the left gain would come
    // out as 1 - 1.3 = -0.3.
    t.session.setClipEnvelope (t.clip, true, { { 0, 0.8f } });
    const auto out = render (t.session, 0, 100);
    EXPECT_EQ (out.getSample (0, 50), 0.0f);
    EXPECT_EQ (out.getSample (1, 50), 1.0f);
}

TEST (MixEngine, FadesFollowASine)
{
    OneTrack t (constantStore (100, 1.0f));
    // The arguments are fade-in, then fade-out. The fade-out counts the samples left: at 99 one of
    // 100 remains, giving sin (0.01 * pi / 2), about 0.0157, and at 0 all 100 remain, giving 1.
    t.session.setClipFades (t.clip, 0, 100);
    auto out = render (t.session, 0, 100);
    EXPECT_FLOAT_EQ (out.getSample (0, 99), std::sin (1.0f / 100.0f * halfPi));
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 1.0f);

    // Replaces both fades. The fade-in counts from the clip's start, so sample 0 is exactly 0,
    // sample 10 is sin (pi / 8), about 0.383, and sample 40 is the first at full level.
    t.session.setClipFades (t.clip, 40, 0);
    out = render (t.session, 0, 100);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 10), std::sin (10.0f / 40.0f * halfPi));
    EXPECT_FLOAT_EQ (out.getSample (1, 40), 1.0f);
}

TEST (MixEngine, ShapedClipsMatchTheirGainAtEverySample)
{
    // A clip well inside a stereo ramp, with gain, both fades and a volume
    // envelope with shared positions, read across several source pieces.
    Session session;
    keepTracks (session, 1);
    const int id = addStoreClip (session, generatedStore (6000, 2, ramp), 0, 0);
    // Start 300, source offset 700, length 3500: the clip covers 300 up to but not including 3800,
    // and timeline sample u reads source sample u + 400.
    session.trimClip (id, 300, 700, 3500);
    session.setClipGainDb (id, -3.0f);
    session.setClipFades (id, 400, 900);
    // Envelope positions count in source samples, so 800 lies at timeline 400. The two points at
    // 1500 make a jump from 1.0 to 0.4 at timeline 1100.
    session.setClipEnvelope (id, false, { { 800, 0.2f }, { 1500, 1.0f }, { 1500, 0.4f }, { 3900, 0.9f } });
    session.setTrackVolumeDb (0, -2.0f);
    const auto trackGain = gainFromDb (-2.0f);

    const auto out = render (session, 0, 4096);
    // The expected gain comes from the clip's own gainAt, so the test proves that the engine
    // agrees with the model, not that the model's gain is right.
    const auto* clip = session.findClip (id);

    for (int u = 0; u < 4096; ++u)
    {
        const bool inside = u >= 300 && u < 3800;
        const float source = inside ? ramp (0, (int) (u - 300 + 700)) : 0.0f;
        const float expected = inside ? clip->gainAt (u) * trackGain * source : 0.0f;
        ASSERT_NEAR (out.getSample (0, u), expected, 1.0e-6f) << u;
    }
}

TEST (MixEngine, MasterVolume)
{
    struct Case { float db; float factor; };
    // A volume within 0.0005 dB of zero counts as exactly 1, while 0.002 dB is applied as
    // 10^0.0001, about 1.00023. At -60 dB the master is silent, as a track is.
    for (const auto& c : { Case { 0.0005f, 1.0f }, Case { 0.002f, std::pow (10.0f, 0.0001f) },
                           Case { -6.0f, std::pow (10.0f, -0.3f) }, Case { -60.0f, 0.0f } })
    {
        OneTrack t (constantStore (100, 0.5f));
        t.session.setMasterVolumeDb (c.db);
        const auto out = render (t.session, 0, 100);
        EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.5f * c.factor) << c.db;
        EXPECT_FLOAT_EQ (out.getSample (1, 10), 0.5f * c.factor) << c.db;
    }
}

TEST (MixEngine, SoloAndMuteSilenceTracksButTheirInsertsRun)
{
    struct Case { const char* name; bool soloA; bool muteB; bool duckB; float expected; };
    // Track A plays 0.5 and track B 0.25, so 0.75 means both are heard and 0.5 means A alone.
    const Case cases[] = {
        { "plain", false, false, false, 0.75f },
        { "A soloed", true, false, false, 0.5f },
        { "A soloed, B ducks", true, false, true, 0.5f },
        { "B muted", false, true, false, 0.5f },
    };

    for (const auto& c : cases)
    {
        Session session;
        keepTracks (session, 2);
        addStoreClip (session, constantStore (4000, 0.5f), 0, 0);
        addStoreClip (session, constantStore (4000, 0.25f), 1, 0);
        // At 0 dB and no delay the insert leaves the level alone and serves only to count calls.
        auto* plugin = addPlugin (session, 1, true, 0.0f, 0);
        session.setTrackSolo (0, c.soloA);
        session.setTrackMute (1, c.muteB);
        session.setTrackDuck (1, c.duckB);

        const auto out = render (session, 0, 1000);
        EXPECT_FLOAT_EQ (out.getSample (0, 500), c.expected) << c.name;
        EXPECT_GT (plugin->processCalls.load(), 0) << c.name << ": the silent track's insert still runs";
    }
}

TEST (MixEngine, OneChannelOutputGetsTheLeftSide)
{
    // The sides differ so that a mixdown would show: their average is 0.5, not 0.25.
    OneTrack t (stereoStore (100, 0.25f, 0.75f));
    const auto out = render (t.session, 0, 100, 1);
    EXPECT_EQ (out.getSample (0, 50), 0.25f);

    // Pan +0.5 halves the left side, 0.25 to 0.125, in a one-channel render too.
    t.session.setTrackPan (0, 0.5f);
    EXPECT_EQ (render (t.session, 0, 100, 1).getSample (0, 50), 0.125f);

    addPlugin (t.session, 0, true, 0.0f, 0);
    EXPECT_EQ (render (t.session, 0, 100, 1).getSample (0, 50), 0.125f) << "through an insert too";
}

TEST (MixEngine, MonoInsertFeedsBothSides)
{
    // The mono insert takes the left 0.5 and its result replaces both sides, about 0.2506. A right
    // side passed on by itself would stay at 0.25.
    OneTrack t (stereoStore (1000, 0.5f, 0.25f));
    auto* plugin = addPlugin (t.session, 0, false, -6.0f, 0);
    const auto out = render (t.session, 0, 1000);
    const float expected = 0.5f * juce::Decibels::decibelsToGain (-6.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 500), expected);
    EXPECT_FLOAT_EQ (out.getSample (1, 500), expected);
    // The whole render reached the insert as one block.
    EXPECT_EQ (plugin->largestBlockSize.load(), 1000);
}

TEST (MixEngine, InsertLatencyIsCompensatedFromTheFirstBlockAfterASeek)
{
    // Delays of the inserts in series add up, as 4096 + 904 = 5000. Some rows have a latency
    // longer than the block, so the compensation has to span several blocks.
    struct Case { const char* name; std::vector<int> delays; juce::int64 seek; int block; };
    const Case cases[] = {
        { "200 samples", { 200 }, 900, 512 },
        { "4096 samples", { 4096 }, 20000, 512 },
        { "two inserts, 5000 in all", { 4096, 904 }, 13, 4096 },
        { "bypassed delay", { 0 }, 100, 300 },
    };

    for (const auto& c : cases)
    {
        Session session;
        keepTracks (session, 1);
        addStoreClip (session, generatedStore (40000, 2, ramp), 0, 0);
        for (int delay : c.delays)
            addPlugin (session, 0, true, 0.0f, delay);

        int expectedLatency = 0;
        for (int delay : c.delays)
            expectedLatency += delay;
        EXPECT_EQ (SessionEngine::pluginLatency (session.getTracks()[0].fx), expectedLatency) << c.name;

        // A new session's engine starts with a reset, as a seek asks for one.
        for (int pass = 0; pass < 3; ++pass)
        {
            // The three renders follow on from each other, for example 900, 1412 and 1924. The
            // first tests the seek, the others that playback continues without a gap.
            const auto from = c.seek + pass * c.block;
            const auto out = render (session, from, c.block);
            for (int i = 0; i < c.block; i += 37)
                ASSERT_FLOAT_EQ (out.getSample (1, i), ramp (1, (int) (from + i))) << c.name << " block " << pass << " @" << i;
        }
    }

    // Bypassing an insert takes its latency out of the compensation.
    Session session;
    keepTracks (session, 1);
    addStoreClip (session, generatedStore (4000, 1, ramp), 0, 0);
    addPlugin (session, 0, true, 0.0f, 300);
    // With 300 samples still compensated, the render from 100 would begin with the ramp's value at
    // 400.
    session.setInsertBypass (session.getTracks()[0].fx[0].get(), true);
    EXPECT_EQ (SessionEngine::pluginLatency (session.getTracks()[0].fx), 0);
    EXPECT_FLOAT_EQ (render (session, 100, 10).getSample (0, 0), ramp (0, 100));
}

TEST (MixEngine, DuckingSettlesTwelveDecibelsDownAndRecovers)
{
    // Only turns seconds into sample indexes. It isn't passed to the session, so the times below
    // hold only while a new session runs at this rate.
    constexpr double rate = 44100.0;
    Session session;
    keepTracks (session, 2);
    addStoreClip (session, constantStore ((int) (rate * 2), 0.5f), 0, 0);   // speech stand-in, 2 s
    addStoreClip (session, constantStore ((int) (rate * 6), 1.0f), 1, 0);   // the bed, 6 s
    session.setTrackDuck (1, true);

    const auto out = render (session, 0, (int) (rate * 6));
    // Takes the constant 0.5 of the other track off the mix while that track plays, leaving the
    // bed alone.
    const auto bedAt = [&] (double seconds) {
        const int i = (int) (seconds * rate);
        return out.getSample (0, i) - (i < (int) (rate * 2) ? 0.5f : 0.0f);
    };

    EXPECT_NEAR (bedAt (1.9), std::pow (10.0f, -0.6f), 1.0e-3f) << "settled at -12 dB";
    EXPECT_NEAR (bedAt (2.0 + 0.8), std::pow (10.0f, -0.6f), 1.0e-3f) << "held while the follower decays";
    EXPECT_GT (bedAt (5.9), 0.95f) << "back toward full level";
    EXPECT_LT (bedAt (0.001), 1.0f);
}

TEST (MixEngine, ALoneDuckingTrackIsNeverDucked)
{
    OneTrack t (generatedStore (9000, 2, ramp));
    t.session.setTrackDuck (0, true);
    const auto out = render (t.session, 0, 9000);
    // Exact equality, so a duck gain even slightly below 1 would fail.
    for (int i = 0; i < 9000; i += 101)
        ASSERT_EQ (out.getSample (0, i), ramp (0, i)) << i;
}

TEST (MixEngine, DuckingTrackThroughAnInsert)
{
    Session session;
    keepTracks (session, 2);
    addStoreClip (session, constantStore (30000, 0.5f), 0, 0);
    addStoreClip (session, generatedStore (30000, 2, ramp), 1, 0);
    session.setTrackDuck (1, true);
    addPlugin (session, 1, true, 0.0f, 250);

    const auto out = render (session, 0, 30000);
    // Subtracting the constant 0.5 and dividing by the ramp leaves just the duck gain, 10^-0.6 or
    // about 0.251.
    const float settled = std::pow (10.0f, -0.6f);
    // Delayed by 250 samples the ratio would be 0.9 % lower.
    EXPECT_NEAR ((out.getSample (1, 29000) - 0.5f) / ramp (1, 29000), settled, settled * 0.002f)
        << "the delayed bed comes back in line and is ducked";
}

TEST (MixEngine, RenderOfflineRunsPluginsOfflineAndRefusesHugeLengths)
{
    OneTrack t (constantStore (10000, 0.5f));
    auto* plugin = addPlugin (t.session, 0, true, 0.0f, 100);
    // Read after the insert is added, so that resets made by adding it aren't counted.
    const int resetsBefore = plugin->resetCalls.load();

    const auto out = t.session.renderOffline (12000);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), 12000);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.5f) << "latency compensated from sample 0";
    EXPECT_FLOAT_EQ (out.getSample (1, 9999), 0.5f);
    EXPECT_EQ (out.getSample (1, 10000), 0.0f);
    // One offline render resets the insert twice and leaves it in realtime mode again.
    EXPECT_EQ (plugin->resetCalls.load(), resetsBefore + 2);
    EXPECT_FALSE (plugin->isNonRealtime());
    EXPECT_LE (plugin->largestBlockSize.load(), 4096);

    // The cast comes before the shift because 1 << 40 would overflow an int. A refused length
    // gives an empty buffer.
    EXPECT_EQ (t.session.renderOffline ((juce::int64) 1 << 40).getNumSamples(), 0);
    EXPECT_EQ (t.session.renderOffline (-5).getNumSamples(), 0);
}

TEST (MixEngine, MissingStoresAndInstancesAreSilentOrSkipped)
{
    Session session;
    keepTracks (session, 1);
    session.insertClip (0, std::make_shared<SourceAudio>(), 0);
    rebuildModel (session, [] (auto& tracks) {
        // The source is empty, so a length is forced on the clip to make the engine look for
        // samples that don't exist. The TrackFx added next has no instance, which forEachPlugin
        // must pass over.
        tracks[0].clips[0].length = 500;
        tracks[0].fx.push_back (std::make_shared<TrackFx>());
    });
    const auto out = render (session, 0, 600);
    EXPECT_EQ (out.getMagnitude (0, 600), 0.0f);

    int visited = 0;
    session.forEachPlugin ([&] (juce::AudioPluginInstance&) { ++visited; });
    EXPECT_EQ (visited, 0);
}
