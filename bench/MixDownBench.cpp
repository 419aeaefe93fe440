// The mix-down job on a one-hour session of eight stereo 48 kHz tracks of
// crossfaded clips with volume and pan envelopes, fades, one ducking track
// and a 4096-sample-latency insert on every track (WAVELOT_BENCH_MINUTES
// changes the length), beside Session::renderOffline of the same session:
// the mix-down, which renders its own plan of the session 65,536 samples at
// a time through its own engine and streams it into a store, should take at
// most 1.25x the time of the one-buffer render.
#include "multitrack/MixDown.h"

#include "bench/NoiseStore.h"
#include "bench/OwnTempFolder.h"
#include "support/GainDelayPlugin.h"

#include "document/StoreWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
constexpr int tracks = 8;
constexpr juce::int64 clipLength = (juce::int64) (rate * 20);
constexpr juce::int64 overlap = (juce::int64) rate;

double minutes()
{
    const auto* text = std::getenv ("WAVELOT_BENCH_MINUTES");
    const double value = text != nullptr ? std::atof (text) : 0.0;
    return value > 0.0 ? value : 60.0;
}

juce::int64 sessionLength() { return (juce::int64) (rate * 60.0 * minutes()); }

void buildSession (Session& session)
{
    session.addClip (bench::makeNoiseStore (99, clipLength + overlap), rate, "first", {}, 0, 0); // sets the rate
    session.undo();

    for (int t = 0; t < tracks; ++t)
    {
        const auto source = bench::makeNoiseStore (t + 1, clipLength + overlap);

        for (juce::int64 start = 0; start < sessionLength(); start += clipLength - overlap)
        {
            const int id = session.addClip (source, rate, "clip", {}, t, start, false);
            Envelope volume;
            for (int p = 0; p < 20; ++p)
                volume.push_back ({ clipLength * p / 19, 0.5f + 0.05f * (float) ((p * 7) % 10) });
            session.setClipEnvelope (id, false, volume);
            session.setClipEnvelope (id, true, { { 0, -0.5f }, { clipLength, 0.5f } });
        }

        session.crossfadeOverlaps (t, -1);

        auto fx = std::make_shared<TrackFx>();
        fx->instance = std::make_unique<wavelot::test::GainDelayPlugin> (true, -1.0f, 4096);
        session.addInsert (t, fx);
    }

    session.setTrackDuck (tracks - 1, true);
    session.clearHistory();
}

Session& sharedSession()
{
    static Session session;
    static const bool built = (buildSession (session), true);
    juce::ignoreUnused (built);
    return session;
}

void BM_RenderOffline (benchmark::State& state)
{
    auto& session = sharedSession();
    const auto length = std::min (session.length(), sessionLength());

    for (auto _ : state)
    {
        auto buffer = session.renderOffline (length);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.PauseTiming();
        buffer.setSize (0, 0);
        session.setNonRealtime (false);
        state.ResumeTiming();
    }

    state.counters["xRealTime"] = benchmark::Counter ((double) length / rate * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

void BM_MixDown (benchmark::State& state)
{
    auto& session = sharedSession();
    for (auto _ : state)
    {
        session.setNonRealtime (true);
        MixJob job;
        job.end = std::min (session.length(), sessionLength());
        job.rate = rate;
        if (! MixDown::render (session, job, {}))
            state.SkipWithError ("the mix-down failed");
        session.setNonRealtime (false);
        state.PauseTiming();
        job.result = nullptr; // deletes the store's files
        state.ResumeTiming();
    }

    state.counters["xRealTime"] = benchmark::Counter ((double) sessionLength() / rate * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

BENCHMARK (BM_RenderOffline)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_MixDown)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-mixdown", [&] { runBenchmarks (argc, argv); });
}
