// The session player's 512-sample block while the message thread edits the
// session a thousand times a second: eight stereo 44.1 kHz tracks of clips
// with fades, volume and pan envelopes and two inserts, their stores cold
// (out of the page cache and out of memory) when playback starts. Each block
// runs on the benchmark's thread, one a millisecond, while an editing thread
// moves a clip, rides a fader, redraws an envelope or splits a clip every
// millisecond and releases what the player handed back.
//
// Per block it counts what the audio thread must never do: a silent block
// (every track always plays), a heap allocation (the tests' allocation
// watch), a blocking lock (pthread_mutex_lock, interposed here) and a page
// fault, minor or major (getrusage (RUSAGE_THREAD) around the block); the
// major faults of one read of a cold stretch nothing plays are reported
// beside them (coldReadFaults), which shows the stores were cold. Targets:
// all four counters 0, and a block no slower than the 46 us a steady block of
// the mix engine's benchmark took before the render plan.
//
// BM_LatencyInsertWorstBlock plays a one-second loop of one track through an
// insert that reports 100 ms of latency and costs a fifth of real time, in
// 512-sample blocks at 44.1 kHz (an 11.6 ms device period), and starts,
// seeks, skips and wraps: per event the worst block from the event until
// the output sounds again, against the median steady block, each in the
// thread's CPU time. Target: no block over the device period.
//
// BM_FirstBlockBesideAPlainInsert plays two tracks: one through an insert
// with 100 ms of latency, one through an insert without latency, costing
// range(0) and range(1) hundredths of real time. The pre-roll feeds only
// the delaying chain; the first block that sounds runs both. It starts
// (the first start meets the plain insert never run), seeks and skips:
// per event the worst callback until the output sounds, against the
// median and worst steady block, in the thread's CPU time, and how many
// callbacks overran the period from each event until two blocks after the
// first sound (overruns) and among the steady ones (steadyOverruns).
// Target: none from an event, while the steady block fits in the period.
//
// BM_PlayToFirstSound starts a two-second range through an insert with a
// second of latency, cheap or costing a fifth of real time, and counts the
// silent blocks before the first that sounds. Targets: under 50 ms with the
// cheap insert, and no block over the device period with the dear one.
#include "multitrack/Session.h"
#include "playback/SessionPlayer.h"

#include "bench/OwnTempFolder.h"
#include "support/AllocationWatch.h"
#include "support/CostlyPlugin.h"
#include "support/GainDelayPlugin.h"
#include "support/LockWatch.h"

#include "document/StoreWriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace
{
constexpr double rate = 44100.0;
constexpr int trackCount = 8;
constexpr int blockSize = 512;
constexpr juce::int64 clipLength = (juce::int64) (rate * 20);
constexpr juce::int64 sessionLength = clipLength * 3;

/** A stereo store of noise at 0.2 peak, different for each seed. */
SampleStorePtr noiseStore (int seed, juce::int64 samples)
{
    StoreWriter writer (2);
    juce::Random random (seed);
    juce::AudioBuffer<float> block (2, 44100);

    for (juce::int64 done = 0; done < samples; done += block.getNumSamples())
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, 0.05f + 0.15f * random.nextFloat());
        writer.appendBuffer (block, 0, block.getNumSamples());
    }

    return writer.finish();
}

/** Takes a store out of this process's memory and out of the page cache, so
    that the next read of it goes to the disk. */
void makeCold (const SampleStore& store)
{
    for (const auto& file : store.getFiles())
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync (fd); // only clean pages leave the cache
        ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close (fd);
    }

    store.releasePages (0, store.length);
}

struct Fixture
{
    Fixture()
    {
        // Each track: three clips of its own source in a row, crossfaded,
        // with fades, a 50-point volume envelope and a pan envelope.
        for (int t = 0; t < trackCount; ++t)
        {
            if (t >= session.getNumTracks())
                session.addTrack();

            const auto store = noiseStore (t + 1, clipLength + (juce::int64) rate);
            stores.push_back (store);

            for (int c = 0; c < 3; ++c)
            {
                const int id = session.addClip (store, rate, "clip", {}, t, c * clipLength, false);
                Envelope volume;
                for (int p = 0; p < 50; ++p)
                    volume.push_back ({ clipLength * p / 49, 0.6f + 0.4f * (float) ((p * 7) % 5) / 5.0f });
                session.setClipEnvelope (id, false, volume);
                session.setClipEnvelope (id, true, { { 0, -0.3f }, { clipLength, 0.3f } });
                session.setClipFades (id, (juce::int64) rate / 10, (juce::int64) rate / 10);
            }

            session.crossfadeOverlaps (t, -1);
        }

        for (const int track : { 2, 5 })
        {
            auto fx = std::make_shared<TrackFx>();
            fx->instance = std::make_unique<wavelot::test::GainDelayPlugin> (true, 0.0f, 256);
            session.addInsert (track, fx);
        }

        // The clip the editing thread moves about, on a track of its own.
        session.addTrack();
        moving = session.addClip (noiseStore (99, (juce::int64) rate), rate, "moving", {}, trackCount, 0, false);
        session.clearHistory();

        for (const auto& store : stores)
            makeCold (*store);
    }

    /** One edit of the kind a user makes, the kind chosen by n. */
    void edit (int n)
    {
        const auto at = (juce::int64) (n * 4409) % (sessionLength - (juce::int64) rate);

        switch (n % 4)
        {
            case 0: session.moveClip (moving, trackCount, at); break;
            case 1: session.setTrackVolumeDb (n % trackCount, -(float) (n % 12)); break;
            case 2: session.setClipEnvelope (moving, false, { { 0, 1.0f }, { (juce::int64) rate, (float) (n % 10) / 10.0f } }); break;
            default:
                session.pushUndo();
                session.splitClip (moving, session.findClip (moving)->start + 100);
                session.undo();
                break;
        }
    }

    Session session;
    std::vector<SampleStorePtr> stores;
    int moving = -1;
};

/** Plays a few blocks of a small warm session with an insert on this
    thread, as a device's audio thread has done before it plays the session
    measured: the program's own code pages are then mapped, and what is
    counted is what the session's audio costs. */
void runThePlayerOnce()
{
    Session warm;
    warm.addClip (noiseStore (7, (juce::int64) rate), rate, "warm", {}, 0, 0);
    const int id = warm.addClip (noiseStore (8, (juce::int64) rate), rate, "warm", {}, 1, 0);
    warm.setClipEnvelope (id, true, { { 0, -0.3f }, { 1000, 0.3f } });
    warm.setClipFades (id, 100, 100);
    warm.setTrackDuck (1, true);
    auto fx = std::make_shared<TrackFx>();
    fx->instance = std::make_unique<wavelot::test::GainDelayPlugin> (true, 0.0f, 256);
    warm.addInsert (0, fx);

    SessionPlayer player (warm);
    juce::AudioBuffer<float> buffer (2, blockSize);
    player.startRange (0, (juce::int64) rate, true);
    for (int i = 0; i < 4; ++i)
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
}

/** The major page faults a read of a stretch of a store nothing plays takes
    on this thread: above 0 shows that the stores are cold (out of the page
    cache) and that the counter counts. */
long faultsOfAColdRead (const SampleStore& store)
{
    std::vector<float> samples ((size_t) rate / 2);
    rusage before {}, after {};
    getrusage (RUSAGE_THREAD, &before);
    store.read (0, clipLength + (juce::int64) rate / 4, (int) samples.size(), samples.data());
    getrusage (RUSAGE_THREAD, &after);
    return after.ru_majflt - before.ru_majflt;
}

void BM_SessionBlockWhileEditing (benchmark::State& state)
{
    Fixture fixture;
    const auto coldReadFaults = faultsOfAColdRead (*fixture.stores.back());
    SessionPlayer player (fixture.session);
    player.startRange (0, sessionLength, true);

    // The message thread: an edit every millisecond, and what the player
    // handed back released after each.
    std::atomic<bool> stop { false };
    std::atomic<long> edits { 0 };
    std::thread messageThread ([&] {
        auto next = std::chrono::steady_clock::now();
        for (int n = 0; ! stop; ++n)
        {
            fixture.edit (n);
            player.releaseRetired();
            ++edits;
            next += std::chrono::milliseconds (1);
            std::this_thread::sleep_until (next);
        }
    });

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    runThePlayerOnce();
    long silent = 0, allocations = 0, locks = 0, minorFaults = 0, majorFaults = 0;
    auto next = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        next += std::chrono::milliseconds (1);
        std::this_thread::sleep_until (next);

        rusage before {}, after {};
        getrusage (RUSAGE_THREAD, &before);
        wavelot::test::startCountingBlockingLocks();
        const auto start = std::chrono::steady_clock::now();
        allocations += wavelot::test::allocationsDuring ([&] {
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
        });
        const auto end = std::chrono::steady_clock::now();
        locks += wavelot::test::stopCountingBlockingLocks();
        getrusage (RUSAGE_THREAD, &after);

        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
        minorFaults += after.ru_minflt - before.ru_minflt;
        majorFaults += after.ru_majflt - before.ru_majflt;
        if (buffer.getMagnitude (0, 0, blockSize) == 0.0f)
            ++silent;
    }

    stop = true;
    messageThread.join();
    player.releaseRetired();

    state.counters["silentBlocks"] = (double) silent;
    state.counters["allocations"] = (double) allocations;
    state.counters["blockingLocks"] = (double) locks;
    state.counters["minorFaults"] = (double) minorFaults;
    state.counters["majorFaults"] = (double) majorFaults;
    state.counters["edits"] = (double) edits.load();
    state.counters["coldReadFaults"] = (double) coldReadFaults;
}

BENCHMARK (BM_SessionBlockWhileEditing)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (3000);

double threadMicroseconds() noexcept
{
    return wavelot::test::CostlyPlugin::threadSeconds() * 1.0e6;
}

/** Gives the session three seconds of noise (the seed's) as one clip on its
    first track, with the plug-in inserted there, as a fresh session. */
template <typename Plugin>
void withLatencyInsert (Session& session, int seed, const juce::String& clipName, std::unique_ptr<Plugin> plugin)
{
    session.addClip (noiseStore (seed, (juce::int64) rate * 3), rate, clipName, {}, 0, 0, false);
    auto fx = std::make_shared<TrackFx>();
    fx->instance = std::move (plugin);
    session.addInsert (0, fx);
    session.clearHistory();
}

void BM_LatencyInsertWorstBlock (benchmark::State& state)
{
    constexpr int latency = (int) (rate / 10);
    Session session;
    withLatencyInsert (session, 11, "loop", std::make_unique<wavelot::test::CostlyPlugin> (latency, 0.2, rate));

    SessionPlayer player (session);
    juce::AudioBuffer<float> buffer (2, blockSize);
    runThePlayerOnce();

    enum Event { none = -1, started, sought, skipped, wrapped, eventCount };
    std::array<double, eventCount> worst {};
    std::vector<double> steady;
    steady.reserve (10000);
    Event window = none;   // the event whose blocks are being measured
    int soundingBlocks = 0;

    const auto play = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            const auto before = player.getNextReadPosition();
            const double start = threadMicroseconds();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            const double took = threadMicroseconds() - start;

            if (window == none && player.getNextReadPosition() < before)
                window = wrapped;

            if (window == none)
            {
                steady.push_back (took);
                continue;
            }

            worst[(size_t) window] = std::max (worst[(size_t) window], took);

            // The window closes two sounding blocks after the event.
            if (buffer.getMagnitude (0, 0, blockSize) > 0.0f && ++soundingBlocks >= 2)
            {
                window = none;
                soundingBlocks = 0;
            }
        }
    };
    const auto event = [&] (Event e) {
        window = e;
        soundingBlocks = 0;
    };

    for (auto _ : state)
    {
        const double start = threadMicroseconds();
        player.startRange (0, (juce::int64) rate, true);
        event (started);
        play (100);                       // past the wrap at block 87
        player.setNextReadPosition ((juce::int64) rate / 4);
        event (sought);
        play (40);
        player.skip ((juce::int64) rate / 5);
        event (skipped);
        play (100);
        state.SetIterationTime ((threadMicroseconds() - start) * 1.0e-6);
    }

    std::sort (steady.begin(), steady.end());
    state.counters["steadyBlockUs"] = steady.empty() ? 0.0 : steady[steady.size() / 2];
    state.counters["worstAtStartUs"] = worst[started];
    state.counters["worstAtSeekUs"] = worst[sought];
    state.counters["worstAtSkipUs"] = worst[skipped];
    state.counters["worstAtWrapUs"] = worst[wrapped];
    state.counters["devicePeriodUs"] = blockSize / rate * 1.0e6;
}

BENCHMARK (BM_LatencyInsertWorstBlock)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_FirstBlockBesideAPlainInsert (benchmark::State& state)
{
    constexpr int latency = (int) (rate / 10);
    const double delaying = (double) state.range (0) / 100.0, plain = (double) state.range (1) / 100.0;
    Session session;
    withLatencyInsert (session, 13, "delayed", std::make_unique<wavelot::test::CostlyPlugin> (latency, delaying, rate));
    if (session.getNumTracks() < 2)
        session.addTrack();
    session.addClip (noiseStore (14, (juce::int64) rate * 3), rate, "plain", {}, 1, 0, false);
    auto fx = std::make_shared<TrackFx>();
    fx->instance = std::make_unique<wavelot::test::CostlyPlugin> (0, plain, rate);
    session.addInsert (1, fx);
    session.clearHistory();

    SessionPlayer player (session);
    juce::AudioBuffer<float> buffer (2, blockSize);
    runThePlayerOnce();
    const double periodUs = blockSize / rate * 1.0e6;
    std::vector<double> steady;
    double worstAtStart = 0.0, worstAtSeek = 0.0, worstAtSkip = 0.0;
    long overruns = 0, steadyOverruns = 0;

    // Callbacks until the output sounds and two more: the costliest, in
    // microseconds; then ten steady ones.
    const auto untilSound = [&] {
        double worst = 0.0;
        for (int b = 0, sounding = 0; sounding < 3 && b < 1000; ++b)
        {
            const double start = threadMicroseconds();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            const double took = threadMicroseconds() - start;
            worst = std::max (worst, took);
            overruns += took > periodUs ? 1 : 0;
            sounding += buffer.getMagnitude (0, 0, blockSize) > 0.0f ? 1 : 0;
        }
        for (int b = 0; b < 10; ++b)
        {
            const double start = threadMicroseconds();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            steady.push_back (threadMicroseconds() - start);
            steadyOverruns += steady.back() > periodUs ? 1 : 0;
        }
        return worst;
    };

    for (auto _ : state)
    {
        const double start = threadMicroseconds();
        player.startRange (0, (juce::int64) rate * 3, false);
        worstAtStart = std::max (worstAtStart, untilSound());
        player.setNextReadPosition ((juce::int64) rate);
        worstAtSeek = std::max (worstAtSeek, untilSound());
        player.skip ((juce::int64) rate / 2);
        worstAtSkip = std::max (worstAtSkip, untilSound());
        state.SetIterationTime ((threadMicroseconds() - start) * 1.0e-6);
    }

    std::sort (steady.begin(), steady.end());
    state.counters["steadyBlockUs"] = steady.empty() ? 0.0 : steady[steady.size() / 2];
    state.counters["worstAtStartUs"] = worstAtStart;
    state.counters["worstAtSeekUs"] = worstAtSeek;
    state.counters["worstAtSkipUs"] = worstAtSkip;
    state.counters["overruns"] = (double) overruns;
    state.counters["steadyOverruns"] = (double) steadyOverruns;
    state.counters["worstSteadyUs"] = steady.empty() ? 0.0 : steady.back();
    state.counters["devicePeriodUs"] = periodUs;
}

BENCHMARK (BM_FirstBlockBesideAPlainInsert)
    ->Args ({ 20, 50 })->Args ({ 5, 50 })->Args ({ 5, 70 })->Args ({ 10, 80 })->Args ({ 5, 90 })
    ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

/** Play to the first sound through an insert with a second of latency:
    cheap (range(0) == 0, a plain delay) or dear (a fifth of real time per
    block). The device's callbacks come back to back here, so the time is
    the silent blocks a device would play, in periods, before the first
    block that sounds; beside it the worst callback, in the thread's CPU
    time, against the period. */
void BM_PlayToFirstSound (benchmark::State& state)
{
    const bool dear = state.range (0) != 0;
    constexpr int latency = (int) rate;
    Session session;
    if (dear)
        withLatencyInsert (session, 12, "clip", std::make_unique<wavelot::test::CostlyPlugin> (latency, 0.2, rate));
    else
        withLatencyInsert (session, 12, "clip", std::make_unique<wavelot::test::GainDelayPlugin> (true, 0.0f, latency));

    SessionPlayer player (session);
    juce::AudioBuffer<float> buffer (2, blockSize);
    runThePlayerOnce();

    int silentBlocks = 0;
    double worst = 0.0;
    for (auto _ : state)
    {
        player.startRange (0, (juce::int64) rate * 2, false);
        silentBlocks = 0;
        for (;; ++silentBlocks)
        {
            const double start = threadMicroseconds();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            worst = std::max (worst, threadMicroseconds() - start);
            if (buffer.getMagnitude (0, 0, blockSize) > 0.0f)
                break;
        }
        state.SetIterationTime ((silentBlocks + 1) * blockSize / rate);
    }

    state.counters["silentBlocks"] = silentBlocks;
    state.counters["playToSoundMs"] = (silentBlocks + 1) * blockSize / rate * 1.0e3;
    state.counters["worstBlockUs"] = worst;
    state.counters["devicePeriodUs"] = blockSize / rate * 1.0e6;
}

BENCHMARK (BM_PlayToFirstSound)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-sessionblock", [&] { runBenchmarks (argc, argv); });
}
