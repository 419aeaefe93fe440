#include "fx/EqLive.h"
#include "fx/GraphicEq.h"
#include "SineBursts.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

using wavelot::test::allocationsDuring;

namespace
{
const std::array<float, 10> someGains { -12, -9, -4, -1, 0.5f, 1, 3, 3, 1, -3 };

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 0.0f)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::abs (a.getSample (c, i) - b.getSample (c, i)) > tolerance)
                return false;
    return true;
}

/** Runs the live bank over the whole buffer in device-sized blocks. */
void playThrough (EqLive& eq, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        eq.process (buffer, start, std::min (blockSize, buffer.getNumSamples() - start));
}
} // namespace

TEST (EqLive, AllocationWatchSeesAllocations)
{
    EXPECT_GE (allocationsDuring ([] { juce::AudioBuffer<float> b (2, 100); }), 1);
    // Through a volatile pointer, so the compiler cannot leave the pair out.
    EXPECT_GE (allocationsDuring ([] { int* volatile p = new int (3); delete p; }), 1);
}

TEST (EqLive, AudioPathNeverAllocates)
{
    EqLive eq;
    eq.prepare (48000.0);
    eq.setGains (someGains);
    auto buffer = fxtest::noise (0.3, 512 * 8, 2);

    // The first block picks up the new gains, later ones run the filters; a gain change
    // between blocks is picked up again, and so is a new rate.
    EXPECT_EQ (allocationsDuring ([&] { eq.process (buffer, 0, 512); }), 0);
    EXPECT_EQ (allocationsDuring ([&] { eq.process (buffer, 512, 512); }), 0);
    eq.setGains (fx::eqPresets()[5].gains);
    EXPECT_EQ (allocationsDuring ([&] { eq.process (buffer, 1024, 512); }), 0);
    eq.prepare (44100.0);
    EXPECT_EQ (allocationsDuring ([&] { playThrough (eq, buffer, 333); }), 0);
}

TEST (EqLive, SoundsLikeTheOfflineEqualizer)
{
    for (double rate : { 48000.0, 22050.0 })
    {
        const auto original = fxtest::noise (0.3, 20000, 2, 4);
        auto offline = original;
        fx::graphicEq (offline, rate, someGains);

        EqLive eq;
        eq.prepare (rate);
        eq.setGains (someGains);
        auto live = original;
        playThrough (eq, live, 480);
        EXPECT_TRUE (sameSamples (live, offline, 1e-6f)) << rate;
    }
}

TEST (EqLive, GainChangesKeepFilterStateAndPrepareResetsIt)
{
    const auto original = fxtest::noise (0.3, 8192, 2, 8);

    EqLive straight;
    straight.prepare (48000.0);
    straight.setGains (someGains);
    auto reference = original;
    playThrough (straight, reference, 512);

    // Handing over the same gains halfway only swaps coefficients: the output runs on without
    // a seam, as if nothing had happened.
    EqLive changed;
    changed.prepare (48000.0);
    changed.setGains (someGains);
    auto live = original;
    changed.process (live, 0, 4096);
    changed.setGains (someGains);
    changed.process (live, 4096, 4096);
    EXPECT_TRUE (sameSamples (live, reference));

    // prepare clears the state: afterwards the bank sounds like a fresh one.
    auto again = original;
    changed.prepare (48000.0);
    playThrough (changed, again, 512);
    EXPECT_TRUE (sameSamples (again, reference));
}

TEST (EqLive, OnlyTheGivenRangeAndTheFirstEightChannelsAreFiltered)
{
    const auto original = fxtest::noise (0.3, 2048, 10, 6);
    auto buffer = original;
    EqLive eq;
    eq.prepare (48000.0);
    eq.setGains (someGains);
    eq.process (buffer, 1000, 500);

    for (int c = 0; c < 10; ++c)
    {
        bool rangeChanged = false;
        for (int i = 0; i < 2048; ++i)
        {
            const bool inside = i >= 1000 && i < 1500;
            if (! inside || c >= 8)
                ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i)) << c << " " << i;
            else if (buffer.getSample (c, i) != original.getSample (c, i))
                rangeChanged = true;
        }
        EXPECT_EQ (rangeChanged, c < 8) << c;
    }

    // Flat, or gains under 0.05 dB, pass the audio through untouched.
    auto flat = original;
    EqLive quiet;
    quiet.setGains ({ 0.04f, 0, 0, -0.04f, 0, 0, 0, 0, 0, 0 });
    quiet.process (flat, 0, 2048);
    EXPECT_TRUE (sameSamples (flat, original));
}

TEST (EqLive, GainChangesFromAnotherThreadDuringPlaybackAreSafe)
{
    EqLive eq;
    eq.prepare (48000.0);
    auto buffer = fxtest::noise (0.3, 512, 2);
    std::atomic<bool> stop { false };
    std::thread messageThread ([&] {
        for (int n = 0; ! stop; ++n)
            eq.setGains (n % 2 == 0 ? someGains : fx::eqPresets()[0].gains);
    });
    for (int block = 0; block < 2000; ++block)
    {
        eq.process (buffer, 0, 512);
        buffer.applyGain (0.5f); // keep the level from growing through repeated boosts
        buffer.addFrom (0, 0, fxtest::noise (0.3, 512, 2, block), 0, 0, 512);
    }
    stop = true;
    messageThread.join();
    EXPECT_TRUE (fxtest::allFinite (buffer));
}

/** Holds the band lock as the message thread does inside setGains or prepare. */
struct EqLiveLockProbe
{
    static juce::SpinLock& lock (EqLive& eq) noexcept { return eq.lock; }
};

TEST (EqLive, ProcessWaitsForNoLockAndTakesChangesOnTheNextFreeBlock)
{
    const auto original = fxtest::noise (0.3, 4096, 2, 9);

    EqLive reference;
    reference.prepare (48000.0);
    reference.setGains (someGains);
    auto expected = original;
    playThrough (reference, expected, 512);

    EqLive eq;
    eq.prepare (48000.0);
    eq.setGains (someGains);
    auto live = original;
    eq.process (live, 0, 512);

    // A rate change and new gains wait behind a lock the message thread still holds: the audio
    // thread finishes its blocks on the old settings, with its state running on.
    eq.setGains (fx::eqPresets()[5].gains);
    std::atomic<bool> done { false };
    EqLiveLockProbe::lock (eq).enter();
    std::thread audioThread ([&] {
        for (int start = 512; start < 2048; start += 512)
            eq.process (live, start, 512);
        done = true;
    });
    for (int i = 0; i < 1000 && ! done.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const bool finishedWhileLocked = done.load();
    EqLiveLockProbe::lock (eq).exit();
    audioThread.join();

    EXPECT_TRUE (finishedWhileLocked) << "process waited for a lock";
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (live.getSample (c, i), expected.getSample (c, i)) << c << " " << i;

    // The next block that gets the lock takes the new gains.
    eq.process (live, 2048, 512);
    bool differs = false;
    for (int i = 2048; i < 2560; ++i)
        differs = differs || live.getSample (0, i) != expected.getSample (0, i);
    EXPECT_TRUE (differs);
}
