#pragma once

#include <juce_core/juce_core.h>

namespace wavelot::test
{
/** Keeps the lines written to the log while it is the current logger. */
struct CapturedLog : juce::Logger
{
    CapturedLog()           { previous = juce::Logger::getCurrentLogger(); juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;

private:
    juce::Logger* previous = nullptr;
};
} // namespace wavelot::test
