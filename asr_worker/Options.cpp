/*
 * Matches arguments against a table that ties each option name to the string it fills, so one more
 * text option needs only a field and a table row.
 */
#include "asr_worker/Options.h"

#include <algorithm>
#include <cstdlib>

namespace asr
{
Options parseCommandLine (const std::vector<std::string>& arguments)
{
    Options options;
    std::string threads = "4";
    const std::pair<const char*, std::string*> names[] = {
        { "--asr", &options.asrPath },
        { "--aligner", &options.alignerPath },
        { "--audio", &options.audioPath },
        { "--threads", &threads },
        { "--language", &options.language },
        { "--extra-words", &options.extraWordsPath },
        { "--turns", &options.turnsPath },
        { "--digits", &options.digitsPath },
    };

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        for (const auto& [name, value] : names)
        {
            if (arguments[i] == name)
            {
                *value = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
                ++i;
                break;
            }
        }
    }

    // Converted after the scan: without --threads the text is still "4", while --threads standing
    // last leaves it empty, which atoi reads as 0 and max raises to 1.
    options.threads = std::max (1, std::atoi (threads.c_str()));
    return options;
}

const char* usageText()
{
    return "usage: wavelot-asr --asr <model> --aligner <model> --audio <16 kHz mono wav>";
}
} // namespace asr
