// Document model speed: reading through a layout of many pieces against one
// store, drawing a three-hour document, cutting thousands of ranges at once,
// and one playback block.
#include "bench/OwnTempFolder.h"
#include "document/AudioDocument.h"
#include "playback/BufferPlayer.h"
#include "document/StoreWriter.h"
#include "support/AllocationWatch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr double rate = 44100.0;
constexpr int pieceCount = 10000;
constexpr int pieceLength = 441; // 10 ms
constexpr int blockSize = 512;

SampleStorePtr noiseStore (int channels, juce::int64 length)
{
    juce::AudioBuffer<float> chunk (channels, 65536);
    juce::Random random (42);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < chunk.getNumSamples(); ++i)
            chunk.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    StoreWriter writer (channels);
    for (juce::int64 done = 0; done < length; done += 65536)
        writer.appendBuffer (chunk, 0, (int) std::min<juce::int64> (65536, length - done));
    return writer.finish();
}

/** A stereo store with room for pieceCount pieces and a one-sample gap after
    each, so no two pieces merge. */
const SampleStorePtr& piecesStore()
{
    static const auto store = noiseStore (2, (juce::int64) pieceCount * (pieceLength + 1));
    return store;
}

/** 10,000 pieces of 10 ms in store order, each one sample after the last. */
LayoutPtr manyPiecesLayout()
{
    Layout::SegmentList pieces;
    for (int i = 0; i < pieceCount; ++i)
        pieces.push_back ({ piecesStore(), (juce::int64) i * (pieceLength + 1), pieceLength });
    auto layout = makeLayout (std::move (pieces));
    jassert (layout->getNumSegments() == pieceCount);
    return layout;
}

/** The same pieces in a scattered order, as after much cutting and pasting. */
LayoutPtr scatteredPiecesLayout()
{
    Layout::SegmentList pieces;
    for (int i = 0; i < pieceCount; ++i)
        pieces.push_back ({ piecesStore(), (juce::int64) ((i * 7919) % pieceCount) * (pieceLength + 1), pieceLength });
    return makeLayout (std::move (pieces));
}

void readAll (benchmark::State& state, const std::function<void (juce::int64, float*)>& readBlock, juce::int64 total)
{
    std::vector<float> block (blockSize);
    for (auto _ : state)
    {
        for (juce::int64 p = 0; p < total; p += blockSize)
            readBlock (p, block.data());
        benchmark::DoNotOptimize (block.data());
    }
    state.SetItemsProcessed (state.iterations() * total);
}

void BM_StoreReadSameSamples (benchmark::State& state)
{
    const auto& store = piecesStore();
    readAll (state, [&] (juce::int64 p, float* dest) { store->read (0, p, blockSize, dest); }, (juce::int64) pieceCount * pieceLength);
}
BENCHMARK (BM_StoreReadSameSamples)->Unit (benchmark::kMicrosecond);

void BM_LayoutRead10000Segments (benchmark::State& state)
{
    const auto layout = manyPiecesLayout();
    readAll (state, [&] (juce::int64 p, float* dest) { layout->read (0, p, blockSize, dest); }, layout->totalLength);
}
BENCHMARK (BM_LayoutRead10000Segments)->Unit (benchmark::kMicrosecond);

void BM_LayoutRead10000ScatteredSegments (benchmark::State& state)
{
    const auto layout = scatteredPiecesLayout();
    readAll (state, [&] (juce::int64 p, float* dest) { layout->read (0, p, blockSize, dest); }, layout->totalLength);
}
BENCHMARK (BM_LayoutRead10000ScatteredSegments)->Unit (benchmark::kMicrosecond);

/** Three hours at 44.1 kHz in 5,000 pieces cut from a ten-minute store: the
    pieces repeat audio, which costs the summary path nothing extra. */
LayoutPtr threeHoursIn5000Pieces()
{
    static const auto store = noiseStore (1, (juce::int64) (600 * rate));
    const auto total = (juce::int64) (3 * 3600 * rate);
    const auto length = total / 5000;
    Layout::SegmentList pieces;
    for (int i = 0; i < 5000; ++i)
        pieces.push_back ({ store, ((juce::int64) i * 104729) % (store->length - length), length });
    return makeLayout (std::move (pieces));
}

void BM_MinMax1000ColumnsThreeHours5000Segments (benchmark::State& state)
{
    const auto layout = threeHoursIn5000Pieces();
    const auto perColumn = layout->totalLength / 1000;
    for (auto _ : state)
    {
        float total = 0;
        for (int column = 0; column < 1000; ++column)
        {
            float mn, mx;
            layout->getMinMax (0, column * perColumn, (column + 1) * perColumn, mn, mx);
            total += mx - mn;
        }
        benchmark::DoNotOptimize (total);
    }
    state.counters["segments"] = layout->getNumSegments();
}
BENCHMARK (BM_MinMax1000ColumnsThreeHours5000Segments)->Unit (benchmark::kMicrosecond);

void BM_DeleteRanges5000With1000Cues (benchmark::State& state)
{
    const auto layout = threeHoursIn5000Pieces();
    const auto total = layout->totalLength;
    std::vector<AudioDocument::SampleRange> ranges;
    for (int i = 0; i < 5000; ++i)
    {
        const auto start = total * i / 5000 + 1000;
        ranges.push_back ({ start, start + 4410 });
    }
    std::vector<ExportCue> cues;
    for (int i = 0; i < 1000; ++i)
        cues.push_back ({ total * i / 1000 + 77, "Cue " + juce::String (i + 1) });

    AudioDocument doc;
    for (auto _ : state)
    {
        state.PauseTiming();
        doc.loadStore (nullptr, rate, 16, {}, false); // empties the undo history
        doc.setLayout (layout);
        doc.setCues (cues);
        auto work = ranges;
        state.ResumeTiming();

        doc.deleteRanges (std::move (work));
    }
    state.counters["cuesLeft"] = (double) doc.getCues().size();
}
BENCHMARK (BM_DeleteRanges5000With1000Cues)->Unit (benchmark::kMillisecond);

/** Drops a store's pages from this process's mappings and from the page
    cache, so the next read of them has to go to the disk. */
void makeCold (const SampleStore& store)
{
    for (int c = 0; c < store.numChannels; ++c)
    {
        auto* data = const_cast<float*> (store.getChannelData (c));
        madvise (data, (size_t) store.length * sizeof (float), MADV_DONTNEED);
    }

    for (auto& file : store.getFiles())
    {
        const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        if (fd >= 0)
        {
            fdatasync (fd);
            posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
            close (fd);
        }
    }
}

/** Minor plus major page faults of the calling thread so far. */
long threadFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/** One document over the pieces store, played by one player, with a block
    buffer; manyPieces chooses 10,000 pieces over one. */
struct PlayerRig
{
    explicit PlayerRig (bool manyPieces)
    {
        document.loadStore (piecesStore(), rate, 16, {}, false);
        if (manyPieces)
            document.setLayout (manyPiecesLayout());
        player.prepareToPlay (blockSize, rate);
    }

    void start (bool scrub)
    {
        if (scrub)
        {
            player.startScrub (0, rate);
            player.setScrubTarget (document.getLength() - 1);
        }
        else
        {
            player.playRange (0, document.getLength(), true);
        }
    }

    /** One block, with the allocations and page faults it made on this thread. */
    void block (long& allocations, long& faults)
    {
        const auto before = threadFaults();
        allocations += wavelot::test::allocationsDuring ([this] { player.getNextAudioBlock (info); });
        faults += threadFaults() - before;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    AudioDocument document;
    BufferPlayer player { document };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::AudioSourceChannelInfo info { &buffer, 0, blockSize };
};

/** The speed of one block: the stores in RAM, as the read-ahead keeps them
    during playback (this loop runs thousands of times faster than real time,
    far ahead of any read-ahead). Allocations are counted around each block,
    faults over the whole loop. */
void playerSpeed (benchmark::State& state, bool scrub)
{
    PlayerRig rig (state.range (0) != 0);
    rig.document.getLayout()->touchPages (0, rig.document.getLength());
    rig.start (scrub);

    const auto faultsBefore = threadFaults();
    long allocations = 0;

    for (auto _ : state)
    {
        wavelot::test::startCountingAllocations();
        rig.player.getNextAudioBlock (rig.info);
        allocations += wavelot::test::stopCountingAllocations();
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    state.counters["faults"] = (double) (threadFaults() - faultsBefore);
    state.counters["allocations"] = (double) allocations;
}

void BM_BufferPlayerBlock512 (benchmark::State& state)      { playerSpeed (state, false); }
void BM_BufferPlayerScrubBlock512 (benchmark::State& state) { playerSpeed (state, true); }
BENCHMARK (BM_BufferPlayerBlock512)->Arg (0)->Arg (1)->ArgName ("manyPieces")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BufferPlayerScrubBlock512)->Arg (0)->Arg (1)->ArgName ("manyPieces")->Unit (benchmark::kMicrosecond);

/** Playback from cold stores at four times real time, as a device would pull
    it: each block is timed alone and counted for allocations and for page
    faults (minor and major) on the calling thread, which the read-ahead must
    keep at 0. */
void playerCold (benchmark::State& state, bool scrub)
{
    PlayerRig rig (true);
    makeCold (*piecesStore());
    rig.start (scrub);

    const auto blockTime = std::chrono::microseconds ((long) (1.0e6 * blockSize / rate / 4.0));
    long allocations = 0, faults = 0;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        rig.block (allocations, faults);
        const auto took = std::chrono::steady_clock::now() - started;
        state.SetIterationTime (std::chrono::duration<double> (took).count());
        std::this_thread::sleep_until (started + blockTime);
    }

    state.counters["faults"] = (double) faults;
    state.counters["allocations"] = (double) allocations;
}

void BM_BufferPlayerColdBlock512 (benchmark::State& state)      { playerCold (state, false); }
void BM_BufferPlayerColdScrubBlock512 (benchmark::State& state) { playerCold (state, true); }
BENCHMARK (BM_BufferPlayerColdBlock512)->Iterations (400)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BufferPlayerColdScrubBlock512)->Iterations (400)->UseManualTime()->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-document", [&] { runBenchmarks (argc, argv); });
}
