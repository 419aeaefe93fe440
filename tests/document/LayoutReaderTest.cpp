#include "DocumentFixtures.h"

#include "document/LayoutReader.h"

#include <cstring>

using namespace wavelot::test;

TEST (LayoutReader, ReadsWhatTheMappingsHoldAtEveryPositionAndChannel)
{
    // Pieces of a stereo and a mono store (the mono one read as both channels),
    // one starting inside its store, and a piece that claims more than its store holds.
    const auto stereo = makeTaggedStore (1, 2, 5000);
    const auto mono = makeTaggedStore (2, 1, 3000);
    const auto layout = makeLayout ({ { stereo, 100, 2000 }, { mono, 0, 3000 }, { stereo, 4000, 1500 } }, 2);

    struct Read { juce::int64 start; int count; };
    const Read reads[] = {
        { 0, 6500 },        // all of it and past the end
        { -300, 700 },      // before the start
        { 1990, 20 },       // across two pieces
        { 4990, 600 },      // into the piece that runs past its store
        { 7000, 50 },       // wholly past the end
    };

    LayoutReader reader (layout);
    for (const auto& r : reads)
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE ("from " + std::to_string (r.start) + ", channel " + std::to_string (channel));
            std::vector<float> expected ((size_t) r.count, 7.0f), got ((size_t) r.count, 9.0f);
            layout->read (channel, r.start, r.count, expected.data());
            reader.read (channel, r.start, r.count, got.data());
            EXPECT_EQ (std::memcmp (expected.data(), got.data(), expected.size() * sizeof (float)), 0);
        }

    // The same through a source offset into the layout.
    const auto source = sequentialSource (layout, 1500);
    std::vector<float> expected (800), got (800);
    layout->read (1, 1500 + 200, 800, expected.data());
    source (1, 200, 800, got.data());
    EXPECT_EQ (std::memcmp (expected.data(), got.data(), expected.size() * sizeof (float)), 0);
}
