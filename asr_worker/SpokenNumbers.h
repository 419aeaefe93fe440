#pragma once

#include "asr_worker/Output.h"
#include "asr_worker/Recognition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace asr
{
/** A stretch of the recording to hear again for the digits of a number read
    out, as the listening run asks for it: seconds from the recording's
    start; the words heard just before and just after the number (empty for
    none), which the stretch begins and ends with; and the words the first
    decode was unsure of just before the digits, which may stand there
    still or make way for digits. */
struct DigitStretch
{
    double start = 0.0;
    double end = 0.0;
    std::string before;
    std::string after;
    std::vector<std::string> maybe;
};

/** Reads "start end before after maybe..." lines ("-" for no word before or
    after) until one fails to parse. A file that cannot be opened gives no
    stretches. */
std::vector<DigitStretch> readDigitStretchesFile (const std::string& path);

/** The worker's second listen for the digits of a number. The recogniser's
    language model knows a spoken "oh" for zero poorly: it writes a number's
    first digit into the word before it, or drops it. Each stretch is decoded
    again held to its word before, its unsure words (each may be left out),
    then only digit words ("oh", "zero" to "nine", "double", "triple"), then
    its word after, so the digits found cannot spill into the words around.
    The words found between the word before and the word after, timed from
    the recording's start, with the decode's confidence; none for a stretch
    that could not be decoded so. */
std::vector<OutputWord> listenForDigits (const std::vector<int16_t>& samples, int rate,
                                         const std::vector<DigitStretch>& stretches, Recogniser& recogniser);

/** The words the digit decode may hear, in the order it offers them. */
const std::vector<std::string>& digitWords();
} // namespace asr
