#include "fx/TruePeakMeter.h"

#include "dsp/FiniteSamples.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace fx
{
TruePeakMeter::TruePeakMeter()
    : first (makeStage (0.05f, -90.0f)), second (makeStage (0.1f, -80.0f))
{
    work1.resize ((size_t) (first.history() + blockLength));
    work2.resize ((size_t) (second.history() + 2 * blockLength));
    even.resize ((size_t) (2 * blockLength));
}

TruePeakMeter::Stage TruePeakMeter::makeStage (float transitionWidth, float stopbandDb)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const auto* fir = design->getRawCoefficients();
    const auto N = (int) design->getFilterOrder() + 1;

    // The design has 4 h + 3 taps with 0.5 at the centre and zeros at every odd distance from
    // it. The oversampler feeds the filter twice the input, so the doubling sits in the taps.
    Stage stage;
    stage.half = (N - 3) / 4;
    for (int j = 0; j <= stage.half; ++j)
        stage.taps.push_back (2.0f * fir[2 * j]);
    stage.centre = 2.0f * fir[N / 2];
    return stage;
}

namespace
{
typedef float Lanes __attribute__ ((vector_size (32)));
constexpr int laneCount = (int) (sizeof (Lanes) / sizeof (float));

/** sum += (older + newer) * tap over one group of lanes (unaligned loads). */
inline void accumulate (Lanes& sum, const float* older, const float* newer, float tap)
{
    Lanes a, b;
    __builtin_memcpy (&a, older, sizeof (a));
    __builtin_memcpy (&b, newer, sizeof (b));
    sum += (a + b) * tap;
}

/** Outputs eight at a time, each summed over every tap in a register; the taps are added in
    the same order as a per-sample delay line would add them. Built for AVX2 where the processor
    has it, with a plain SSE build beside it. */
__attribute__ ((target_clones ("avx2", "default")))
void halfBandEven (const float* taps, int numTaps, int history, const float* x, int count, float* even)
{
    // Four groups of outputs in flight, so the adds of one group do not wait on each other.
    int i = 0;
    for (; i + 4 * laneCount <= count; i += 4 * laneCount)
    {
        Lanes s0 {}, s1 {}, s2 {}, s3 {};
        for (int j = 0; j < numTaps; ++j)
        {
            const float* older = x + i - history + j;
            const float* newer = x + i - j;
            const float tap = taps[j];
            accumulate (s0, older, newer, tap);
            accumulate (s1, older + laneCount, newer + laneCount, tap);
            accumulate (s2, older + 2 * laneCount, newer + 2 * laneCount, tap);
            accumulate (s3, older + 3 * laneCount, newer + 3 * laneCount, tap);
        }
        __builtin_memcpy (even + i, &s0, sizeof (s0));
        __builtin_memcpy (even + i + laneCount, &s1, sizeof (s1));
        __builtin_memcpy (even + i + 2 * laneCount, &s2, sizeof (s2));
        __builtin_memcpy (even + i + 3 * laneCount, &s3, sizeof (s3));
    }
    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < numTaps; ++j)
            sum += (x[i - history + j] + x[i - j]) * taps[j];
        even[i] = sum;
    }
}
} // namespace

void TruePeakMeter::evenOutputs (const Stage& stage, const float* x, int count, float* even)
{
    halfBandEven (stage.taps.data(), (int) stage.taps.size(), stage.history(), x, count, even);
}

float TruePeakMeter::channelPeak (const float* samples, int length)
{
    start();
    add (samples, length);
    return finish();
}

void TruePeakMeter::start()
{
    std::fill (work1.begin(), work1.end(), 0.0f);
    std::fill (work2.begin(), work2.end(), 0.0f);
    pending = 0;
    peak = 0.0f;
    before[0] = before[1] = 0.0f;
}

void TruePeakMeter::add (const float* samples, int count)
{
    float* in = work1.data() + first.history();
    while (count > 0)
    {
        const int n = std::min (count, blockLength - pending);
        std::copy (samples, samples + n, in + pending);
        zeroNonFiniteSamples (in + pending, n); // counted as silence, as by every writer
        pending += n;
        samples += n;
        count -= n;

        if (pending == blockLength)
        {
            runBlock();
            pending = 0;
        }
    }
}

float TruePeakMeter::finish()
{
    // The last part block, padded with silence, then one block of silence, so the ringing
    // after the last sample is measured too.
    float* in = work1.data() + first.history();
    if (pending > 0)
    {
        std::fill (in + pending, in + blockLength, 0.0f);
        runBlock();
    }
    std::fill (in, in + blockLength, 0.0f);
    runBlock();
    pending = 0;
    return peak;
}

namespace
{
/** A crest between grid points rises at most this much above the grid value beside it
    (b - (a - c)^2 / (8 (a - 2 b + c)) with |a|, |c| <= b is at most 1.25 b). */
constexpr float largestCrestRise = 1.25f;

/** The crest of the parabola through a, b, c, where |b| is the largest of the three. */
inline float crestOf (float a, float b, float c)
{
    if (b < 0.0f)
    {
        a = -a;
        b = -b;
        c = -c;
    }
    const float curve = a - 2.0f * b + c;
    if (! (curve < 0.0f))
        return b;
    const float slope = a - c;
    return b - 0.125f * slope * slope / curve;
}

/** Raises `peak` to the crest around b when |b| is above `lowest` and a local maximum. */
inline void considerCrest (float a, float b, float c, float lowest, float& peak)
{
    const float size = std::abs (b);
    if (size > lowest && size >= std::abs (a) && size >= std::abs (c))
        peak = std::max (peak, crestOf (a, b, c));
}

/** The magnitudes of eight values from `from` (unaligned). */
inline void loadMagnitudes (Lanes& v, const float* from)
{
    __builtin_memcpy (&v, from, sizeof (v));
    v = v < 0 ? -v : v;
}

/** The peak of s[2 i] = newer[i] and s[2 i + 1] = delayed[i] for i < count, raised to the
    crests around the local maxima among them: newer[i] between delayed[i - 1] and delayed[i],
    delayed[i] between newer[i] and newer[i + 1] (so not the last one, whose right neighbour
    is still to come; delayed[-1] must be readable). Eight positions are tested at once for a
    local maximum above `lowest` (below which no crest can reach the peak), and only a group
    that holds one is worked out: a tone has one crest in a few dozen positions. */
__attribute__ ((target_clones ("avx2", "default")))
float crestPeak (const float* newer, const float* delayed, int count, float peak)
{
    float lowest = peak / largestCrestRise;
    Lanes top {};
    int i = 0;
    for (; i + laneCount < count; i += laneCount)
    {
        Lanes n0, n1, d0, dm;
        loadMagnitudes (n0, newer + i);
        loadMagnitudes (n1, newer + i + 1);
        loadMagnitudes (d0, delayed + i);
        loadMagnitudes (dm, delayed + i - 1);
        top = top > n0 ? top : n0;
        top = top > d0 ? top : d0;

        const auto found = ((n0 > lowest) & (n0 >= dm) & (n0 >= d0)) | ((d0 > lowest) & (d0 >= n0) & (d0 >= n1));
        unsigned long long words[sizeof (found) / sizeof (unsigned long long)];
        __builtin_memcpy (words, &found, sizeof (found));
        unsigned long long any = 0;
        for (auto w : words)
            any |= w;
        if (any == 0)
            continue;

        for (int j = i; j < i + laneCount; ++j)
        {
            considerCrest (delayed[j - 1], newer[j], delayed[j], lowest, peak);
            considerCrest (newer[j], delayed[j], newer[j + 1], lowest, peak);
        }
        lowest = peak / largestCrestRise;
    }
    for (; i < count; ++i)
    {
        peak = std::max ({ peak, std::abs (newer[i]), std::abs (delayed[i]) });
        considerCrest (delayed[i - 1], newer[i], delayed[i], lowest, peak);
        if (i + 1 < count)
            considerCrest (newer[i], delayed[i], newer[i + 1], lowest, peak);
    }
    for (int j = 0; j < laneCount; ++j)
        peak = std::max (peak, top[j]);
    return peak;
}
} // namespace

void TruePeakMeter::runBlock()
{
    const int h1 = first.history(), h2 = second.history();
    float* in = work1.data() + h1;
    float* mid = work2.data() + h2;

    evenOutputs (first, in, blockLength, even.data());
    const float* delayed = in - first.half;
    for (int i = 0; i < blockLength; ++i)
    {
        mid[2 * i] = even[(size_t) i];
        mid[2 * i + 1] = delayed[i] * first.centre;
    }
    std::copy (work1.end() - h1, work1.end(), work1.begin());

    // The second stage's odd outputs are the first stage's outputs once more, delayed: only its
    // even outputs are new. Its 4x sequence is the new outputs interleaved with the delayed ones.
    evenOutputs (second, mid, 2 * blockLength, even.data());
    raiseToCrests (even.data(), mid - second.half, 2 * blockLength);
    std::copy (work2.end() - h2, work2.end(), work2.begin());
}

void TruePeakMeter::raiseToCrests (const float* newer, const float* delayed, int count)
{
    considerCrest (before[0], before[1], newer[0], peak / largestCrestRise, peak);
    peak = crestPeak (newer, delayed, count, peak);
    before[0] = newer[count - 1];
    before[1] = delayed[count - 1];
}
} // namespace fx
