/*
 * Builds the key for comparing words: filter the lower-cased text, then walk inward from both
 * ends.
 */
#include "autoedit/Analysis.h"

namespace autoedit
{
juce::String normaliseWord (const juce::String& word)
{
    juce::String kept;
    kept.preallocateBytes (word.getNumBytesAsUTF8());

    for (auto c : word.toLowerCase())
        if (c == '\'' || c == '-' || juce::CharacterFunctions::isLetterOrDigit (c))
            kept += juce::String::charToString (c);

    int first = 0, last = kept.length();
    // "'Tis," gives "tis"; for "--" first reaches last and the result is empty.
    while (first < last && (kept[first] == '\'' || kept[first] == '-'))
        ++first;
    while (last > first && (kept[last - 1] == '\'' || kept[last - 1] == '-'))
        --last;
    return kept.substring (first, last);
}
} // namespace autoedit
