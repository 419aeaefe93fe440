// Mix-down as a whole job from a saved session, the way a producer runs it:
// open the session (every source imported again) and mix it down into a new
// store. The session is eight tracks, one file each, in $WAVELOT_BENCH_DIR
// (track1.wav ... track8.wav, made by bench/compare_mixdown.sh); it is saved
// once untimed, then the timed part loads it into a fresh session and mixes
// it. Counters: the load, the mix and the whole job in seconds, the job's CPU
// seconds and minor page faults, and the peak resident memory of the process
// (getrusage).
#include "multitrack/MixDown.h"
#include "multitrack/SessionFile.h"

#include "bench/OwnTempFolder.h"
#include "document/AudioImport.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <utility>

namespace
{
constexpr int tracks = 8;

double peakResidentMb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

/** CPU seconds (user and system) and minor page faults of the process so far. */
std::pair<double, double> cpuAndMinorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return { seconds (usage.ru_utime) + seconds (usage.ru_stime), (double) usage.ru_minflt };
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_MixDownSavedSession (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto* dirText = std::getenv ("WAVELOT_BENCH_DIR");
    if (dirText == nullptr)
    {
        state.SkipWithError ("set WAVELOT_BENCH_DIR (bench/compare_mixdown.sh does)");
        return;
    }
    const juce::File dir (juce::String::fromUTF8 (dirText));
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    const juce::KnownPluginList noPlugins;
    const Session::PluginFactory noFactory = [] (const juce::PluginDescription&, juce::String& error)
    {
        error = "no plug-ins here";
        return std::unique_ptr<juce::AudioPluginInstance>();
    };

    const auto sessionFile = dir.getChildFile ("eight.wavelot");
    juce::String error;
    {
        Session session;
        for (int t = 0; t < tracks; ++t)
        {
            const auto file = dir.getChildFile ("track" + juce::String (t + 1) + ".wav");
            if (! session.addFile (file.getFullPathName(), t, 0, formats, error))
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }
        }
        if (! SessionFile::save (session, sessionFile, error))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
    }

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto [cpuBefore, faultsBefore] = cpuAndMinorFaults();
        Session session;
        juce::String message;
        if (! SessionFile::load (session, sessionFile, formats, message, noPlugins, noFactory))
        {
            state.SkipWithError (message.toRawUTF8());
            return;
        }
        const auto loaded = secondsSince (start);

        MixJob job;
        job.end = session.length();
        job.rate = session.getSampleRate();
        job.plan = session.getPlan();
        session.setNonRealtime (true);
        const auto mixStart = std::chrono::steady_clock::now();
        if (! MixDown::render (session, job, {}))
            state.SkipWithError ("the mix-down failed");
        session.setNonRealtime (false);

        state.counters["load_s"] = loaded;
        state.counters["mix_s"] = secondsSince (mixStart);
        state.counters["job_s"] = secondsSince (start);
        const auto [cpuAfter, faultsAfter] = cpuAndMinorFaults();
        state.counters["cpu_s"] = cpuAfter - cpuBefore;
        state.counters["minor_faults"] = faultsAfter - faultsBefore;
        state.counters["audio_minutes"] = (double) job.end / job.rate / 60.0;
        state.PauseTiming();
        job.result = nullptr;
        job.plan = nullptr;
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK (BM_MixDownSavedSession)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-mixdown-job", [&] { runBenchmarks (argc, argv); });
}
