#include "autoedit/LevelEnvelope.h"
#include "document/StoreWriter.h"

#include <gtest/gtest.h>

namespace
{
/** A record over a stereo layout of 1 s at 1000 Hz: channel 0 holds 0.5 and
    channel 1 holds -0.5 in the first half, then both are silent. */
autoedit::Analysis makeRecord (juce::int64 start = 0)
{
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    for (int i = 0; i < 500; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, -0.5f);
    }
    autoedit::Analysis record;
    record.audio = makeLayout ({ { storeFromBuffer (buffer), 0, 1000 } }, 2);
    record.rate = 1000.0;
    record.channels = 2;
    record.start = start;
    record.length = 1000 - start;
    return record;
}

TEST (LevelEnvelope, GivesOneRmsValuePerTenMillisecondsAcrossEveryChannel)
{
    const auto levels = autoedit::levelEnvelope (makeRecord(), 0.0, 1.0);
    ASSERT_EQ (levels.size(), 100u);
    EXPECT_FLOAT_EQ (levels[0], 0.5f);
    EXPECT_FLOAT_EQ (levels[49], 0.5f);
    EXPECT_FLOAT_EQ (levels[50], 0.0f);
    EXPECT_FLOAT_EQ (levels[99], 0.0f);
}

TEST (LevelEnvelope, WindowsOutsideTheAudioAndEmptySpansGiveNothingOrZero)
{
    const auto record = makeRecord (100);
    const auto before = autoedit::levelEnvelope (record, -0.2, -0.05);
    ASSERT_FALSE (before.empty());
    EXPECT_FLOAT_EQ (before.front(), 0.0f); // starts before the audio
    EXPECT_FLOAT_EQ (before.back(), 0.5f);  // the range start is 100 samples in

    const auto past = autoedit::levelEnvelope (record, 0.895, 0.9);
    ASSERT_EQ (past.size(), 1u);
    EXPECT_FLOAT_EQ (past[0], 0.0f); // its window would run past the end

    EXPECT_TRUE (autoedit::levelEnvelope (record, 0.5, 0.5).empty());
    EXPECT_TRUE (autoedit::levelEnvelope (record, 0.5, 0.4).empty());
    EXPECT_TRUE (autoedit::levelEnvelope (autoedit::Analysis {}, 0.0, 0.02) == std::vector<float> (2, 0.0f));
}
} // namespace
