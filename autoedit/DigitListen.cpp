#include "autoedit/DigitListen.h"

#include "autoedit/ChildProcess.h"
#include "autoedit/ListeningOutput.h"
#include "autoedit/PersonalInfo.h"
#include "autoedit/PlannerWork.h"

#include <algorithm>
#include <limits>

namespace autoedit
{
namespace
{
    // How far before the number the stretch may reach back over unsure words:
    // a spoken "oh" and a word it ran into take well under this.
    constexpr double farthestBack = 1.2;

    // A word further off than this from the digits does not hold the decode:
    // the stretch would hold speech the digits cannot say.
    constexpr double closestAnchor = 0.6;

    // With no word to hold it, the decode hears this much beyond the digits.
    constexpr double margin = 0.3;

    // A digit said takes at least this long; one the decode fits into less
    // time than the first decode left free before the number is a digit it
    // made up between two words.
    constexpr double shortestSaidDigit = 0.15;

    // How far the decode may move a boundary the first decode drew.
    constexpr double boundaryShift = 0.05;

    // A word the decode begins this close to where a stretch with no word to
    // hold it begins was already sounding there.
    constexpr double cutOffAtStart = 0.03;

    bool isRepeatWord (const Word& w) { return w.norm == "double" || w.norm == "triple"; }

    /** Where the decode heard a number's opening "oh" or "zero" (or the
        "double" before it) after a digit, among the words it heard before
        the number; heard.end() if it heard none so. The first decode misses
        that "oh", which is what the decode is run to find, and a digit it
        heard before it lies where the speaker said the word before the
        number ("is", "on"), which a decode held to digits can only write as
        one. Every digit heard counts here, short ones too: a spoken "oh"
        can take under a tenth of a second, and a digit made up before it
        tells only that the word before is there. */
    std::vector<Word>::const_iterator openingZeroAfterADigit (const std::vector<Word>& heard)
    {
        auto opening = std::find_if (heard.begin(), heard.end(), [] (const Word& w) { return numberWordDigits (w) == "0"; });
        if (opening == heard.end())
            return opening;
        if (opening != heard.begin() && isRepeatWord (*(opening - 1)))
            --opening;
        const auto digitBefore = std::any_of (heard.begin(), opening, [] (const Word& w) { return numberWordDigits (w).isNotEmpty() || isRepeatWord (w); });
        return digitBefore ? opening : heard.end();
    }
} // namespace

std::vector<DigitStretch> digitStretches (const std::vector<Word>& words)
{
    std::vector<DigitStretch> stretches;
    const auto scoresWords = scoresItsWords (words);
    for (const auto& span : findPersonalInfo (words))
    {
        if (span.label != "Phone number")
            continue;
        DigitStretch s;
        s.firstWord = span.firstWord;
        s.numberWord = span.firstWord;
        s.endWord = span.lastWord + 1;
        while (s.firstWord > 0 && ! recogniserSure (words[s.firstWord - 1], scoresWords)
               && words[span.firstWord].start - words[s.firstWord - 1].start <= farthestBack)
            --s.firstWord;

        const auto& first = words[s.firstWord];
        const auto& last = words[span.lastWord];
        if (s.firstWord > 0 && first.start - words[s.firstWord - 1].end < closestAnchor)
            s.before = (int) s.firstWord - 1;
        if (s.endWord < words.size() && words[s.endWord].start - last.end < closestAnchor)
            s.after = (int) s.endWord;
        s.start = s.before >= 0 ? words[(size_t) s.before].start
                                : std::max (s.firstWord > 0 ? words[s.firstWord - 1].end : 0.0, first.start - margin);
        s.end = s.after >= 0 ? words[(size_t) s.after].end
                             : std::min (s.endWord < words.size() ? words[s.endWord].start : last.end + margin, last.end + margin);
        // Of two numbers that close, the first alone is heard again, so
        // each word heard belongs to one stretch.
        if (! stretches.empty() && (s.firstWord < stretches.back().endWord || s.start < stretches.back().end))
            continue;
        stretches.push_back (s);
    }
    return stretches;
}

juce::StringArray digitStretchLines (const std::vector<Word>& words, const std::vector<DigitStretch>& stretches)
{
    juce::StringArray lines;
    const auto wordAt = [&words] (int i) { return i >= 0 ? words[(size_t) i].norm.toLowerCase() : juce::String ("-"); };
    for (const auto& s : stretches)
    {
        auto line = juce::String (s.start, 3) + " " + juce::String (s.end, 3) + " " + wordAt (s.before) + " " + wordAt (s.after);
        for (auto i = s.firstWord; i < s.numberWord; ++i)
            line << " " << wordAt ((int) i);
        lines.add (line);
    }
    return lines;
}

void putInDigits (std::vector<Word>& words, const std::vector<DigitStretch>& stretches, const std::vector<Word>& heard)
{
    // Later stretches first, so the indices of earlier ones still hold.
    for (auto s = stretches.rbegin(); s != stretches.rend(); ++s)
    {
        // The time the first decode left to the unsure words before the
        // number, or to nothing: only there can a digit it missed be.
        const auto freeFrom = s->before >= 0 ? words[(size_t) s->before].end : s->start;
        const auto numberFrom = words[s->numberWord].start;
        std::vector<Word> beforeNumber;
        for (const auto& w : heard)
            if (w.start >= s->start - 0.01 && w.end <= numberFrom + boundaryShift)
                beforeNumber.push_back (w);

        // A digit is taken where it lies in that time, and was said there:
        // one made up over the word before, or from the tail of a word left
        // out, lies where no digit was said, and one fitted into too little
        // time between two words was made up there.
        const auto lies = [&] (const Word& w)
        {
            if (w.start < freeFrom - boundaryShift)
                return false;
            // With no word before to hold it, the stretch begins a little
            // before the unsure words, in time the first decode gave to
            // no word; a sound already going there is the tail of a word
            // it left out ("on" before "oh"), which the decode, held to
            // digits, can only write as a digit.
            return ! (s->before < 0 && s->start > 0.0 && w.start < s->start + cutOffAtStart);
        };
        const auto saidLongEnough = [&] (const Word& w)
        {
            return std::min (w.end, numberFrom) - std::max (w.start, freeFrom) >= shortestSaidDigit;
        };

        // Heard after a digit, the number's opening "oh" or "zero" starts
        // it, however short: the digits before it are the word before the
        // number, and the first decode's words there stay instead.
        std::vector<Word> leading;
        int digits = 0;
        auto from = beforeNumber.cbegin();
        const auto opening = openingZeroAfterADigit (beforeNumber);
        if (opening != beforeNumber.cend() && lies (*opening))
        {
            for (auto i = s->firstWord; i < s->numberWord; ++i)
                if (words[i].end <= opening->start + boundaryShift)
                    leading.push_back (words[i]);
            for (from = opening; from != beforeNumber.cend(); ++from)
            {
                leading.push_back (*from);
                if (numberWordDigits (*from) == "0")
                {
                    ++digits;
                    ++from;
                    break;
                }
            }
        }
        for (; from != beforeNumber.cend(); ++from)
        {
            if (numberWordDigits (*from).isNotEmpty())
            {
                if (! lies (*from) || ! saidLongEnough (*from))
                    continue;
                ++digits;
            }
            leading.push_back (*from);
        }
        if (digits == 0)
            continue;

        // The number's own words stay as the first decode heard them: the
        // digit decode makes up digits inside a number as readily as it
        // finds a missed one before it.
        const auto presenter = words[s->numberWord].presenter;
        for (auto& w : leading)
            w.presenter = presenter;
        if (s->before >= 0)
        {
            auto& w = words[(size_t) s->before];
            w.end = std::max (w.start + 0.02, std::min (w.end, leading.front().start));
        }
        words.erase (words.begin() + (long) s->firstWord, words.begin() + (long) s->numberWord);
        words.insert (words.begin() + (long) s->firstWord, leading.begin(), leading.end());
    }
}

bool listenAgainForDigits (std::vector<Word>& words, const juce::StringArray& workerArguments, const juce::File& stretchFile,
                           const std::function<bool()>& keepGoing)
{
    const auto stretches = digitStretches (words);
    if (stretches.empty())
        return true;
    if (! keepGoing())
        return false;
    stretchFile.replaceWithText (linesText (digitStretchLines (words, stretches)), false, false, nullptr);
    auto arguments = workerArguments;
    arguments.addArray ({ "--threads", "1", "--digits", stretchFile.getFullPathName() });
    juce::String resultLine;
    const auto worker = runChildProcess (arguments, [&] (const juce::String& line)
                                         {
                                             if (line.startsWithChar ('{'))
                                                 resultLine = line;
                                             return keepGoing();
                                         });
    if (worker.terminated)
        return false;
    const auto result = juce::JSON::parse (resultLine);
    if (worker.exitCode != 0 || ! result.hasProperty ("words"))
    {
        juce::Logger::writeToLog ("Auto Edit: listening again for a number's digits gave nothing (exit "
                                  + juce::String (worker.exitCode) + "): " + worker.output.getLastCharacters (300));
        return true;
    }
    putInDigits (words, stretches, readWorkerWords (result, std::numeric_limits<double>::max()));
    return true;
}
} // namespace autoedit
