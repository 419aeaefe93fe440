// The recovery snapshot with three unsaved documents of 5,000 segments each,
// alone and beside an unsaved session of 50 clips: building it on the message
// thread (the states, handed to the writer), and the whole snapshot including
// the background write, fsync and rename.
#include "app/CrashRecovery.h"
#include "app/MainComponent.h"
#include "app/FilesController.h"
#include "bench/OwnTempFolder.h"
#include "document/StoreWriter.h"
#include "services/RecoveryData.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int documentCount = 3;
constexpr int segmentCount = 5000;
constexpr int pieceLength = 441;

/** A stereo store with room for segmentCount pieces and a one-sample gap after each. */
SampleStorePtr piecesStore()
{
    juce::AudioBuffer<float> chunk (2, 65536);
    juce::Random random (42);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < chunk.getNumSamples(); ++i)
            chunk.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    const juce::int64 length = (juce::int64) segmentCount * (pieceLength + 1);
    StoreWriter writer (2);
    for (juce::int64 done = 0; done < length; done += 65536)
        writer.appendBuffer (chunk, 0, (int) std::min<juce::int64> (65536, length - done));
    return writer.finish();
}

/** A headless main component with three unsaved documents of 5,000 segments. */
std::unique_ptr<MainComponent> makeEditor()
{
    auto mc = std::make_unique<MainComponent> (true);
    const auto store = piecesStore();

    for (int d = 0; d < documentCount; ++d)
    {
        mc->getFiles().newFile();
        Layout::SegmentList pieces;
        for (int i = 0; i < segmentCount; ++i)
            pieces.push_back ({ store, (juce::int64) i * (pieceLength + 1), pieceLength });
        mc->getDocument().loadStore (store, 44100.0, 16, juce::File(), true);
        mc->getDocument().setLayout (makeLayout (std::move (pieces)));
        std::vector<ExportCue> cues;
        for (int c = 0; c < 100; ++c)
            cues.push_back ({ (juce::int64) c * 1000, "Cue " + juce::String (c + 1) });
        mc->getDocument().setCues (std::move (cues));
    }
    return mc;
}

constexpr int clipCount = 50;

/** The editor above with an unsaved session of 50 clips on 8 tracks, each
    with fades and a volume envelope of 20 points. */
std::unique_ptr<MainComponent> makeEditorWithSession()
{
    auto mc = makeEditor();
    auto& session = mc->getSession();
    juce::AudioBuffer<float> audio (2, 44100);
    audio.clear();
    for (int c = 0; c < clipCount; ++c)
    {
        const int id = session.addAudio (audio, 44100.0, "Clip " + juce::String (c + 1), {}, c % 8,
                                         (juce::int64) (c / 8) * 50000, false);
        session.setClipFades (id, 441, 882);
        Envelope points;
        for (int p = 0; p < 20; ++p)
            points.push_back ({ (juce::int64) p * 2000, 0.5f + 0.02f * (float) p });
        session.setClipEnvelope (id, false, std::move (points));
    }
    session.setDirty (true);
    return mc;
}

void BM_BuildRecoverySnapshot (benchmark::State& state)
{
    auto mc = state.range (0) != 0 ? makeEditorWithSession() : makeEditor();
    for (auto _ : state)
    {
        mc->writeRecoveryFile();
        state.PauseTiming();
        mc->getRecovery().waitForWrites (60000);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_BuildRecoverySnapshot)->ArgName ("session")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_WriteRecoverySnapshotToDisk (benchmark::State& state)
{
    auto mc = state.range (0) != 0 ? makeEditorWithSession() : makeEditor();
    for (auto _ : state)
    {
        mc->writeRecoveryFile();
        mc->getRecovery().waitForWrites (60000);
    }
    state.counters["bytes"] = (double) recoveryFile().getSize();
}
BENCHMARK (BM_WriteRecoverySnapshotToDisk)->ArgName ("session")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // The recovery files and the temp audio both live in folders of the
    // benchmark's own.
    return inOwnTempFolder ("wavelot-bench-recovery", [&] { runBenchmarks (argc, argv); });
}
