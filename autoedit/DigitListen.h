#pragma once

#include "autoedit/Analysis.h"

#include <functional>
#include <vector>

namespace autoedit
{
/** A phone number's stretch to hear again for its digits alone. The first
    decode's language model knows a spoken "oh" for zero poorly: it writes a
    number's first digit into the word before it, or an unsure word that
    sounds like it, so the number as found starts a digit late. The stretch
    reaches back from the number over the unsure words before it to the last
    word the recogniser was sure of, and on to the word after the number;
    those two words hold the second decode between them. */
struct DigitStretch
{
    double start = 0.0;
    double end = 0.0;
    size_t firstWord = 0;  // the words heard again: the unsure ones from firstWord,
    size_t numberWord = 0; // then the number's from numberWord,
    size_t endWord = 0;    // up to (not including) endWord
    int before = -1;       // the words the decode is held between; -1: none
    int after = -1;
};

/** The stretches of the phone numbers findPersonalInfo finds in words. */
std::vector<DigitStretch> digitStretches (const std::vector<Word>& words);

/** The lines of the worker's stretch file: "start end before after" ("-"
    for no word), then the unsure words before the number. */
juce::StringArray digitStretchLines (const std::vector<Word>& words, const std::vector<DigitStretch>& stretches);

/** Puts the digits the second decode heard before each number (with the
    unsure words it kept there; words timed from the recording's start) in
    place of the unsure words before it, so the number starts at its first
    digit. Only digits that lie in the time the first decode left to those
    words or to nothing, long enough to be said, are taken; the number's
    own words stay. A digit heard from the very start of a stretch no word
    holds is not taken: it is the tail of a word left out; nor is one heard
    before the number's opening "oh" or "zero" (which is taken however
    short, as every digit heard before it counts in telling it): it is the
    word before the number, and the first decode's words before that "oh"
    stay. The words
    heard take the speaker of the number, and the word before gives up any
    time they were heard in. */
void putInDigits (std::vector<Word>& words, const std::vector<DigitStretch>& stretches, const std::vector<Word>& heard);

/** Runs the worker again over the phone numbers' stretches in words and
    puts in the digits it heard. workerArguments are its program, models and
    audio; the stretches go to stretchFile. keepGoing is asked before the run
    and with each line the worker writes: false stops the run, and so does
    this answer. A worker that fails leaves the words as they were. */
bool listenAgainForDigits (std::vector<Word>& words, const juce::StringArray& workerArguments, const juce::File& stretchFile,
                           const std::function<bool()>& keepGoing);
} // namespace autoedit
