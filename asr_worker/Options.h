#pragma once

#include <string>
#include <vector>

namespace asr
{
/** What the worker's command line says. */
struct Options
{
    std::string asrPath;
    std::string alignerPath;
    std::string audioPath;
    std::string language;
    std::string extraWordsPath;
    std::string turnsPath;
    std::string digitsPath; // stretches to hear again for a number's digits alone
    int threads = 4;

    /** True when the speech model, aligner and audio paths are all given. */
    bool isComplete() const { return ! asrPath.empty() && ! alignerPath.empty() && ! audioPath.empty(); }
};

/** Scans the arguments (without the program name) left to right. Each option
    takes the next argument as its value whatever it looks like, an option
    standing last gets the empty text, other arguments are skipped and a
    repeated option keeps its last value. --threads is read like atoi and
    values below 1 become 1. */
Options parseCommandLine (const std::vector<std::string>& arguments);

/** The usage text of the error object. */
const char* usageText();
} // namespace asr
