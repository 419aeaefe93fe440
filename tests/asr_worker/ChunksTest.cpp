// Cutting a recording into chunks, following turns, and reading the
// input files.
#include "asr_worker/Chunks.h"
#include "asr_worker/SpokenNumbers.h"

#include "WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace asr
{
namespace
{
// Feeds generated samples and small text files to the chunking code and compares the results to
// the sample. Silence, a tone and a square wave steer splitIntoChunks towards a known window, and
// chunksForTurns applies the same cutting to padded turns. The file readers get damaged entries,
// to pin down which are skipped and which end the reading. Positions are samples at this rate: 22
// s is 352000 and 38 s is 608000.
constexpr int rate = 16000;

/** A steady tone, loud enough that no window of it is quiet. */
std::vector<float> tone (int count)
{
    std::vector<float> samples (static_cast<size_t> (count));
    // A step of 0.3 radians repeats about every 21 samples, so a window of 800 samples holds some
    // 38 periods.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float> (std::sin (0.3 * static_cast<double> (i)));
    return samples;
}

// The chunks must tile the recording from 0 to count with no gap or overlap, none longer than 38
// s. A failed ASSERT returns from this helper alone and the calling test goes on, so callers
// assert the size themselves before they index.
void checkCovers (const std::vector<Chunk>& chunks, int count)
{
    ASSERT_FALSE (chunks.empty());
    EXPECT_EQ (chunks.front().startSample, 0);
    EXPECT_EQ (chunks.back().endSample, count);
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        EXPECT_LE (chunks[i].endSample - chunks[i].startSample, 38 * rate);
        if (i > 0)
        {
            EXPECT_EQ (chunks[i].startSample, chunks[i - 1].endSample);
        }
    }
}

TEST (AsrChunks, ThirtyEightSecondsIsOneChunkOneSampleMoreIsTwo)
{
    auto samples = tone (608001);
    // The last field is who speaks, 0 without turns. The parentheses keep the macro from taking
    // the commas inside the braces as its own.
    EXPECT_EQ (splitIntoChunks (samples.data(), 608000, rate), (std::vector<Chunk> { { 0, 608000, 0 } }));

    const auto chunks = splitIntoChunks (samples.data(), 608001, rate);
    ASSERT_EQ (chunks.size(), 2u);
    checkCovers (chunks, 608001);
    EXPECT_GE (chunks[0].endSample, 22 * rate);
    EXPECT_LE (chunks[0].endSample, 38 * rate);
}

TEST (AsrChunks, CutFallsInTheQuietestWindow)
{
    // Loud throughout, with one silent window's worth of samples at 31.2 s.
    auto samples = tone (50 * rate);
    // Sample 499200 lies 184 whole windows of 800 past the 22 s mark, so one window can match the
    // silence exactly; the cut is then expected at 499600.
    const int quietStart = 31 * rate + rate / 5;
    std::fill (samples.begin() + quietStart, samples.begin() + quietStart + 800, 0.0f);
    const auto chunks = splitIntoChunks (samples.data(), static_cast<int> (samples.size()), rate);
    ASSERT_EQ (chunks.size(), 2u);
    checkCovers (chunks, 50 * rate);
    // The cut is the silent window's centre.
    EXPECT_EQ (chunks[0].endSample, quietStart + 400);
}

TEST (AsrChunks, DigitalSilenceCutsAt22Point025Seconds)
{
    // All windows tie, so the first one wins: 352000 to 352800, centre 352400. Three such cuts
    // leave 1600000 - 1057200 = 542800 samples, under the 608000 limit, so there is no fourth.
    const std::vector<float> samples (100 * rate, 0.0f);
    const auto chunks = splitIntoChunks (samples.data(), static_cast<int> (samples.size()), rate);
    checkCovers (chunks, 100 * rate);
    ASSERT_EQ (chunks.size(), 4u); // 22.025 s three times, then 33.925 s
    for (size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_EQ (chunks[i].endSample - chunks[i].startSample, 352400);
    EXPECT_EQ (chunks.back().endSample - chunks.back().startSample, 542800);
}

TEST (AsrChunks, LoudEverywhereCutsAtTheEarliestOfEqualMinima)
{
    // Every window holds the same energy (a square wave of period two
    // samples), so the first window (22 s) wins.
    std::vector<float> samples (40 * rate);
    // Both values square to exactly 0.25, so the sums tie without a rounding difference that could
    // favour a later window.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2) != 0 ? 0.5f : -0.5f;
    const auto chunks = splitIntoChunks (samples.data(), static_cast<int> (samples.size()), rate);
    ASSERT_EQ (chunks.size(), 2u);
    EXPECT_EQ (chunks[0].endSample, 22 * rate + 400);
}

TEST (AsrChunks, TurnsArePaddedIntoTheirGapsAndShortOnesSkipped)
{
    const std::vector<float> samples (10 * rate, 0.0f);
    struct Case
    {
        const char* what;
        std::vector<Turn> turns;
        std::vector<Chunk> expected;
    };
    // In the first case the gap from 2.0 to 2.2 s is shared and both turns meet at 2.1 s, sample
    // 33600; the 2 s gap after 3.0 s allows the full 0.15 s, giving 50400 and 77600. In the
    // second, 0.04 s remain, so the pad is 0.02 s. Where file order runs back in time no pad is
    // added, and a turn clamped to nothing gives no chunk.
    const Case cases[] = {
        { "pads of half the gap, at most 0.15 s; none before the first turn",
          { { 1.0, 2.0, 'P' }, { 2.2, 3.0, 'C' }, { 5.0, 6.0, 'P' } },
          { { 16000, 33600, 'P' }, { 33600, 50400, 'C' }, { 77600, 98400, 'P' } } },
        { "the last turn pads into the rest of the recording",
          { { 9.0, 9.96, 'C' } },
          { { 144000, 159680, 'C' } } },
        { "a turn shorter than 0.1 s with its pads is skipped",
          { { 1.0, 2.0, 'P' }, { 2.0, 2.09, 'C' }, { 2.09, 3.0, 'P' } },
          { { 16000, 32000, 'P' }, { 33440, 50400, 'P' } } },
        { "neighbours are file lines, whatever their times",
          { { 5.0, 6.0, 'P' }, { 1.0, 2.0, 'C' } },
          { { 80000, 96000, 'P' }, { 16000, 34400, 'C' } } },
        { "times beyond the recording are clamped, not overflowed",
          { { 1e12, 2e12, 'P' }, { -5e12, 1e300, 'C' } },
          { { 0, 160000, 'C' } } },
        { "any who byte is carried",
          { { 1.0, 1.5, '?' } },
          { { 16000, 26400, '?' } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chunksForTurns (c.turns, samples, rate), c.expected) << c.what;
}

TEST (AsrChunks, ALongTurnIsCutLikeARecording)
{
    const std::vector<float> samples (100 * rate, 0.0f);
    const auto chunks = chunksForTurns ({ { 10.0, 60.0, 'C' } }, samples, rate);
    // 10 s to 60.15 s (the pad after): one cut 22.025 s in, then 28.125 s.
    ASSERT_EQ (chunks.size(), 2u);
    EXPECT_EQ (chunks[0], (Chunk { 160000, 160000 + 352400, 'C' }));
    EXPECT_EQ (chunks[1], (Chunk { 160000 + 352400, 962400, 'C' }));
}

TEST (AsrChunks, TurnsFile)
{
    const auto folder = test::makeFolder ("turns");
    // Triples are split on whitespace, not by line, so CRLF, a tab and repeated spaces make no
    // difference.
    const auto path = test::writeTextFile (folder + "/turns.txt",
                                           "0.5 1.5 P\r\n2.0 1.0 C\n3 3 P\n4.0 5.0 Caller\n6.0\t7.0   C\n8.0 9.0 x y\n10 11 P\n");
    const auto turns = readTurnsFile (path);
    // "2.0 1.0" and "3 3" are dropped and the lines after them still read;
    // "8.0 9.0 x" is the last triple, as "y 10 11" does not parse.
    ASSERT_EQ (turns.size(), 4u);
    EXPECT_EQ (turns[0].who, 'P');
    EXPECT_EQ (turns[1].who, 'C'); // first byte of "Caller"
    EXPECT_DOUBLE_EQ (turns[2].start, 6.0);
    EXPECT_DOUBLE_EQ (turns[2].end, 7.0);
    EXPECT_EQ (turns[3].who, 'x');
    EXPECT_TRUE (readTurnsFile (folder + "/missing.txt").empty());
    EXPECT_TRUE (readTurnsFile ("").empty());
}

TEST (AsrChunks, ExtraWordsFile)
{
    const auto folder = test::makeFolder ("extra");
    // A time that does not parse ends the reading: "nope" stops it and "4 later" is not reached.
    // Punctuation and quotes stay in the word; the carriage return after "um" does not.
    const auto words = readExtraWordsFile (test::writeTextFile (folder + "/w.txt", "0.5 Hello,\n1.25 um\r\n2 \"quoted\"\nnope 3\n4 later\n"));
    ASSERT_EQ (words.size(), 3u);
    EXPECT_EQ (words[0].word, "Hello,");
    EXPECT_DOUBLE_EQ (words[1].time, 1.25);
    EXPECT_EQ (words[1].word, "um");
    EXPECT_EQ (words[2].word, "\"quoted\"");
    EXPECT_TRUE (readExtraWordsFile (folder + "/missing.txt").empty());
}

TEST (AsrChunks, DigitStretchesFile)
{
    const auto folder = test::makeFolder ("digits");
    // The number of words after the first two varies, so here the line end closes an entry, unlike
    // in the turns file. A dash stands for no word.
    const auto stretches = readDigitStretchesFile (test::writeTextFile (
        folder + "/d.txt", "1.8 6.9 is if so\r\n2.0 1.0 on now\n7 9.5 - - Goal on\n10 12 - please\n13 14\n15 16 on now\n"));
    // "2.0 1.0" is dropped and the lines after it still read; "13 14" lacks
    // its words and ends the file.
    ASSERT_EQ (stretches.size(), 3u);
    EXPECT_DOUBLE_EQ (stretches[0].start, 1.8);
    EXPECT_DOUBLE_EQ (stretches[0].end, 6.9);
    EXPECT_EQ (stretches[0].before, "is");
    EXPECT_EQ (stretches[0].after, "if");
    EXPECT_EQ (stretches[0].maybe, std::vector<std::string> { "so" });
    EXPECT_EQ (stretches[1].before, "");
    EXPECT_EQ (stretches[1].after, "");
    EXPECT_EQ (stretches[1].maybe, (std::vector<std::string> { "goal", "on" }));
    EXPECT_EQ (stretches[2].after, "please");
    EXPECT_TRUE (stretches[2].maybe.empty());
    EXPECT_TRUE (readDigitStretchesFile (folder + "/missing.txt").empty());
}
} // namespace
} // namespace asr
