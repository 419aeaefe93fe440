#include "DocumentFixtures.h"

#include "document/LayoutWindowReader.h"

#include <cstring>

using namespace wavelot::test;

TEST (LayoutWindowReader, WindowsAnywhereGiveWhatTheMappingsHold)
{
    // Pieces of a stereo and a mono store (the mono one read as both
    // channels), read through a 1,000-sample block by windows that step
    // forward across block and piece edges, step back, jump, start before
    // the audio, run past it and are longer than the block.
    const auto stereo = makeTaggedStore (1, 2, 5000);
    const auto mono = makeTaggedStore (2, 1, 3000);
    const auto layout = makeLayout ({ { stereo, 100, 2000 }, { mono, 0, 3000 }, { stereo, 4000, 1500 } }, 2);

    struct Window { juce::int64 start; int count; };
    std::vector<Window> windows;
    for (juce::int64 s = 0; s < 6400; s += 441)
        windows.push_back ({ s, 441 });
    for (const auto w : { Window { 1990, 20 }, Window { 1000, 512 }, Window { -300, 700 }, Window { 4990, 600 },
                          Window { 6300, 400 }, Window { 7000, 50 }, Window { 100, 2500 }, Window { 120, 30 } })
        windows.push_back (w);

    LayoutWindowReader reader (layout, 1000);
    for (const auto& w : windows)
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE ("from " + std::to_string (w.start) + ", " + std::to_string (w.count) + ", channel "
                          + std::to_string (channel));
            std::vector<float> expected ((size_t) w.count, 7.0f), got ((size_t) w.count, 9.0f);
            layout->read (channel, w.start, w.count, expected.data());
            reader.read (channel, w.start, w.count, got.data());
            EXPECT_EQ (std::memcmp (expected.data(), got.data(), expected.size() * sizeof (float)), 0);
        }
}
