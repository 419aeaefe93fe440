/*
 * Tests how a layout presents pieces of several stores as one run of samples. The main test
 * applies random edits twice, once by slicing and joining segment lists and once on a plain vector
 * of floats, then requires both to agree on length, reads, position lookups and short min/max
 * ranges. Each step starts from the layout and model the step before left, so a failure depends on
 * the whole sequence and is repeated through the printed seed. The smaller tests pin down merging,
 * the limits of ranges, block summaries and pieces that reach outside their store.
 */
#include "DocumentFixtures.h"

#include "document/Layout.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>

using namespace wavelot::test;

namespace
{
/** The invariants every Layout keeps, whatever it was built from. */
void expectWellFormed (const Layout& layout)
{
    // An assertion that stops here, because the loop indexes starts with the positions of
    // segments.
    ASSERT_EQ (layout.starts.size(), layout.segments.size());
    juce::int64 position = 0;

    for (size_t i = 0; i < layout.segments.size(); ++i)
    {
        const auto& piece = layout.segments[i];
        EXPECT_NE (piece.store, nullptr);
        EXPECT_GT (piece.length, 0);
        // Each start is the sum of the lengths before it: pieces of 400 and 300 samples start at 0
        // and 400, and the total is 700.
        EXPECT_EQ (layout.starts[i], position);

        if (i > 0)
        {
            const auto& before = layout.segments[i - 1];
            EXPECT_FALSE (before.store == piece.store && before.offset + before.length == piece.offset)
                << "piece " << i << " continues the piece before it and should have merged";
        }

        position += piece.length;
    }

    EXPECT_EQ (layout.totalLength, position);
}

/** The samples a segment list stands for, in the plain model. */
std::vector<float> modelOf (const Layout::SegmentList& pieces)
{
    // Skips the same null and empty pieces that a layout drops, so a raw segment list and the
    // layout made from it stand for the same samples. Only channel 0 is read, which is enough for
    // the mono stores of the random test.
    std::vector<float> samples;

    for (auto& piece : pieces)
    {
        if (piece.store == nullptr || piece.length <= 0)
            continue;

        std::vector<float> part ((size_t) piece.length);
        piece.store->read (0, piece.offset, (int) piece.length, part.data());
        samples.insert (samples.end(), part.begin(), part.end());
    }

    return samples;
}

unsigned testSeed()
{
    // A set variable is parsed as a decimal number, and text that isn't a number gives seed 0.
    // Without the variable each run draws its own seed.
    if (auto* text = std::getenv ("WAVELOT_TEST_SEED"))
        return (unsigned) std::strtoul (text, nullptr, 10);

    return std::random_device{}();
}
} // namespace

TEST (Layout, RandomEditsMatchAPlainSampleModel)
{
    const auto seed = testSeed();
    std::cout << "Layout model seed: " << seed << " (rerun with WAVELOT_TEST_SEED=" << seed << ")\n";
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 random (seed);
    // The distribution requires lo <= hi, so callers that pick a position inside the layout must
    // first make sure it isn't empty.
    auto pick = [&random] (juce::int64 lo, juce::int64 hi) // inclusive
    {
        return std::uniform_int_distribution<juce::int64> (lo, hi) (random);
    };

    // A small fixed set of stores makes edits come back to the same store again and again, which
    // gives neighbouring pieces a chance to continue each other and merge.
    std::vector<SampleStorePtr> stores;
    for (int tag = 0; tag < 5; ++tag)
        stores.push_back (makeTaggedStore (tag * 2, 1, (int) pick (300, 3000)));

    auto layout = makeLayout ({ { stores[0], 0, stores[0]->length } });
    std::vector<float> model = modelOf (layout->segments);

    for (int step = 0; step < 400; ++step)
    {
        const auto length = layout->totalLength;
        // The raw bounds may lie up to 50 samples outside the layout, so slice has to clamp them
        // itself, while the model uses the clamped cf and ct. With a length of 1000, picks of -20
        // and 1030 become 0 and 1000.
        const auto a = pick (-50, length + 50);
        const auto b = pick (-50, length + 50);
        const auto from = std::min (a, b), to = std::max (a, b);
        const auto cf = juce::jlimit<juce::int64> (0, length, from);
        const auto ct = juce::jlimit<juce::int64> (0, length, to);

        // New material: a piece of a store, sometimes with pieces that must vanish.
        const auto& store = stores[(size_t) pick (0, (juce::int64) stores.size() - 1)];
        // Stopping at length - 1 leaves at least one sample for the piece: offset 299 in a store
        // of 300 can only give length 1.
        const auto offset = pick (0, store->length - 1);
        Layout::SegmentList material { { store, offset, pick (1, store->length - offset) } };
        // About one time in five a null piece claiming 100 samples is added. It must add nothing
        // to the length, as modelOf skips it too.
        if (pick (0, 4) == 0)
            material.push_back ({ nullptr, 0, 100 });
        if (pick (0, 4) == 0)
            material.insert (material.begin(), { store, 0, 0 });
        const auto materialSamples = modelOf (material);

        std::vector<float> expected;
        Layout::SegmentList pieces;

        switch (pick (0, 4))
        {
            case 0: // delete
                // Bounds outside the layout make one slice empty or whole: from -20 leaves nothing
                // in front, and a to beyond the length leaves nothing behind.
                pieces = concatSegments (layout->slice (0, from), layout->slice (to, length), {});
                expected.assign (model.begin(), model.begin() + cf);
                expected.insert (expected.end(), model.begin() + ct, model.end());
                break;

            case 1: // insert new material
                // Only from matters here: both slices use it as the insertion point, so no old
                // sample is lost.
                pieces = concatSegments (layout->slice (0, from), material, layout->slice (from, length));
                expected.assign (model.begin(), model.begin() + cf);
                expected.insert (expected.end(), materialSamples.begin(), materialSamples.end());
                expected.insert (expected.end(), model.begin() + cf, model.end());
                break;

            case 2: // replace
                pieces = concatSegments (layout->slice (0, from), material, layout->slice (to, length));
                expected.assign (model.begin(), model.begin() + cf);
                expected.insert (expected.end(), materialSamples.begin(), materialSamples.end());
                expected.insert (expected.end(), model.begin() + ct, model.end());
                break;

            case 3: // paste a copy of its own audio
            {
                // The target may lie inside the copied range. Copying [100, 300) of 1000 samples
                // to 200 gives 1200 samples, with the original range split around its own copy.
                const auto at = pick (0, length);
                const auto copy = layout->slice (from, to);
                pieces = concatSegments (layout->slice (0, at), copy, layout->slice (at, length));
                expected.assign (model.begin(), model.begin() + at);
                expected.insert (expected.end(), model.begin() + cf, model.begin() + ct);
                expected.insert (expected.end(), model.begin() + at, model.end());
                break;
            }

            default: // trim, unless that would leave too little to go on with
                // The continue belongs to the step loop, not the switch, so a refused trim keeps
                // the layout and model as they are and skips the checks for this step.
                if (ct - cf < 200)
                    continue;
                pieces = layout->slice (from, to);
                expected.assign (model.begin() + cf, model.begin() + ct);
                break;
        }

        // The old layout is replaced here, so length, cf and ct describe the state before the
        // edit. The checks below have to ask the new layout for its length.
        layout = makeLayout (std::move (pieces));
        model = std::move (expected);
        SCOPED_TRACE ("step " + std::to_string (step));

        expectWellFormed (*layout);
        // Must hold before going on, since the lookups below use layout positions as indexes into
        // the model.
        ASSERT_EQ (layout->totalLength, (juce::int64) model.size());

        // Reads, including ones that start before 0 and run past the end.
        for (int r = 0; r < 4; ++r)
        {
            const auto start = pick (-100, layout->totalLength + 20);
            const int count = (int) pick (0, 700);
            // Filled with 99 so that a sample the read fails to write shows up, also where silence
            // is expected.
            std::vector<float> got ((size_t) count, 99.0f);
            layout->read (0, start, count, got.data());

            for (int i = 0; i < count; ++i)
            {
                const auto p = start + i;
                const float want = p >= 0 && p < (juce::int64) model.size() ? model[(size_t) p] : 0.0f;
                ASSERT_EQ (got[(size_t) i], want) << "read from " << start << " sample " << i;
            }
        }

        // findSegment points at the piece that holds the position.
        for (int r = 0; r < 4 && layout->totalLength > 0; ++r)
        {
            const auto p = pick (0, layout->totalLength - 1);
            const int i = layout->findSegment (p);
            ASSERT_GE (i, 0);
            EXPECT_LE (layout->starts[(size_t) i], p);
            EXPECT_LT (p, layout->starts[(size_t) i] + layout->segments[(size_t) i].length);
        }

        // Short ranges are folded sample by sample, so they match the model exactly.
        if (layout->totalLength > 0)
        {
            const auto lo = pick (-20, layout->totalLength - 1);
            // At most 500 samples, which stays under the 512 from which a store answers with whole
            // block summaries and may include samples outside the range.
            const auto hi = std::min (lo + pick (1, 500), layout->totalLength + 20);
            float mn = 0, mx = 0;
            layout->getMinMax (0, lo, hi, mn, mx);
            // Starting at +1 and -1 leaves min above max only if the loop visits nothing, as for
            // [-20, -5). A single sample of any value puts them in order.
            float wantMin = 1.0f, wantMax = -1.0f;
            for (auto p = std::max<juce::int64> (lo, 0); p < std::min<juce::int64> (hi, layout->totalLength); ++p)
            {
                wantMin = std::min (wantMin, model[(size_t) p]);
                wantMax = std::max (wantMax, model[(size_t) p]);
            }
            if (wantMin > wantMax) // nothing overlapped
                wantMin = wantMax = 0.0f;
            EXPECT_EQ (mn, wantMin) << "[" << lo << ", " << hi << ")";
            EXPECT_EQ (mx, wantMax) << "[" << lo << ", " << hi << ")";
        }

        // Cutting anywhere and joining the halves gives back the same pieces.
        const auto cut = pick (0, layout->totalLength);
        // A cut inside a piece gives two parts that continue each other, and makeLayout has to
        // join them again. A cut between pieces must not join what was separate.
        const auto rejoined = makeLayout (concatSegments (layout->slice (0, cut), layout->slice (cut, layout->totalLength), {}));
        ASSERT_EQ (rejoined->segments.size(), layout->segments.size());
        for (size_t i = 0; i < layout->segments.size(); ++i)
        {
            EXPECT_EQ (rejoined->segments[i].store, layout->segments[i].store);
            EXPECT_EQ (rejoined->segments[i].offset, layout->segments[i].offset);
            EXPECT_EQ (rejoined->segments[i].length, layout->segments[i].length);
        }
    }
}

TEST (Layout, PiecesMergeOnlyWhenTheyContinueTheSameStoreObject)
{
    auto store = makeTaggedStore (1, 1, 1000);
    auto other = makeTaggedStore (3, 1, 1000);

    struct Case { const char* what; Layout::SegmentList pieces; size_t expectedPieces; juce::int64 expectedLength; };
    // Pieces merge only if the first one's offset plus length equals the next one's offset in the
    // same store. That is why { 500, 100 } before { 0, 500 } stays two pieces, although the
    // reverse order would merge. Null and empty pieces go first, so 0 + 100 meets the piece at 100
    // and gives 110 samples.
    const Case cases[] = {
        { "contiguous", { { store, 0, 100 }, { store, 100, 50 } }, 1, 150 },
        { "gap", { { store, 0, 100 }, { store, 101, 50 } }, 2, 150 },
        { "later part first", { { store, 500, 100 }, { store, 0, 500 } }, 2, 600 },
        { "other store", { { store, 0, 100 }, { other, 100, 50 } }, 2, 150 },
        { "merge across a vanishing piece", { { store, 0, 100 }, { nullptr, 0, 10 }, { store, 100, 0 }, { store, 100, 10 } }, 1, 110 },
        { "only vanishing pieces", { { nullptr, 0, 10 }, { store, 5, 0 }, { store, 5, -3 } }, 0, 0 },
    };

    for (auto& c : cases)
    {
        auto layout = makeLayout (c.pieces);
        EXPECT_EQ (layout->segments.size(), c.expectedPieces) << c.what;
        EXPECT_EQ (layout->totalLength, c.expectedLength) << c.what;
        expectWellFormed (*layout);
    }
}

TEST (Layout, EdgesOfReadsLookupsAndRanges)
{
    auto store = makeTaggedStore (1, 2, 1000);
    // Positions 0 to 399 map to the same store samples, and 400 to 799 map to store samples 600 to
    // 999. The layout ends at 800, which is already outside.
    auto layout = makeLayout ({ { store, 0, 400 }, { store, 600, 400 } });

    EXPECT_EQ (layout->findSegment (-1), -1);
    EXPECT_EQ (layout->findSegment (800), -1);
    EXPECT_EQ (layout->findSegment (0), 0);
    EXPECT_EQ (layout->findSegment (399), 0);
    EXPECT_EQ (layout->findSegment (400), 1);

    // A reversed range is empty rather than swapped.
    EXPECT_TRUE (layout->slice (500, 100).empty());
    EXPECT_TRUE (layout->slice (800, 900).empty());

    // A channel the store lacks is answered by the store's last channel.
    float sample = 0;
    // Position 400 is the first sample of the second piece, so it reads store sample 600, and
    // channel 5 falls back to channel 1.
    layout->read (5, 400, 1, &sample);
    EXPECT_EQ (sample, -uniqueSample (2, 600));

    // Started at 7 to show that a range without audio still writes both results.
    float mn = 7, mx = 7;
    layout->getMinMax (0, 900, 1000, mn, mx);
    EXPECT_EQ (mn, 0.0f);
    EXPECT_EQ (mx, 0.0f);
    layout->getMinMax (0, 300, 300, mn, mx);
    EXPECT_EQ (mn, 0.0f) << "an empty range overlaps nothing";
    EXPECT_EQ (mx, 0.0f);

    // Long ranges use the stores' block summaries: never narrower than the
    // truth, and wider by at most the rest of the blocks at either end.
    auto longStore = makeTaggedStore (5, 1, 2000);
    auto longLayout = makeLayout ({ { longStore, 300, 1000 } });
    // The piece covers store samples 300 to 1299. Whole blocks of 256 widen that to 256 to 1535,
    // which gives the outer bounds below, as the values rise with the position.
    longLayout->getMinMax (0, 0, 1000, mn, mx);
    EXPECT_LE (mn, uniqueSample (5, 300));
    EXPECT_GE (mn, uniqueSample (5, 256));
    EXPECT_GE (mx, uniqueSample (5, 1299));
    EXPECT_LE (mx, uniqueSample (5, 1535));

    // A piece that claims more than its store holds (damaged recovery data)
    // reads the missing part as silence.
    auto overlong = makeLayout ({ { store, -2, 4 }, { store, 998, 4 } });
    std::vector<float> got (8, 5.0f);
    // The first piece asks for store samples -2 to 1 and the second for 998 to 1001, so two zeros
    // are due at each end while both pieces keep their claimed length.
    overlong->read (0, 0, 8, got.data());
    EXPECT_EQ (got, (std::vector<float> { 0.0f, 0.0f, uniqueSample (1, 0), uniqueSample (1, 1),
                                          uniqueSample (1, 998), uniqueSample (1, 999), 0.0f, 0.0f }));

    auto empty = makeLayout ({});
    EXPECT_EQ (empty->totalLength, 0);
    empty->getMinMax (0, -10, 10, mn, mx);
    EXPECT_EQ (mn, 0.0f);
    EXPECT_EQ (mx, 0.0f);
    std::vector<float> zeros (8, 5.0f);
    empty->read (0, -4, 8, zeros.data());
    EXPECT_EQ (zeros, std::vector<float> (8, 0.0f));
}
