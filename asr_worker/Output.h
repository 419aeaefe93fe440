#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace asr
{
/** One word of the result. Times are seconds from the recording's start. */
struct OutputWord
{
    std::string text;
    double start = 0.0;
    double end = 0.0;
    bool added = false;   // put back from the second listen
    char who = 0;         // the chunk's who byte
    bool untimed = false; // the aligner gave it no duration
    float confidence = -1.0f; // the recogniser's posterior, 0..1; left out of the line when negative
    std::string replaced;     // an added filler's: the words the recogniser wrote where it was found
    float replacedConfidence = -1.0f; // the highest posterior among them; negative when one had none
};

/** Escapes text for a JSON string: quote, backslash, line feed, carriage
    return and tab get their short forms, other bytes below 0x20 become
    \u00XX, and every other byte (UTF-8 included) is copied. */
std::string escapeJson (const std::string& text);

/** The success line: {"words":[...]} and a line feed. */
std::string formatWordList (const std::vector<OutputWord>& words);

/** The failure line: {"error":"..."} and a line feed. */
std::string formatError (const std::string& message);

/** Writes "progress <value> <stage>" (value clamped to 0..1) and flushes. */
void reportProgress (std::FILE* stream, double value, const char* stage);
} // namespace asr
