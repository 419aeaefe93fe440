#pragma once

#include "autoedit/Analysis.h"

#include <set>
#include <vector>

namespace autoedit
{
/** A phrase: lower-case words, compared with the words' normalised forms. */
using Phrase = std::vector<juce::String>;
using PhraseList = std::vector<Phrase>;
using WordSet = std::set<juce::String>;

/** The fixed vocabulary the cut planner reads the transcript with. Every set
    and list is built on first use (safely from any thread) and never changes;
    sets are looked up with a word's normalised form. */
const WordSet& fillerWordSet();
const WordSet& backchannelWordSet();
const WordSet& repeatExemptWords();
const WordSet& commaRepeatWords();
const WordSet& signOffWords();
const WordSet& lineCheckWords(); // looked up after removing every apostrophe
const WordSet& phoneFillerWords();

const PhraseList& introPhrases();
const PhraseList& lineCheckPhrases();
/** The short list, or the long one (the short list and 23 more). */
const PhraseList& wrapUpPhrases (bool longList);

bool isFillerWord (const juce::String& norm);
bool isBackchannelWord (const juce::String& norm);
/** Whether the word can make a take of a repeat on its own: it is not one of
    lightWords(), the slight words a recogniser makes out of a reduced
    vowel, a filler or a slice of a longer word ("le" for "but um"). */
bool isContentWord (const juce::String& norm);
const WordSet& lightWords();
/** Words that never follow the article "a" (pronouns, articles and other
    determiners, conjunctions, prepositions, auxiliary verbs, question
    words): a noun phrase follows "a", and none of these can start one after
    it, while a speaker's filler often stands right before them, at the start
    of what they go on to say. */
const WordSet& neverAfterArticleWords();
bool isNeverAfterArticle (const juce::String& norm);

/** Whether the word, with its apostrophes removed, is in lineCheckWords(). */
bool isLineCheckWord (const juce::String& norm);

/** True when the text, trimmed of white space, ends in ".", "?", "!" or "…". */
bool isSentenceEnd (const juce::String& text);

/** True when the words from index start match the phrase, comparing each
    word's normalised form with the phrase word, apostrophes ignored on both
    sides. A phrase that would run past the last word never matches; an
    empty phrase matches everywhere. */
bool matchPhrase (const std::vector<Word>& words, size_t start, const Phrase& phrase);

/** The texts of count words from start (fewer at the end of the list), each
    trimmed of trailing ",.?!", joined with single spaces. */
juce::String joinWordTexts (const std::vector<Word>& words, size_t start, size_t count);

/** A word's text without trailing ",.?!". */
juce::String trimmedWordText (const juce::String& text);

/** Whole swear words and slurs, and the stems a swear word may start with. */
const WordSet& swearWords();
const std::vector<juce::String>& swearStems();

/** True for a text with an asterisk, a whole swear word, or a word that
    starts with a swear stem (apostrophes and hyphens ignored). */
bool isSwearWord (const Word& word);

/** The display form of a swear word: trailing ",.?!;:" and leading quotes
    trimmed, then every inner character of a word of three or more
    characters shown as "*". */
juce::String maskSwearWord (const juce::String& text);
} // namespace autoedit
