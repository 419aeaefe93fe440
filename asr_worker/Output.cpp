/*
 * Builds the worker's text output: one JSON line for a word list or an error, and plain progress
 * lines. The two JSON formatters return their line for the caller to write and pass free text
 * through escapeJson, so a quote or line feed inside a word cannot end the string or the line
 * early. Only reportProgress writes to a stream itself.
 */
#include "asr_worker/Output.h"

#include <algorithm>

namespace asr
{
std::string escapeJson (const std::string& text)
{
    std::string result;
    result.reserve (text.size() + 2);
    for (const char c : text)
    {
        switch (c)
        {
            case '"':  result += "\\\""; break;
            case '\\': result += "\\\\"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '\t': result += "\\t"; break;
            default:
                if (static_cast<unsigned char> (c) < 0x20)
                {
                    char code[8];
                    std::snprintf (code, sizeof (code), "\\u%04x", static_cast<unsigned> (static_cast<unsigned char> (c)));
                    result += code;
                }
                else
                {
                    result += c;
                }
        }
    }
    return result;
}

std::string formatWordList (const std::vector<OutputWord>& words)
{
    std::string line = "{\"words\":[";
    char times[96];
    for (size_t i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];
        if (i > 0)
            line += ',';
        line += "{\"text\":\"" + escapeJson (word.text) + "\"";
        std::snprintf (times, sizeof (times), ",\"start\":%.3f,\"end\":%.3f", word.start, word.end);
        line += times;
        if (word.added)
            line += ",\"added\":true";
        if (word.untimed)
            line += ",\"untimed\":true";
        // Zero is a real posterior and is written; a value slightly over 1, such as 1.02, is
        // written as 1.000.
        if (word.confidence >= 0.0f)
        {
            std::snprintf (times, sizeof (times), ",\"confidence\":%.3f", std::min (1.0, static_cast<double> (word.confidence)));
            line += times;
        }
        if (! word.replaced.empty())
        {
            line += ",\"replaced\":\"" + escapeJson (word.replaced) + "\"";
            if (word.replacedConfidence >= 0.0f)
            {
                std::snprintf (times, sizeof (times), ",\"replacedConfidence\":%.3f",
                               std::min (1.0, static_cast<double> (word.replacedConfidence)));
                line += times;
            }
        }
        if (word.who == 'P' || word.who == 'C')
            line += std::string (",\"who\":\"") + word.who + "\"";
        line += '}';
    }
    line += "]}\n";
    return line;
}

std::string formatError (const std::string& message)
{
    return "{\"error\":\"" + escapeJson (message) + "\"}\n";
}

void reportProgress (std::FILE* stream, double value, const char* stage)
{
    std::fprintf (stream, "progress %.3f %s\n", std::clamp (value, 0.0, 1.0), stage);
    // Without the flush a buffered stream could hold the line back until long after the stage it
    // reports.
    std::fflush (stream);
}
} // namespace asr
