#include "asr_worker/SpokenNumbers.h"

#include "asr_worker/WavFile.h"
#include "asr_worker/Words.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace asr
{
namespace
{
// The loop of digit words splits one digit into two ("oh oh" over one "oh")
// where a few frames of it fit another better: a piece this short belongs
// to the digit it touches.
constexpr double shortestDigit = 0.06;

// "zero" ends on the sound of "oh": an "oh" this short right after it is
// that end heard as a digit of its own.
constexpr double shortestOhAfterZero = 0.15;

/** Whether word holds the sound of "oh": said before a number, it may be
    the number's first digit misheard ("so", "goal"), which the decode must
    be free to hear as a digit rather than as that word again (oh: the
    phones of "oh"). */
bool holdsOh (Recogniser& recogniser, const std::string& oh, const std::string& word)
{
    return ! oh.empty() && (" " + recogniser.pronunciation (word) + " ").find (" " + oh + " ") != std::string::npos;
}

bool isDigit (const OutputWord& word)
{
    const auto& digits = digitWords();
    return std::find (digits.begin(), digits.end(), word.text) != digits.end();
}

/** Gives each piece of a digit to the digit it touches. */
void joinSplitDigits (std::vector<OutputWord>& words)
{
    for (size_t i = 0; i < words.size();)
    {
        auto& w = words[i];
        const bool touchesNext = i + 1 < words.size() && isDigit (words[i + 1]) && words[i + 1].start - w.end < 0.005;
        const bool touchesLast = i > 0 && isDigit (words[i - 1]) && w.start - words[i - 1].end < 0.005;
        const bool endOfZero = touchesLast && w.text == "oh" && words[i - 1].text == "zero" && w.end - w.start < shortestOhAfterZero;
        if (endOfZero)
        {
            words[i - 1].end = w.end;
            words.erase (words.begin() + static_cast<long> (i));
            continue;
        }
        if (! isDigit (w) || w.end - w.start >= shortestDigit || ! (touchesNext || touchesLast))
        {
            ++i;
            continue;
        }
        if (touchesNext)
            words[i + 1].start = w.start;
        else
            words[i - 1].end = w.end;
        words.erase (words.begin() + static_cast<long> (i));
    }
}
} // namespace

const std::vector<std::string>& digitWords()
{
    static const std::vector<std::string> words { "oh", "zero", "one", "two", "three", "four", "five",
                                                  "six", "seven", "eight", "nine", "double", "triple" };
    return words;
}

std::vector<DigitStretch> readDigitStretchesFile (const std::string& path)
{
    std::vector<DigitStretch> stretches;
    if (path.empty())
        return stretches;
    std::ifstream in (path);
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream fields (line);
        DigitStretch stretch;
        if (! (fields >> stretch.start >> stretch.end >> stretch.before >> stretch.after))
            break;
        for (auto* word : { &stretch.before, &stretch.after })
            *word = *word == "-" ? std::string() : toLowerCase (*word);
        for (std::string word; fields >> word;)
            stretch.maybe.push_back (toLowerCase (word));
        if (stretch.end > stretch.start)
            stretches.push_back (std::move (stretch));
    }
    return stretches;
}

std::vector<OutputWord> listenForDigits (const std::vector<int16_t>& samples, int rate,
                                         const std::vector<DigitStretch>& stretches, Recogniser& recogniser)
{
    std::vector<OutputWord> heard;
    const auto total = static_cast<long> (samples.size());
    const auto oh = recogniser.pronunciation ("oh");
    for (const auto& stretch : stretches)
    {
        const auto first = std::clamp (static_cast<long> (stretch.start * rate), 0L, total);
        const auto audio = toFloats (samples, first, static_cast<long> (stretch.end * rate));

        LoopGrammar grammar;
        if (! stretch.before.empty())
            grammar.before.push_back (stretch.before);
        for (const auto& word : stretch.maybe)
            if (! holdsOh (recogniser, oh, word))
                grammar.maybe.push_back (word);
        grammar.loop = digitWords();
        if (! stretch.after.empty())
            grammar.after.push_back (stretch.after);
        const auto found = recogniser.decodeLoop (audio.data(), static_cast<int> (audio.size()), grammar);
        if (found.size() < grammar.before.size() + grammar.after.size() + 1
            || (! grammar.before.empty() && found.front().word != grammar.before.front())
            || (! grammar.after.empty() && found.back().word != grammar.after.back()))
            continue;

        const double s0 = static_cast<double> (first) / rate;
        std::vector<OutputWord> words;
        for (auto d = found.begin() + static_cast<long> (grammar.before.size());
             d != found.end() - static_cast<long> (grammar.after.size()); ++d)
        {
            OutputWord word;
            word.text = d->word;
            word.start = s0 + d->start;
            word.end = s0 + d->end;
            word.confidence = d->confidence;
            words.push_back (std::move (word));
        }
        joinSplitDigits (words);
        heard.insert (heard.end(), words.begin(), words.end());
    }
    return heard;
}
} // namespace asr
