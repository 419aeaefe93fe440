#include "asr_worker/HeldFillers.h"

#include "asr_worker/HeldSound.h"
#include "asr_worker/Words.h"

#include <algorithm>

namespace asr
{
namespace
{
constexpr double rate = 16000.0;

// The decode hears a little either side of the held sound, so a word's
// opening and a filler's closing hum are inside what it decodes.
constexpr double margin = 0.1;

// A held sound lying under more words than this is speech, not a filler.
constexpr size_t mostWordsUnder = 2;

double overlapOf (double a0, double a1, double b0, double b1)
{
    return std::max (0.0, std::min (a1, b1) - std::max (a0, b0));
}
} // namespace

const std::vector<std::string>& heldFillerWords()
{
    static const std::vector<std::string> words { "uh", "um", "er" };
    return words;
}

const std::vector<std::string>& drawnOutWords()
{
    // "a" is left out: said as a schwa it is the filler "uh" sound for
    // sound, so it could only ever tie with it.
    static const std::vector<std::string> words { "the", "and", "or", "are", "i", "so", "to", "we", "my", "but",
                                                  "you", "they", "he", "she", "it", "is", "of", "in", "on", "that",
                                                  "then", "well", "this", "for", "with" };
    return words;
}

void listenForHeldFillers (std::vector<OutputWord>& words, const float* samples, int count, double t0, char who,
                           Recogniser& recogniser)
{
    const double t1 = t0 + count / rate;
    for (const auto& held : HeldSound::find (samples, count))
    {
        const double s0 = t0 + held.start, s1 = t0 + held.end;

        // The words the recogniser wrote over the held sound: half of each
        // word, or half of the sound, lies under the other.
        std::vector<size_t> under;
        double before = t0, after = t1;
        for (size_t i = 0; i < words.size(); ++i)
        {
            const auto& w = words[i];
            if (w.untimed)
                continue;
            const auto shared = overlapOf (w.start, w.end, s0, s1);
            if (shared > 0.0 && (shared >= 0.5 * (w.end - w.start) || shared >= 0.5 * (s1 - s0)))
                under.push_back (i);
            else if (w.end <= s1 && w.start < s0)
                before = std::max (before, w.end);
            else if (w.start >= s0 && w.end > s1)
                after = std::min (after, w.start);
        }
        if (under.size() > mostWordsUnder
            || std::any_of (under.begin(), under.end(), [&] (size_t i) { return isFiller (toLowerCase (normaliseWord (words[i].text))); }))
            continue;

        // A held sound low in the speaker's voice, as a filled pause is, is
        // decoded from where it starts: heard from a little before, the
        // opening consonant of a drawn-out word fits the silence or the last
        // word's end there ("the" for "uh", "term" for "um") and that word
        // wins over the filler. One held at its sentence's pitch may be a
        // drawn-out word, whose opening consonant lies just before it.
        const double from = held.low() ? s0 : std::min (s0, std::max (s0 - margin, before));
        const double to = std::max (s1, std::min (s1 + margin, after));
        const auto first = std::clamp (static_cast<int> ((from - t0) * rate), 0, count);
        const auto last = std::clamp (static_cast<int> ((to - t0) * rate), first, count);

        // The recogniser's words there, and the short words speakers draw
        // out while they think, are offered beside the fillers, and must
        // all lose: a speaker who draws out "are" or "the" holds one voiced
        // sound on a level pitch just as a filler is held, and only the word
        // itself, decoded against the fillers, tells the two apart. The
        // recogniser's own words alone are not enough: where it was unsure
        // it often wrote some other word ("with" for a drawn-out "the").
        auto choices = heldFillerWords();
        const auto fillerChoices = choices.size();
        choices.insert (choices.end(), drawnOutWords().begin(), drawnOutWords().end());
        std::string heard, written;
        float surest = -1.0f;
        bool allScored = true;
        for (const auto i : under)
        {
            heard += (heard.empty() ? "" : " ") + toLowerCase (normaliseWord (words[i].text));
            written += (written.empty() ? "" : " ") + words[i].text;
            surest = std::max (surest, words[i].confidence);
            allScored = allScored && words[i].confidence >= 0.0f;
        }
        if (! heard.empty() && std::find (choices.begin(), choices.end(), heard) == choices.end())
            choices.push_back (heard);
        const auto choice = recogniser.choose (samples + first, last - first, choices);
        if (choice.index < 0 || static_cast<size_t> (choice.index) >= fillerChoices
            || overlapOf (from + choice.start, from + choice.end, s0, s1) < 0.5 * (s1 - s0))
            continue;

        OutputWord filler;
        filler.text = choices[static_cast<size_t> (choice.index)];
        filler.start = std::max (from, std::min (s0, from + choice.start));
        filler.end = std::min (to, std::max (s1, from + choice.end));
        filler.added = true;
        filler.who = who;
        // What the recogniser wrote there goes with the filler, so the
        // editor can tell a filler found where nothing (or only a guess) was
        // heard from one found over a word the recogniser was sure of.
        filler.replaced = written;
        filler.replacedConfidence = allScored ? surest : -1.0f;
        for (auto i = under.rbegin(); i != under.rend(); ++i)
            words.erase (words.begin() + static_cast<long> (*i));
        const auto at = std::find_if (words.begin(), words.end(), [&] (const OutputWord& w) { return w.start > filler.start; });
        words.insert (at, std::move (filler));
    }
}
} // namespace asr
