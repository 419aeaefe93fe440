#pragma once

#include <string>
#include <vector>

namespace asr
{
/** The hesitation words the worker knows, in a fixed order. */
const std::vector<std::string>& fillerWords();

/** True when word is exactly one of fillerWords(). */
bool isFiller (const std::string& word);

/** Maps ASCII A-Z to a-z and leaves every other byte alone. */
std::string toLowerCase (const std::string& text);

/** Cuts text at ASCII white space into non-empty tokens. Bytes of 0x80 and
    above never count as white space. */
std::vector<std::string> splitWords (const std::string& text);

/** The form of a token that the aligner is given: ASCII letters and digits
    and bytes of 0x80 and above stay (case kept); an apostrophe stays only
    between kept characters; everything else, hyphens included, is dropped. */
std::string normaliseWord (const std::string& token);

/** One word heard by the second listen, as the extra-words file gives it. */
struct ExtraWord
{
    double time = 0.0;
    std::string word;
};

/** The three parallel lists built from one chunk's transcript. */
struct ChunkWords
{
    std::vector<std::string> display;    // what is printed
    std::vector<std::string> alignment;  // what the aligner is given
    std::vector<bool> added;             // put back from the second listen

    size_t size() const { return display.size(); }

    /** The alignment words joined by single spaces. */
    std::string alignmentText() const;
};

/** Turns a transcript into display and alignment words. A token with no
    alignment form (punctuation) is glued to the word before it, or dropped
    when there is none yet. */
ChunkWords buildChunkWords (const std::string& transcript);

/** For each entry of a, the index of its match in b or -1: a longest common
    subsequence on exact equality, ties advancing a. */
std::vector<int> alignWordLists (const std::vector<std::string>& a, const std::vector<std::string>& b);

/** Puts back the fillers that the second listen heard between two recognised
    words where the recogniser heard none. listened are the extra words that
    fall into the chunk, in file order. */
void putBackFillers (ChunkWords& words, const std::vector<ExtraWord>& listened);

/** The extra words whose time lies in [t0 - margin, t1 + margin), in order. */
std::vector<ExtraWord> wordsHeardIn (const std::vector<ExtraWord>& extraWords, double t0, double t1, double margin);
} // namespace asr
