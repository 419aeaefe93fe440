// The worker's text rules: word splitting and normalising, gluing punctuation,
// the word-list match and putting fillers back.
#include "asr_worker/Words.h"

#include <gtest/gtest.h>

namespace asr
{
namespace
{
using Strings = std::vector<std::string>;

// An apostrophe stays only if something was kept before it and a kept character follows directly.
// In "o'-clock" the hyphen comes next, so both go and "oclock" is left.
TEST (AsrWords, NormaliseWordKeepsLettersDigitsAndInnerApostrophes)
{
    const std::pair<std::string, std::string> cases[] = {
        { "Hello,", "Hello" },
        { "don't", "don't" },
        { "'tis", "tis" },             // nothing kept before the apostrophe
        { "rock'n'roll", "rock'n'roll" },
        { "dogs'", "dogs" },           // nothing after it
        { "it's.", "it's" },
        { "o'-clock", "oclock" },      // a hyphen after the apostrophe drops it
        { "well-known", "wellknown" }, // hyphens drop
        { "COVID-19", "COVID19" },     // case kept
        { "caf\xc3\xa9!", "caf\xc3\xa9" }, // UTF-8 bytes stay
        { "...", "" },
        { "\"", "" },
    };
    for (const auto& [token, expected] : cases)
        EXPECT_EQ (normaliseWord (token), expected) << token;
}

TEST (AsrWords, SplitWordsCutsAtAsciiWhiteSpaceOnly)
{
    // Runs of white space give no empty words, at the ends either. In the check below, the literal
    // is broken after \xa0 because the b would otherwise be read as another hex digit of the
    // escape.
    EXPECT_EQ (splitWords (" a\tb\nc\vd\fe\rf  "), (Strings { "a", "b", "c", "d", "e", "f" }));
    // A no-break space (UTF-8 C2 A0) is no white space for the worker.
    EXPECT_EQ (splitWords ("a\xc2\xa0" "b c"), (Strings { "a\xc2\xa0" "b", "c" }));
    EXPECT_TRUE (splitWords (" \t\n").empty());
}

TEST (AsrWords, LowerCaseAndFillerTable)
{
    // Only ASCII letters change: the capital E acute, bytes C3 89, comes back as it went in,
    // although its lower case form would be C3 A9.
    EXPECT_EQ (toLowerCase ("UmM \xc3\x89T\xc3\x89"), "umm \xc3\x89t\xc3\x89");
    EXPECT_EQ (fillerWords().size(), 16u);
    EXPECT_EQ (fillerWords().front(), "um");
    EXPECT_EQ (fillerWords().back(), "mmm");
    for (const char* word : { "um", "uhm", "erm", "hm", "mmm" })
        EXPECT_TRUE (isFiller (word)) << word;
    // The match is exact and on the whole word: "Um" fails for its capital, so a caller must lower
    // the case first, and "umms" fails although it begins with a filler.
    for (const char* word : { "Um", "umms", "", "like" })
        EXPECT_FALSE (isFiller (word)) << word;
}

// A token that normalises to nothing is no word of its own. It is appended to the display form of
// the word before it and leaves no trace in the alignment form, so the two lists stay the same
// length, index for index.
TEST (AsrWords, PunctuationTokensGlueToTheWordBefore)
{
    struct Case
    {
        std::string transcript;
        Strings display, alignment;
        std::string alignmentText;
    };
    const Case cases[] = {
        { "Hello , world .", { "Hello,", "world." }, { "Hello", "world" }, "Hello world" },
        { ", so we", { "so", "we" }, { "so", "we" }, "so we" },          // a leading lone token drops
        { "\" ! ?", {}, {}, "" },
        { "Mr. Smith's car-park", { "Mr.", "Smith's", "car-park" }, { "Mr", "Smith's", "carpark" }, "Mr Smith's carpark" },
    };
    for (const auto& c : cases)
    {
        const auto words = buildChunkWords (c.transcript);
        EXPECT_EQ (words.display, c.display) << c.transcript;
        EXPECT_EQ (words.alignment, c.alignment) << c.transcript;
        EXPECT_EQ (words.added, std::vector<bool> (c.display.size(), false));
        EXPECT_EQ (words.alignmentText(), c.alignmentText);
    }
}

// The result has one entry per word of a: the index of its partner in b, or -1. Partners rise in
// order, so crossing matches are impossible: of "b a" against "a b" only one word can be matched,
// and "a" gets index 0.
TEST (AsrWords, AlignWordListsIsALongestCommonSubsequence)
{
    struct Case
    {
        Strings a, b;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { { "a", "b", "c" }, { "a", "b", "c" }, { 0, 1, 2 } },
        { { "a", "c" }, { "a", "b", "c" }, { 0, 2 } },
        { { "a", "x", "c" }, { "a", "c" }, { 0, -1, 1 } },
        { { "b", "a" }, { "a", "b" }, { -1, 0 } },  // a tie advances a: "b" is passed over
        { { "a", "a" }, { "a" }, { 0, -1 } },
        { {}, { "a" }, {} },
        { { "a" }, {}, { -1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (alignWordLists (c.a, c.b), c.expected);
}

// Gives each word its position in the list as its time in seconds, so the words stand in time
// order.
std::vector<ExtraWord> heard (const Strings& words)
{
    std::vector<ExtraWord> result;
    for (size_t i = 0; i < words.size(); ++i)
        result.push_back ({ static_cast<double> (i), words[i] });
    return result;
}

// A filler is placed by its anchors, the nearest words on either side that both lists share. For
// "so we go start" against "so we Um, start" the anchors are "we" and "start"; only "go" lies
// between them, so "Um" goes in straight after "we". With two words between them its place would
// be a guess, and a filler already there may be the same sound, so nothing is added. At either end
// of the chunk one anchor is enough.
TEST (AsrWords, FillersGoBackBetweenMatchedWordsWhereNoneWasHeard)
{
    struct Case
    {
        const char* what;
        std::string transcript;
        Strings listened;
        Strings display;
        std::vector<bool> added;
    };
    const Case cases[] = {
        { "between two adjacent words", "so we start", { "so", "we", "um", "start" },
          { "so", "we", "um", "start" }, { false, false, true, false } },
        { "one unmatched word between the anchors: after the left one", "so we go start", { "so", "we", "Um,", "start" },
          { "so", "we", "Um", "go", "start" }, { false, false, true, false, false } },
        { "two words between the anchors: not put back", "so we go now start", { "so", "we", "um", "start" },
          { "so", "we", "go", "now", "start" }, { false, false, false, false, false } },
        { "a recognised filler between the anchors: not put back", "so we uh start", { "so", "we", "um", "start" },
          { "so", "we", "uh", "start" }, { false, false, false, false } },
        { "before the first word", "so we", { "er", "so", "we" },
          { "er", "so", "we" }, { true, false, false } },
        { "after the last word", "so we", { "so", "we", "hmm" },
          { "so", "we", "hmm" }, { false, false, true } },
        { "two fillers at one place keep their order", "so we", { "so", "um", "er", "we" },
          { "so", "um", "er", "we" }, { false, true, true, false } },
        { "the second listen's case does not matter", "So We", { "so", "um", "WE" },
          { "So", "um", "We" }, { false, true, false } },
        { "an empty key is no anchor", "so we", { "so", "--", "um", "we" },
          { "so", "um", "we" }, { false, true, false } },
    };
    for (const auto& c : cases)
    {
        auto words = buildChunkWords (c.transcript);
        // Works on words in place. A filler must enter display, alignment and added at the same
        // index, or the flags and the aligned words would slip against the text shown; the checks
        // below compare all three.
        putBackFillers (words, heard (c.listened));
        EXPECT_EQ (words.display, c.display) << c.what;
        EXPECT_EQ (words.alignment.size(), words.display.size()) << c.what;
        EXPECT_EQ (words.added, c.added) << c.what;
    }
}

// The filler is recognised whatever its case and punctuation, but what goes in is the normalised
// token: "Umm..." loses its dots and keeps its capital, in the display form as well.
TEST (AsrWords, PutBackFillerAlignsAsItsNormalisedForm)
{
    auto words = buildChunkWords ("so we");
    putBackFillers (words, heard ({ "so", "Umm...", "we" }));
    EXPECT_EQ (words.display, (Strings { "so", "Umm", "we" }));
    EXPECT_EQ (words.alignment, (Strings { "so", "Umm", "we" }));
}

// A word counts by its start time, from the chunk's start less the margin up to, but not
// including, its end plus the margin. With a margin of 1, 9.05 is in, 8.9 is out and 21.0, right
// on the end, is out. The word at 20.1 stands after the one at 21.0 on purpose: a late word must
// not end the search, and the result keeps the list's order.
TEST (AsrWords, WordsHeardInAChunkUseTheMargin)
{
    const std::vector<ExtraWord> words { { 8.9, "a" }, { 9.05, "b" }, { 10.0, "c" }, { 20.0, "d" }, { 21.0, "e" }, { 20.1, "f" } };
    Strings names;
    for (const auto& w : wordsHeardIn (words, 10.0, 20.0, 1.0))
        names.push_back (w.word);
    EXPECT_EQ (names, (Strings { "b", "c", "d", "f" })); // [9, 21)
    names.clear();
    for (const auto& w : wordsHeardIn (words, 10.0, 20.0, 0.1))
        names.push_back (w.word);
    EXPECT_EQ (names, (Strings { "c", "d" })); // [9.9, 20.1)
}
} // namespace
} // namespace asr
