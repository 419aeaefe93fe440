#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The application log: puts the local time with milliseconds in front of
    each line and appends it to the run's log file. Once 8 MiB of stamped
    lines (line ends not counted) would be exceeded, the line that would cross
    the limit is replaced by one unstamped "Log is full (...)" line and nothing
    more is written. Any thread may log. */
class StampedLogger : public juce::Logger
{
public:
    static constexpr juce::int64 maxBytes = 8 * 1024 * 1024;

    /** Makes the file (and its folder) when missing and writes the welcome
        block into it, unstamped and not counted. */
    StampedLogger (const juce::File& file, const juce::String& welcomeMessage);
    ~StampedLogger() override;

    void logMessage (const juce::String& message) override;

    juce::File getLogFile() const                     { return logger.getLogFile(); }
    juce::int64 getBytesWritten() const noexcept      { return bytesWritten.load(); }

    /** The stamp put in front of a line: "2025-03-05 14:03:09.007  ". */
    static juce::String stampFor (juce::Time time);

    /** The line that takes the place of the first line over the limit. */
    static juce::String logFullLine();

private:
    juce::FileLogger logger;
    std::atomic<juce::int64> bytesWritten { 0 };

    JUCE_DECLARE_NON_COPYABLE (StampedLogger)
};
