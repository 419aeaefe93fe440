/*
 * Runs findSilence on signals built from constant-level stretches, at a rate that lets the
 * expected gap edges be worked out by hand. signalOf builds one channel, readerFor serves the
 * channels through the callback findSilence reads from, and find wraps both steps of the call for
 * tests that need no progress reports. Gaps are compared as text made by describe, so a failed
 * check shows their positions.
 */
#include "fx/SilenceFinder.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// At 1000 Hz a 10 ms block is 10 samples and a millisecond is one sample.
constexpr double rate = 1000.0;

struct Stretch
{
    float level; // constant amplitude, so the RMS of a block is this value
    // In samples. Multiples of 10 keep level changes on block edges, so no block mixes two levels.
    int length;
};

std::vector<float> signalOf (std::initializer_list<Stretch> stretches)
{
    std::vector<float> samples;

    for (const auto& s : stretches)
        samples.insert (samples.end(), (size_t) s.length, s.level);

    return samples;
}

// The reader holds a reference, so channels must outlive it. It does no bounds check: requests
// have to stay within each vector.
fx::SampleReader readerFor (const std::vector<std::vector<float>>& channels)
{
    return [&channels] (int channel, juce::int64 start, int count, float* destination)
    {
        for (int i = 0; i < count; ++i)
            destination[i] = channels[(size_t) channel][(size_t) (start + i)];
    };
}

// Needs at least one channel, and takes the length of the first for all of them.
std::vector<fx::SilenceGap> find (const std::vector<std::vector<float>>& channels, float thresholdDb,
                                  double minimumMs, double keptMs)
{
    return fx::findSilence (readerFor (channels), (int) channels.size(), (juce::int64) channels[0].size(), rate,
                            thresholdDb, minimumMs, keptMs, nullptr);
}

std::string describe (const std::vector<fx::SilenceGap>& gaps)
{
    std::string text;

    for (const auto& g : gaps)
        text += "[" + std::to_string (g.start) + ", " + std::to_string (g.end) + ") ";

    return text;
}

constexpr float loud = 0.5f;
// The -40 dB threshold used in many cases lies between this and loud, which is about -6 dBFS.
constexpr float quiet = 0.001f; // -60 dBFS
} // namespace

TEST (SilenceFinder, TableOfCases)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        float thresholdDb;
        double minimumMs;
        double keptMs;
        std::vector<fx::SilenceGap> expected;
    };

    // Kept silence is halved, the smaller half after the sound: 31 splits into 15 and 16, turning
    // 100 to 200 into 115 to 184. In the short-block case 0.02 is -34 dB over its own 3 samples,
    // so it is sound at -37; averaged over 10 it would be -39 dB and stretch the gap to 203. With
    // the infinite threshold read as 0 dB, 2.0 (+6 dB) is sound and 0.5 is silence.
    const Case cases[] = {
        { "silence exactly the minimum is a gap",
          signalOf ({ { loud, 100 }, { quiet, 200 }, { loud, 100 } }), -40.0f, 200.0, 0.0, { { 100, 300 } } },
        { "silence one sample shorter than the minimum is not",
          signalOf ({ { loud, 100 }, { quiet, 190 }, { loud, 100 } }), -40.0f, 191.0, 0.0, {} },
        { "the kept silence is split, the odd sample before the sound",
          signalOf ({ { loud, 100 }, { quiet, 100 }, { loud, 100 } }), -40.0f, 50.0, 31.0, { { 115, 184 } } },
        { "silence not longer than the kept silence gives no gap",
          signalOf ({ { loud, 100 }, { quiet, 100 }, { loud, 100 } }), -40.0f, 50.0, 100.0, {} },
        { "silence one sample longer than the kept silence gives a one-sample gap",
          signalOf ({ { loud, 100 }, { quiet, 100 }, { loud, 100 } }), -40.0f, 50.0, 99.0, { { 149, 150 } } },
        { "silence at the start counts from 0 and at the end closes at the length",
          signalOf ({ { quiet, 60 }, { loud, 100 }, { quiet, 55 } }), -40.0f, 50.0, 20.0, { { 10, 50 }, { 170, 205 } } },
        { "a last block shorter than 10 ms is measured over its own length",
          signalOf ({ { loud, 100 }, { quiet, 100 }, { 0.02f, 3 } }), -37.0f, 50.0, 0.0, { { 100, 200 } } },
        { "a block exactly at the threshold is sound",
          signalOf ({ { 1.0f, 100 }, { quiet, 100 }, { 1.0f, 100 } }), 0.0f, 50.0, 0.0, { { 100, 200 } } },
        { "a threshold at or below -100 dB finds nothing",
          signalOf ({ { loud, 100 }, { 0.0f, 100 }, { loud, 100 } }), -100.0f, 10.0, 0.0, {} },
        { "quiet stretches separated by sound are separate gaps",
          signalOf ({ { quiet, 100 }, { loud, 10 }, { quiet, 100 } }), -40.0f, 50.0, 0.0, { { 0, 100 }, { 110, 210 } } },
        { "a non-finite threshold counts as 0 dB",
          signalOf ({ { 2.0f, 100 }, { loud, 100 }, { 2.0f, 100 } }), std::numeric_limits<float>::infinity(), 50.0, 0.0,
          { { 100, 200 } } },
        { "negative and non-finite durations count as 0",
          signalOf ({ { loud, 100 }, { quiet, 20 }, { loud, 100 } }), -40.0f, -5.0,
          std::numeric_limits<double>::quiet_NaN(), { { 100, 120 } } },
        { "no silence at all",
          signalOf ({ { loud, 300 } }), -40.0f, 10.0, 0.0, {} },
    };

    for (const auto& c : cases)
    {
        const std::vector<std::vector<float>> channels { c.samples };
        const auto gaps = find (channels, c.thresholdDb, c.minimumMs, c.keptMs);
        EXPECT_EQ (describe (gaps), describe (c.expected)) << c.name;
    }
}

TEST (SilenceFinder, BlockLevelIsTheRmsOverAllChannels)
{
    // The right channel alone is loud enough; the mix of both is below -20 dB.
    const std::vector<std::vector<float>> channels { signalOf ({ { loud, 100 }, { 0.0f, 100 }, { loud, 100 } }),
                                                     signalOf ({ { loud, 100 }, { 0.12f, 100 }, { loud, 100 } }) };
    // 0.12 alone is -18.4 dB, but averaging its square with the silent channel gives an RMS of
    // 0.085, or -21.4 dB: under -20 and above -30.
    EXPECT_EQ (describe (find (channels, -20.0f, 50.0, 0.0)), describe ({ { 100, 200 } }));
    EXPECT_TRUE (find (channels, -30.0f, 50.0, 0.0).empty());
}

TEST (SilenceFinder, ProgressAndCancel)
{
    // 3000 silent blocks of 10 samples, enough for three reports at one per 1024 blocks.
    const std::vector<std::vector<float>> channels { std::vector<float> (30000, 0.0f) };
    std::vector<float> reports;

    const auto gaps = fx::findSilence (readerFor (channels), 1, 30000, rate, -40.0f, 10.0, 0.0,
                                       [&] (float fraction)
                                       {
                                           reports.push_back (fraction);
                                           return true;
                                       });
    EXPECT_EQ (describe (gaps), describe ({ { 0, 30000 } }));
    ASSERT_EQ (reports.size(), 3u); // blocks 0, 1024 and 2048
    // The fraction is the start of the reported block over the length: block 1024 starts at sample
    // 10240, about 0.341.
    EXPECT_FLOAT_EQ (reports[1], 10240.0f / 30000.0f);

    const auto cancelled = fx::findSilence (readerFor (channels), 1, 30000, rate, -40.0f, 10.0, 0.0,
                                            [] (float) { return false; });
    // The input is one long silence, yet stopping at the first report leaves nothing: a cancelled
    // search returns no partial list.
    EXPECT_TRUE (cancelled.empty());
}
