/*
 * Checks the sample rate converter at three levels: its kernel table, the figures it derives from
 * the two rates, and the audio it puts out. Most conversions go through resampleInBlocks, which
 * appends input, collects what is ready after each block and flushes at the end to a wanted
 * length. Noise serves where samples or lengths are compared, and sines where the frequency
 * response is measured against an ideal tone or against silence. The last test feeds a long input
 * to show that the converter keeps only a short tail of it.
 */
#include "dsp/SincResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Channels = std::vector<std::vector<float>>;

Channels makeNoise (int channels, int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    Channels data ((size_t) channels, std::vector<float> ((size_t) length));
    for (auto& ch : data)
        for (auto& s : ch)
            s = dist (rng);
    return data;
}

std::vector<float> makeSine (double frequency, double rate, int length, double amplitude = 0.5)
{
    std::vector<float> data ((size_t) length);
    for (int i = 0; i < length; ++i)
        data[(size_t) i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return data;
}

// Appends the input in blocks of the given sizes (cycled), processing after
// each, then flushes to `total` output samples.
Channels resampleInBlocks (const Channels& input, double inRate, double outRate, juce::int64 total, const std::vector<int>& blocks)
{
    const int channels = (int) input.size();
    const int length = (int) input[0].size();
    SincResampler resampler (inRate, outRate, channels);
    Channels output;

    int pos = 0;
    for (size_t b = 0; pos < length; ++b)
    {
        // The last block is cut to what is left. With 20000 samples and sizes 7, 300, 1, 4096,
        // four full rounds take 17616, then 7, 300 and 1 follow, and the final block shrinks to
        // 2076. Sizes must be above zero, or the loop would not advance.
        const int n = std::min (blocks[b % blocks.size()], length - pos);
        std::vector<const float*> pointers;
        for (auto& ch : input)
            pointers.push_back (ch.data() + pos);
        resampler.append (pointers.data(), n);
        resampler.process (false, 0, output);
        pos += n;
    }

    // Output gathers in the same vectors over all calls, so the total counts the samples already
    // there, not just those the flush adds.
    resampler.process (true, total, output);
    return output;
}

Channels resampleOneShot (const Channels& input, double inRate, double outRate, juce::int64 total)
{
    return resampleInBlocks (input, inRate, outRate, total, { (int) input[0].size() });
}

// RMS of the difference between the output and an ideal sine at the output
// rate, measured away from both ends, relative to the sine's amplitude.
double relativeError (const std::vector<float>& output, double frequency, double outRate, double amplitude)
{
    const int margin = (int) (outRate / 20);
    double err = 0.0;
    int count = 0;
    for (int i = margin; i < (int) output.size() - margin; ++i)
    {
        // Output sample i is taken to lie at time i / outRate, so any delay left in by the
        // converter counts as error, not only a change in level.
        const double ideal = amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / outRate);
        err += (output[(size_t) i] - ideal) * (output[(size_t) i] - ideal);
        ++count;
    }
    // A sine's RMS is its amplitude over the square root of 2. The output must be longer than the
    // two margins together, a tenth of a second, or count stays 0.
    return std::sqrt (err / count) / (amplitude / std::sqrt (2.0));
}

double rmsOfMiddle (const std::vector<float>& data, int margin)
{
    double sum = 0.0;
    int count = 0;
    for (int i = margin; i < (int) data.size() - margin; ++i, ++count)
        sum += (double) data[(size_t) i] * data[(size_t) i];
    return std::sqrt (sum / std::max (1, count));
}

// The floor turns complete silence into -240 dB instead of minus infinity.
double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }
} // namespace

TEST (SincResampler, KernelTableIsAKaiserWindowedSinc)
{
    EXPECT_NEAR (SincResampler::besselI0 (8.0), 427.56411572180474, 1.0e-9);
    EXPECT_DOUBLE_EQ (SincResampler::besselI0 (0.0), 1.0);

    const auto& table = SincResampler::kernelTable();
    // 16 crossings x 512 steps make 8192, plus the end point and one more zero after it.
    ASSERT_EQ ((int) table.size(), 8194);
    EXPECT_FLOAT_EQ (table[0], 1.0f);
    EXPECT_EQ (table[8192], 0.0f);
    EXPECT_EQ (table[8193], 0.0f);

    // Zero crossings of the sinc fall on every 512th entry.
    for (int crossing = 1; crossing < 16; ++crossing)
        EXPECT_NEAR (table[(size_t) crossing * 512], 0.0f, 1.0e-6f) << crossing;

    // Half way to the first crossing: sinc (0.5) x w (0.5).
    const double x = 0.5, pi = juce::MathConstants<double>::pi;
    // Entry 256 is x = 256 / 512. The sinc gives about 0.637 and the window, which ends at x = 16,
    // about 0.996, so the entry is near 0.634.
    const double expected = std::sin (pi * x) / (pi * x)
                          * SincResampler::besselI0 (8.0 * std::sqrt (1.0 - (x / 16) * (x / 16))) / 427.56411572180474;
    EXPECT_NEAR (table[256], expected, 1.0e-6);
}

TEST (SincResampler, CutoffAndHalfWidthFollowTheRates)
{
    struct Case { double in, out; double cutoff; int halfWidth; };
    // The cutoff is 0.95, scaled by out / in when the rate goes down. The half width is 16 /
    // cutoff rounded up: 48000 to 16000 gives 0.317 and 50.5, so 51, while going up gives 16.8, so
    // 17.
    for (const auto& c : { Case { 48000, 16000, 0.95 / 3.0, 51 },
                           Case { 44100, 48000, 0.95, 17 },
                           Case { 16000, 48000, 0.95, 17 },
                           Case { 48000, 44100, 0.95 * 44100.0 / 48000.0, 19 },
                           Case { 48000, 48000, 0.95, 17 } })
    {
        SincResampler r (c.in, c.out, 2);
        EXPECT_NEAR (r.getCutoff(), c.cutoff, 1.0e-12) << c.in << " -> " << c.out;
        EXPECT_EQ (r.getHalfWidth(), c.halfWidth) << c.in << " -> " << c.out;
        EXPECT_DOUBLE_EQ (r.getRatio(), c.in / c.out);
    }

    // A channel count of 0 is raised to 1, so such a converter still takes and returns one
    // channel.
    SincResampler noChannels (44100, 48000, 0);
    EXPECT_EQ (noChannels.getNumChannels(), 1);
    Channels out;
    const float one = 1.0f;
    const float* ptr = &one;
    noChannels.append (&ptr, 1);
    noChannels.process (true, 2, out);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].size(), 2u);
}

TEST (SincResampler, CompleteConversionGivesTheWantedLength)
{
    struct Case { double in, out; int length; };
    for (const auto& c : { Case { 44100, 16000, 44100 }, Case { 48000, 44100, 1 }, Case { 44100, 48000, 44100 },
                           Case { 48000, 44100, 10007 }, Case { 8000, 44100, 3001 }, Case { 44100, 47999.5, 5000 } })
    {
        const auto input = makeNoise (2, c.length, 7);
        for (const auto total : { SincResampler::exportLength (c.length, c.in, c.out),
                                  SincResampler::importLength (c.length, c.in, c.out) })
        {
            const auto output = resampleOneShot (input, c.in, c.out, total);
            ASSERT_EQ (output.size(), 2u);
            EXPECT_EQ ((juce::int64) output[0].size(), total) << c.in << " -> " << c.out << " x " << c.length;
            EXPECT_EQ (output[1].size(), output[0].size());
        }
    }

    EXPECT_EQ (SincResampler::exportLength (44100, 44100, 16000), 16000);
    EXPECT_EQ (SincResampler::exportLength (1, 48000, 44100), 1);
    EXPECT_EQ (SincResampler::importLength (44100, 44100, 48000), 48000);
    EXPECT_EQ (SincResampler::importLength (1, 48000, 44100), 1);
}

TEST (SincResampler, StreamingGivesTheSameSamplesAsOneShot)
{
    struct Case { double in, out; };
    for (const auto& c : { Case { 48000, 44100 }, Case { 48000, 16000 }, Case { 16000, 48000 },
                           Case { 44100, 44100 }, Case { 44100, 47999.5 } })
    {
        const int length = 20000;
        const auto input = makeNoise (2, length, 11);
        const auto total = SincResampler::exportLength (length, c.in, c.out);
        const auto whole = resampleOneShot (input, c.in, c.out, total);

        // Single samples, uneven blocks, and a size above the input length, which is cut to 20000
        // and so repeats the one-shot run.
        for (const auto& blocks : { std::vector<int> { 1 }, std::vector<int> { 7, 300, 1, 4096 }, std::vector<int> { 32768 } })
        {
            const auto streamed = resampleInBlocks (input, c.in, c.out, total, blocks);
            ASSERT_EQ (streamed.size(), whole.size());
            // Floats are compared exactly: where the blocks are split must not change even the
            // rounding.
            for (size_t ch = 0; ch < whole.size(); ++ch)
                ASSERT_TRUE (streamed[ch] == whole[ch]) << c.in << " -> " << c.out << ", first block " << blocks[0] << ", channel " << ch;
        }
    }
}

TEST (SincResampler, PassbandKeepsTonesAndStopbandRemovesThem)
{
    // In the passband the output is the same sine, sampled at the new rate.
    struct Pass { double in, out, frequency; };
    // For 16000 Hz output the transition runs from about 6320 to 8880 Hz, so 6000 must still pass
    // here and 9000 must be gone in the stopband cases below.
    for (const auto& c : { Pass { 48000, 44100, 1000 }, Pass { 48000, 44100, 15000 }, Pass { 48000, 16000, 1000 },
                           Pass { 48000, 16000, 6000 }, Pass { 44100, 48000, 10000 }, Pass { 16000, 48000, 5000 },
                           Pass { 44100, 44100, 15000 }, Pass { 44100, 47999.5, 3000 } })
    {
        const int length = (int) c.in / 2;
        const auto output = resampleOneShot ({ makeSine (c.frequency, c.in, length) }, c.in, c.out,
                                             SincResampler::exportLength (length, c.in, c.out));
        EXPECT_LT (toDb (relativeError (output[0], c.frequency, c.out, 0.5)), -60.0)
            << c.frequency << " Hz, " << c.in << " -> " << c.out;
    }

    // Past the transition band (about 0.16 of the output rate wide, centred on
    // 0.95 of its Nyquist frequency) a tone must not alias into the output.
    struct Stop { double in, out, frequency; };
    for (const auto& c : { Stop { 48000, 16000, 9000 }, Stop { 48000, 16000, 15000 }, Stop { 48000, 8000, 5000 },
                           Stop { 96000, 44100, 30000 } })
    {
        const int length = (int) c.in / 2;
        const auto output = resampleOneShot ({ makeSine (c.frequency, c.in, length) }, c.in, c.out,
                                             SincResampler::exportLength (length, c.in, c.out));
        // Dividing by the RMS of the input tone makes this the attenuation. The margin, 800
        // samples at 16000 Hz, leaves out the ends, where the tone starts and stops abruptly.
        EXPECT_LT (toDb (rmsOfMiddle (output[0], (int) c.out / 20) / (0.5 / std::sqrt (2.0))), -70.0)
            << c.frequency << " Hz, " << c.in << " -> " << c.out;
    }
}

TEST (SincResampler, HistoryStaysSmallWhateverTheInputLength)
{
    SincResampler resampler (48000, 16000, 2);
    const auto block = makeNoise (2, 32768, 3);
    const float* pointers[] = { block[0].data(), block[1].data() };
    Channels output;

    for (int i = 0; i < 40; ++i)
    {
        resampler.append (pointers, 32768);
        resampler.process (false, 0, output);
        // The half width is 51 at these rates, so at most 105 samples may remain of each 32768
        // appended.
        EXPECT_LE (resampler.getHistoryLength(), 2 * resampler.getHalfWidth() + 3);
        for (auto& ch : output)
            ch.clear();
    }

    EXPECT_EQ (resampler.getInputCount(), 40 * 32768);
    // What is kept must be the very end of the input: its start moves on by as much as is dropped,
    // so positions still count from the first sample ever appended.
    EXPECT_EQ (resampler.getHistoryStart() + resampler.getHistoryLength(), resampler.getInputCount());
}
