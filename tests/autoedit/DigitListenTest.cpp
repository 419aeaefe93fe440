// Which stretch of a phone number the worker hears again for its digits, and
// what of its answer takes the number's place.
#include "autoedit/DigitListen.h"

#include "PlannerFixtures.h"

#include <gtest/gtest.h>

namespace
{
using autoedit::Word;

/** Words 0.3 s long, one every step seconds from start on; "so:0.5"
    carries its confidence, a word without one was given none. */
std::vector<Word> spoken (const char* text, double start = 1.0, double step = 0.4)
{
    std::vector<Word> words;
    for (const auto& token : juce::StringArray::fromTokens (text, " ", ""))
    {
        auto w = planner_test::makeWord (token.upToFirstOccurrenceOf (":", false, false).toRawUTF8(), start, start + 0.3);
        if (token.contains (":"))
            w.confidence = token.fromFirstOccurrenceOf (":", false, false).getFloatValue();
        words.push_back (w);
        start += step;
    }
    return words;
}

juce::String texts (const std::vector<Word>& words)
{
    juce::StringArray list;
    for (const auto& w : words)
        list.add (w.text);
    return list.joinIntoString (" ");
}

TEST (DigitListen, ANumberIsHeardAgainFromTheLastSureWordBeforeIt)
{
    const struct
    {
        const char* what;
        const char* words; // one every step seconds
        double step;
        const char* lines; // the worker's stretch file
    } cases[] = {
        { "the first digit written as an unsure word", "my number is:0.97 so:0.72 seven nine one one two three four five to seven if you",
          0.4, "1.800 6.900 is if so" },
        { "two unsure words before it", "call us:0.95 on:0.34 goal:0.33 seven seven zero zero nine zero zero one two three and",
          0.4, "1.400 6.900 us and on goal" },
        { "unsure words further back than a second or so", "well:0.2 we:0.3 are:0.4 on:0.5 eight one two three four five six seven now",
          0.35, "1.000 5.500 well now we are on" },
        { "a sure word right before it", "ring me on:0.99 oh eight oh oh one two three four five six seven please", 0.4,
          "1.800 6.900 on please" },
        { "a word the recogniser could not score, where it scored the others, is not sure",
          "call us:0.95 on goal:0.33 seven seven zero zero nine zero zero one two three and", 0.4, "1.400 6.900 us and on goal" },
        { "no number: a count and a year", "we sold two hundred in nineteen ninety nine", 0.4, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto words = spoken (c.words, 1.0, c.step);
        EXPECT_EQ (autoedit::digitStretchLines (words, autoedit::digitStretches (words)).joinIntoString ("|"), c.lines);
    }

    // The number's words at a distance from those around it: no word holds
    // the decode, which hears a little either side of the digits.
    auto words = spoken ("please call", 0.0);
    const auto number = spoken ("oh eight one two three four five six seven", 2.0);
    words.insert (words.end(), number.begin(), number.end());
    const auto after = spoken ("now", 6.5);
    words.insert (words.end(), after.begin(), after.end());
    EXPECT_EQ (autoedit::digitStretchLines (words, autoedit::digitStretches (words)).joinIntoString ("|"), "1.700 5.800 - -");
}

/** a's words, then b's. */
std::vector<Word> joined (std::vector<Word> a, const std::vector<Word>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

TEST (DigitListen, ADigitHeardBeforeTheNumberStartsIt)
{
    const auto heardFrom = [] (double from, double to)
    {
        auto w = spoken ("eight", from);
        w.front().end = to;
        return w;
    };
    const auto number = [] (double at) { return spoken ("oh seven nine one one two three four five six seven", at); };
    // One word from..to ("is:0.4" carries its confidence).
    const auto said = [] (const char* text, double from, double to)
    {
        auto w = spoken (text, from);
        w.front().end = to;
        return w;
    };
    const auto joinedAll = [] (std::initializer_list<std::vector<Word>> parts)
    {
        std::vector<Word> all;
        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    };
    const struct
    {
        const char* what;
        std::vector<Word> first, heard;
        const char* result;
    } cases[] = {
        { "the first digit heard where an unsure word sounding like it was written",
          spoken ("my number is:0.97 so:0.72 seven nine one one two three four five to seven if you"),
          joined (spoken ("oh", 2.2), number (2.6)), "my number is oh seven nine one one two three four five to seven if you" },
        { "the unsure word kept and the first digit heard in the gap after it",
          joined (spoken ("call us:0.95 on:0.34"), spoken ("eight one two three four five six seven now", 2.6)),
          joined (spoken ("on oh", 1.8), spoken ("eight one two three four five six seven", 2.6)),
          "call us on oh eight one two three four five six seven now" },
        { "a piece made up before the first digit heard",
          spoken ("my number is:0.97 so:0.72 seven nine one one two three four five to seven if you"),
          joined (joined (heardFrom (2.2, 2.29), spoken ("oh", 2.29)), number (2.6)),
          "my number is oh seven nine one one two three four five to seven if you" },
        { "a digit made up over the sure word before the number",
          spoken ("number:0.95 is:0.97 oh seven nine one one two three four five six seven if"),
          joined (heardFrom (1.62, 1.79), number (1.8)), "number is oh seven nine one one two three four five six seven if" },
        { "a digit made up in a gap too short to say one",
          spoken ("number:0.95 is:0.97 oh seven nine one one two three four five six seven if"),
          joined (heardFrom (1.68, 1.79), number (1.8)), "number is oh seven nine one one two three four five six seven if" },
        { "a digit made up from the tail of a word left out, where the stretch begins with no word to hold it",
          joined (spoken ("call:0.25 me:0.4"), joined (spoken ("though:0.17", 2.6), spoken ("seven nine one one two three four five six seven if", 3.0))),
          joined (joined (heardFrom (2.3, 2.6), spoken ("oh", 2.6)), spoken ("seven", 3.0)),
          "call me oh seven nine one one two three four five six seven if" },
        { "a digit heard inside a stretch no word holds",
          joined (spoken ("call:0.25 me:0.4"), joined (spoken ("though:0.17", 2.6), spoken ("seven nine one one two three four five six seven if", 3.0))),
          joined (spoken ("oh", 2.45), spoken ("seven", 3.0)), "call me oh seven nine one one two three four five six seven if" },
        // festival's "my mobile is oh seven seven ...": the first decode
        // wrote "is oh" as "info" and missed the first "seven"; the decode
        // held to digits heard "is" as a digit.
        { "a digit heard before the number's opening oh, over the word before it",
          joined (spoken ("my:0.96 mobile:0.98 info:0.01 have:0.16 a:0.24", 1.0, 0.35),
                  spoken ("seven:0.01 zero zero nine zero zero nine three if", 2.8)),
          joined (joined (heardFrom (1.66, 1.85), spoken ("oh", 1.85)), spoken ("seven", 2.3)),
          "my mobile oh seven seven zero zero nine zero zero nine three if" },
        // flite's "ring me on oh seven nine ...": the decode kept "me" and
        // heard "on" as a digit.
        { "the first decode's words before that oh stay",
          joined (spoken ("ring:0.95 me:0.24 on:0.17 both:0.03", 1.0, 0.3), spoken ("nine one one two three four five six seven if", 2.45)),
          joined (joined (spoken ("me", 1.3), heardFrom (1.6, 1.85)), spoken ("oh seven", 1.87, 0.28)),
          "ring me on oh seven nine one one two three four five six seven if" },
        // flite awb's "her phone is oh seven seven one five, two two six,
        // four eight": the decode held to digits heard "is" as "two two"
        // and the "oh" in 80 ms.
        { "a short opening oh after digits made up over the word before it",
          joinedAll ({ spoken ("her:0.95 phone:0.96", 1.0), said ("is:0.4", 1.8, 2.0),
                       spoken ("seven seven one five two two six four eight won a", 2.2) }),
          joinedAll ({ said ("two", 1.75, 1.91), said ("two", 1.91, 2.02), said ("oh", 2.02, 2.10), spoken ("seven", 2.2) }),
          "her phone is oh seven seven one five two two six four eight won a" },
        // flite rms pitched up and slowed: "is" heard as one long "eight".
        { "a short opening oh after one digit long enough to be said",
          joinedAll ({ spoken ("my:0.95 phone:0.97", 1.0), said ("is:0.3", 1.8, 1.98),
                       spoken ("seven seven one five two two six four eight won a", 2.1) }),
          joinedAll ({ said ("eight", 1.72, 1.95), said ("oh", 1.95, 2.05), spoken ("seven", 2.1) }),
          "my phone is oh seven seven one five two two six four eight won a" },
        { "a double before it is the number's",
          joined (spoken ("call:0.95 on:0.3 trouble:0.2"), spoken ("four seven nine one one two three four five six seven if", 2.4)),
          spoken ("on double oh", 1.4, 0.3), "call on double oh four seven nine one one two three four five six seven if" },
        { "the number heard again and nothing before it",
          spoken ("my number is:0.97 so:0.72 seven nine one one two three four five to seven if you"),
          joined (spoken ("so", 2.2), number (2.6)), "my number is so seven nine one one two three four five to seven if you" },
        { "nothing heard", spoken ("my number is:0.97 so:0.72 seven nine one one two three four five to seven if you"), {},
          "my number is so seven nine one one two three four five to seven if you" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto words = c.first;
        for (auto& w : words)
            w.presenter = true; // the words heard again are the number's speaker's
        const auto stretches = autoedit::digitStretches (words);
        ASSERT_EQ (stretches.size(), 1u);
        autoedit::putInDigits (words, stretches, c.heard);
        EXPECT_EQ (texts (words), c.result);
        for (const auto& w : words)
            EXPECT_TRUE (w.presenter) << w.text;
    }
}
} // namespace
