// Edit View drawing: one waveform paint at 1920 x 600 of a three-hour
// document made of 5,000 segments, one spectrogram rebuild at 1600 px with
// two lanes, and one overview-picture rebuild. Run under xvfb-run.
#include "bench/LazyFixture.h"
#include "bench/OwnTempFolder.h"
#include "ui/Palette.h"
#include "document/AudioDocument.h"
#include "document/StoreWriter.h"
#include "editview/OverviewBar.h"
#include "editview/WaveformView.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 threeHours = (juce::int64) (3 * 3600 * rate);
constexpr int segmentCount = 5000;

/** One minute of stereo speech-like noise; every segment is cut from it. */
SampleStorePtr makeSourceStore()
{
    const int length = (int) (60 * rate);
    juce::AudioBuffer<float> buffer (2, 65536);
    juce::Random random (7);
    StoreWriter writer (2);

    for (int done = 0; done < length; done += buffer.getNumSamples())
    {
        const int n = std::min (buffer.getNumSamples(), length - done);
        for (int i = 0; i < n; ++i)
        {
            const double t = (done + i) / rate;
            const float envelope = (float) std::pow (std::abs (std::sin (t * 9.7)), 3.0);
            const float s = envelope * (random.nextFloat() * 2.0f - 1.0f);
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, 0.7f * s);
        }
        writer.appendBuffer (buffer, 0, n);
    }
    return writer.finish();
}

/** Three hours in 5,000 pieces taken from scattered places of the source,
    as after many edits. */
LayoutPtr makeEditedLayout (const SampleStorePtr& source, int seed)
{
    juce::Random random (seed);
    const juce::int64 pieceLength = threeHours / segmentCount;
    Layout::SegmentList pieces;
    for (int i = 0; i < segmentCount; ++i)
        pieces.push_back ({ source, (juce::int64) (random.nextDouble() * (double) (source->length - pieceLength)), pieceLength });
    return makeLayout (std::move (pieces));
}

struct Fixture
{
    Fixture()
    {
        setPalette (true);
        source = makeSourceStore();
        layouts[0] = makeEditedLayout (source, 1);
        layouts[1] = makeEditedLayout (source, 2);
        doc.loadStore (source, rate, 24, juce::File(), false);
        doc.setLayout (layouts[0]);
        doc.setViewStart (0);
        doc.setViewEnd (doc.getLength());
        doc.setSelectionStart (doc.getLength() / 3);
        doc.setSelectionEnd (doc.getLength() / 2);
        doc.setCursor (doc.getSelectionStart());
        std::vector<ExportCue> cues;
        for (int i = 0; i < 40; ++i)
            cues.push_back ({ doc.getLength() / 40 * i, "Cue " + juce::String (i + 1) });
        doc.setCues (cues);
    }

    SampleStorePtr source;
    LayoutPtr layouts[2];
    AudioDocument doc;
};

LazyFixture<Fixture> sharedFixture;

void BM_WaveformPaint1920x600 (benchmark::State& state)
{
    auto& f = sharedFixture.get();
    const juce::int64 width = state.range (0) == 0 ? f.doc.getLength() : state.range (0);
    WaveformView view (f.doc);
    view.setSize (1920, 600);
    view.getPlayPosition = [&f] { return f.doc.getLength() / 2; };
    f.doc.setViewStart ((f.doc.getLength() - width) / 2);
    f.doc.setViewEnd (f.doc.getViewStart() + width);

    juce::Image image (juce::Image::RGB, 1920, 600, false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    state.counters["samplesPerColumn"] = (double) (f.doc.getViewEnd() - f.doc.getViewStart()) / view.getWaveWidth();
}
// The view width: 0 = the whole three hours; 511 samples per column (the
// most samples read per column before the summaries take over); fewer
// samples than pixels (the sample line).
BENCHMARK (BM_WaveformPaint1920x600)->Arg (0)->Arg (511 * 1876)->Arg (1000)->Unit (benchmark::kMillisecond);

void BM_SpectrogramRebuild1600x2Lanes (benchmark::State& state)
{
    auto& f = sharedFixture.get();
    WaveformView view (f.doc);
    view.setSize (1600 + WaveformView::levelRulerWidth, 600);
    f.doc.setViewStart (3600 * (juce::int64) rate);
    f.doc.setViewEnd (f.doc.getViewStart() + 60 * (juce::int64) rate);

    juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight(), false);
    for (auto _ : state)
    {
        view.setSpectralView (true);   // drops both cached spectra
        juce::Graphics g (image);
        view.paint (g);                // asks for both; computed on the builder's thread
        view.waitForSpectra();
    }
    state.counters["laneHeight"] = view.getSpectrogramImage (0).getHeight();
}
BENCHMARK (BM_SpectrogramRebuild1600x2Lanes)->Unit (benchmark::kMillisecond);

void BM_OverviewRebuild (benchmark::State& state)
{
    auto& f = sharedFixture.get();
    WaveformView view (f.doc);
    OverviewBar bar (f.doc, view);
    bar.setSize ((int) state.range (0), 42);
    int which = 0;
    for (auto _ : state)
    {
        f.doc.setLayout (f.layouts[which ^= 1]);   // a new layout: the picture is stale
        bar.updateImage();
    }
    f.doc.setLayout (f.layouts[0]);
}
BENCHMARK (BM_OverviewRebuild)->Arg (906)->Arg (1920)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-editview", [&]
    {
        juce::ScopedJuceInitialiser_GUI gui;
        runBenchmarks (argc, argv);
        sharedFixture.reset();
    });
}
