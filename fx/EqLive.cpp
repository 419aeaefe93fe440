/*
 * Runs a bank of band filters over live audio, with settings handed across threads by two flags.
 * The setters only store values and raise flags; the next block that gets the lock turns them into
 * coefficients, then filters outside the lock using members that only process touches.
 */
#include "fx/EqLive.h"

#include "fx/BiquadCascade.h"
#include "fx/GraphicEq.h"

#include <algorithm>

EqLive::EqLive() = default;
EqLive::~EqLive() = default;

void EqLive::prepare (double newSampleRate)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    sampleRate = newSampleRate;
    // Coefficients depend on the rate as well as the gains, so dirty is raised here too, even
    // though no gain changed.
    resetPending = true;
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
    // When the lock is busy, the flags stay raised and this block runs on the previous
    // coefficients.
    if (lock.tryEnter())
    {
        if (resetPending)
        {
            resetPending = false;
            std::fill (&bandState[0][0][0], &bandState[0][0][0] + maxChannels * numBands * 2, 0.0f);
        }

        if (dirty)
        {
            currentGains = pendingGains;
            dirty = false;
            for (int band = 0; band < numBands; ++band)
            {
                const float gain = currentGains[(size_t) band];
                bandActive[(size_t) band] = fx::eqBandIsActive (sampleRate, band, gain);
                // Only the coefficients change: the state runs on, so no click.
                if (bandActive[(size_t) band])
                    coefficients[(size_t) band] = fx::eqBandCoefficients (sampleRate, band, gain);
            }
        }
        lock.exit();
    }

    // Tested after the hand-over, so even an empty block takes up pending settings.
    if (numSamples <= 0)
        return;

    const int channels = juce::jmin (buffer.getNumChannels(), maxChannels);
    juce::IIRCoefficients sections[numBands];
    int bands[numBands];
    int count = 0;
    // Packs the active bands together: with only bands 2 and 7 active, bands becomes {2, 7} and
    // count 2, so section 1 uses band 7's coefficients and state.
    for (int band = 0; band < numBands; ++band)
        if (bandActive[(size_t) band])
            bands[count++] = band;
    if (count == 0 || channels <= 0)
        return;

    fx::CascadeState states[maxChannels];
    for (int b = 0; b < count; ++b)
    {
        sections[b] = coefficients[(size_t) bands[b]];
        for (int c = 0; c < channels; ++c)
        {
            states[c].values[b][0] = bandState[c][bands[b]][0];
            states[c].values[b][1] = bandState[c][bands[b]][1];
        }
    }

    fx::runBiquadCascade (sections, count, states, buffer.getArrayOfWritePointers(), channels, startSample, numSamples);

    // Writes the state back under the original band numbers, so it stays with its band when the
    // active set changes; inactive bands' state is left untouched.
    for (int b = 0; b < count; ++b)
        for (int c = 0; c < channels; ++c)
        {
            bandState[c][bands[b]][0] = states[c].values[b][0];
            bandState[c][bands[b]][1] = states[c].values[b][1];
        }
}
