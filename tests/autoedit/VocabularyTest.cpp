/*
 * Checks the autoedit word lists, the yes-or-no questions asked of single words and phrases, and
 * the search for personal information in a run of words. Small helpers turn a plain sentence into
 * timed, normalised words and turn found spans back into a short text, so that a table row can
 * hold both input and expected result as strings. The last two tests compare the search with
 * itself instead: under a second global locale, and with a flag off and on over random texts.
 */
#include "autoedit/PersonalInfo.h"
#include "autoedit/Vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>

namespace
{
/** The words of text, each 0.3 s long and 0.1 s after the one before; a
    "|" is a pause of half a second between two words. */
std::vector<autoedit::Word> wordsOf (const juce::String& text)
{
    std::vector<autoedit::Word> words;
    double at = 1.0;
    for (auto& token : juce::StringArray::fromTokens (text, " ", ""))
    {
        if (token == "|")
        {
            // A pause makes no word, so it takes up no index in the expected spans; it only moves
            // the clock. In "three | hundred", with three at 1.0 to 1.3 s, the clock stands at
            // 1.4, the pause takes it to 1.9 and hundred starts there: a gap of 0.6 s, against 0.1
            // s without the bar.
            at += 0.5;
            continue;
        }
        autoedit::Word w;
        w.text = token;
        w.norm = autoedit::normaliseWord (token);
        w.start = at;
        w.end = at + 0.3;
        at = w.end + 0.1;
        words.push_back (w);
    }
    return words;
}

// The text must hold a word: an empty text or a lone "|" gives an empty list, on which front() is
// undefined. Anything after a space is dropped, as only the first word is returned.
autoedit::Word wordOf (const juce::String& text) { return wordsOf (text).front(); }

// Spans as "label first-last" in the order given, word indices counted from 0 and both ends
// included; no spans give an empty text. Comparing the whole text therefore checks the number of
// spans and their order too.
juce::String describe (const std::vector<autoedit::PersonalSpan>& spans)
{
    juce::StringArray parts;
    for (auto& s : spans)
        parts.add (s.label + " " + juce::String ((int) s.firstWord) + "-" + juce::String ((int) s.lastWord));
    return parts.joinIntoString (", ");
}
} // namespace

TEST (Vocabulary, WordSetsHoldTheirWordsAndNothingElse)
{
    // Every set holds words in the form they are looked up with: lower case,
    // trimmed, and (for the line-check words) without apostrophes.
    const struct { const char* name; const autoedit::WordSet& words; } sets[] = {
        { "fillers", autoedit::fillerWordSet() },       { "backchannels", autoedit::backchannelWordSet() },
        { "sign-offs", autoedit::signOffWords() },      { "line checks", autoedit::lineCheckWords() },
        { "phone fillers", autoedit::phoneFillerWords() },
    };
    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        // The loop below would pass without checking anything if the set were empty.
        EXPECT_FALSE (set.words.empty());
        for (const auto& word : set.words)
        {
            // An empty word equals its own trimmed lower-case form, so the comparison after this
            // would let it through.
            EXPECT_TRUE (word.isNotEmpty());
            EXPECT_EQ (word, word.toLowerCase().trim()) << word;
        }
    }
    for (const auto& word : autoedit::fillerWordSet())
        EXPECT_TRUE (autoedit::isFillerWord (word)) << word;
    for (const auto& word : autoedit::backchannelWordSet())
        EXPECT_TRUE (autoedit::isBackchannelWord (word)) << word;
    // The lookup takes the apostrophes out of the word it is asked about, so an entry that kept
    // one could not be found.
    for (const auto& word : autoedit::lineCheckWords())
    {
        EXPECT_FALSE (word.containsChar ('\'')) << word;
        EXPECT_TRUE (autoedit::isLineCheckWord (word)) << word;
    }

    // Phrases are lists of lower-case words; the long wrap-up list is the
    // short one with more after it, and ends on "bye bye".
    const struct { const char* name; const autoedit::PhraseList& phrases; } lists[] = {
        { "intros", autoedit::introPhrases() },          { "line checks", autoedit::lineCheckPhrases() },
        { "short wrap-ups", autoedit::wrapUpPhrases (false) }, { "long wrap-ups", autoedit::wrapUpPhrases (true) },
    };
    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.name);
        EXPECT_FALSE (list.phrases.empty());
        for (const auto& phrase : list.phrases)
        {
            EXPECT_FALSE (phrase.empty());
            for (const auto& word : phrase)
                EXPECT_EQ (word, word.toLowerCase().trim()) << word;
        }
    }
    const auto& shortList = autoedit::wrapUpPhrases (false);
    const auto& longList = autoedit::wrapUpPhrases (true);
    // This has to stop the test on failure: std::equal below is given no end for the long list and
    // would read past it if it were the shorter one.
    ASSERT_GT (longList.size(), shortList.size());
    EXPECT_TRUE (std::equal (shortList.begin(), shortList.end(), longList.begin()));
    EXPECT_EQ (longList.back(), (autoedit::Phrase { "bye", "bye" }));

    EXPECT_TRUE (autoedit::isFillerWord ("ummm"));
    EXPECT_TRUE (autoedit::isFillerWord ("mmm"));
    EXPECT_FALSE (autoedit::isFillerWord ("Um")); // sets are looked up with the normalised form
    EXPECT_FALSE (autoedit::isFillerWord ("like"));
    EXPECT_TRUE (autoedit::isBackchannelWord ("uh-huh"));
    EXPECT_FALSE (autoedit::isBackchannelWord ("um"));
    EXPECT_TRUE (autoedit::isLineCheckWord ("were"));
    EXPECT_TRUE (autoedit::isLineCheckWord ("we're")); // apostrophes removed: "were"
}

TEST (Vocabulary, SentenceEndsPhrasesAndJoinedTexts)
{
    struct Case { const char* text; bool end; };
    const Case ends[] = { { "end.", true }, { " so? ", true }, { "wow!", true }, { "and\xe2\x80\xa6", true },
                          { "end,", false }, { "", false }, { "word", false } };
    // The tables hold raw UTF-8 bytes, and a juce::String made straight from a char pointer
    // expects plain ASCII, so each text goes through fromUTF8.
    for (auto& c : ends)
        EXPECT_EQ (autoedit::isSentenceEnd (juce::String::fromUTF8 (c.text)), c.end) << c.text;

    const auto words = wordsOf ("so were rolling, thanks.");
    EXPECT_TRUE (autoedit::matchPhrase (words, 1, { "we're", "rolling" })); // apostrophes are ignored
    EXPECT_FALSE (autoedit::matchPhrase (words, 3, { "thanks", "again" }));  // would run past the last word
    EXPECT_FALSE (autoedit::matchPhrase (words, 0, { "we're", "rolling" }));
    // An empty phrase matches even one past the last of the four words (index 4), as nothing is
    // left to compare; a phrase with a word in it is refused beyond the end.
    EXPECT_TRUE (autoedit::matchPhrase (words, 4, {}));
    EXPECT_FALSE (autoedit::matchPhrase (words, 5, { "so" }));

    // Both indices are included and the words lose their punctuation: "rolling," and "thanks."
    // come out bare. A last index beyond the end is cut to the last word, and a first index after
    // the last gives an empty text.
    EXPECT_EQ (autoedit::joinWordTexts (words, 1, 3), "were rolling thanks");
    EXPECT_EQ (autoedit::joinWordTexts (words, 2, 10), "rolling thanks");
    EXPECT_EQ (autoedit::joinWordTexts (words, 9, 2), "");
}

TEST (Vocabulary, SwearWordsAndTheirMasks)
{
    for (auto* text : { "fucking", "Bastard,", "f***", "motherfuckers", "BOLLOCKS!", "dick-head", "nigger", "pikeys" })
        EXPECT_TRUE (autoedit::isSwearWord (wordOf (text))) << text;

    // Words with an everyday sense are never bleeped, whatever list of slurs
    // they also appear on.
    for (auto* text : { "chink", "coon", "spade", "paddy", "faggot", "fag", "dyke", "queer", "gay", "homo",
                        "spastic", "retard", "niggling", "Fukushima", "knob", "tits", "Dick", "Scunthorpe",
                        "slag", "cocktail", "twit" })
        EXPECT_FALSE (autoedit::isSwearWord (wordOf (text))) << text;

    struct Case { const char* text; const char* mask; };
    // The first and last characters stay and each one between becomes a star: "bastard," loses its
    // comma and keeps b, five stars, d. Two letters have nothing between them and stay as they
    // are. A leading quote is dropped, but a closing apostrophe counts as the last character,
    // hence the mask ending in one. The last row shows that characters are counted, not bytes: its
    // two middle letters outside ASCII take two bytes but one star each.
    const Case masks[] = { { "bastard,", "b*****d" }, { "ok", "ok" }, { "'shit'", "s***'" }, { "fucking!?", "f*****g" },
                           { "\"twat", "t**t" }, { "gr\xc3\xb6\xc3\x9f" "e", "g***e" } };
    for (auto& c : masks)
        EXPECT_EQ (autoedit::maskSwearWord (juce::String::fromUTF8 (c.text)), juce::String::fromUTF8 (c.mask)) << c.text;
}

TEST (Vocabulary, DigitsOfWordsAndAmounts)
{
    struct Case { const char* text; const char* digits; };
    // An empty result means the word is not read as digits. A hundred gives just its two noughts,
    // so that "nine hundred" runs on to 900. A full stop at the end is harmless, but a point,
    // colon or comma inside, a percent sign or a currency sign rules the word out, while a slash
    // is simply left out.
    const Case cases[] = { { "oh", "0" },       { "O", "0" },         { "nought", "0" },  { "seven", "7" },
                           { "twelve", "12" },  { "Ninety", "90" },   { "hundred", "00" }, { "07700", "07700" },
                           { "900123.", "900123" }, { "£20", "" },    { "3.5", "" },      { "10:30", "" },
                           { "1,000", "" },     { "50%", "" },        { "twenty-one", "" }, { "double", "" },
                           { "1/2", "12" },     { "3rd", "" } };
    for (auto& c : cases)
        EXPECT_EQ (autoedit::numberWordDigits (wordOf (juce::String::fromUTF8 (c.text))), juce::String (c.digits)) << c.text;

    // The literal is split because a hex escape takes in every hex digit after it: written as one,
    // the 5 would become part of the last byte.
    EXPECT_TRUE (autoedit::looksLikeAmount (juce::String::fromUTF8 ("\xe2\x82\xac" "5")));
    EXPECT_TRUE (autoedit::looksLikeAmount ("$5"));
    EXPECT_FALSE (autoedit::looksLikeAmount ("5."));  // a full stop at the end is trimmed first
    EXPECT_FALSE (autoedit::looksLikeAmount (".5")); // nothing before the point
}

// The expected spans are exact, so a row with an empty last field fails on any find at all. Where
// two kinds share a word only one is kept: in "01234 567 12 Main Street" the 12 already belongs to
// the phone number 0-2, so the address 2-4 is dropped.
TEST (Vocabulary, PersonalInformationIsFoundInTheWords)
{
    struct Case { const char* what; const char* text; const char* spans; };
    // "01 and then dash 23 45 67" bridges three connectors and spans words 0-6. With "space" as a
    // fourth, the number begun at 01 is given up and the search starts afresh at 23, word 5, where
    // 23 45 67 89 makes a number by itself. Years show the other limit: 1984 2019 has eight digits
    // and is refused, yet one more digit makes it a phone number.
    const Case cases[] = {
        { "digits read out one by one", "oh seven seven double oh nine one two three four", "Phone number 0-9" },
        { "a run of years is no phone number", "1984 2019", "" },
        { "years and one more digit are", "1984 2019 5", "Phone number 0-2" },
        { "connectors join only short groups", "07700 and 900123", "" },
        { "a number split in two groups", "my number is 07700 900123 ok", "Phone number 3-4" },
        { "an amount ends a number", "07700 900 £20 123", "Phone number 0-1" },
        { "three connectors are taken, a fourth ends the number", "01 and then dash 23 45 67",
          "Phone number 0-6" },
        { "four connectors", "01 and then dash space 23 45 67 89", "Phone number 5-8" },
        { "a connector before any digit ends at once", "double and 12345678", "Phone number 2-2" },
        { "triple", "triple five 1 2 3 4 5", "Phone number 0-6" },
        { "a postcode over two words", "I live at SW1A 1AA now", "Postcode 3-4" },
        { "a Belfast postcode", "at BT9 5JG near the shop", "Postcode 1-2" },
        { "an Eircode", "it's D02 X285 in Dublin", "Eircode 1-2" },
        { "an address with its number in words", "we're at twenty-one Acacia Avenue now", "Address 2-4" },
        { "an address in lower case", "we're at twenty-one acacia avenue now", "Address 2-4" },
        { "a lower-case address as a recogniser writes it", "i live at twenty two acacia avenue now", "Address 3-6" },
        { "a lower-case address with a number", "it is 12 main street", "Address 2-4" },
        { "a walk is no lower-case street", "it's a ten minute walk from the park", "" },
        { "nor is the way", "two of them went that way", "" },
        { "small words are no street names", "we had two of the road signs", "" },
        { "a phone number heard as lower-case words", "oh seven seven double oh nine oh one two three", "Phone number 0-9" },
        { "homophones between digits count", "oh seven seven oh to nine oh for one two three", "Phone number 0-10" },
        { "homophones elsewhere do not", "i went to nine for one", "" },
        { "a hundred run on from its digit counts", "oh two oh nine hundred and two seven three", "Phone number 0-8" },
        { "a hundred after a pause is left off the number's end", "oh one six one four nine six two seven three | hundred any time",
          "Phone number 0-9" },
        { "and one with no number before it off its start", "hundred oh one six one four nine six eight", "Phone number 1-8" },
        { "a number found with a hundred on its own still is", "nine hundred and two seven three | hundred any time",
          "Phone number 0-5" },
        { "an address with a number", "I live at 12 Main Street", "Address 3-5" },
        { "an address inside a phone number is dropped", "01234 567 12 Main Street", "Phone number 0-2" },
        { "a phone number then a postcode", "07700 900123 BT9 5JG", "Phone number 0-1, Postcode 2-3" },
        { "a postcode before an address", "BT9 5JG at 4 Park Road", "Postcode 0-1, Address 3-5" },
        { "years", "the war ran between 1914 and 1918 you know", "" },
        { "times", "from 10:30 and 11:30 every day", "" },
        { "amounts", "it cost £1,250 and £1,500 in the end", "" },
        { "a motorway lane", "stuck in the M25 3rd lane again", "" },
        { "roadworks", "the M50 2024 roadworks", "" },
        { "no words", "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (describe (autoedit::findPersonalInfo (wordsOf (juce::String::fromUTF8 (c.text)))), c.spans) << c.what;
}

TEST (Vocabulary, ThePatternsReadTheSameUnderAnyLocale)
{
    // The accented words at both ends put bytes outside ASCII into the text, where a locale could
    // change how characters are classed. They count as words 0 and 8, so the address is at 2-4 and
    // the postcode at 6-7.
    const auto words = wordsOf (juce::String::fromUTF8 ("\xc3\x89lan at 7 Park Road and BT9 5JG \xc3\xa9t\xc3\xa9"));
    const auto before = describe (autoedit::findPersonalInfo (words));
    EXPECT_EQ (before, "Address 2-4, Postcode 6-7");

    // The named locale is built first, and its constructor throws if the system lacks it, which
    // fails the test with the global locale still untouched.
    const auto previous = std::locale::global (std::locale ("C.UTF-8"));
    const auto during = describe (autoedit::findPersonalInfo (words));
    // The global locale belongs to the whole process, so it is put back before the result is
    // checked, for the tests that run after this one.
    std::locale::global (previous);
    EXPECT_EQ (during, before);
}

TEST (Vocabulary, PatternsTriedOnlyWhereAMatchCanStartFindWhatAPlainSearchFinds)
{
    // Pieces of postcodes, house numbers and street names in both cases, mixed with small words
    // and punctuation, so that random joins give whole matches, near misses and matches that run
    // into each other.
    static const char* tokens[] = { "SW1A", "1AA", "BT9", "5JG", "D02", "X285", "D6W", "A65F4E2", "12", "twenty-one",
                                    "Twenty", "one", "Acacia", "Avenue", "Main", "Street", "St", "Rd.", "Park-Lane",
                                    "Church", "Lane", "a", "the", "M25", "3rd", "\xc3\x89lan", "Old-Mill", "Gardens",
                                    "Ten", "Downing", ",", "9", "Seven", "Oaks", "Close", "_x", "N1", "9GU", "EC1A1BB",
                                    "acacia", "avenue", "road", "main", "street", "of", "two", "twenty", "walk", "mews",
                                    "streets" };
    // The fixed seed gives the same 300 texts on every run, so a failure can be repeated.
    juce::Random random (42);
    for (int round = 0; round < 300; ++round)
    {
        std::string text;
        // The length, 1 to 40 tokens, is drawn once in the loop's first part; drawn in the
        // condition it would change at every step.
        for (int i = 0, n = 1 + random.nextInt (40); i < n; ++i)
        {
            text += tokens[random.nextInt ((int) std::size (tokens))];
            // About one gap in six is a double space and one in ten a hyphen, the rest single
            // spaces. The text also ends in a separator, so no match has to stop at the very end
            // of the text.
            text += random.nextInt (6) == 0 ? "  " : (random.nextInt (8) == 0 ? "-" : " ");
        }
        // Stops at the first difference, naming the pattern's index and the text, rather than
        // repeating one fault over the remaining rounds.
        for (size_t p = 0; p < autoedit::personalInfoPatterns().size(); ++p)
            ASSERT_EQ (autoedit::patternMatches (text, p, false), autoedit::patternMatches (text, p, true))
                << "pattern " << p << " in: " << text;
    }
}
