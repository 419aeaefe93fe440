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

void TruePeakMeter::runBlock()
{
    const int h1 = first.history(), h2 = second.history();
    float* in = work1.data() + h1;
    float* mid = work2.data() + h2;

    auto track = [this] (const float* v, int n) {
        const auto range = juce::FloatVectorOperations::findMinAndMax (v, n);
        peak = std::max ({ peak, -range.getStart(), range.getEnd() });
    };

    evenOutputs (first, in, blockLength, even.data());
    const float* delayed = in - first.half;
    for (int i = 0; i < blockLength; ++i)
    {
        mid[2 * i] = even[(size_t) i];
        mid[2 * i + 1] = delayed[i] * first.centre;
    }
    std::copy (work1.end() - h1, work1.end(), work1.begin());
    track (mid, 2 * blockLength);

    // The second stage's odd outputs are the first stage's outputs once more, already
    // tracked: only its even outputs are new.
    evenOutputs (second, mid, 2 * blockLength, even.data());
    track (even.data(), 2 * blockLength);
    std::copy (work2.end() - h2, work2.end(), work2.begin());
}
} // namespace fx
