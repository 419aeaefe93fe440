// The Auto Edit planner on a synthetic three-hour phone-in: 30,000 words with
// fillers, repeats, pauses, swearing and phone numbers over 44.1 kHz stereo
// audio that repeats one 10 s store. Targets: planCuts under 200 ms on one
// core; removalRanges, levelEdits and removedSeconds together under 5 ms.
#include "autoedit/CutList.h"
#include "autoedit/CutPlanner.h"
#include "autoedit/PersonalInfo.h"
#include "autoedit/WordListAnalysis.h"
#include "bench/ThreeHourCall.h"

#include <benchmark/benchmark.h>

namespace
{
using bench::threeHourCall;

void planCutsOnThreeHours (benchmark::State& state)
{
    const auto& a = threeHourCall();
    const auto options = autoedit::selfTestPlanOptions();
    size_t cuts = 0;
    for (auto _ : state)
    {
        auto plan = autoedit::planCuts (a, 1, 0, options);
        cuts = plan.size();
        benchmark::DoNotOptimize (plan);
    }
    state.counters["cuts"] = (double) cuts;
    state.counters["words"] = (double) a.words.size();
}
BENCHMARK (planCutsOnThreeHours)->Unit (benchmark::kMillisecond);

void cutListsOnThreeHours (benchmark::State& state)
{
    const auto& a = threeHourCall();
    const auto plan = autoedit::planCuts (a, 1, 0, autoedit::selfTestPlanOptions());
    for (auto _ : state)
    {
        auto ranges = autoedit::removalRanges (a, plan);
        auto edits = autoedit::levelEdits (a, plan);
        auto seconds = autoedit::removedSeconds (plan);
        benchmark::DoNotOptimize (ranges);
        benchmark::DoNotOptimize (edits);
        benchmark::DoNotOptimize (seconds);
    }
    state.counters["cuts"] = (double) plan.size();
}
BENCHMARK (cutListsOnThreeHours)->Unit (benchmark::kMillisecond);

void findPersonalInfoOnThreeHours (benchmark::State& state)
{
    const auto& a = threeHourCall();
    size_t spans = 0;
    for (auto _ : state)
    {
        auto found = autoedit::findPersonalInfo (a.words);
        spans = found.size();
        benchmark::DoNotOptimize (found);
    }
    state.counters["spans"] = (double) spans;
}
BENCHMARK (findPersonalInfoOnThreeHours)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
