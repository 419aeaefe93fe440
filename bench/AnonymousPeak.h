#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The process's anonymous memory (heap and stacks, not mapped files) now, in MB. */
inline double anonymousMegabytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("RssAnon:", false, false).trim().getLargeIntValue() / 1024.0;
}

/** The highest anonymous memory seen while it lives, sampled every 20 ms: the
    peak resident size also counts mapped store pages, which are the page
    cache's rather than the program's. */
struct AnonymousPeak : juce::Thread
{
    AnonymousPeak() : juce::Thread ("memory sampler") { startThread(); }
    ~AnonymousPeak() override { stopThread (1000); }
    void run() override
    {
        while (! threadShouldExit())
        {
            peak = juce::jmax (peak.load(), anonymousMegabytes());
            wait (20);
        }
    }
    std::atomic<double> peak { 0.0 };
};
