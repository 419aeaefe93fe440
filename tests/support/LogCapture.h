#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace wavelot::test
{
/** Collects the lines written to the framework's logger while it lives,
    from any thread, and puts the previous logger back afterwards. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger())   { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override                                      { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return collected;
    }

    /** Whether some line equals the text exactly. */
    bool has (const juce::String& line) const          { return lines().contains (line); }

    /** Whether some line contains the text. */
    bool hasPart (const juce::String& text) const
    {
        for (const auto& line : lines())
            if (line.contains (text))
                return true;
        return false;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        collected.clear();
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        collected.add (message);
    }

private:
    juce::Logger* previous;
    mutable std::mutex lock;
    juce::StringArray collected;
};
} // namespace wavelot::test
