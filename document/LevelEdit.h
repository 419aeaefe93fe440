#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace autoedit
{
/** A stretch of absolute document samples, (start, end) with the end exclusive. */
using SampleRange = std::pair<juce::int64, juce::int64>;

/** One level change that an applied Auto Edit review hands to the document:
    turn a range down (a breath), silence it, or cover it with the bleep tone.

    Positions are absolute samples of the document, end exclusive.
*/
struct LevelEdit
{
    juce::int64 start = 0;
    juce::int64 end = 0;

    /** Level change in dB; -100 or below (or not a number) means silence. */
    float gainDb = 0.0f;

    /** Replace the audio by the bleep tone; gainDb is then ignored. */
    bool bleep = false;
};
} // namespace autoedit
