/*
 * Cuts a transcript into words, each kept as printed and in the bare form the aligner takes, then
 * fits in hesitation words from a second listen. The extra words near a chunk's time span are
 * matched against its own words, and the matches show between which words a filler belongs.
 * Matching runs on lower-cased copies, so the lists keep their case. The lists in ChunkWords are
 * read side by side, so a word must enter all of them at the same index.
 */
#include "asr_worker/Words.h"

#include "asr_worker/FillerWords.h"

#include <algorithm>

namespace asr
{
namespace
{
bool isAsciiAlphaNumeric (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Unlike std::isspace this does not depend on the locale, so a byte inside a UTF-8 letter cannot
// split a word.
bool isWhiteSpace (unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

const std::vector<std::string>& fillerWords()
{
    // Built once on the first call; the language makes that initialisation thread-safe, which
    // matters because chunks are decoded on several threads.
    static const std::vector<std::string> words (hesitation::fillerWords.begin(), hesitation::fillerWords.end());
    return words;
}

bool isFiller (const std::string& word)
{
    const auto& table = fillerWords();
    return std::find (table.begin(), table.end(), word) != table.end();
}

std::string toLowerCase (const std::string& text)
{
    std::string result (text);
    for (auto& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    return result;
}

std::vector<std::string> splitWords (const std::string& text)
{
    std::vector<std::string> tokens;
    std::string current;
    for (const char c : text)
    {
        if (isWhiteSpace (static_cast<unsigned char> (c)))
        {
            if (! current.empty())
                tokens.push_back (std::move (current));
            // A moved-from string has no specified value, so it is emptied before reuse.
            current.clear();
        }
        else
        {
            current += c;
        }
    }
    if (! current.empty())
        tokens.push_back (std::move (current));
    return tokens;
}

std::string normaliseWord (const std::string& token)
{
    std::string result;
    for (size_t i = 0; i < token.size(); ++i)
    {
        // "don't" keeps its apostrophe, while "'tis" becomes "tis" and "dogs'" becomes "dogs".
        const auto c = static_cast<unsigned char> (token[i]);
        if (c >= 0x80 || isAsciiAlphaNumeric (c))
            result += token[i];
        else if (c == '\'' && ! result.empty() && i + 1 < token.size()
                 && isAsciiAlphaNumeric (static_cast<unsigned char> (token[i + 1])))
            result += token[i];
    }
    return result;
}

std::string ChunkWords::alignmentText() const
{
    std::string text;
    for (const auto& word : alignment)
    {
        if (! text.empty())
            text += ' ';
        text += word;
    }
    return text;
}

ChunkWords buildChunkWords (const std::string& transcript)
{
    ChunkWords words;
    for (const auto& token : splitWords (transcript))
    {
        auto form = normaliseWord (token);
        if (! form.empty())
        {
            words.display.push_back (token);
            words.alignment.push_back (std::move (form));
            words.added.push_back (false);
        }
        else if (! words.display.empty())
        {
            // "well -- then" is displayed as "well--" and "then" but aligned as "well" and "then".
            words.display.back() += token;
        }
    }
    return words;
}

std::vector<int> alignWordLists (const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    const size_t n = a.size(), m = b.size();
    // lengths[i][j] is the longest match between a from i on and b from j on. The extra row and
    // column of zeros end the recursion, and filling from the back lets the walk below run
    // forwards.
    std::vector<std::vector<int>> lengths (n + 1, std::vector<int> (m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            lengths[i][j] = a[i] == b[j] ? lengths[i + 1][j + 1] + 1
                                         : std::max (lengths[i + 1][j], lengths[i][j + 1]);

    std::vector<int> matches (n, -1);
    size_t i = 0, j = 0;
    while (j < m && i < n)
    {
        // For a = x y and b = y x both skips promise one match; the tie skips x in a, giving -1
        // and 0.
        if (a[i] == b[j])
        {
            matches[i] = static_cast<int> (j);
            ++i;
            ++j;
        }
        else if (lengths[i + 1][j] < lengths[i][j + 1])
        {
            ++j;
        }
        else
        {
            ++i;
        }
    }
    return matches;
}

std::vector<ExtraWord> wordsHeardIn (const std::vector<ExtraWord>& extraWords, double t0, double t1, double margin)
{
    std::vector<ExtraWord> heard;
    // With a margin of 1, a chunk from 10 to 20 s takes a word at 9.0 but not one at 21.0. A word
    // near a cut can go to both neighbouring chunks.
    for (const auto& word : extraWords)
        if (word.time >= t0 - margin && word.time < t1 + margin)
            heard.push_back (word);
    return heard;
}

void putBackFillers (ChunkWords& words, const std::vector<ExtraWord>& listened)
{
    // Marks heard words left out of the matching, while -1 marks those that found no partner; the
    // searches below pass over both as negative.
    constexpr int notInA = -2;
    std::vector<std::string> keys;
    std::vector<std::string> listA;
    std::vector<size_t> indexInListened;
    for (size_t i = 0; i < listened.size(); ++i)
    {
        keys.push_back (toLowerCase (normaliseWord (listened[i].word)));
        if (! keys.back().empty() && ! isFiller (keys.back()))
        {
            listA.push_back (keys.back());
            indexInListened.push_back (i);
        }
    }

    std::vector<std::string> listB;
    for (const auto& word : words.alignment)
        listB.push_back (toLowerCase (word));

    std::vector<int> anchors (listened.size(), notInA);
    const auto matches = alignWordLists (listA, listB);
    for (size_t k = 0; k < matches.size(); ++k)
        anchors[indexInListened[k]] = matches[k];

    struct Pending
    {
        int afterIndex;
        std::string word;
    };
    std::vector<Pending> pending;
    const int wordCount = static_cast<int> (listB.size());

    for (size_t i = 0; i < listened.size(); ++i)
    {
        if (! isFiller (keys[i]))
            continue;

        // Without a matched word on one side, the chunk's edge stands in. In an empty chunk the
        // bounds are -1 and 0, so its heard fillers are all put in.
        int left = -1;
        for (size_t k = i; k-- > 0;)
            if (anchors[k] >= 0) { left = anchors[k]; break; }
        int right = wordCount;
        for (size_t k = i + 1; k < listened.size(); ++k)
            if (anchors[k] >= 0) { right = anchors[k]; break; }

        // At most one unmatched word may lie between the bounds; in a wider gap the filler's place
        // would be unsure. Bounds 0 and 2 pass, and the filler goes before word 1.
        if (right - left > 2)
            continue;
        // If the one word in the gap is itself a filler, the recogniser already wrote the
        // hesitation, and adding this one would double it.
        bool heardAlready = false;
        for (int k = left + 1; k < right; ++k)
            heardAlready = heardAlready || isFiller (listB[static_cast<size_t> (k)]);
        if (heardAlready)
            continue;

        pending.push_back ({ left, normaliseWord (listened[i].word) });
    }

    // The indexes refer to the lists before any insertion and never decrease along pending, so
    // working from the back keeps the earlier ones valid. Two fillers after the same word also end
    // up in the order heard, since the second goes in first and is pushed right.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    {
        const auto at = static_cast<size_t> (it->afterIndex + 1);
        words.display.insert (words.display.begin() + static_cast<long> (at), it->word);
        words.alignment.insert (words.alignment.begin() + static_cast<long> (at), it->word);
        words.added.insert (words.added.begin() + static_cast<long> (at), true);
    }
}
} // namespace asr
