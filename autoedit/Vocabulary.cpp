/*
 * Supplies the word sets, phrase lists and small text tests with which a transcript's words are
 * sorted into fillers, short replies, greetings, line checks, goodbyes and swearing. Each list is
 * a function-local static, filled on the first call and then handed out by const reference, so
 * callers share one copy and must not expect to change it. Single words are found by exact lookup
 * of their normalised form, while phrases are compared word by word by matchPhrase(). Apostrophes
 * count in the plain set lookups but not in phrase, line-check or swear-word tests, which decides
 * how a new entry must be spelt.
 */
#include "autoedit/Vocabulary.h"

#include "asr_worker/FillerWords.h"

#include <initializer_list>

namespace autoedit
{
namespace
{
    // A word listed twice is stored once and the order of the list is lost, unlike in
    // makePhrases(), which keeps both.
    WordSet makeSet (std::initializer_list<const char*> words)
    {
        WordSet set;
        for (auto* w : words)
            set.insert (juce::String::fromUTF8 (w));
        return set;
    }

    /** Each phrase is written as its words joined with single spaces. */
    PhraseList makePhrases (std::initializer_list<const char*> phrases)
    {
        PhraseList list;
        for (auto* p : phrases)
        {
            Phrase phrase;
            // Only a space splits, so "we'll let you go" becomes four words with the apostrophe
            // kept in the first. Two spaces in a row would add an empty word to the phrase, and it
            // would then fail to match ordinary speech.
            for (auto& w : juce::StringArray::fromTokens (juce::String::fromUTF8 (p), " ", {}))
                phrase.push_back (w);
            list.push_back (std::move (phrase));
        }
        return list;
    }

    /** Compares two words as if every apostrophe were removed from both,
        without building the shortened strings. */
    bool equalIgnoringApostrophes (const juce::String& a, const juce::String& b)
    {
        auto p = a.getCharPointer();
        auto q = b.getCharPointer();
        for (;;)
        {
            // Apostrophes are skipped before the characters are compared, so one at the end is
            // passed over too and "goin'" equals "goin". It also makes "we're" equal to "were".
            while (*p == '\'')
                ++p;
            while (*q == '\'')
                ++q;
            // At its end a string reads as a zero character, so when one word is shorter the two
            // differ here and the loop stops.
            if (*p != *q)
                return false;
            // Both characters are equal by now, so if p is at its end q is as well. The test must
            // come before the increments, which would otherwise step past the terminator.
            if (p.isEmpty())
                return true;
            ++p;
            ++q;
        }
    }

    juce::String withoutApostrophes (const juce::String& s)
    {
        return s.containsChar ('\'') ? s.removeCharacters ("'") : s;
    }
} // namespace

// Copied from the list in hesitation::fillerWords, so a filler is added there and isFillerWord()
// follows.
const WordSet& fillerWordSet()
{
    static const WordSet set = []
    {
        WordSet s;
        for (auto* w : hesitation::fillerWords)
            s.insert (w);
        return s;
    }();
    return set;
}

// Hyphens matter in this lookup: "mm-hm" and "mhm" are separate entries, and neither stands in for
// the other.
const WordSet& backchannelWordSet()
{
    static const WordSet set = makeSet ({ "yeah", "yes", "yep", "aye", "mm-hm", "mhm", "mm-hmm", "uh-huh", "uh",
                                          "huh", "right", "ok", "okay", "sure", "wow", "oh", "really", "aha", "ah",
                                          "mm", "mmm", "indeed", "absolutely", "exactly", "god", "gosh" });
    return set;
}

const WordSet& repeatExemptWords()
{
    static const WordSet set = makeSet ({ "had", "that", "is", "do" });
    return set;
}

const WordSet& commaRepeatWords()
{
    static const WordSet set = makeSet ({ "you", "it", "them", "me", "us", "her", "him", "there", "then", "too", "so",
                                          "now" });
    return set;
}

// Closing phrases are broken into single words here, so membership says nothing of their order:
// "you", "will" and "all" are each found on their own, whatever stands beside them.
const WordSet& signOffWords()
{
    static const WordSet set = makeSet ({ "thanks", "thank", "you", "bye", "goodbye", "cheers", "ta", "okay", "ok",
                                          "alright", "all", "right", "brilliant", "lovely", "great", "grand",
                                          "perfect", "cool", "no", "problem", "will", "do", "yeah", "yes", "sure",
                                          "now", "so", "much", "very", "again", "take", "care", "see", "ya" });
    return set;
}

// Entries must be written without apostrophes, since isLineCheckWord() strips them from the word
// first. "were" is the entry that "we're" finds.
const WordSet& lineCheckWords()
{
    static const WordSet set = makeSet ({ "hello", "hi", "hiya", "hey", "yeah", "yes", "yep", "ok", "okay",
                                          "right", "test", "testing", "one", "two", "three", "check", "mic",
                                          "sound", "can", "you", "hear", "me", "us", "are", "we", "were",
                                          "there", "is", "it", "this", "on", "recording", "live", "rolling",
                                          "air", "just" });
    return set;
}

const WordSet& phoneFillerWords()
{
    static const WordSet set = makeSet ({ "and", "then", "a", "the", "comma", "dot", "dash", "space", "is", "was",
                                          "ah", "uh", "um", "er", "eh" });
    return set;
}

// The order is kept, so a scan from the front meets "how are you today" before the shorter "how
// are you" that opens it.
const PhraseList& introPhrases()
{
    static const PhraseList list = makePhrases ({
        "how are you today", "how are you doing", "how are you", "how's it going", "how's things",
        "welcome to the show", "welcome to the programme", "welcome back", "good to have you",
        "great to have you", "nice to have you", "thanks for joining us", "thanks for coming on",
        "joining us today", "on the line we have", "our next caller", "tell us about", "tell me about" });
    return list;
}

// Both "we are rolling" and "we're rolling" are needed: ignoring the apostrophe turns "we're" into
// "were", not into two words.
const PhraseList& lineCheckPhrases()
{
    static const PhraseList list = makePhrases ({
        "can you hear me", "can you hear us", "are we recording", "are we live", "are we on air",
        "are you there", "you there", "we are rolling", "we are live", "we are recording", "we're rolling",
        "we're recording", "hello hello", "test test", "one two three", "mic check", "sound check" });
    return list;
}

const PhraseList& wrapUpPhrases (bool longList)
{
    static const PhraseList shortList = makePhrases ({
        "stay on the line", "stand on the line", "hold on the line", "stay on the phone", "got all your details",
        "get all your details", "got your details", "take your details", "we'll let you go", "we'll leave it there",
        "thanks for calling", "thanks for the call", "thanks for coming on", "thanks for joining us",
        "lovely to chat", "lovely talking to you", "great to chat", "speak to you soon", "speak soon",
        "be in touch", "take care", "look after yourself", "all the best", "good luck", "bye", "goodbye",
        "cheers" });
    // Built from shortList, which must therefore stay declared above it. Both lists are made on
    // the first call, whichever one is asked for, and the long one begins with the short one's
    // phrases in the same order.
    static const PhraseList fullList = []
    {
        auto list = shortList;
        for (auto& p : makePhrases ({ "thanks so much", "thanks a million", "thank you so much",
                                      "thank you very much", "great chat", "great chatting", "great talking",
                                      "pleasure chatting", "pleasure talking", "have a great day",
                                      "have a lovely day", "have a good day", "have a good one",
                                      "have a great weekend", "enjoy the rest of your day", "enjoy your day",
                                      "catch you later", "chat soon", "talk soon", "see you later", "see ya",
                                      "bye now", "bye bye" }))
            list.push_back (p);
        return list;
    }();
    return longList ? fullList : shortList;
}

bool isFillerWord (const juce::String& norm)
{
    return fillerWordSet().count (norm) > 0;
}

bool isBackchannelWord (const juce::String& norm)
{
    return backchannelWordSet().count (norm) > 0;
}

// Some of these, such as "uh", "huh", "ah" and "oh", are also in backchannelWordSet(), so a word
// can be a backchannel and still not be a content word.
const WordSet& lightWords()
{
    // Words of one reduced or bare vowel with at most a light consonant: what
    // comes back for "uh", "um", a swallowed "but" or half of a longer word.
    static const WordSet set = makeSet ({ "a", "an", "the", "of", "to", "and", "or", "in", "at", "le", "la", "de",
                                          "da", "di", "du", "duh", "huh", "uh", "ah", "eh", "er", "oh", "ooh" });
    return set;
}

const WordSet& neverAfterArticleWords()
{
    // Only words no "a" stands before. Left out: the nouns among the short
    // words ("a while", "a can of beans", "a will", "a must", "a may tree",
    // "a do", "a mine"), the first words of compounds the recogniser writes
    // as two words ("a by-product", "a has-been", "a would-be", "a how-to",
    // "a not-for-profit") and "what" ("a what?"). Compounds its word list
    // holds whole ("so-called", "to-do", "for-profit") it writes whole.
    static const WordSet set = makeSet ({
        "i", "me", "my", "you", "your", "yours", "he", "him", "his", "she", "her", "hers", "it", "its", "we", "us",
        "our", "ours", "they", "them", "their", "theirs", "i'm", "i've", "i'll", "i'd", "you're", "you've", "we're", "we've",
        "they're", "they've", "he's", "she's", "it's", "that's", "there's", "what's", "the", "a", "an", "this", "that", "these",
        "those", "and", "but", "or", "nor", "so", "because", "if", "when", "although", "though", "then", "than", "of",
        "to", "from", "in", "on", "at", "with", "for", "about", "into", "onto", "through", "without", "until", "is", "are",
        "was", "were", "am", "be", "been", "does", "did", "have", "had", "could", "shall", "should", "might", "where", "who",
        "which", "why" });
    return set;
}

// Apostrophes are kept in this lookup, so contractions need their own entries: "its" and "it's"
// are both listed.
bool isNeverAfterArticle (const juce::String& norm)
{
    return neverAfterArticleWords().count (norm) > 0;
}

bool isContentWord (const juce::String& norm)
{
    // An empty form is in no list, so without the first test it would count as content. Fillers
    // are not looked up here; isFillerWord() is a separate question.
    return norm.isNotEmpty() && lightWords().count (norm) == 0;
}

bool isSentenceEnd (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return false;
    const auto last = t.getLastCharacter();
    // 0x2026 is the one-character ellipsis; three typed dots are caught by the full stop. A
    // closing quote after the stop makes the answer false.
    return last == '.' || last == '?' || last == '!' || last == (juce::juce_wchar) 0x2026;
}

bool matchPhrase (const std::vector<Word>& words, size_t start, const Phrase& phrase)
{
    // The first test keeps the unsigned subtraction from wrapping round. With 5 words and start 3,
    // 2 words are left, so a phrase of 3 is refused before any index is used.
    if (start > words.size() || phrase.size() > words.size() - start)
        return false;
    for (size_t j = 0; j < phrase.size(); ++j)
        if (! equalIgnoringApostrophes (words[start + j].norm, phrase[j]))
            return false;
    return true;
}

juce::String trimmedWordText (const juce::String& text)
{
    // Takes off a whole run of these marks, so "what?!" gives "what" and a text of nothing but
    // such marks gives an empty string.
    return text.trimCharactersAtEnd (",.?!");
}

juce::String joinWordTexts (const std::vector<Word>& words, size_t start, size_t count)
{
    juce::String joined;
    // Comparing i - start with count, rather than i with start + count, cannot overflow, so a huge
    // count simply means up to the end. A start past the end gives an empty string.
    for (size_t i = start; i < words.size() && i - start < count; ++i)
    {
        // The space depends on position alone, so a word trimmed to nothing still leaves its space
        // and two stand together.
        if (i > start)
            joined << ' ';
        joined << trimmedWordText (words[i].text);
    }
    return joined;
}

// isSwearWord() removes apostrophes and hyphens before looking here, so an entry containing either
// would not be found by it.
const WordSet& swearWords()
{
    // The slurs between "bollocks" and "jizz" are only words whose every
    // ordinary sense is the slur: whole-word matching must never bleep an
    // innocent word ("a chink of light", a faggot as a dish, Homo sapiens).
    static const WordSet set = makeSet ({
        "prick", "pricks", "bitch", "bitches", "bastard", "bastards", "slags", "whore", "whores", "wanker",
        "wankers", "twat", "twats", "dickhead", "dickheads", "bellend", "knobhead", "arsehole", "asshole",
        "bollocks",
        "nigger", "niggers", "nigga", "niggas", "kike", "kikes", "wetback", "wetbacks", "raghead", "ragheads",
        "towelhead", "towelheads", "paki", "pakis", "pikey", "pikeys", "poofter", "poofters", "shirtlifter",
        "shirtlifters", "shemale", "shemales", "spacker",
        "jizz", "cunt", "cunts" });
    return set;
}

// Stems match only at the start of a word, which is why "bullshit" stands beside "shit". Cutting
// "arsehol" short covers both the singular and the plural, but a new stem will also catch each
// unrelated word that begins with it.
const std::vector<juce::String>& swearStems()
{
    static const std::vector<juce::String> stems { "fuck", "motherfuck", "cunt", "shit", "bullshit", "wank",
                                                   "twat", "bollock", "arsehol", "asshol", "dickhead", "cocksuck" };
    return stems;
}

bool isSwearWord (const Word& word)
{
    // The asterisk is looked for in the text as written, while the tests below use the normalised
    // form.
    if (word.text.containsChar ('*'))
        return true;
    // Joins hyphenated spellings, so "dick-head" is looked up as "dickhead".
    const auto key = word.norm.removeCharacters ("'-");
    if (swearWords().count (key) > 0)
        return true;
    for (auto& stem : swearStems())
        if (key.startsWith (stem))
            return true;
    return false;
}

juce::String maskSwearWord (const juce::String& text)
{
    const auto t = text.trimCharactersAtEnd (",.?!;:").trimCharactersAtStart ("\"'");
    const auto n = t.length();
    // One or two characters have nothing between first and last to hide, and a single character
    // would otherwise be shown twice.
    if (n <= 2)
        return t;
    // "shit!" is trimmed to 4 characters and becomes "s**t": the first, 4 - 2 = 2 asterisks, then
    // the last. The length of the word stays visible.
    return juce::String::charToString (t[0]) + juce::String::repeatedString ("*", n - 2)
           + juce::String::charToString (t[n - 1]);
}

bool isLineCheckWord (const juce::String& norm)
{
    return lineCheckWords().count (withoutApostrophes (norm)) > 0;
}
} // namespace autoedit
