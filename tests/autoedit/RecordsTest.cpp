/*
 * Pins the plain data rules that planning rests on: the values a fresh analysis and word hold, how
 * a word's text is normalised for matching, and the tables behind the cut kinds and levels. No
 * audio is read and no worker runs, so a failure here points at a default or a table entry. The
 * table-driven tests share no state and put the failing input or index in their message, and each
 * checks values outside the table as well as those in it.
 */
#include "autoedit/Analysis.h"
#include "autoedit/Cut.h"

#include <gtest/gtest.h>

namespace
{
TEST (AnalysisRecord, StartsWithTheDefaultLevelsAndNoWords)
{
    const autoedit::Analysis analysis;
    EXPECT_EQ (analysis.quietDb, -40.0f);
    EXPECT_EQ (analysis.speechDb, -20.0f);
    EXPECT_EQ (analysis.roomDb, -100.0f);
    EXPECT_EQ (analysis.rate, 44100.0);
    EXPECT_EQ (analysis.channels, 2);
    EXPECT_TRUE (analysis.words.empty());
    EXPECT_TRUE (analysis.secondListen.empty());
    EXPECT_FALSE (analysis.speakersKnown);
    EXPECT_EQ (analysis.audio, nullptr);

    const autoedit::Word word;
    EXPECT_EQ (word.tiltDb, -100.0f);
    EXPECT_FALSE (word.presenter || word.added || word.untimed);
}

TEST (NormaliseWord, KeepsLettersDigitsAndInnerApostrophesAndHyphens)
{
    struct Case { const char* in; const char* out; };
    // Apostrophes and hyphens stay only between kept characters: "co-op's-" loses its last hyphen
    // but keeps the inner one, and "'-.'--..'" has nothing to sit between, so it comes out empty.
    // Other punctuation and spaces go without leaving a gap, so "24/7" becomes "247". Capitals are
    // lowered beyond ASCII too.
    const Case cases[] = {
        { "Caf\xc3\xa9", "caf\xc3\xa9" },
        { "\xc3\x89T\xc3\x89!", "\xc3\xa9t\xc3\xa9" },
        { "'-.'--..'", "" },
        { "", "" },
        { "don't!", "don't" },
        { "Uh-huh.", "uh-huh" },
        { "24/7", "247" },
        { "Um,", "um" },
        { "--Hello--", "hello" },
        { "'tis'", "tis" },
        { "rock'n'roll", "rock'n'roll" },
        { "two words", "twowords" },
        { "co-op's-", "co-op's" },
        { "$100%", "100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (autoedit::normaliseWord (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << "word: " << c.in;
}

TEST (NormaliseWord, DropsTheTypographicApostropheLikeOtherPunctuation)
{
    // The bytes e2 80 99 are the curly apostrophe U+2019, so this word normalises to "dont" while
    // the same word with an ASCII apostrophe stays "don't".
    EXPECT_EQ (autoedit::normaliseWord (juce::String (juce::CharPointer_UTF8 ("don\xe2\x80\x99t"))), "dont");
    EXPECT_EQ (autoedit::normaliseWord (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9cYes\xe2\x80\x9d"))), "yes");
}

TEST (CutKinds, NamesAndColoursFollowTheKindTable)
{
    struct Case { int kind; const char* singular; const char* plural; juce::uint32 colour; };
    // The last two rows lie just past either end of the table, and must give empty names and a
    // grey rather than read outside it.
    const Case cases[] = {
        { 0, "Filler", "Fillers", 0xFFFF453A },
        { 1, "Repeat", "Repeats", 0xFFFF9F0A },
        { 2, "Pause", "Pauses", 0xFF0A84FF },
        { 3, "Presenter", "Presenter", 0xFFBF5AF2 },
        { 4, "Overlap", "Overlaps", 0xFF8E8E93 },
        { 5, "Sound", "Sounds", 0xFF30D158 },
        { 6, "Breath", "Breaths", 0xFF64D2FF },
        { 7, "Swearing", "Swearing", 0xFFFF375F },
        { 8, "Personal info", "Personal", 0xFFFFD60A },
        { 9, "Intro/outro", "Intro/outro", 0xFFAC8E68 },
        { 10, "", "", 0xFF808080 },
        { -1, "", "", 0xFF808080 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (autoedit::cutKindName (c.kind, false), juce::String (c.singular)) << "kind " << c.kind;
        EXPECT_EQ (autoedit::cutKindName (c.kind, true), juce::String (c.plural)) << "kind " << c.kind;
        EXPECT_EQ (autoedit::cutKindColour (c.kind), c.colour) << "kind " << c.kind;
    }
}

TEST (CutKinds, LevelsGiveTheirSettingsAndOtherValuesGiveStandard)
{
    struct Case { int level; double longestPause, pauseTo, joinGap; bool passes; };
    // Levels 5 and -1 expect the same values as level 1, the fallback.
    const Case cases[] = {
        { 0, 1.2, 0.6, 0.25, false },
        { 1, 0.8, 0.45, 0.2, true },
        { 2, 0.5, 0.3, 0.15, true },
        { 5, 0.8, 0.45, 0.2, true },
        { -1, 0.8, 0.45, 0.2, true },
    };
    for (const auto& c : cases)
    {
        const auto s = autoedit::levelSettings (c.level);
        // Exact comparison of doubles holds while the settings are the same literals; a computed
        // value could differ in its last bit.
        EXPECT_EQ (s.longestPause, c.longestPause) << "level " << c.level;
        EXPECT_EQ (s.pauseTo, c.pauseTo) << "level " << c.level;
        EXPECT_EQ (s.joinGap, c.joinGap) << "level " << c.level;
        EXPECT_EQ (s.findRepeats, c.passes) << "level " << c.level;
        EXPECT_EQ (s.findPresenterCuts, c.passes) << "level " << c.level;
        EXPECT_EQ (s.findSounds, c.passes) << "level " << c.level;
    }
}

TEST (CutKinds, AllKindsOnSwitchesEveryKindOn)
{
    for (bool on : autoedit::allKindsOn())
        EXPECT_TRUE (on);
    // The loop above would pass on an empty list, so the size is checked too.
    EXPECT_EQ (autoedit::allKindsOn().size(), (size_t) autoedit::numCutKinds);
}
} // namespace
