#include "tests/multitrack/SessionFixtures.h"
#include "tests/multitrack/WorkClock.h"

#include "playback/SessionPlayer.h"

#include "support/AllocationWatch.h"
#include "support/CostlyPlugin.h"
#include "support/GainDelayPlugin.h"
#include "support/LockWatch.h"
#include "support/MidiWritingPlugin.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using namespace wavelot::test;

namespace
{
float ramp (int, int i) { return (float) (i + 1) / 65536.0f; }

GainDelayPlugin* addPlugin (Session& session, int track, int delay)
{
    auto fx = std::make_shared<TrackFx>();
    auto plugin = std::make_unique<GainDelayPlugin> (true, 0.0f, delay);
    auto* raw = plugin.get();
    fx->instance = std::move (plugin);
    session.addInsert (track, fx);
    return raw;
}

struct Rig
{
    explicit Rig (int channels = 2) : buffer (channels, 512)
    {
        keepTracks (session, 1);
    }

    /** One device callback of n samples; the buffer is filled with junk first. */
    void callback (int n = 512)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 9.0f, buffer.getNumSamples());
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
    }

    float at (int channel, int i) const { return buffer.getSample (channel, i); }

    Session session;
    SessionPlayer player { session };
    juce::AudioBuffer<float> buffer;
};
} // namespace

//==============================================================================
TEST (SessionPlayer, EditsWhileItPlaysNeverSilenceABlock)
{
    // The audio thread plays a steady clip on track 0 while this thread (the
    // message thread here) edits the rest of the session as fast as it can:
    // every block must carry the clip, whatever the edit in flight, with no
    // allocation and no blocking lock on the audio thread.
    Rig rig;
    auto& session = rig.session;
    keepTracks (session, 2);
    addStoreClip (session, constantStore (100000, 0.5f), 0, 0);
    const int moving = addStoreClip (session, constantStore (2000, 0.25f), 1, 0);
    rig.player.startRange (0, 100000, true);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, silent { 0 }, allocations { 0 }, locks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        while (! stop)
        {
            int blockLocks = 0;
            allocations += allocationsDuring ([&] {
                blockLocks = blockingLocksDuring ([&] {
                    rig.player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
                });
            });
            locks += blockLocks;
            if (buffer.getMagnitude (0, 0, 512) < 0.5f)
                ++silent;
            ++blocks;
        }
    });

    for (int i = 0; blocks < 400 || i < 2000; ++i)
    {
        session.moveClip (moving, 1, (i * 997) % 90000);
        session.setTrackPan (1, (float) (i % 7) / 7.0f - 0.5f);
        session.setTrackVolumeDb (1, (float) -(i % 20));
        if (i % 50 == 0)
            session.splitTrackAt (1, (i * 997) % 90000 + 1000);
        rig.player.releaseRetired();
    }

    stop = true;
    audio.join();
    rig.player.releaseRetired();

    EXPECT_GE (blocks.load(), 400);
    EXPECT_EQ (silent.load(), 0) << "blocks without the steady clip";
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}

TEST (SessionPlayer, SkipsPressedWhileBlocksRenderAreNeverLost)
{
    // The audio thread renders blocks while this thread presses skip at
    // random moments, some during a render. Every press must move the play
    // head: where it ends is where the blocks took it plus every skip.
    struct Case
    {
        const char* name;
        bool heavyInsert;   // an insert (without latency) costing a fifth of real time per block
        bool paced;         // a block a millisecond, as a device asks, else back to back
    };
    const Case cases[] = {
        { "free-running", false, false },
        { "free-running, heavy insert", true, false },
        { "paced", false, true },
        { "paced, heavy insert", true, true },
    };
    constexpr int presses = 2000;
    constexpr juce::int64 from = 1000000000;   // far from the start, which no skip reaches
    // Free-running blocks are cheap, and on a busy machine the presses take
    // long: the range must outlast any run (2^46 samples: hours of blocks
    // back to back), or playback finishes and the sum below means nothing.
    constexpr juce::int64 end = (juce::int64) 1 << 46;

    for (const auto& c : cases)
    {
        Rig rig;
        addStoreClip (rig.session, constantStore (4000, 0.5f), 0, 0);
        if (c.heavyInsert)
        {
            auto fx = std::make_shared<TrackFx>();
            fx->instance = std::make_unique<CostlyPlugin> (0, 0.2, 44100.0);
            rig.session.addInsert (0, fx);
        }
        rig.player.startRange (0, end, false);
        rig.player.setNextReadPosition (from);

        std::atomic<bool> pressing { true };
        std::atomic<juce::int64> rendered { 0 };
        std::atomic<int> blocksAfterPresses { 0 };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            auto next = std::chrono::steady_clock::now();
            // Two blocks after the last press: the first may have begun before it.
            while (pressing || blocksAfterPresses < 2)
            {
                const bool after = ! pressing;
                rig.player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
                rendered += 512;
                if (after)
                    ++blocksAfterPresses;
                if (c.paced)
                    std::this_thread::sleep_until (next += std::chrono::milliseconds (1));
            }
        });

        std::mt19937 random (7);
        juce::int64 skipped = 0;
        for (int i = 0; i < presses; ++i)
        {
            // Near skips land inside the blocks being rendered, far ones
            // well away from anything the player holds.
            const juce::int64 reach = (random() % 2) != 0 ? 10000 : 5000000;
            const juce::int64 delta = (juce::int64) (random() % (juce::uint32) (2 * reach + 1)) - reach;
            rig.player.skip (delta);
            skipped += delta;
            const auto pause = std::chrono::microseconds (random() % (c.paced ? 3000 : 300));
            for (const auto until = std::chrono::steady_clock::now() + pause; std::chrono::steady_clock::now() < until;)
                std::this_thread::yield();
        }

        // The first block takes the seek, and every block moves on by its samples.
        pressing = false;
        audio.join();
        ASSERT_FALSE (rig.player.isFinished()) << c.name << ": the range ran out";
        EXPECT_EQ (rig.player.getNextReadPosition() - from - rendered.load(), skipped)
            << c.name << ": a skip was lost or doubled";
    }
}

TEST (SessionPlayer, ARangeIsTakenWholeWhileBlocksRender)
{
    // New ranges requested while the audio thread renders: every block
    // plays inside one of them, never the start of one with the end of another.
    Rig rig;
    addStoreClip (rig.session, generatedStore (20000, 2, ramp), 0, 0);
    rig.player.startRange (0, 100, true);

    std::atomic<bool> stop { false };
    std::atomic<int> outside { 0 }, blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        while (! stop)
        {
            rig.player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
            // Range r is [r * 1000, r * 1000 + 100) looped: its samples all
            // lie in one thousand.
            const auto first = (juce::int64) std::lround (buffer.getSample (0, 0) * 65536.0f) - 1;
            for (int i = 1; i < 64; ++i)
            {
                const auto at = (juce::int64) std::lround (buffer.getSample (0, i) * 65536.0f) - 1;
                if (at / 1000 != first / 1000 || at % 1000 >= 100)
                    ++outside;
            }
            ++blocks;
        }
    });

    for (int r = 0; blocks < 2000; r = (r + 1) % 19)
    {
        rig.player.startRange (r * 1000, r * 1000 + 100, true);
        std::this_thread::yield();
    }

    stop = true;
    audio.join();
    EXPECT_EQ (outside.load(), 0) << "blocks mixing two ranges";
}

/** An audio thread rendering 64-sample blocks back to back, counting them. */
struct FreeRunningAudio
{
    explicit FreeRunningAudio (SessionPlayer& playerToRun)
        : player (playerToRun), thread ([this] {
              juce::AudioBuffer<float> buffer (2, 64);
              while (! stop)
              {
                  player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
                  ++blocks;
              }
          })
    {
    }

    ~FreeRunningAudio()
    {
        stop = true;
        thread.join();
    }

    /** Waits until the audio thread has begun and finished n more blocks. */
    void waitForBlocks (int n) const
    {
        for (const int until = blocks.load() + n + 1; blocks.load() < until;)
            std::this_thread::yield();
    }

    SessionPlayer& player;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

TEST (SessionPlayer, ASeekOrSkipAskedRightAfterANewRangeIsNeverLost)
{
    // A new range and then at once a seek (or a skip) into it, over and
    // over, while the audio thread renders: the seek belongs to the new
    // range, so once the blocks have moved on, playback goes on from it.
    for (const bool skip : { false, true })
    {
        Rig rig;
        addStoreClip (rig.session, constantStore (4000, 0.5f), 0, 0);
        constexpr juce::int64 far = 500000000;
        FreeRunningAudio audio (rig.player);

        int lost = 0;
        for (int i = 0; i < 3000; ++i)
        {
            rig.player.startRange (i, 4 * far, false);
            if (skip)
                rig.player.skip (far);
            else
                rig.player.setNextReadPosition (far + i);
            audio.waitForBlocks (2);
            if (rig.player.getNextReadPosition() < far)
                ++lost;
        }

        EXPECT_EQ (lost, 0) << (skip ? "skips" : "seeks") << " taken with the old range and lost";
    }
}

TEST (SessionPlayer, ThePositionIsNeverSeenHalfUpdated)
{
    // Seeks ever further ahead while the audio thread renders and this
    // thread reads the position as fast as it can: once asked, a seek's
    // target or the blocks played after it, never the position before it.
    Rig rig;
    addStoreClip (rig.session, constantStore (4000, 0.5f), 0, 0);
    rig.player.startRange (0, (juce::int64) 1 << 40, false);
    FreeRunningAudio audio (rig.player);

    int low = 0;
    for (int i = 1; i <= 2000; ++i)
    {
        const juce::int64 target = (juce::int64) i * 1500000;
        rig.player.setNextReadPosition (target);
        for (const int until = audio.blocks.load() + 3; audio.blocks.load() < until;)
            if (rig.player.getNextReadPosition() < target)
                ++low;
    }

    EXPECT_EQ (low, 0) << "reads of the position from before the seek";
}

TEST (SessionPlayer, APlanHandedOutStaysAsItWasAndGoesOnTheMessageThread)
{
    Rig rig;
    const int id = addStoreClip (rig.session, constantStore (10000, 0.5f), 0, 0);
    rig.player.startRange (0, 10000, false);
    rig.callback();
    auto played = rig.session.getPlan();
    const std::weak_ptr<const SessionPlan> watch (played);
    // The edited track's old piece: after the edit only the old plan holds it.
    const std::weak_ptr<const SessionPlan::Track> oldPiece (played->tracks[0]);

    rig.session.setClipGainDb (id, -6.0f);
    EXPECT_EQ (played->tracks[0]->clip (0).gain, 1.0f) << "a plan never changes once handed out";
    EXPECT_NE (rig.session.getPlan()->tracks[0], played->tracks[0]);
    played = nullptr;
    rig.callback();
    EXPECT_NEAR (rig.at (0, 0), 0.25f, 1.0e-3f) << "the next block plays the edit";
    EXPECT_FALSE (oldPiece.expired()) << "a piece goes with its plan, not on the audio thread";

    // The audio thread handed the old plan back instead of letting it go;
    // releaseRetired lets go of it here (the read-ahead, which may still be
    // reading it, hands it back the same way within a pass or two).
    EXPECT_FALSE (watch.expired());
    for (int pass = 0; pass < 200 && ! watch.expired(); ++pass)
    {
        rig.player.releaseRetired();
        if (! watch.expired())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (oldPiece.expired());
}

/** Holds a session's plan lock as a thread copying the newest plan would. */
struct SessionPlansLockProbe
{
    static juce::SpinLock& lock (SessionPlans& plans) noexcept { return plans.planLock; }
};

TEST (SessionPlayer, ABlockTakesANewPlanWithoutWaitingForThePlanLock)
{
    // An edit published a plan, and another thread (a paint, the read-ahead)
    // holds the plan lock when the next block comes: the block neither
    // waits nor goes silent, and it already plays the edit.
    Rig rig;
    const int id = addStoreClip (rig.session, constantStore (10000, 0.5f), 0, 0);
    rig.player.startRange (0, 10000, false);
    rig.callback();
    rig.session.setClipGainDb (id, -6.0f);

    SessionPlansLockProbe::lock (rig.session).enter();
    std::atomic<bool> done { false };
    int allocations = -1;
    std::thread audio ([&] {
        allocations = allocationsDuring ([&] { rig.callback(); });
        done = true;
    });
    for (int i = 0; i < 1000 && ! done.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const bool finishedWhileLocked = done.load();
    SessionPlansLockProbe::lock (rig.session).exit();
    audio.join();

    EXPECT_TRUE (finishedWhileLocked) << "the block waited for the plan lock";
    EXPECT_EQ (allocations, 0);
    EXPECT_NEAR (rig.at (0, 0), 0.25f, 1.0e-3f) << "the block plays the newest plan";
    rig.player.releaseRetired();
}

TEST (SessionPlayer, RangesLoopsAndEnds)
{
    struct Case
    {
        const char* name;
        juce::int64 start, stop;
        bool loop;
        int firstSilentSample;  // where the first callback turns silent (512: not at all)
        juce::int64 position;   // after the first callback
        bool finished;          // after the first callback
    };
    const Case cases[] = {
        { "empty range", 1000, 1000, false, 0, 1000, true },
        { "loop with its end before its start", 500, 300, true, 0, 500, true },
        { "end half-way through", 0, 300, false, 300, 300, true },
        { "loop of 500", 0, 500, true, 512, 12, false },
        { "plain", 100, 5000, false, 512, 612, false },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        addStoreClip (rig.session, generatedStore (10000, 2, ramp), 0, 0);
        rig.player.startRange (c.start, c.stop, c.loop);
        rig.callback();

        for (int i = 0; i < 512; ++i)
        {
            const bool silent = i >= c.firstSilentSample;
            const juce::int64 timeline = c.loop ? c.start + i % 500 : c.start + i;
            ASSERT_EQ (rig.at (1, i), silent ? 0.0f : ramp (1, (int) timeline)) << c.name << " @" << i;
        }

        EXPECT_EQ (rig.player.getNextReadPosition(), c.position) << c.name;
        EXPECT_EQ (rig.player.isFinished(), c.finished) << c.name;

        if (c.finished)
        {
            rig.callback();
            EXPECT_EQ (rig.buffer.getMagnitude (0, 512), 0.0f) << c.name << ": silent until started again";
        }
    }
}

/** A GainDelayPlugin that keeps the left input of every block it is given. */
struct InputKeepingPlugin : GainDelayPlugin
{
    explicit InputKeepingPlugin (int latency) : GainDelayPlugin (true, 0.0f, latency) { given.reserve (1 << 16); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        given.insert (given.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        GainDelayPlugin::processBlock (buffer, midi);
    }
    using GainDelayPlugin::processBlock;

    std::vector<float> given;
};

TEST (SessionPlayer, AnInsertPlaysOnThroughALoopWrap)
{
    // A loop of 500 samples over a ramp: the insert is given the loop's
    // audio over and over, without a break or a repeat at the wraps (nothing
    // starts it again there), and what comes out, its latency taken out, is
    // the loop exactly. A latency longer than the loop too.
    for (const int latency : { 100, 700 })
    {
        Rig rig;
        addStoreClip (rig.session, generatedStore (10000, 2, ramp), 0, 0);
        auto fx = std::make_shared<TrackFx>();
        auto plugin = std::make_unique<InputKeepingPlugin> (latency);
        auto& insert = *plugin;
        fx->instance = std::move (plugin);
        rig.session.addInsert (0, fx);
        rig.player.startRange (1000, 1500, true);
        const int resets = insert.resetCalls.load();

        int played = 0;
        for (int pass = 0; pass < 6; ++pass)
        {
            rig.callback();
            if (rig.at (0, 0) == 0.0f)
                continue; // the pre-roll, fed while the output waits

            for (int i = 0; i < 512; ++i)
                ASSERT_FLOAT_EQ (rig.at (0, i), ramp (0, 1000 + (played + i) % 500))
                    << "latency " << latency << ", pass " << pass << " @" << i;
            played += 512;
        }

        EXPECT_GE (played, 4 * 512) << "latency " << latency;
        EXPECT_EQ (insert.resetCalls.load(), resets) << "latency " << latency << ": reset at a wrap";
        ASSERT_EQ ((int) insert.given.size(), latency + played) << "latency " << latency;
        for (size_t j = 0; j < insert.given.size(); ++j)
            ASSERT_FLOAT_EQ (insert.given[j], ramp (0, 1000 + (int) (j % 500))) << "latency " << latency << ", input " << j;
    }
}

TEST (SessionPlayer, SeekingPreRollsTheInsertsAsTimeAllows)
{
    // After a seek the insert chain is fed again from the new position while
    // the output stays silent: block-sized pieces while they fit in half the
    // device period (at least one a callback), and the block itself only
    // when its render is expected to end within three quarters of it. Then
    // the delaying insert's compensated output starts right at the new
    // position. The insert's cost is a share of real time per block.
    struct Case
    {
        int latency, block;
        double cost;
        int silentBlocks, mostPiecesPerCallback;
    };
    const Case cases[] = {
        { 4410, 512, 0.01, 0, 9 },     // cheap: the whole pre-roll and the block in one callback
        { 44100, 512, 0.004, 0, 87 },  // cheap, a second of latency
        { 4410, 512, 0.2, 4, 2 },      // two pieces fit in half the period
        { 4410, 512, 0.3, 8, 1 },      // one piece a callback
        { 300, 512, 0.6, 1, 1 },       // primed at once, but the render would not fit as well
        { 300, 100, 0.3, 2, 1 },
    };
    for (const auto& c : cases)
    {
        const auto name = juce::String (c.latency) + "/" + juce::String (c.block) + " at " + juce::String (c.cost);
        Rig rig;
        addStoreClip (rig.session, generatedStore (60000, 2, ramp), 0, 0);
        auto* plugin = addPlugin (rig.session, 0, c.latency);
        const WorkClock clock (*plugin, c.cost);
        rig.player.useClock (clock);
        rig.player.startRange (0, 55000, false);
        rig.callback (c.block);
        rig.player.setNextReadPosition (700);
        EXPECT_EQ (rig.player.getNextReadPosition(), 700);
        EXPECT_FALSE (rig.player.isFinished());
        EXPECT_EQ (rig.player.getTotalLength(), 55000);

        int silentBlocks = 0;
        for (;; ++silentBlocks)
        {
            ASSERT_LT (silentBlocks, 100) << name;
            const auto before = plugin->samplesProcessed.load();
            rig.callback (c.block);
            const auto processed = plugin->samplesProcessed.load() - before;
            if (rig.at (1, 0) != 0.0f)
                break;
            EXPECT_LE (processed, c.mostPiecesPerCallback * c.block) << name << ": more pre-roll than fits";
            EXPECT_EQ (rig.buffer.getMagnitude (0, c.block), 0.0f);
            EXPECT_EQ (rig.player.getNextReadPosition(), 700) << "the position waits for the pre-roll";
        }

        EXPECT_EQ (silentBlocks, c.silentBlocks) << name;
        for (int i = 0; i < c.block; i += 7)
            ASSERT_FLOAT_EQ (rig.at (1, i), ramp (1, 700 + i)) << name << " @" << i;
    }
}

TEST (SessionPlayer, PeaksAreTakenByExchange)
{
    {
        Rig rig;
        addStoreClip (rig.session, stereoStore (1000, 0.25f, -0.75f), 0, 0);
        rig.player.startRange (0, 1000, false);
        rig.callback();
        EXPECT_EQ (rig.player.takePeakLeft(), 0.25f);
        EXPECT_EQ (rig.player.takePeakRight(), 0.75f);
        EXPECT_EQ (rig.player.takePeakLeft(), 0.0f);
    }
    {
        Rig rig (1);
        addStoreClip (rig.session, stereoStore (1000, 0.25f, -0.75f), 0, 0);
        rig.player.startRange (0, 1000, false);
        rig.callback();
        EXPECT_EQ (rig.player.takePeakLeft(), 0.25f) << "a mono device shows the same value on both meters";
        EXPECT_EQ (rig.player.takePeakRight(), 0.25f);
    }
}

TEST (SessionPlayer, AudioBlocksNeitherAllocateNorWaitForALock)
{
    Rig rig;
    auto& session = rig.session;
    keepTracks (session, 3);

    // Shaped clips crossing each other, a ducking bed, and an insert with a
    // long latency that a seek must pre-roll.
    const int a = addStoreClip (session, generatedStore (40000, 2, ramp), 0, 0);
    const int b = addStoreClip (session, constantStore (40000, 0.3f), 0, 30000);
    session.setClipFades (a, 2000, 0);
    session.setClipGainDb (b, -3.0f);
    session.setClipEnvelope (a, false, { { 0, 0.2f }, { 10000, 1.0f }, { 20000, 0.5f } });
    session.setClipEnvelope (b, true, { { 0, -0.5f }, { 30000, 0.5f } });
    session.crossfadeOverlaps (0, -1);
    addStoreClip (session, constantStore (80000, 0.8f), 1, 0);
    session.setTrackDuck (1, true);
    addStoreClip (session, stereoStore (80000, 0.1f, 0.2f), 2, 0);
    addPlugin (session, 2, 4096);
    rig.player.startRange (0, 80000, false);

    bool checkedCounter = false;
    const auto watched = [&] {
        int locks = 0;
        const int allocations = allocationsDuring ([&] { locks = blockingLocksDuring ([&] { rig.callback(); }); });
        return std::make_pair (allocations, locks);
    };

    rig.player.setNextReadPosition (25000);
    const auto afterSeek = watched();
    EXPECT_EQ (afterSeek.first, 0) << "allocations right after a seek";
    EXPECT_EQ (afterSeek.second, 0) << "blocking locks right after a seek";

    for (int i = 0; i < 20; ++i)
        rig.callback();

    const auto steady = watched();
    EXPECT_EQ (steady.first, 0) << "allocations in steady state";
    EXPECT_EQ (steady.second, 0) << "blocking locks in steady state";
    EXPECT_GT (rig.buffer.getMagnitude (0, 512), 0.0f);

    // The counters do count: a plain lock is seen.
    juce::CriticalSection plainLock;
    checkedCounter = blockingLocksDuring ([&] { const juce::ScopedLock sl (plainLock); }) > 0;
    EXPECT_EQ (checkedCounter, canCountBlockingLocks());
}

TEST (SessionPlayer, AnInsertThatWritesMidiAllocatesNothing)
{
    // The MIDI an insert writes goes nowhere, into a buffer with room for
    // it: the first blocks allocate nothing.
    Rig rig;
    addStoreClip (rig.session, constantStore (10000, 0.5f), 0, 0);
    auto fx = std::make_shared<TrackFx>();
    auto plugin = std::make_unique<MidiWritingPlugin> (2, 200);
    auto& writer = *plugin;
    fx->instance = std::move (plugin);
    rig.session.addInsert (0, fx);
    rig.player.startRange (0, 10000, false);

    for (int block = 0; block < 3; ++block)
        EXPECT_EQ (allocationsDuring ([&] { rig.callback(); }), 0) << "block " << block;

    EXPECT_GT (writer.blocks.load(), 0);
    EXPECT_NEAR (rig.at (0, 100), 0.25f, 1.0e-6f) << "the insert ran";
}

TEST (SessionPlayer, RendersAThreeTrackSessionWithTheBedDucked)
{
    constexpr double rate = 44100.0;
    constexpr int seconds = 4;
    Session session;
    keepTracks (session, 3);

    // A tone on the left from 1 s to 3 s, a music bed on the right that ducks
    // under it, and a latency double on a short tone after it.
    const auto tone = [] (float hz, float level) {
        return [hz, level] (int, int i) { return level * std::sin (juce::MathConstants<float>::twoPi * hz * (float) i / 44100.0f); };
    };
    addStoreClip (session, generatedStore ((int) (rate * 2), 1, tone (440.0f, 0.5f)), 0, (juce::int64) rate);
    session.setTrackPan (0, -1.0f);
    addStoreClip (session, generatedStore ((int) rate * seconds, 1, tone (110.0f, 0.4f)), 1, 0);
    session.setTrackPan (1, 1.0f);
    session.setTrackDuck (1, true);
    addStoreClip (session, generatedStore ((int) (rate * 0.5), 1, tone (880.0f, 0.3f)), 2, (juce::int64) (rate * 3.3));
    session.setTrackPan (2, -1.0f);
    addPlugin (session, 2, 200);

    const auto out = session.renderOffline ((juce::int64) (rate * seconds));
    ASSERT_EQ (out.getNumSamples(), (int) rate * seconds);

    const auto rmsDb = [&] (int channel, double from, double to) {
        const int a = (int) (from * rate), n = (int) ((to - from) * rate);
        return juce::Decibels::gainToDecibels (out.getRMSLevel (channel, a, n));
    };
    const auto bedAlone = rmsDb (1, 0.2, 0.9);
    const auto bedUnder = rmsDb (1, 2.0, 2.9);
    EXPECT_NEAR (bedUnder - bedAlone, -12.0, 1.0) << "bed about 12 dB down under the tone";

    // The delayed tone starts exactly where its clip does.
    const int toneStart = (int) (rate * 3.3);
    EXPECT_EQ (out.getSample (0, toneStart - 1), 0.0f);
    EXPECT_NEAR (out.getSample (0, toneStart + 25), 0.3f * std::sin (juce::MathConstants<float>::twoPi * 880.0f * 25.0f / 44100.0f), 1.0e-6f);

    const auto target = snapshotFolder().getChildFile ("session-render.wav");
    target.getParentDirectory().createDirectory();
    target.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (target), rate, 2, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (out, 0, out.getNumSamples()));
}
