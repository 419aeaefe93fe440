/*
 * Checks that random access into a FLAC file gives the same samples as one pass from start to end.
 * A two-channel tone is encoded at 24 bits and decoded whole by one reader; a second reader then
 * jumps about in the file and is compared sample by sample with that result. The whole decode is
 * in turn held against the original tones.
 */
#include "Fixtures.h"
#include "document/FlacFileReader.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

TEST (FlacFileReader, ReadsAtAnyPositionGiveTheSamplesOfASequentialRead)
{
    const auto file = makeScratchSubfolder ("flac").getChildFile ("tones.flac");
    const auto tones = makeTones (2, 100000, 44100.0);
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (writeWithFramework (flac, file, tones, 44100.0, 24, {}, 5));

    auto open = [&]
    {
        return FlacFileReader::open (file.createInputStream().release(), "FLAC file");
    };

    auto sequential = open();
    ASSERT_NE (sequential, nullptr);
    EXPECT_EQ (sequential->lengthInSamples, 100000);
    EXPECT_EQ (sequential->bitsPerSample, 24u);
    EXPECT_FALSE (sequential->usesFloatingPointData);
    juce::AudioBuffer<float> whole (2, 100000);
    ASSERT_TRUE (sequential->read (&whole, 0, 100000, 0, true, true));
    EXPECT_TRUE (sequential->getHoles().empty());

    // Forward, backward, across frame borders, and past the end (zeros).
    auto reader = open();
    ASSERT_NE (reader, nullptr);
    struct Read { juce::int64 start; int count; };
    // 50000 + 1000 = 51000, so the second read carries straight on; the last has 10 real samples,
    // then 90 zeros.
    for (const auto& r : { Read { 50000, 1000 }, Read { 51000, 5000 }, Read { 20000, 4096 }, Read { 0, 10 }, Read { 99990, 100 } })
    {
        juce::AudioBuffer<float> part (2, r.count);
        ASSERT_TRUE (reader->read (&part, 0, r.count, r.start, true, true));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < r.count; ++i)
            {
                const float expected = r.start + i < 100000 ? whole.getSample (ch, (int) r.start + i) : 0.0f;
                ASSERT_EQ (part.getSample (ch, i), expected) << r.start << " + " << i;
            }
    }
    // The read past the end leaves this at -1 too.
    EXPECT_EQ (reader->getStoppedPosition(), -1);

    // The samples are the file's own, to 24 bits.
    for (int i = 0; i < 100000; i += 997)
        EXPECT_NEAR (whole.getSample (1, i), tones.getSample (1, i), 1.0e-6f) << i;
}
