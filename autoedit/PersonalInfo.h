#pragma once

#include "autoedit/Analysis.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace autoedit
{
/** One stretch of personal information: words firstWord to lastWord
    (inclusive) of the list given to findPersonalInfo. */
struct PersonalSpan
{
    size_t firstWord = 0;
    size_t lastWord = 0;
    juce::String label; // "Phone number", "Postcode", "Eircode" or "Address"

    /** The last word is a phone number's digit the recogniser all but ruled
        out, heard after a break from the digit before: most often the word
        after the number misheard, so a cut over the span ends before it. */
    bool lastWordDoubtful = false;

    /** The last word sounds like an ordinary word (soundsLikeAnOrdinaryWord),
        or is a phone number's word the recogniser all but ruled out (under
        0.1), and is no piece of the digit before it: where the recogniser
        was unsure of it, it may be the word said after the span. A digit that
        runs on from a homophone counted as a digit before it ("to two" for
        a "six") is the rest of that digit heard in two. */
    bool lastWordMaybeOrdinary = false;

    /** The first word sounds like an ordinary word (soundsLikeAnOrdinaryWord)
        and is no opening "oh" or "zero", which is how a phone number most
        often begins: where the recogniser was unsure of it, it may be the
        word said before the span. */
    bool firstWordMaybeOrdinary = false;
};

/** One pattern of personal information, with the label of what it finds. */
struct PersonalInfoPattern
{
    juce::String label;
    const char* expression; // ECMAScript, case-sensitive
};

/** Number words and the digits they stand for ("oh" 0, "twelve" 12, "hundred" 00). */
const std::map<juce::String, juce::String>& numberWords();

/** The postcode, Eircode and address patterns, in the order they are tried:
    the second address pattern reads a transcript written in lower case. */
const std::vector<PersonalInfoPattern>& personalInfoPatterns();

/** True for a text that reads as an amount, a time or a decimal rather than
    digits of a number: it holds a currency or percent sign, or a ",", "." or
    ":" between two digits (3.5, 10:30, 1,000). */
bool looksLikeAmount (const juce::String& text);

/** The digits a word stands for: a number word's, or the word itself when it
    is all digits; empty for amounts and other words. */
juce::String numberWordDigits (const Word& word);

/** The matches, as byte ranges, of personalInfoPatterns()[pattern] in a
    UTF-8 text, left to right as regular-expression iteration finds them.
    Unless plainScan is set, the expression is only tried where a match can
    start (a capital before a digit for the codes, a number before a street
    word for addresses), which finds the same matches far sooner. */
std::vector<std::pair<size_t, size_t>> patternMatches (const std::string& text, size_t pattern, bool plainScan);

/** True for a word that sounds like an ordinary word as much as a number's
    or an address's: a digit with a homophone ("two" and "to", "four" and
    "for", "eight" and "ate", "one" and "won", "oh" and "or") or a street
    word ("street" and "tree", "road" and "rode"). Heard at a number's or
    an address's edge with the recogniser unsure of it, it is as likely the
    word said next to it. */
bool soundsLikeAnOrdinaryWord (const Word& word);

/** True for a word that stands for a digit only between two digits, as a
    recogniser without digits writes one it heard ("to" or "too" for 2,
    "for" 4, "won" 1, "ate" 8). */
bool isDigitHomophone (const Word& word);

/** Phone numbers read out as digits or number words (a digit's homophone,
    such as "for", counting between two digits), then postcodes,
    Eircodes and street addresses found by the patterns in the words' texts;
    a pattern match on words already found is dropped. A phone number's
    span keeps off a "hundred" heard on its own at either edge, and marks a
    last digit the recogniser all but ruled out (lastWordDoubtful). Sorted by
    firstWord. */
std::vector<PersonalSpan> findPersonalInfo (const std::vector<Word>& words);
} // namespace autoedit
