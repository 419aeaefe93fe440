#pragma once

#include <juce_core/juce_core.h>

namespace autoedit
{
/** Whether the recogniser's pronouncing dictionary (the word list of the
    model folder, "cmudict-<name>.dict") holds the word, lower case. The list
    is read once per model folder, when first asked; with no dictionary
    there (a scenario file in a test's place) no word is in it. Any thread. */
bool recogniserKnowsWord (const juce::String& word);
} // namespace autoedit
