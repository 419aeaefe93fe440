#pragma once

// Scores the trust benchmark's soft answers (bench/TrustSoftScripts.h): each
// word said softer than its speaker, taken out (half of it or more) or
// clipped (50 ms or more) by the applied cuts, per how much softer it was;
// how many of the calls ran as one voice; and the applied cuts of a sound no
// word was written for (the Sound kind, applied here as every kind is).
#include "bench/TrustCall.h"

#include "autoedit/Analysis.h"
#include "autoedit/CutList.h"

#include <cstdio>
#include <map>

namespace bench
{
class TrustSoftScore
{
public:
    void add (const TrustCall& call, const autoedit::Analysis& analysis, const std::vector<autoedit::Cut>& cuts)
    {
        const auto ranges = autoedit::removalRanges (analysis, cuts);
        bool any = false;
        for (const auto& w : call.words)
        {
            if (! (w.softerDb > 0.0f))
                continue;
            any = true;
            double gone = 0.0;
            for (const auto& r : ranges)
                gone += overlapOf (w.start, w.end, (double) r.first / analysis.rate, (double) r.second / analysis.rate);
            auto& level = levels[juce::roundToInt (w.softerDb)];
            ++level.said;
            const bool taken = gone >= 0.5 * (w.end - w.start), clipped = ! taken && gone >= 0.05;
            level.taken += taken ? 1 : 0;
            level.clipped += clipped ? 1 : 0;
            if (taken || clipped)
                std::printf ("  soft answer \"%s\" %.2f-%.2f, %d dB under, %s (%.2f s cut)\n", w.text.toRawUTF8(), w.start, w.end,
                             juce::roundToInt (w.softerDb), taken ? "TAKEN OUT" : "clipped", gone);
        }
        if (any)
        {
            for (const auto& cut : cuts)
                soundCuts += cut.kind == autoedit::Sound && ! autoedit::removalRanges (analysis, { cut }).empty() ? 1 : 0;
            ++calls;
            oneVoice += analysis.singleVoice == 1 ? 1 : 0;
        }
    }

    void print (const juce::String& what) const
    {
        if (calls == 0)
            return;
        std::printf ("\n%s, soft answers between two pauses (taken out / clipped of said), %d of %d calls run as one voice:\n",
                     what.toRawUTF8(), oneVoice, calls);
        int said = 0, taken = 0, clipped = 0;
        for (const auto& [db, level] : levels)
        {
            std::printf ("  %d dB under: %d / %d of %d\n", db, level.taken, level.clipped, level.said);
            said += level.said;
            taken += level.taken;
            clipped += level.clipped;
        }
        std::printf ("  every level: %d / %d of %d\n", taken, clipped, said);
        std::printf ("  applied Sound cuts: %d\n", soundCuts);
    }

private:
    struct Level
    {
        int said = 0, taken = 0, clipped = 0;
    };
    std::map<int, Level> levels; // by dB under the speaker
    int calls = 0, oneVoice = 0, soundCuts = 0;
};
} // namespace bench
