/*
 * Reads the processor name and memory size from /proc and the user's language and region from the
 * environment. The public functions fetch the raw text and hand it to the parsers in detail, which
 * work on strings alone. Nothing is cached, so each call reads its source again. A source that
 * gives nothing ends as an empty string, 0, or "en" and "US".
 */
#include "platform/MachineInfo.h"

#include <cstdlib>

namespace platform
{
namespace
{
    juce::String readProcFile (const char* path)
    {
        // /proc files report a size of 0, so read them as a stream to the end.
        juce::FileInputStream in { juce::File (path) };
        return in.openedOk() ? in.readEntireStreamAsString() : juce::String();
    }

    // The value of "key<blanks>: value" on the first line that has that key.
    juce::String valueOfKey (const juce::String& text, const juce::String& key)
    {
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            const int colon = line.indexOfChar (':');
            // The first match wins, which matters in /proc/cpuinfo, where the same keys recur for
            // each logical processor.
            if (colon > 0 && line.substring (0, colon).trim() == key)
                return line.substring (colon + 1).trim();
        }
        return {};
    }

    juce::String messagesLocale()
    {
        // The order the C library itself uses to choose the language of messages.
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
            if (const char* value = std::getenv (name); value != nullptr && *value != 0)
                return juce::String::fromUTF8 (value);
        return {};
    }
} // namespace

namespace detail
{
    juce::String processorNameFromCpuinfo (const juce::String& cpuinfo)
    {
        return valueOfKey (cpuinfo, "model name");
    }

    juce::int64 memoryBytesFromMeminfo (const juce::String& meminfo)
    {
        const auto value = valueOfKey (meminfo, "MemTotal"); // "24682184 kB"
        // The number is in KiB, so "24682184 kB" gives 24682184 * 1024 = 25274556416 bytes; a
        // missing key parses as 0.
        const auto kib = value.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
        return kib > 0 ? kib * 1024 : 0;
    }

    void languageAndRegionFromLocale (const juce::String& locale, juce::String& language, juce::String& region)
    {
        // Set before any parsing, so the early return below leaves valid codes in both outputs.
        language = "en";
        region = "US";
        // Two cuts, because a modifier can follow without a charset: "de_AT.UTF-8@euro" and
        // "de_AT@euro" both become "de_AT".
        const auto name = locale.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false);
        if (name.isEmpty() || name == "C" || name == "POSIX")
            return;

        const auto lang = name.upToFirstOccurrenceOf ("_", false, false).toLowerCase();
        if (lang.isNotEmpty())
            language = lang;
        // A name without a region, such as "de", keeps its language and gets "US".
        region = name.containsChar ('_') ? name.fromFirstOccurrenceOf ("_", false, false).toUpperCase() : juce::String();
        if (region.isEmpty())
            region = "US";
    }
} // namespace detail

juce::String processorName()
{
    return detail::processorNameFromCpuinfo (readProcFile ("/proc/cpuinfo"));
}

juce::int64 totalMemoryBytes()
{
    return detail::memoryBytesFromMeminfo (readProcFile ("/proc/meminfo"));
}

juce::String userLanguage()
{
    juce::String language, region;
    detail::languageAndRegionFromLocale (messagesLocale(), language, region);
    return language;
}

juce::String userRegion()
{
    juce::String language, region;
    detail::languageAndRegionFromLocale (messagesLocale(), language, region);
    return region;
}

juce::String buildArchitecture()
{
   #if defined (__x86_64__)
    return "x86_64";
   #elif defined (__aarch64__)
    return "arm64";
   #elif defined (__i386__)
    return "x86";
   #else
    return "unknown";
   #endif
}
} // namespace platform
