// The studio-voice chain run block by block against the chain over a buffer.
#include "tests/effects/BlockRunnerFixtures.h"

#include "effects/BlockEffects.h"
#include "effects/BlockRunner.h"
#include "fx/StudioVoice.h"

#include <gtest/gtest.h>

using namespace block_test;

namespace
{
// Runs the studio-voice chain through BlockRunner and holds it against fx::studioVoice over the
// same range in one buffer: samples, report and outcome must agree. This comparison is exact for
// each report field, with no tolerance, so a block boundary that shifts a measurement shows up.
// The cases vary target and length over the shared ranges, and a second test cancels at chosen
// progress reports.
void expectSameReport (const fx::StudioVoiceReport& got, const fx::StudioVoiceReport& expected)
{
    EXPECT_EQ (got.spectrumValid, expected.spectrumValid);
    EXPECT_EQ (got.spectrumBefore, expected.spectrumBefore);
    EXPECT_EQ (got.spectrumAfter, expected.spectrumAfter);
    EXPECT_EQ (got.eqGains, expected.eqGains);
    EXPECT_EQ (got.compressorThresholdDb, expected.compressorThresholdDb);
    EXPECT_EQ (got.deEssMaxDb, expected.deEssMaxDb);
    EXPECT_EQ (got.deEssSeconds, expected.deEssSeconds);
    // Compared as bytes because a NaN never equals itself under ==, while two with the same bits
    // pass here.
    EXPECT_EQ (std::memcmp (&got.finalLufs, &expected.finalLufs, sizeof (float)), 0) << got.finalLufs << " instead of " << expected.finalLufs;
}
} // namespace

TEST (StudioVoiceBlocks, GivesTheWholeBufferChainsSamplesAndReport)
{
    struct Case
    {
        const char* name;
        double target;
        // A length above 0 replaces the range's end: 3000 gives start + 3000. With 0 the range's
        // own end counts, and if that is 0 too, the layout's total length.
        juce::int64 length; // 0: the range case's own
    };
    const Case cases[] = {
        { "-16 LUFS", -16.0, 0 },
        { "the programme's own loudness", 0.0, 0 },
        { "-9 LUFS, which the ceiling holds back", -9.0, 0 },
        { "too short for a look at the voice", -23.0, 3000 },
    };

    // These guard the test itself: if every case fell on the same side of spectrumValid, the other
    // branch would go untested without notice.
    bool sawValid = false, sawInvalid = false;
    for (const auto& r : ranges)
    {
        const auto layout = piecewiseLayout (r.channels);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (r.name) + ", " + c.name);
            const auto end = c.length > 0 ? r.start + c.length : r.end > 0 ? r.end : layout->totalLength;
            const BlockRange range { layout, r.start, end, r.mask, rate };

            auto expected = readRange (range);
            // The chain works in place, so expected holds the processed samples from here on.
            const auto expectedReport = fx::studioVoice (expected, rate, c.target);

            auto report = std::make_shared<fx::StudioVoiceReport>();
            auto outcome = BlockRunner::Outcome::failed;
            std::vector<float> progress;
            const auto store = BlockRunner::run (range, *BlockEffects::studioVoice (c.target, report),
                                                 [&] (float f) { progress.push_back (f); return true; }, outcome);
            ASSERT_NE (store, nullptr);
            EXPECT_EQ (outcome, BlockRunner::Outcome::written);
            expectSameSamples (range, *store, expected);
            expectSameReport (*report, expectedReport);
            // Progress may stand still between two reports but may not fall back, also not where
            // one pass hands over to the next.
            for (size_t k = 1; k < progress.size(); ++k)
                ASSERT_GE (progress[k], progress[k - 1]) << "progress at report " << k;

            (expectedReport.spectrumValid ? sawValid : sawInvalid) = true;
        }
    }
    EXPECT_TRUE (sawValid && sawInvalid) << "the cases cover a voice found and one not found";
}

TEST (StudioVoiceBlocks, ACancelInAnyPassKeepsNothing)
{
    const auto layout = piecewiseLayout (2);
    const BlockRange range { layout, 0, layout->totalLength, 3, rate };

    for (int stopAt : { 1, 4, 9, 20, 32 }) // 32: the last report, at the end of the last pass
    {
        SCOPED_TRACE (stopAt);
        int calls = 0;
        auto outcome = BlockRunner::Outcome::written;
        // The callback refuses at call number stopAt: with 4, calls 1 to 3 answer true and the
        // fourth false. The pre-increment makes stopAt 1 refuse the very first report.
        const auto store = BlockRunner::run (range, *BlockEffects::studioVoice (-16.0), [&] (float) { return ++calls < stopAt; }, outcome);
        EXPECT_EQ (store, nullptr);
        EXPECT_EQ (outcome, BlockRunner::Outcome::cancelled);
        // An exact count shows two things: the run got as far as that report, and it asked no more
        // once refused. A change in the number of reports can make the case of 32 fail.
        EXPECT_EQ (calls, stopAt);
    }
}
