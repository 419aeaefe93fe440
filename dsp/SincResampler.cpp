/*
 * Converts audio between sample rates with a Kaiser-windowed sinc filter, fed in blocks. append()
 * adds input to a per-channel history, and process() produces each output sample whose whole
 * filter span has arrived, then drops the input no longer needed. A final process() with flush set
 * runs on to a given total, treating input past the end as silence. Positions are counted from the
 * start of the stream, so historyStart, inputCount and outputCount must stay in step with the
 * history.
 */
#include "dsp/SincResampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double kaiserBeta = 8.0;
constexpr double besselI0OfBeta = 427.56411572180474; // I0 (8)
// Places the cutoff a little below half the lower of the two rates, leaving the filter room to
// fall off before that limit.
constexpr double cutoffFraction = 0.95;

// Beyond this many precomputed tap weights, positions fall back to floating
// point and taps are computed per output sample.
constexpr juce::int64 maxPhaseTapEntries = 1 << 18;

// Holds one half of the symmetric kernel, from its centre outwards; computeTaps() uses the
// absolute distance to reach both sides.
std::vector<float> buildKernelTable()
{
    std::vector<float> table ((size_t) SincResampler::kernelSize, 0.0f);
    const double halfWidth = SincResampler::kernelZeroCrossings;

    for (int i = 0; i < SincResampler::kernelSize; ++i)
    {
        const double x = (double) i / SincResampler::kernelResolution;
        // Entries from here on keep their initial 0, and the square root below never gets a
        // negative argument.
        if (x >= halfWidth)
            continue;

        const double sinc = i == 0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
        const double r = x / halfWidth;
        const double window = SincResampler::besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / besselI0OfBeta;
        table[(size_t) i] = (float) (sinc * window);
    }

    return table;
}

// Whole-number rates as integers, or false when either is fractional.
bool asWholeRate (double rate, juce::int64& result)
{
    // Written as a negated comparison so that NaN is refused too.
    if (! (rate > 0.0) || rate > 1.0e9 || std::floor (rate) != rate)
        return false;

    result = (juce::int64) rate;
    return true;
}

double dot (const float* x, const double* taps, int count) noexcept
{
    // Four running sums keep the additions independent, which lets the
    // compiler pair them up in vector registers.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        s0 += (double) x[k] * taps[k];
        s1 += (double) x[k + 1] * taps[k + 1];
        s2 += (double) x[k + 2] * taps[k + 2];
        s3 += (double) x[k + 3] * taps[k + 3];
    }
    for (; k < count; ++k)
        s0 += (double) x[k] * taps[k];

    return (s0 + s1) + (s2 + s3);
}
} // namespace

// Sums the power series of the modified Bessel function I0, whose terms are ((x / 2)^k / k!)
// squared. term holds the unsquared part, so each step needs just one multiplication by half / k.
double SincResampler::besselI0 (double x)
{
    const double half = x * 0.5;
    double term = 1.0;
    double sum = 1.0;

    for (int k = 1; k < 40; ++k)
    {
        term *= half / k;
        sum += term * term;
    }

    return sum;
}

const std::vector<float>& SincResampler::kernelTable()
{
    static const std::vector<float> table = buildKernelTable();
    return table;
}

juce::int64 SincResampler::exportLength (juce::int64 inputLength, double inputRate, double outputRate)
{
    if (inputRate <= 0.0)
        return 0;

    // Rounds to the nearest sample: 10 samples from 48000 to 44100 Hz are 9.1875, giving 9, where
    // importLength() gives 10.
    return (juce::int64) std::llround ((double) inputLength * outputRate / inputRate);
}

juce::int64 SincResampler::importLength (juce::int64 inputLength, double inputRate, double outputRate)
{
    if (inputRate <= 0.0)
        return 0;

    // The small subtraction keeps a rounding error just above a whole number from adding an extra
    // sample.
    return (juce::int64) std::ceil ((double) inputLength * outputRate / inputRate - 1.0e-9);
}

SincResampler::SincResampler (double inputRate, double outputRate, int numChannels)
    : channels (std::max (1, numChannels)),
      kernel (kernelTable())
{
    if (! (inputRate > 0.0))
        inputRate = 1.0;
    if (! (outputRate > 0.0))
        outputRate = inputRate;

    ratio = inputRate / outputRate;
    // When the output rate is lower, the cutoff drops with it and the filter widens: 96000 to
    // 48000 Hz gives 0.95 x 0.5 = 0.475, so about twice as many taps as at equal rates.
    cutoff = cutoffFraction * std::min (outputRate / inputRate, 1.0);
    halfWidth = (int) std::ceil (kernelZeroCrossings / cutoff);
    history.resize ((size_t) channels);

    const int taps = 2 * halfWidth;
    scratchTaps.resize ((size_t) taps);

    juce::int64 in = 0, out = 0;
    if (asWholeRate (inputRate, in) && asWholeRate (outputRate, out))
    {
        // Output positions repeat their fractions after denominator outputs. For 44100 to 48000 Hz
        // the divisor is 300, the step 147 / 160, and 160 sets of taps cover every position.
        const juce::int64 divisor = std::gcd (in, out);
        const juce::int64 numerator = in / divisor;
        const juce::int64 denominator = out / divisor;

        if (denominator * taps <= maxPhaseTapEntries)
        {
            stepNumerator = numerator;
            stepDenominator = denominator;
            phases = (int) denominator;
            phaseTaps.resize ((size_t) (phases * taps));

            for (int p = 0; p < phases; ++p)
                computeTaps ((double) p / (double) phases, phaseTaps.data() + (size_t) p * (size_t) taps);
        }
    }
}

void SincResampler::append (const float* const* channelData, int n)
{
    if (n <= 0)
        return;

    for (int c = 0; c < channels; ++c)
        history[(size_t) c].insert (history[(size_t) c].end(), channelData[c], channelData[c] + n);

    inputCount += n;
}

void SincResampler::locate (juce::int64 n, juce::int64& whole, double& fraction, int& phase) const noexcept
{
    if (stepDenominator > 0)
    {
        // Integer arithmetic keeps long streams free of drift. With a step of 147 / 160, output
        // 161 lies at 23667 / 160: whole 147, phase 147.
        const juce::int64 scaled = n * stepNumerator;
        whole = scaled / stepDenominator;
        phase = (int) (scaled % stepDenominator);
        fraction = (double) phase / (double) stepDenominator;
        return;
    }

    const double pos = (double) n * ratio;
    const double floorPos = std::floor (pos);
    whole = (juce::int64) floorPos;
    fraction = pos - floorPos;
    // Tells process() that no precomputed taps exist for this position.
    phase = -1;
}

void SincResampler::computeTaps (double fraction, double* taps) const noexcept
{
    // Turns a distance in input samples into a kernel table index, stretched by the cutoff.
    const double scale = cutoff * kernelResolution;
    const int count = 2 * halfWidth;

    for (int k = 0; k < count; ++k)
    {
        // Tap k belongs to input sample e - halfWidth + 1 + k, whose distance
        // from the output position is |fraction + halfWidth - 1 - k|.
        const double t = std::abs (fraction + (double) (halfWidth - 1 - k)) * scale;
        const int i = (int) t;
        double value = 0.0;

        // Interpolation needs the entry after i as well; at the table's end and beyond, the tap is
        // 0.
        if (i + 1 < kernelSize)
        {
            const double a = kernel[(size_t) i];
            const double b = kernel[(size_t) i + 1];
            value = a + (t - (double) i) * (b - a);
        }

        // Scaling by the cutoff makes up for the wider kernel, so the level stays the same at any
        // ratio.
        taps[k] = cutoff * value;
    }
}

// Results are added to the end of output, so the caller has to empty it between calls.
void SincResampler::process (bool flush, juce::int64 expectedTotal, std::vector<std::vector<float>>& output)
{
    if ((int) output.size() < channels)
        output.resize ((size_t) channels);

    const int taps = 2 * halfWidth;

    if (! flush && inputCount > halfWidth)
    {
        // Only an estimate to avoid repeated reallocation; the loop below decides how many samples
        // are made.
        const auto expected = (size_t) std::max<juce::int64> (0, (juce::int64) ((double) (inputCount - halfWidth) / ratio) - outputCount + 2);
        for (int c = 0; c < channels; ++c)
            output[(size_t) c].reserve (output[(size_t) c].size() + expected);
    }

    for (;;)
    {
        juce::int64 e = 0;
        double fraction = 0.0;
        int phase = -1;
        locate (outputCount, e, fraction, phase);

        // Without flush, the last input needed, e + halfWidth, must already be held, so its index
        // has to be below inputCount.
        if (flush ? outputCount >= expectedTotal : e + halfWidth >= inputCount)
            break;

        const double* weights = scratchTaps.data();
        if (phase >= 0)
            weights = phaseTaps.data() + (size_t) phase * (size_t) taps;
        else
            computeTaps (fraction, scratchTaps.data());

        // The inputs this output reaches: e - halfWidth + 1 to e + halfWidth,
        // limited to what is held (flush mode may run past the input's end).
        const juce::int64 first = e - halfWidth + 1;
        // Near the start the span reaches before the held input. With halfWidth 32, e = 0 and
        // historyStart 0, first is -31 and from is 0, so the weights begin at tap 31.
        const juce::int64 from = std::max (first, historyStart);
        const juce::int64 to = std::min (inputCount - 1, e + halfWidth);

        for (int c = 0; c < channels; ++c)
        {
            double sum = 0.0;
            // In flush mode the span can lie wholly past the input, and the output is then 0.
            if (to >= from)
                sum = dot (history[(size_t) c].data() + (from - historyStart), weights + (from - first), (int) (to - from + 1));

            output[(size_t) c].push_back ((float) sum);
        }

        ++outputCount;
    }

    dropConsumedHistory();
}

// Runs once per process() call, not once per output, because erasing from the front moves the
// remaining samples.
void SincResampler::dropConsumedHistory()
{
    juce::int64 g = 0;
    double fraction = 0.0;
    int phase = 0;
    locate (outputCount, g, fraction, phase);

    if (historyStart < g - halfWidth)
    {
        const auto held = (juce::int64) history[0].size();
        // With halfWidth 32, the next output at 100 and historyStart 0, 68 samples go and 68
        // becomes the first one held; the next output needs 69 onwards. The limit to held matters
        // when the next position lies far beyond the input so far.
        const auto n = std::min (held, g - halfWidth - historyStart);

        for (auto& channel : history)
            channel.erase (channel.begin(), channel.begin() + (std::ptrdiff_t) n);

        historyStart += n;
    }
}
