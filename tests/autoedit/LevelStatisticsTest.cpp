#include "autoedit/LevelStatistics.h"

#include "ListeningFixtures.h"

#include <gtest/gtest.h>

namespace
{
using autoedit::Word;

/** A record over a mono layout at `rate` whose samples hold the given
    constant values in equal stretches. */
autoedit::Analysis recordOf (double rate, const std::vector<float>& values, int samplesEach)
{
    juce::AudioBuffer<float> buffer (1, samplesEach * (int) values.size());
    for (size_t v = 0; v < values.size(); ++v)
        for (int i = 0; i < samplesEach; ++i)
            buffer.setSample (0, (int) v * samplesEach + i, values[v]);
    autoedit::Analysis record;
    record.audio = autoedit::test::layoutOf (buffer);
    record.rate = rate;
    record.channels = 1;
    record.length = buffer.getNumSamples();
    return record;
}

Word wordAt (double start, double end)
{
    Word word;
    word.start = start;
    word.end = end;
    word.text = word.norm = "word";
    return word;
}

TEST (LevelStatistics, LevelsAndTheThreeReferenceLevels)
{
    struct Case
    {
        const char* name;
        std::vector<float> values; // 0.5 s each at 1000 Hz
        std::vector<std::pair<double, double>> words;
        float roomDb, speechDb, quietDb;
    };
    const Case cases[] = {
        // -20 dB then -40 dB; the room is the tenth percentile.
        { "two levels, one word", { 0.1f, 0.01f }, { { 0.0, 0.3 } }, -40.0f, -20.0f, -34.0f },
        { "no words", { 0.1f, 0.01f }, {}, -40.0f, -20.0f, -34.0f },
        { "silence", { 0.0f, 0.0f }, {}, -100.0f, -20.0f, -40.0f },
        { "words in silence", { 0.0f, 0.0f }, { { 0.1, 0.4 } }, -100.0f, -100.0f, -94.0f },
        // A word over both halves: 40 values at -20, 20 at -40; the median is -20.
        { "median", { 0.1f, 0.01f }, { { 0.1, 0.7 } }, -40.0f, -20.0f, -34.0f },
        { "median low", { 0.1f, 0.01f }, { { 0.3, 1.0 } }, -40.0f, -40.0f, -34.0f },
        // Loud speech over a quiet room: the threshold is 20 dB under the speech.
        { "quiet room", { 1.0f, 0.001f }, { { 0.0, 0.5 } }, -60.0f, 0.0f, -40.0f },
        { "loud room", { 1.0f, 0.5f }, { { 0.0, 0.5 } }, 20.0f * std::log10 (0.5f), 0.0f, 20.0f * std::log10 (0.5f) + 6.0f },
        // Times outside the envelope are passed over, below it as well.
        { "words outside", { 0.1f, 0.01f }, { { -5.0, 0.05 }, { 50.0, 60.0 } }, -40.0f, -20.0f, -34.0f },
    };
    for (const auto& c : cases)
    {
        auto record = recordOf (1000.0, c.values, 500);
        for (const auto& [start, end] : c.words)
            record.words.push_back (wordAt (start, end));
        autoedit::measureLevels (record);
        SCOPED_TRACE (c.name);
        ASSERT_EQ (record.level.size(), 100u);
        EXPECT_FLOAT_EQ (record.roomDb, c.roomDb);
        EXPECT_FLOAT_EQ (record.speechDb, c.speechDb);
        EXPECT_FLOAT_EQ (record.quietDb, c.quietDb);
        EXPECT_GE (record.quietDb, record.roomDb + 6.0f);
        for (const auto level : record.level)
            EXPECT_GE (level, -100.0f);
    }
}

TEST (LevelStatistics, OneLevelForEachTenMillisecondStep)
{
    struct Case
    {
        double rate;
        int samples;
        size_t levels;
    };
    const Case cases[] = {
        { 44100.0, 30870, 70 }, // 0.7 s, where adding 0.01 seventy times falls short of 0.7
        { 44100.0, 44100, 100 },
        { 1000.0, 1234, 124 },
        { 48000.0, 48000 * 3 + 1, 301 },
        { 16000.0, 16000 * 61, 6100 },
    };
    for (const auto& c : cases)
    {
        auto record = recordOf (c.rate, { 0.25f }, c.samples);
        autoedit::measureLevels (record);
        EXPECT_EQ (record.level.size(), c.levels) << c.samples << " at " << c.rate;
        // The last step's window may run past the end and read -100.
        EXPECT_FLOAT_EQ (record.level.front(), 20.0f * std::log10 (0.25f));
    }
}

/** A stereo layout of 2 s at 44.1 kHz with a sine on channel 0 and channel 1
    as given. */
autoedit::Analysis toneRecord (double frequency, float channelOneSign, double seconds = 2.0)
{
    const double rate = 44100.0;
    juce::AudioBuffer<float> buffer (2, (int) (rate * seconds));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto s = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, channelOneSign * s);
    }
    autoedit::Analysis record;
    record.audio = autoedit::test::layoutOf (buffer);
    record.rate = rate;
    record.channels = 2;
    record.length = buffer.getNumSamples();
    return record;
}

TEST (LevelStatistics, BandEnergiesFrameByFrame)
{
    // A tone whose period divides 512 samples gives the same frame every step.
    const double binTone = 44100.0 / 1024.0 * 32.0; // about 1378 Hz, period 32 samples
    const auto record = toneRecord (binTone, 1.0f);
    autoedit::BandEnergyAnalyser analyser (44100.0);

    const auto one = autoedit::measureBandEnergies (analyser, *record.audio, 2, 0, 1024);
    EXPECT_GT (one.first, 0.0);
    EXPECT_LT (one.second, one.first * 1e-6);

    // 2048 samples hold frames at 0, 512 and 1024.
    const auto three = autoedit::measureBandEnergies (analyser, *record.audio, 2, 0, 2048);
    EXPECT_NEAR (three.first, 3.0 * one.first, one.first * 1e-4);

    // Shorter spans are measured on one whole frame from their start.
    const auto shortSpan = autoedit::measureBandEnergies (analyser, *record.audio, 2, 0, 100);
    EXPECT_DOUBLE_EQ (shortSpan.first, one.first);

    // Channel 1 is added: opposite channels cancel.
    const auto cancelled = toneRecord (binTone, -1.0f);
    const auto none = autoedit::measureBandEnergies (analyser, *cancelled.audio, 2, 0, 2048);
    EXPECT_EQ (none.first, 0.0);
    EXPECT_EQ (none.second, 0.0);
    // ...unless only one channel is read.
    EXPECT_NEAR (autoedit::measureBandEnergies (analyser, *cancelled.audio, 1, 0, 1024).first, one.first / 4.0, one.first * 1e-4);

    // A frame that would run past the end is not measured.
    const auto pastEnd = autoedit::measureBandEnergies (analyser, *record.audio, 2, record.length - 1000, 500);
    EXPECT_EQ (pastEnd.first, 0.0);
    EXPECT_EQ (pastEnd.second, 0.0);
}

TEST (LevelStatistics, WordTiltsTellTheTelephoneFromTheStudio)
{
    struct Case
    {
        const char* name;
        double frequency;
        double start, end;
        float low, high; // the tilt's bounds
    };
    const Case cases[] = {
        { "speech band only", 1000.0, 0.1, 0.6, -200.0f, -60.0f },
        { "high band only", 6000.0, 0.1, 0.6, 60.0f, 200.0f },
        { "shorter than a frame", 6000.0, 0.1, 0.105, 60.0f, 200.0f }, // one frame from its start
        { "first frame past the end", 6000.0, 1.99, 2.0, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto record = toneRecord (c.frequency, 1.0f);
        record.words.push_back (wordAt (c.start, c.end));
        autoedit::measureWordTilts (record);
        EXPECT_GE (record.words[0].tiltDb, c.low) << c.name;
        EXPECT_LE (record.words[0].tiltDb, c.high) << c.name;
    }

    // Below 16 kHz nothing is measured.
    auto low = toneRecord (1000.0, 1.0f);
    low.rate = 11025.0;
    low.words.push_back (wordAt (0.1, 0.6));
    autoedit::measureWordTilts (low);
    EXPECT_EQ (low.words[0].tiltDb, -100.0f);
}
} // namespace
