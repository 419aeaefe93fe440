#pragma once

#include "support/GainDelayPlugin.h"

#include <ctime>

namespace wavelot::test
{
/** A GainDelayPlugin (stereo, 0 dB) that also spends a share of real time
    on every block, like a heavy plug-in: a block of n samples at the given
    rate costs share * n / rate seconds of this thread's CPU time, whatever
    the load of the machine. */
class CostlyPlugin : public GainDelayPlugin
{
public:
    CostlyPlugin (int delaySamples, double shareOfRealTime, double sampleRate)
        : GainDelayPlugin (true, 0.0f, delaySamples), share (shareOfRealTime), rate (sampleRate)
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        GainDelayPlugin::processBlock (buffer, midi);
        const double until = threadSeconds() + share * buffer.getNumSamples() / rate;
        while (threadSeconds() < until)
        {
        }
    }
    using GainDelayPlugin::processBlock;

    /** The calling thread's CPU time, in seconds. */
    static double threadSeconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

private:

    const double share, rate;
};
} // namespace wavelot::test
