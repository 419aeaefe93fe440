#include "fx/EqLive.h"

#include "fx/BiquadCascade.h"
#include "fx/GraphicEq.h"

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
    juce::IIRCoefficients sections[numBands];
    int bands[numBands];
    int count = 0;
    for (int band = 0; band < numBands; ++band)
        if (bandActive[(size_t) band] && filters[0][band].active)
            bands[count++] = band;
    if (count == 0 || channels <= 0)
        return;

    // Each filter's own lock is held while its coefficients and state are in use; every
    // channel row holds the same coefficients.
    fx::CascadeState states[maxChannels];
    for (int b = 0; b < count; ++b)
    {
        sections[b] = filters[0][bands[b]].coefficients;
        for (int c = 0; c < channels; ++c)
        {
            auto& filter = filters[c][bands[b]];
            filter.processLock.enter();
            states[c].values[b][0] = filter.v1;
            states[c].values[b][1] = filter.v2;
        }
    }

    fx::runBiquadCascade (sections, count, states, buffer.getArrayOfWritePointers(), channels, startSample, numSamples);

    for (int b = count; --b >= 0;)
        for (int c = channels; --c >= 0;)
        {
            auto& filter = filters[c][bands[b]];
            filter.v1 = states[c].values[b][0];
            filter.v2 = states[c].values[b][1];
            filter.processLock.exit();
        }
}
