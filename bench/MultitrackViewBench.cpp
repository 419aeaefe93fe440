// Multitrack View drawing: one paint at 1920 x 1400 of 16 tracks of 200
// clips each (stereo speech-like sources, fades, gains, envelopes on every
// fourth clip), zoomed out to the whole session and at 30 s: clips of 9 s
// every 10 s with every eighth one overlapping the one before by 2 s (a
// crossfade, painted at 72 %) and envelope editing off; and the worst case of
// every clip overlapping the next with volume envelope editing on (every
// clip's envelope line and points drawn). Run under xvfb-run.
#include "bench/LazyFixture.h"
#include "bench/OwnTempFolder.h"
#include "bench/SpeechLikeSignal.h"
#include "document/StoreWriter.h"
#include "multitrack/MultitrackView.h"
#include "ui/Palette.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int trackCount = 16;
constexpr int clipsPerTrack = 200;
constexpr int sourceCount = 8;
constexpr double clipSeconds = 10.0;

struct Fixture
{
    Fixture()
    {
        setPalette (true);
        std::vector<SampleStorePtr> stores;
        for (int s = 0; s < sourceCount; ++s)
            stores.push_back (storeFromBuffer (makeSpeechLikeSignal (2, rate, clipSeconds + s)));

        while ((int) session.getTracks().size() < trackCount)
            session.addTrack();

        const auto step = (juce::int64) (clipSeconds * rate);
        for (int t = 0; t < trackCount; ++t)
        {
            session.setTrackColour (t, t % 8);
            for (int c = 0; c < clipsPerTrack; ++c)
            {
                const auto id = session.addClip (stores[(size_t) ((t + c) % sourceCount)], rate,
                                                 "Clip " + juce::String (c), {}, t,
                                                 c * step + (t % 3) * (step / 4), false);
                session.setClipFades (id, step / 10, step / 5);
                session.setClipGainDb (id, (float) (c % 7) - 3.0f);
                if (c % 4 == 0)
                    session.setClipEnvelope (id, false, { { 0, 1.0f }, { step / 2, 0.5f }, { step, 1.2f } });
            }
        }
        session.clearHistory();
        layOut (false);
        view.setSize (1920, 1400);
        view.playheadPosition = [] { return (juce::int64) (600 * rate); };
        session.setSelection ((juce::int64) (590 * rate), (juce::int64) (610 * rate));
        session.setCursor (session.getSelectionStart());
    }

    /** Clips of 9 s every 10 s, every eighth starting 2 s early; or (all)
        every clip as long as its source (10 to 17 s), overlapping the next. */
    void layOut (bool allOverlapping)
    {
        const auto step = (juce::int64) (clipSeconds * rate);
        for (int t = 0; t < trackCount; ++t)
            for (int c = 0; c < clipsPerTrack; ++c)
            {
                const auto& clip = session.getTracks()[(size_t) t].clips[(size_t) c];
                session.trimClip (clip.id,
                                  c * step + (t % 3) * (step / 4) - (! allOverlapping && c > 0 && c % 8 == 0 ? 2 * step / 10 : 0),
                                  clip.offset, allOverlapping ? clip.source->store->length : 9 * step / 10);
            }
        overlapping = allOverlapping;
    }

    Session session;
    MultitrackView view { session };
    bool overlapping = false;
};

LazyFixture<Fixture> sharedFixture;

// First argument 0: the whole session (zoomed out); otherwise the visible
// seconds, from 10 minutes in. Second: 1 for the worst case (every clip
// overlapping the next, volume envelope editing on).
void BM_MultitrackPaint1920x1400 (benchmark::State& state)
{
    auto& f = sharedFixture.get();
    const auto worst = state.range (1) != 0;
    if (worst != f.overlapping)
        f.layOut (worst);
    f.view.setEnvelopeMode (worst ? 1 : 0);
    if (state.range (0) == 0)
        f.view.zoomOutFull();
    else
    {
        f.session.setVisibleRange ((juce::int64) (595 * rate), f.session.getViewStart() + (juce::int64) ((double) state.range (0) * rate));
    }

    juce::Image image (juce::Image::RGB, 1920, 1400, false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        f.view.paint (g);
    }
    state.counters["visibleSeconds"] = (double) (f.session.getViewEnd() - f.session.getViewStart()) / rate;
}
BENCHMARK (BM_MultitrackPaint1920x1400)->Args ({ 0, 0 })->Args ({ 30, 0 })->Args ({ 0, 1 })->Args ({ 30, 1 })
    ->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-multitrack-view", [&]
    {
        juce::ScopedJuceInitialiser_GUI gui;
        runBenchmarks (argc, argv);
        sharedFixture.reset();
    });
}
