#pragma once

#include <juce_core/juce_core.h>

/** What the run log says about the machine. */
namespace platform
{
/** The processor's model name ("model name" in /proc/cpuinfo), trimmed;
    empty when the system does not tell. */
juce::String processorName();

/** Total physical memory in bytes (MemTotal in /proc/meminfo); 0 when unknown. */
juce::int64 totalMemoryBytes();

/** The user's language (ISO 639) and region (ISO 3166) codes from the
    locale of messages, "en" and "US" when the locale names none. */
juce::String userLanguage();
juce::String userRegion();

/** The processor architecture this program was built for, such as "x86_64". */
juce::String buildArchitecture();

namespace detail
{
    juce::String processorNameFromCpuinfo (const juce::String& cpuinfo);
    juce::int64 memoryBytesFromMeminfo (const juce::String& meminfo);

    /** Splits a locale name such as "de_AT.UTF-8@euro" into its codes;
        "C", "POSIX" or an empty name give "en" and "US". */
    void languageAndRegionFromLocale (const juce::String& locale, juce::String& language, juce::String& region);
} // namespace detail
} // namespace platform
