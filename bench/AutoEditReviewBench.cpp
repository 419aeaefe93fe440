// The Auto Edit review on the planner benchmark's three-hour phone-in, in a
// headless main component: a new plan turned into waveform markers (a level
// change in the panel); one 1920 x 600 waveform paint of the whole three
// hours with the plan's markers and without; Apply of the whole plan as one
// undo step. Targets: under 250 ms; within 1 ms of the paint without
// markers; under 1 s. Run under xvfb-run.
#include "app/MainComponent.h"
#include "app/AutoEditController.h"
#include "autoedit/AutoEditPanel.h"
#include "bench/LazyFixture.h"
#include "bench/OwnTempFolder.h"
#include "bench/ThreeHourCall.h"
#include "ui/Palette.h"

#include <benchmark/benchmark.h>

namespace
{
struct Fixture
{
    Fixture()
    {
        setPalette (true);
        analysis = std::make_shared<autoedit::Analysis> (bench::threeHourCall());
        auto& doc = mc.getDocument();
        doc.loadStore (analysis->audio->segments.front().store, analysis->rate, 16, juce::File(), false);
        doc.setLayout (analysis->audio);
        doc.setView (0, doc.getLength());
        mc.getWaveformView().setSize (1920, 600);
    }

    AutoEditPanel& review()
    {
        mc.getAutoEdit().showReview (analysis);
        auto* panel = mc.getAutoEdit().getPanel();
        dynamic_cast<juce::ComboBox*> (panel->findChildWithID ("cleanUp"))->setSelectedId (4, juce::dontSendNotification);
        return *panel;
    }

    MainComponent mc { true };
    std::shared_ptr<autoedit::Analysis> analysis;
};

LazyFixture<Fixture> sharedFixture;

void BM_ReplanToMarkers (benchmark::State& state)
{
    auto& f = sharedFixture.get();
    auto& panel = f.review();
    auto* level = dynamic_cast<juce::ComboBox*> (panel.findChildWithID ("level"));
    int next = 2;
    for (auto _ : state)
    {
        level->setSelectedItemIndex (next, juce::sendNotificationSync);
        next = 3 - next;
    }
    state.counters["markers"] = (double) f.mc.getWaveformView().getMarkers().size();
    f.mc.getAutoEdit().closeReview();
}
BENCHMARK (BM_ReplanToMarkers)->Unit (benchmark::kMillisecond);

// Arg 0: no markers; 1: the plan's markers.
void BM_WaveformPaint1920x600 (benchmark::State& state)
{
    auto& f = sharedFixture.get();
    if (state.range (0) != 0)
        f.review();
    auto& view = f.mc.getWaveformView();

    juce::Image image (juce::Image::RGB, 1920, 600, false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    state.counters["markers"] = (double) view.getMarkers().size();
    f.mc.getAutoEdit().closeReview();
}
BENCHMARK (BM_WaveformPaint1920x600)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_ApplyThreeHours (benchmark::State& state)
{
    auto& f = sharedFixture.get();
    auto& doc = f.mc.getDocument();
    size_t ranges = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto& panel = f.review();
        const auto cuts = panel.getCuts();
        ranges = cuts.size();
        state.ResumeTiming();

        f.mc.getAutoEdit().apply (cuts);

        state.PauseTiming();
        if (doc.getLayout() == f.analysis->audio)
            state.SkipWithError ("Apply changed nothing");
        doc.undo();
        state.ResumeTiming();
    }
    state.counters["cuts"] = (double) ranges;
}
BENCHMARK (BM_ApplyThreeHours)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = inOwnTempFolder ("wavelot-bench-autoedit-review", [&] { runBenchmarks (argc, argv); });
    sharedFixture.reset();
    return result;
}
