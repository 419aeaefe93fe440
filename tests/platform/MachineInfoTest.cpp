/*
 * Checks how facts about the machine and its locale are read from text, and how signals are named.
 * The parsers get fixed samples of /proc text and locale names, so their results do not depend on
 * the host; one test then asks the real machine and sets only loose bounds.
 */
#include "platform/MachineInfo.h"
#include "platform/SignalNames.h"

#include <gtest/gtest.h>

#include <csignal>

TEST (MachineInfo, ProcessorNameIsTheFirstModelNameLine)
{
    // The first processor's line wins over the second's, and the blanks around the name are
    // trimmed.
    const juce::String cpuinfo = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 85\n"
                                 "model name\t:   Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz  \n\n"
                                 "processor\t: 1\nmodel name\t: something else\n";
    EXPECT_EQ (platform::detail::processorNameFromCpuinfo (cpuinfo), "Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz");
    // "model" alone is another key, and a machine without the line gives nothing.
    EXPECT_EQ (platform::detail::processorNameFromCpuinfo ("processor\t: 0\nmodel\t\t: 85\n"), "");
}

TEST (MachineInfo, MemoryFromMemTotal)
{
    // The kB here are 1024 bytes: 24682184 kB make 25274556416 bytes, too many for 32 bits, hence
    // the cast before the multiplication. Without a MemTotal line the answer is 0.
    EXPECT_EQ (platform::detail::memoryBytesFromMeminfo ("MemTotal:       24682184 kB\nMemFree:  100 kB\n"),
               (juce::int64) 24682184 * 1024);
    EXPECT_EQ (platform::detail::memoryBytesFromMeminfo ("MemFree:  100 kB\n"), 0);
}

TEST (MachineInfo, TheRealMachineAnswers)
{
    EXPECT_GT (platform::totalMemoryBytes(), (juce::int64) 64 * 1024 * 1024);
   #if defined (__x86_64__)
    EXPECT_EQ (platform::buildArchitecture(), "x86_64");
    EXPECT_TRUE (platform::processorName().isNotEmpty());
   #endif
}

TEST (MachineInfo, LanguageAndRegionFromTheLocaleName)
{
    struct Case { const char* locale; const char* language; const char* region; };
    const Case cases[] = {
        { "de_AT.UTF-8@euro", "de", "AT" },
        { "en_GB.UTF-8",      "en", "GB" },
        { "pt_BR",            "pt", "BR" },
        { "fr",               "fr", "US" },
        { "C.UTF-8",          "en", "US" },
        { "POSIX",            "en", "US" },
        { "",                 "en", "US" },
    };
    // Anything from the dot or the @ on is ignored. A missing region becomes US, and C, POSIX or
    // an empty name becomes en and US.
    for (const auto& c : cases)
    {
        juce::String language, region;
        platform::detail::languageAndRegionFromLocale (c.locale, language, region);
        EXPECT_EQ (language, c.language) << c.locale;
        EXPECT_EQ (region, c.region) << c.locale;
    }
}

TEST (SignalNames, NamesAndNumbers)
{
    EXPECT_STREQ (platform::signalNameOrNull (SIGSEGV), "SIGSEGV");
    EXPECT_STREQ (platform::signalNameOrNull (SIGABRT), "SIGABRT");
    // An unknown number gives null here, while `signalName` falls back to text with the number in
    // it.
    EXPECT_EQ (platform::signalNameOrNull (0), nullptr);
    EXPECT_EQ (platform::signalName (SIGKILL), "SIGKILL");
    EXPECT_EQ (platform::signalName (99), "signal 99");
}
