#include "fx/EqLive.h"

#include "fx/GraphicEq.h"

#include <algorithm>

EqLive::EqLive() = default;
EqLive::~EqLive() = default;

void EqLive::prepare (double newSampleRate)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    sampleRate = newSampleRate;
    for (auto& row : filters)
        for (auto& filter : row)
            filter.reset();
    dirty = true;
}

void EqLive::setGains (const std::array<float, numBands>& gainsDb)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    pendingGains = gainsDb;
    dirty = true;
}

void EqLive::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (lock.tryEnter())
    {
        if (dirty)
        {
            currentGains = pendingGains;
            dirty = false;
            for (int band = 0; band < numBands; ++band)
            {
                const float gain = currentGains[(size_t) band];
                bandActive[(size_t) band] = fx::eqBandIsActive (sampleRate, band, gain);
                if (! bandActive[(size_t) band])
                    continue;

                // Only the coefficients change: the filters keep their state, so no click.
                const auto coefficients = fx::eqBandCoefficients (sampleRate, band, gain);
                for (auto& row : filters)
                    row[band].setCoefficients (coefficients);
            }
        }
        lock.exit();
    }

    if (numSamples <= 0)
        return;

    const int channels = juce::jmin (buffer.getNumChannels(), maxChannels);
    for (int c = 0; c < channels; ++c)
        runCascade (c, buffer.getWritePointer (c, startSample), numSamples);
}

namespace
{
/** The framework filter's own sample step, for a chain of sections in a row: each sample goes
    through every section before the next sample starts, which lets the sections overlap in the
    processor instead of waiting on one section's feedback at a time. */
template <int Sections>
void cascade (const float (&c)[EqLive::numBands][5], float (&v1)[EqLive::numBands], float (&v2)[EqLive::numBands],
              float* samples, int numSamples) noexcept
{
    float s1[Sections], s2[Sections];
    for (int b = 0; b < Sections; ++b)
    {
        s1[b] = v1[b];
        s2[b] = v2[b];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float in = samples[i];
        for (int b = 0; b < Sections; ++b)
        {
            const float out = c[b][0] * in + s1[b];
            s1[b] = c[b][1] * in - c[b][3] * out + s2[b];
            s2[b] = c[b][2] * in - c[b][4] * out;
            in = out;
        }
        samples[i] = in;
    }

    for (int b = 0; b < Sections; ++b)
    {
        JUCE_SNAP_TO_ZERO (s1[b]);
        JUCE_SNAP_TO_ZERO (s2[b]);
        v1[b] = s1[b];
        v2[b] = s2[b];
    }
}
} // namespace

void EqLive::runCascade (int channel, float* samples, int numSamples) noexcept
{
    BandFilter* chain[numBands];
    int sections = 0;
    for (int band = 0; band < numBands; ++band)
        if (bandActive[(size_t) band] && filters[channel][band].active)
            chain[sections++] = &filters[channel][band];
    if (sections == 0)
        return;

    float c[numBands][5];
    float v1[numBands], v2[numBands];
    for (int b = 0; b < sections; ++b)
    {
        chain[b]->processLock.enter();
        std::copy (chain[b]->coefficients.coefficients, chain[b]->coefficients.coefficients + 5, c[b]);
        v1[b] = chain[b]->v1;
        v2[b] = chain[b]->v2;
    }

    switch (sections)
    {
        case 1:  cascade<1> (c, v1, v2, samples, numSamples); break;
        case 2:  cascade<2> (c, v1, v2, samples, numSamples); break;
        case 3:  cascade<3> (c, v1, v2, samples, numSamples); break;
        case 4:  cascade<4> (c, v1, v2, samples, numSamples); break;
        case 5:  cascade<5> (c, v1, v2, samples, numSamples); break;
        case 6:  cascade<6> (c, v1, v2, samples, numSamples); break;
        case 7:  cascade<7> (c, v1, v2, samples, numSamples); break;
        case 8:  cascade<8> (c, v1, v2, samples, numSamples); break;
        case 9:  cascade<9> (c, v1, v2, samples, numSamples); break;
        default: cascade<10> (c, v1, v2, samples, numSamples); break;
    }

    for (int b = sections; --b >= 0;)
    {
        chain[b]->v1 = v1[b];
        chain[b]->v2 = v2[b];
        chain[b]->processLock.exit();
    }
}
