/*
 * Produces test tones and coloured noise one block at a time. The tone is a pure function of the
 * sample index, so its blocks can be made in any order. The noise depends on what came before:
 * each fill advances the random source and the filter state, and the level measured on the first
 * block is reused for later ones.
 */
#include "fx/Generators.h"
#include "fx/FxMath.h"

#include <cmath>

namespace fx
{
void generateTone (float* destination, int count, juce::int64 firstSample, double sampleRate,
                   double frequency, float levelDb, int waveform)
{
    if (count <= 0)
        return;

    // A level that is not finite becomes 0 dB, which is full scale and not silence. The +60 dB cap
    // limits the amplitude to 1000.
    const auto level = (double) finiteOr (levelDb);
    const auto amplitude = dbToGain (std::min (level, 60.0), -100.0);
    const auto rate = finiteOr (sampleRate);

    // Cycles per sample. Whole cycles do not change the phase, so dropping
    // them keeps (first + i) x step finite even for absurd frequencies.
    auto step = rate > 0.0 ? std::fmod (finiteOr (frequency) / rate, 1.0) : 0.0;
    // A huge frequency over a tiny rate can overflow to infinity, whose fmod is NaN; the step then
    // falls back to 0.
    step = finiteOr (step);

    if (amplitude == 0.0 || rate <= 0.0)
    {
        juce::FloatVectorOperations::clear (destination, count);
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        // At 1000 Hz and 48 kHz, sample 60 lies at 1.25 cycles, so the phase is 0.25, the crest of
        // the sine.
        auto phase = std::fmod ((double) (firstSample + i) * step, 1.0);

        // fmod keeps the sign of its input, so a negative frequency or index needs lifting into
        // the 0 to 1 range: -0.25 becomes 0.75.
        if (phase < 0.0)
            phase += 1.0;

        double value;

        switch (waveform)
        {
            case toneSine:     value = std::sin (juce::MathConstants<double>::twoPi * phase); break;
            case toneSquare:   value = phase < 0.5 ? 1.0 : -1.0; break;
            case toneTriangle: value = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase; break;
            case toneSawtooth: value = 2.0 * phase - 1.0; break;
            default:           value = 0.0; break;
        }

        destination[i] = (float) (amplitude * value);
    }
}

void NoiseGen::fill (float* destination, int count)
{
    if (count < 0)
        count = 0;

    const bool known = colour == noiseWhite || colour == noisePink || colour == noiseBrown;

    if (known)
    {
        auto& b = pink;

        for (int i = 0; i < count; ++i)
        {
            const double w = 2.0 * (double) random.nextFloat() - 1.0;
            double sample;

            if (colour == noiseWhite)
            {
                sample = w;
            }
            else if (colour == noisePink)
            {
                // Paul Kellet's refined pink filter.
                b[0] = 0.99886 * b[0] + 0.0555179 * w;
                b[1] = 0.99332 * b[1] + 0.0750759 * w;
                b[2] = 0.969 * b[2] + 0.153852 * w;
                b[3] = 0.8665 * b[3] + 0.3104856 * w;
                b[4] = 0.55 * b[4] + 0.5329522 * w;
                b[5] = -0.7616 * b[5] - 0.016898 * w;
                // b[6] still holds the white value of the previous sample here, so it must be
                // updated only after the sum.
                sample = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w;
                b[6] = 0.115926 * w;
            }
            else
            {
                // A leaky integrator: the 0.2 % lost per sample keeps the random walk from
                // wandering off without bound.
                brown = 0.998 * brown + 0.02 * w;
                sample = brown;
            }

            destination[i] = (float) sample;
        }
    }

    // The first block fixes the level for all that follow.
    if (! (gain > 0.0f))
    {
        double sumSquares = 0.0;

        for (int i = 0; i < count; ++i)
            sumSquares += (double) destination[i] * destination[i];

        const auto rms = count > 0 ? std::sqrt (sumSquares / count) : 0.0;
        const auto target = (double) clampFinite (targetRms, 0.0f, 1000.0f);
        // A measured RMS of 0.5 with a target of 0.1 gives a gain of 0.2.
        gain = rms > 0.0 ? (float) (target / rms) : 1.0f;

        if (! std::isfinite (gain))
            gain = 0.0f;
    }

    juce::FloatVectorOperations::multiply (destination, gain, count);
}
} // namespace fx
