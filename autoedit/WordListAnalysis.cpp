/*
 * Builds an Analysis from plain lines of text, so that cut planning can be run and its cuts
 * counted by kind without a recording. Words are laid on an even clock over silent audio, and the
 * level curve is written by hand from their times. The plan is then made with fixed options.
 */
#include "autoedit/WordListAnalysis.h"

#include "autoedit/CutPlanner.h"
#include "document/StoreWriter.h"

#include <algorithm>

namespace autoedit
{
namespace
{
    // One zeroed block of at most 65536 samples is appended repeatedly, the last time in part.
    // Returns null when the writer fails.
    LayoutPtr silence (juce::int64 length)
    {
        StoreWriter writer (1);
        std::vector<float> block ((size_t) std::min (length, (juce::int64) 65536), 0.0f);
        for (juce::int64 done = 0; done < length;)
        {
            const auto count = (int) std::min (length - done, (juce::int64) block.size());
            const float* channels[] = { block.data() };
            if (! writer.append (channels, count))
                return nullptr;
            done += count;
        }
        auto store = writer.finish();
        if (store == nullptr)
            return nullptr;
        return makeLayout ({ { store, 0, length } }, 1);
    }
} // namespace

Analysis makeWordListAnalysis (const std::vector<WordListLine>& lines, bool speakersKnown, int singleVoice)
{
    Analysis analysis;
    analysis.rate = 16000.0;
    analysis.channels = 1;

    // Words last 0.3 s with 0.1 s between them, across line ends too: two words start at 0.5 and
    // 0.9 s, and the whole lasts about 1.8 s.
    double t = 0.5;
    for (auto& line : lines)
    {
        for (auto& token : juce::StringArray::fromTokens (line.text, " ", "\""))
        {
            // Doubled spaces give empty tokens, which must not advance the clock.
            if (token.isEmpty())
                continue;
            Word word;
            word.start = t;
            word.end = t + 0.3;
            word.text = token;
            word.norm = normaliseWord (token);
            word.presenter = line.presenter;
            analysis.words.push_back (word);
            t += 0.4;
        }
    }
    t += 0.5;

    analysis.length = (juce::int64) (t * 16000.0);
    analysis.audio = silence (analysis.length);

    // One value per 10 ms: a word at 0.5 to 0.8 s raises entries 50 to 79.
    analysis.level.assign ((size_t) (int) (t * 100.0), -60.0f);
    for (auto& w : analysis.words)
        for (auto k = (size_t) (int) (w.start * 100.0); k < (size_t) (int) (w.end * 100.0) && k < analysis.level.size(); ++k)
            analysis.level[k] = -20.0f;

    // Lies between the gaps' -60 and the words' -20.
    analysis.quietDb = -40.0f;
    analysis.speechDb = -20.0f;
    analysis.roomDb = -60.0f;
    analysis.speakersKnown = speakersKnown;
    analysis.singleVoice = singleVoice;
    return analysis;
}

int countCutsOfKind (const std::vector<Cut>& cuts, int kind)
{
    return (int) std::count_if (cuts.begin(), cuts.end(), [kind] (const Cut& c) { return c.kind == kind; });
}

PlanOptions selfTestPlanOptions()
{
    PlanOptions options;
    options.breathsCutOut = 0;
    options.swearingBleeped = true;
    options.personalBleeped = false;
    const auto on = allKindsOn();
    std::copy (on.begin(), on.end(), options.kindOn);
    return options;
}

// mode goes both into the analysis, as singleVoice, and to planCuts().
int countPlannedCuts (const std::vector<WordListLine>& lines, bool speakersKnown, int mode, int kind)
{
    const auto analysis = makeWordListAnalysis (lines, speakersKnown, mode);
    return countCutsOfKind (planCuts (analysis, 1, mode, selfTestPlanOptions()), kind);
}
} // namespace autoedit
