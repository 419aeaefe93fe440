/*
 * Stamps a message, counts its UTF-8 bytes in one atomic total shared by the logging threads, and
 * hands the line to a juce::FileLogger until that total passes the limit.
 */
#include "services/StampedLogger.h"

StampedLogger::StampedLogger (const juce::File& file, const juce::String& welcomeMessage)
    : logger (file, welcomeMessage, -1) // never trim: the file is this run's alone
{
}

StampedLogger::~StampedLogger() = default;

juce::String StampedLogger::stampFor (juce::Time time)
{
    return time.formatted ("%Y-%m-%d %H:%M:%S.")
         + juce::String (time.getMilliseconds()).paddedLeft ('0', 3)
         + "  ";
}

juce::String StampedLogger::logFullLine()
{
    return "Log is full (" + juce::File::descriptionOfSizeInBytes (maxBytes) + "): nothing more is written this run";
}

void StampedLogger::logMessage (const juce::String& message)
{
    if (bytesWritten.load() > maxBytes)
        return;

    auto line = stampFor (juce::Time::getCurrentTime()) + message;
    const auto size = (juce::int64) line.getNumBytesAsUTF8();
    // The stamp makes size positive and fetch_add gives each caller its own before, so a single
    // thread finds before within the limit and before + size above it.
    const auto before = bytesWritten.fetch_add (size);
    if (before > maxBytes)
        return; // another thread crossed the limit first and wrote the notice
    if (before + size > maxBytes)
        line = logFullLine();

    logger.logMessage (line);
}
