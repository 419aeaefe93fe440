// Apply of an Auto Edit plan and the clean-up after it, as the Apply button
// runs them, on the planner benchmark's three-hour phone-in (or its first
// hour): the plan's cuts and level edits (turn-downs, bleeps) as one undo
// step, then clipped peaks rebuilt, the phone pass and loudness to -23 LUFS
// streamed through the block runner into a store. The document is a real
// store of that length (speech-like audio, some of it clipped), so reading
// it costs what reading a recording costs. Run one case per process (a
// --benchmark_filter each): the peak resident size is the process's own.
//
// Reports the peak resident size (getrusage, counted from the document's
// opening), how far it rose above what
// the process held with the document open, and how far the process's own
// (anonymous) memory rose. The WholeBuffer case is the clean-up as it was
// run before: the range read into one buffer, cleaned there and written back.
#include "autoedit/CutList.h"
#include "autoedit/CutPlanner.h"
#include "autoedit/SpeechCleanUp.h"
#include "autoedit/WordListAnalysis.h"
#include "bench/AnonymousPeak.h"
#include "bench/OwnTempFolder.h"
#include "bench/SpeechLikeSignal.h"
#include "bench/ThreeHourCall.h"
#include "document/AudioDocument.h"
#include "document/StoreWriter.h"
#include "effects/AutoEditCleanUp.h"
#include "effects/BlockRunner.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <sys/resource.h>

namespace
{
double peakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

/** Starts the peak resident size afresh from what is resident now (Linux:
    "5" into /proc/self/clear_refs), so that making the fixture does not
    set the peak the case reports. */
void resetPeak()
{
    if (auto* file = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5", file);
        std::fclose (file);
    }
}

double residentMegabytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("VmRSS:", false, false).trim().getLargeIntValue() / 1024.0;
}

/** length samples of 44.1 kHz stereo speech: one minute of speech-like
    signal written over and over at a level that changes from minute to
    minute, every seventh minute driven into clipping. Written block by
    block, so making it holds one minute in memory. */
SampleStorePtr makeRecording (juce::int64 length)
{
    const auto minute = makeSpeechLikeSignal (2, 44100.0, 60.0);
    StoreWriter writer (2);
    juce::AudioBuffer<float> block (2, minute.getNumSamples());
    for (juce::int64 at = 0, k = 0; at < length; ++k)
    {
        const int count = (int) std::min<juce::int64> (minute.getNumSamples(), length - at);
        const float gain = k % 7 == 3 ? 3.0f : 0.6f + 0.05f * (float) (k % 9);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
                block.setSample (c, i, juce::jlimit (-1.0f, 1.0f, gain * minute.getSample (c, i)));
        if (! writer.appendBuffer (block, 0, count))
            return nullptr;
        at += count;
    }
    return writer.finish();
}

/** The plan's edits, turns and the document, for the first `hours` of the call. */
struct Fixture
{
    explicit Fixture (int hours)
    {
        const auto& call = bench::threeHourCall();
        const auto cuts = autoedit::planCuts (call, 1, 0, autoedit::selfTestPlanOptions());
        length = std::min (call.length, (juce::int64) (hours * 3600.0 * call.rate));

        for (const auto& range : autoedit::removalRanges (call, cuts))
            if (range.second <= length)
                ranges.push_back (range);
        for (const auto& edit : autoedit::levelEdits (call, cuts))
            if (edit.end <= length)
                edits.push_back (edit);
        for (const auto& edit : edits)
            bleeps += edit.bleep ? 1 : 0;

        // The made-up call has no breaths: a 1.5 s turn-down by 15 dB every
        // 20 s stands in for the breaths and quiet turns a real plan turns down.
        for (juce::int64 at = (juce::int64) (10.0 * call.rate); at + (juce::int64) (1.5 * call.rate) <= length;
             at += (juce::int64) (20.0 * call.rate))
            edits.push_back ({ at, at + (juce::int64) (1.5 * call.rate), -15.0f, false });

        // The turns on the edited timeline within the shorter document.
        juce::int64 removed = 0;
        for (const auto& range : ranges)
            removed += range.second - range.first;
        const double seconds = (double) (length - removed) / call.rate;
        for (auto turn : autoedit::turnsAfterCuts (call, cuts))
            if (turn.start < seconds)
            {
                turn.end = std::min (turn.end, seconds);
                turns.push_back (turn);
            }

        document.loadStore (makeRecording (length), call.rate, 16, juce::File(), false);
    }

    juce::int64 length = 0;
    std::vector<AudioDocument::SampleRange> ranges;
    std::vector<autoedit::LevelEdit> edits;
    std::vector<autoedit::Turn> turns;
    int bleeps = 0;
    AudioDocument document;
};

enum class CleanUp
{
    none,
    blocks,
    wholeBuffer
};

void applyPlan (benchmark::State& state, CleanUp cleanUp)
{
    Fixture f ((int) state.range (0));
    if (f.document.getLength() != f.length)
    {
        state.SkipWithError ("the recording could not be written");
        return;
    }

    resetPeak();
    const double residentBefore = residentMegabytes();
    const double anonymousBefore = anonymousMegabytes();
    AnonymousPeak anonymous;
    double applySeconds = 0.0, cleanUpSeconds = 0.0;

    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        if (! f.document.applyAutoEdit (f.edits, f.ranges, error, "Auto Edit"))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        const auto applied = juce::Time::getMillisecondCounterHiRes();
        applySeconds = (applied - started) / 1000.0;

        const auto& doc = f.document;
        const BlockRange range { doc.getLayout(), 0, doc.getLength(), 3, doc.getSampleRate() };
        if (cleanUp == CleanUp::blocks)
        {
            auto outcome = BlockRunner::Outcome::nothing;
            const auto store = BlockRunner::runStages (range, AutoEditCleanUp::stages (f.turns, true, -23.0), {}, outcome);
            if (store == nullptr)
            {
                state.SkipWithError ("the clean-up kept nothing");
                return;
            }
            f.document.replaceRange (0, doc.getLength(), { { store, 0, store->length } }, "Auto Edit clean-up");
        }
        else if (cleanUp == CleanUp::wholeBuffer)
        {
            auto buffer = BlockRunner::readChannels (range);
            if (! autoedit::cleanUpAfterCuts (buffer, doc.getSampleRate(), f.turns, true, -23.0))
            {
                state.SkipWithError ("the clean-up failed");
                return;
            }
            const auto store = storeFromBuffer (buffer);
            f.document.replaceRange (0, doc.getLength(), { { store, 0, store->length } }, "Auto Edit clean-up");
        }
        cleanUpSeconds = (juce::Time::getMillisecondCounterHiRes() - applied) / 1000.0;
    }

    state.counters["cuts"] = (double) f.ranges.size();
    state.counters["level_edits"] = (double) f.edits.size();
    state.counters["bleeps"] = (double) f.bleeps;
    state.counters["document_MB"] = (double) f.length * 2 * sizeof (float) / 1048576.0;
    state.counters["apply_s"] = applySeconds;
    state.counters["cleanup_s"] = cleanUpSeconds;
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["above_document_MB"] = peakMegabytes() - residentBefore;
    state.counters["anon_above_MB"] = anonymous.peak - anonymousBefore;
}

void applyOnly (benchmark::State& state) { applyPlan (state, CleanUp::none); }
void applyAndCleanUp (benchmark::State& state) { applyPlan (state, CleanUp::blocks); }
void applyAndCleanUpWholeBuffer (benchmark::State& state) { applyPlan (state, CleanUp::wholeBuffer); }

BENCHMARK (applyOnly)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (applyAndCleanUp)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (applyAndCleanUpWholeBuffer)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-autoedit-apply", [&] { runBenchmarks (argc, argv); });
}
