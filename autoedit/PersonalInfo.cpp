#include "autoedit/PersonalInfo.h"

#include "autoedit/Vocabulary.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <regex>
#include <string>

namespace autoedit
{
namespace
{
    bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    bool allAsciiDigits (const juce::String& s)
    {
        if (s.isEmpty())
            return false;
        for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isAsciiDigit (*p))
                return false;
        return true;
    }

    /** A run of years (1984 2019) reads like digits but is no phone number. */
    bool areAllYears (const std::vector<juce::String>& groups)
    {
        if (groups.size() <= 1)
            return false;
        for (auto& g : groups)
            if (g.length() != 4 || g.getIntValue() < 1900 || g.getIntValue() > 2099)
                return false;
        return true;
    }

    /** What a recogniser without punctuation or digits writes for a digit
        it heard: a word that sounds the same. */
    juce::String homophoneDigit (const juce::String& norm)
    {
        if (norm == "to" || norm == "too")
            return "2";
        if (norm == "for")
            return "4";
        if (norm == "won")
            return "1";
        if (norm == "ate")
            return "8";
        return {};
    }

    /** "hundred" is said run on from the number it multiplies ("three
        hundred"); one heard after a pause, or with no number before it, is
        most often the word beside the number misheard (festival's "any"
        after a number's last digit came back as "hundred"). */
    constexpr double longestPauseBeforeHundred = 0.2;

    bool isHundredOnItsOwn (const std::vector<Word>& words, const std::vector<juce::String>& digitsOf, size_t k)
    {
        return words[k].norm == "hundred"
               && (k == 0 || digitsOf[k - 1].isEmpty() || words[k].start - words[k - 1].end > longestPauseBeforeHundred);
    }

    /** A number's last digit heard with a posterior this low, after a
        break, is more often the next word misheard than a digit said (flite's
        "six, if" came back "to two", "two" at 0.006 over "if"); one that
        begins where the digit before ends is the rest of that digit heard in
        two ("to eight" for "six") and is taken whole. */
    constexpr float doubtfulDigitConfidence = 0.02f;
    constexpr double breakBeforeDoubtfulDigit = 0.05;

    bool isDoubtfulLastDigit (const std::vector<Word>& words, const std::vector<juce::String>& digitsOf, size_t first,
                              size_t last)
    {
        const auto& w = words[last];
        return last > first && digitsOf[last].length() == 1 && digitsOf[last - 1].isNotEmpty()
               && w.confidence >= 0.0f && w.confidence < doubtfulDigitConfidence
               && w.start - words[last - 1].end >= breakBeforeDoubtfulDigit;
    }

    /** A number's last word the recogniser scored under this is as likely
        the word said after the number misheard, whatever it sounds like
        (festival's "six, seven, if" came back "fifty seven fifty", the last
        "fifty" at 0.05 over "if"). */
    constexpr float unlikelyLastWordConfidence = 0.1f;

    bool isRepeatWord (const juce::String& norm) { return norm == "double" || norm == "triple"; }

    void findPhoneNumbers (const std::vector<Word>& words, std::vector<PersonalSpan>& spans)
    {
        const auto n = words.size();
        std::vector<juce::String> digitsOf (n);
        for (size_t k = 0; k < n; ++k)
            digitsOf[k] = numberWordDigits (words[k]);

        // A digit's homophone counts as the digit only between two digits,
        // where "to" or "for" can hardly be meant.
        for (size_t k = 1; k + 1 < n; ++k)
            if (digitsOf[k].isEmpty() && digitsOf[k - 1].length() == 1 && numberWordDigits (words[k + 1]).length() == 1)
                digitsOf[k] = homophoneDigit (words[k].norm);

        const auto isNumberWord = [&] (size_t k) { return digitsOf[k].isNotEmpty() || isRepeatWord (words[k].norm); };

        size_t i = 0;
        while (i < n)
        {
            if (! isNumberWord (i))
            {
                ++i;
                continue;
            }

            juce::String digits;
            std::vector<juce::String> groups;
            int repeat = 1, connectors = 0;
            size_t last = i;

            for (size_t j = i; j < n; ++j)
            {
                auto d = digitsOf[j];
                const auto& norm = words[j].norm;
                if (d.isNotEmpty())
                {
                    if (connectors > 0 && (d.length() > 2 || groups.back().length() > 2))
                        break;
                    if (repeat > 1 && d.length() == 1)
                        d = juce::String::repeatedString (d, repeat);
                    digits << d;
                    groups.push_back (d);
                    repeat = 1;
                    connectors = 0;
                    last = j;
                }
                else if (isRepeatWord (norm))
                {
                    repeat = norm == "double" ? 2 : 3;
                    connectors = 0;
                    last = j;
                }
                else if (phoneFillerWords().count (norm) > 0 && connectors < 3 && digits.isNotEmpty())
                {
                    ++connectors;
                }
                else
                {
                    break;
                }
            }

            if (digits.length() >= 8 && ! areAllYears (groups))
            {
                // The number is found with a "hundred" heard on its own, but
                // its span (and so a bleep) ends at the digit beside it, off
                // the word it may be, and off a connector left at the edge.
                auto first = i, end = last;
                while (first < end && (isHundredOnItsOwn (words, digitsOf, first) || (first > i && ! isNumberWord (first))))
                    ++first;
                while (end > first && (isHundredOnItsOwn (words, digitsOf, end) || (end < last && ! isNumberWord (end))))
                    --end;
                const auto pieceOfTheDigitBefore = end > first && homophoneDigit (words[end - 1].norm).isNotEmpty()
                                                   && words[end].start - words[end - 1].end < breakBeforeDoubtfulDigit;
                const auto& lastWord = words[end];
                const auto unlikely = lastWord.confidence >= 0.0f && lastWord.confidence < unlikelyLastWordConfidence;
                spans.push_back ({ first, end, "Phone number", isDoubtfulLastDigit (words, digitsOf, first, end),
                                   end > first && (soundsLikeAnOrdinaryWord (lastWord) || unlikely) && ! pieceOfTheDigitBefore,
                                   end > first && soundsLikeAnOrdinaryWord (words[first]) && digitsOf[first] != "0" });
            }
            i = last + 1;
        }
    }

    /** The patterns compiled once, under the classic locale, so the
        process's character classification changes nothing. */
    const std::vector<std::regex>& compiledPatterns()
    {
        static const std::vector<std::regex> compiled = []
        {
            std::vector<std::regex> list;
            for (auto& p : personalInfoPatterns())
            {
                std::regex re;
                re.imbue (std::locale::classic());
                re.assign (p.expression, std::regex::ECMAScript);
                list.push_back (std::move (re));
            }
            return list;
        }();
        return compiled;
    }

    bool isWordByte (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    bool isUpper (char c) { return c >= 'A' && c <= 'Z'; }
    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

    /** The street words a capitalised address may end with ("Garden"
        stands for "Gardens" too, as the match runs from a word's start). */
    const std::vector<const char*>& capitalisedStreetWords()
    {
        static const std::vector<const char*> words { "Street", "Road", "Avenue", "Lane", "Close", "Drive", "Way", "Court",
                                                      "Crescent", "Place", "Park", "Square", "Terrace", "Walk", "Mews",
                                                      "Garden", "Boulevard", "Grove", "St", "Rd", "Ave" };
        return words;
    }

    /** The street words a lower-case address may end with: only those that
        are rarely anything else, since a lower-case transcript gives no
        capital to tell "a ten minute walk" from "10 Abbey Walk". */
    const std::vector<const char*>& lowerCaseStreetWords()
    {
        static const std::vector<const char*> words { "street", "road", "avenue", "lane", "crescent", "terrace",
                                                      "boulevard", "grove", "mews", "gardens" };
        return words;
    }

    /** The positions where a match of the pattern may start: every match
        starts at a word boundary, the codes with a capital and a digit close
        behind it, an address with a digit or the first letter of a number
        word, and an address only runs over letters, digits, hyphens and
        blanks up to a street word. */
    std::vector<size_t> possibleStarts (const std::string& text, size_t pattern)
    {
        std::vector<size_t> starts;
        const auto n = text.size();
        const auto at = [&] (size_t i) { return i < n ? text[i] : '\0'; };

        std::vector<size_t> streetWords;
        if (pattern == 2)
        {
            for (size_t i = 0; i < n; ++i)
                if (isUpper (text[i]))
                    for (auto* w : capitalisedStreetWords())
                        if (text.compare (i, std::strlen (w), w) == 0)
                        {
                            streetWords.push_back (i);
                            break;
                        }
        }
        else if (pattern == 3)
        {
            for (size_t i = 0; i < n; ++i)
                if (i == 0 || ! isWordByte (text[i - 1]))
                    for (auto* w : lowerCaseStreetWords())
                        if (text.compare (i, std::strlen (w), w) == 0)
                        {
                            streetWords.push_back (i);
                            break;
                        }
        }

        size_t nextStreet = 0, barrier = 0;
        for (size_t q = 0; q < n; ++q)
        {
            const auto c = text[q];
            if (q > 0 && isWordByte (text[q - 1]))
                continue;
            if (pattern == 0)
            {
                if (isUpper (c) && (isDigit (at (q + 1)) || isDigit (at (q + 2))))
                    starts.push_back (q);
                continue;
            }
            if (pattern == 1)
            {
                if (isUpper (c) && isDigit (at (q + 1)))
                    starts.push_back (q);
                continue;
            }
            if (! (isDigit (c) || juce::String ("TtFfSsEeNnOo").containsChar ((juce::juce_wchar) (unsigned char) c)))
                continue;
            while (nextStreet < streetWords.size() && streetWords[nextStreet] <= q)
                ++nextStreet;
            if (barrier < q)
                barrier = q;
            while (barrier < n && (isWordByte (text[barrier]) || text[barrier] == '-' || isSpace (text[barrier])))
                ++barrier;
            if (nextStreet < streetWords.size() && streetWords[nextStreet] < barrier)
                starts.push_back (q);
        }
        return starts;
    }

    void findPatterns (const std::vector<Word>& words, std::vector<PersonalSpan>& spans)
    {
        if (words.empty())
            return;

        std::string text;
        std::vector<size_t> offsets;
        offsets.reserve (words.size());
        for (auto& w : words)
        {
            offsets.push_back (text.size());
            text += w.text.trim().toStdString();
            text += ' ';
        }

        const auto& patterns = personalInfoPatterns();
        for (size_t p = 0; p < patterns.size(); ++p)
        {
            for (auto& match : patternMatches (text, p, false))
            {
                const auto s = match.first;
                const auto e = match.second;
                const auto first = (size_t) (std::upper_bound (offsets.begin(), offsets.end(), s) - offsets.begin()) - 1;
                const auto lastAt = std::lower_bound (offsets.begin(), offsets.end(), e);
                const auto last = lastAt == offsets.begin() ? first : (size_t) (lastAt - offsets.begin()) - 1;

                const bool taken = std::any_of (spans.begin(), spans.end(), [&] (const PersonalSpan& span)
                                                { return span.firstWord <= last && span.lastWord >= first; });
                if (! taken)
                    spans.push_back ({ first, std::max (first, last), patterns[p].label, false,
                                       last > first && soundsLikeAnOrdinaryWord (words[last]),
                                       last > first && soundsLikeAnOrdinaryWord (words[first]) });
            }
        }
    }
} // namespace

const std::map<juce::String, juce::String>& numberWords()
{
    static const std::map<juce::String, juce::String> map = []
    {
        std::map<juce::String, juce::String> m;
        for (auto* w : { "zero", "oh", "nought", "o" })
            m[w] = "0";
        const char* units[] = { "one", "two", "three", "four", "five", "six", "seven", "eight", "nine" };
        for (int k = 0; k < 9; ++k)
            m[units[k]] = juce::String (k + 1);
        const char* teens[] = { "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                "fifteen", "sixteen", "seventeen", "eighteen", "nineteen" };
        for (int k = 0; k < 10; ++k)
            m[teens[k]] = juce::String (10 + k);
        const char* tens[] = { "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety" };
        for (int k = 0; k < 8; ++k)
            m[tens[k]] = juce::String (20 + 10 * k);
        m["hundred"] = "00";
        return m;
    }();
    return map;
}

const std::vector<PersonalInfoPattern>& personalInfoPatterns()
{
    static const std::vector<PersonalInfoPattern> patterns {
        { "Postcode", R"(\b[A-Z]{1,2}[0-9][A-Z0-9]?\s*[0-9][ABD-HJLNP-UW-Z]{2}\b)" },
        { "Eircode",
          R"(\b(?:[AC-FHKNPRTV-Y][0-9]{2}|D6W)\s*(?=[0-9AC-FHKNPRTV-Y]*[0-9])(?=[0-9AC-FHKNPRTV-Y]*[A-Z])[0-9AC-FHKNPRTV-Y]{4}\b)" },
        { "Address",
          R"(\b(?:[0-9]{1,5}|(?:[Tt]wenty|[Tt]hirty|[Ff]orty|[Ff]ifty|[Ss]ixty|[Ss]eventy|[Ee]ighty|[Nn]inety)(?:[- ](?:[Oo]ne|[Tt]wo|[Tt]hree|[Ff]our|[Ff]ive|[Ss]ix|[Ss]even|[Ee]ight|[Nn]ine))?|[Tt]en|[Ee]leven|[Tt]welve|[Tt]hirteen|[Ff]ourteen|[Ff]ifteen|[Ss]ixteen|[Ss]eventeen|[Ee]ighteen|[Nn]ineteen|[Oo]ne|[Tt]wo|[Tt]hree|[Ff]our|[Ff]ive|[Ss]ix|[Ss]even|[Ee]ight|[Nn]ine)\s+(?:[A-Z][a-z]+(?:\s+|-)){1,3}(?:Street|Road|Avenue|Lane|Close|Drive|Way|Court|Crescent|Place|Park|Square|Terrace|Walk|Mews|Gardens?|Boulevard|Grove|St|Rd|Ave)\b)" },
        // The same in a transcript without capitals: one to three name words
        // that are no small words of a sentence, then a street word that is
        // rarely anything else.
        { "Address",
          R"(\b(?:[0-9]{1,5}|(?:twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety)(?:[- ](?:one|two|three|four|five|six|seven|eight|nine))?|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|one|two|three|four|five|six|seven|eight|nine)\s+(?:(?!(?:the|a|an|of|to|and|or|in|on|at|by|my|our|your|his|her|their|is|was|for|with|this|that|it|we|they|you|i|minutes?|miles?|more|other)\b)[a-z]+(?:\s+|-)){1,3}(?:street|road|avenue|lane|crescent|terrace|boulevard|grove|mews|gardens)\b)" },
    };
    return patterns;
}

std::vector<std::pair<size_t, size_t>> patternMatches (const std::string& text, size_t pattern, bool plainScan)
{
    std::vector<std::pair<size_t, size_t>> found;
    const auto& compiled = compiledPatterns();
    if (pattern >= compiled.size())
        return found;
    const auto& re = compiled[pattern];

    if (plainScan)
    {
        for (std::sregex_iterator it (text.begin(), text.end(), re), end; it != end; ++it)
            found.emplace_back ((size_t) it->position (0), (size_t) (it->position (0) + it->length (0)));
        return found;
    }

    // The leftmost match starts at the first possible start where the
    // expression matches; the next search begins where a match ends.
    size_t from = 0;
    for (auto q : possibleStarts (text, pattern))
    {
        if (q < from)
            continue;
        auto flags = std::regex_constants::match_continuous;
        if (q > 0)
            flags |= std::regex_constants::match_prev_avail;
        std::smatch m;
        if (std::regex_search (text.cbegin() + (std::ptrdiff_t) q, text.cend(), m, re, flags))
        {
            const auto e = q + (size_t) m.length (0);
            found.emplace_back (q, e);
            from = e > q ? e : q + 1;
        }
    }
    return found;
}

bool looksLikeAmount (const juce::String& text)
{
    const auto t = text.trim().trimCharactersAtEnd (",.?!;:");
    if (t.containsAnyOf (juce::CharPointer_UTF8 ("\xc2\xa3$\xe2\x82\xac%")))
        return true;
    for (int p = 1; p + 1 < t.length(); ++p)
    {
        const auto c = t[p];
        if ((c == ',' || c == '.' || c == ':') && isAsciiDigit (t[p - 1]) && isAsciiDigit (t[p + 1]))
            return true;
    }
    return false;
}

juce::String numberWordDigits (const Word& word)
{
    if (looksLikeAmount (word.text))
        return {};
    const auto key = word.norm.removeCharacters ("-");
    const auto& map = numberWords();
    const auto found = map.find (key);
    if (found != map.end())
        return found->second;
    return allAsciiDigits (key) ? key : juce::String();
}

bool isDigitHomophone (const Word& word)
{
    return homophoneDigit (word.norm).isNotEmpty();
}

bool soundsLikeAnOrdinaryWord (const Word& word)
{
    static const juce::StringArray digits { "two", "four", "eight", "one", "oh", "o" };
    const auto isNamed = [&word] (const std::vector<const char*>& names)
    {
        return std::any_of (names.begin(), names.end(), [&word] (const char* name) { return word.norm.equalsIgnoreCase (name); });
    };
    return digits.contains (word.norm, true) || isNamed (capitalisedStreetWords()) || isNamed (lowerCaseStreetWords());
}

std::vector<PersonalSpan> findPersonalInfo (const std::vector<Word>& words)
{
    std::vector<PersonalSpan> spans;
    findPhoneNumbers (words, spans);
    findPatterns (words, spans);
    std::stable_sort (spans.begin(), spans.end(),
                      [] (const PersonalSpan& a, const PersonalSpan& b) { return a.firstWord < b.firstWord; });
    return spans;
}
} // namespace autoedit
