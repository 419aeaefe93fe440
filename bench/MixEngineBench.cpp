// The mix engine on a full session: ten minutes of eight stereo 48 kHz tracks
// of crossfaded clips with volume envelopes of 100 points, pan envelopes and
// one ducking track, rendered with Session::renderRange (target: at least 100x
// real time; the same clips left plain are reported beside it), and single
// 512-sample SessionPlayer blocks of that session with a 4096-sample-latency
// insert, in steady state and right after a seek (target: under 1 ms each).
// The program pins itself to one core before it measures.
#include "multitrack/Session.h"
#include "playback/SessionPlayer.h"

#include "bench/NoiseStore.h"
#include "bench/OwnTempFolder.h"
#include "support/AllocationWatch.h"
#include "support/GainDelayPlugin.h"

#include "document/StoreWriter.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int tracks = 8;
constexpr juce::int64 sessionLength = (juce::int64) (rate * 600);
constexpr juce::int64 clipLength = (juce::int64) (rate * 20);
constexpr juce::int64 overlap = (juce::int64) rate; // one second of crossfade between clips

/** Fills a session; shaped adds the fades, envelopes and the ducking track. */
void buildSession (Session& session, bool shaped)
{
    session.addClip (bench::makeNoiseStore (99, clipLength + overlap), rate, "first", {}, 0, 0); // sets the rate
    session.undo();
    session.clearHistory();

    for (int t = 0; t < tracks; ++t)
    {
        const auto source = bench::makeNoiseStore (t + 1, clipLength + overlap);
        const juce::int64 step = clipLength - overlap;

        for (juce::int64 start = 0; start < sessionLength; start += step)
        {
            const int id = session.addClip (source, rate, "clip", {}, t, start, false);

            if (! shaped)
                continue;

            Envelope volume, pan;
            for (int p = 0; p < 100; ++p)
                volume.push_back ({ clipLength * p / 99, 0.5f + 0.5f * (float) ((p * 37) % 10) / 10.0f });
            pan = { { 0, -0.5f }, { clipLength / 2, 0.5f }, { clipLength, 0.0f } };
            session.setClipEnvelope (id, false, volume);
            session.setClipEnvelope (id, true, pan);
            session.setClipGainDb (id, -1.0f);
        }

        if (shaped)
            session.crossfadeOverlaps (t, -1);
        session.setTrackPan (t, (float) t / tracks - 0.5f);
    }

    if (shaped)
        session.setTrackDuck (tracks - 1, true);
}

struct SessionFixture
{
    explicit SessionFixture (bool shaped) { buildSession (session, shaped); }
    Session session;
};

void renderWholeSession (benchmark::State& state, bool shaped)
{
    SessionFixture fixture (shaped);
    juce::AudioBuffer<float> out (2, 65536);

    for (auto _ : state)
    {
        for (juce::int64 k = 0; k < sessionLength; k += out.getNumSamples())
        {
            const int n = (int) std::min<juce::int64> (out.getNumSamples(), sessionLength - k);
            fixture.session.renderRange (k, n, out);
        }
        benchmark::ClobberMemory();
    }

    state.counters["xRealTime"] = benchmark::Counter (600.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RenderRangeShaped (benchmark::State& state) { renderWholeSession (state, true); }
void BM_RenderRangePlain (benchmark::State& state) { renderWholeSession (state, false); }

void playerBlock (benchmark::State& state, bool seekEachBlock)
{
    SessionFixture fixture (true);
    auto& session = fixture.session;
    auto fx = std::make_shared<TrackFx>();
    fx->instance = std::make_unique<wavelot::test::GainDelayPlugin> (true, 0.0f, 4096);
    session.addInsert (2, fx);

    SessionPlayer player (session);
    player.startRange (0, sessionLength, true);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::int64 seekTo = (juce::int64) (rate * 30);
    long allocations = 0;

    for (auto _ : state)
    {
        if (seekEachBlock)
        {
            player.setNextReadPosition (seekTo);
            seekTo = (seekTo + (juce::int64) (rate * 7.3)) % (sessionLength - 1000);
        }

        allocations += wavelot::test::allocationsDuring ([&] {
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        });
        benchmark::ClobberMemory();
    }

    state.counters["allocations"] = (double) allocations;
}

void BM_PlayerBlockSteady (benchmark::State& state) { playerBlock (state, false); }
void BM_PlayerBlockAfterSeek (benchmark::State& state) { playerBlock (state, true); }

BENCHMARK (BM_RenderRangeShaped)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_RenderRangePlain)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_PlayerBlockSteady)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PlayerBlockAfterSeek)->Unit (benchmark::kMicrosecond);

/** Pins the process to the first core it may run on, so the figures are one core's. */
void pinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return;

    for (size_t cpu = 0; cpu < (size_t) CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET (cpu, &allowed))
        {
            cpu_set_t one;
            CPU_ZERO (&one);
            CPU_SET (cpu, &one);
            sched_setaffinity (0, sizeof (one), &one);
            return;
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    pinToOneCore();
    return inOwnTempFolder ("wavelot-bench-mixengine", [&] { runBenchmarks (argc, argv); });
}
