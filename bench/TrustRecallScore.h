#pragma once

// What the trust benchmark's plans take out of what should go: planted swear
// words bleeped by an applied cut, and spoken phone numbers cut from their
// first digit (a number whose first digit stays audible gives half of it
// away) and to their last word (either word may instead be listed, off, for
// the producer); and beside them what the kept word said right after a number
// loses to the cuts. Sums per set and noise floor, and prints them beside the harm.
#include "bench/TrustCall.h"

#include "autoedit/Analysis.h"
#include "autoedit/CutList.h"

#include <cstdio>
#include <map>
#include <utility>

namespace bench
{
class TrustRecallScore
{
public:
    void add (const juce::String& set, int floorDb, const TrustCall& call, const autoedit::Analysis& analysis,
              const std::vector<autoedit::Cut>& cuts)
    {
        auto& sum = totals[{ set, floorDb }];
        for (const auto& e : call.events)
        {
            if (e.type == "swear")
                countSwear (e, analysis, cuts, sum);
            else if (e.type == "personal")
                countNumber (call, e, analysis, cuts, sum);
        }
    }

    /** Per set and floor, then per floor over every set; nothing when no
        recording held a swear word or a number. */
    void print (const juce::String& synthesizer) const
    {
        std::map<int, Totals> perFloor;
        for (const auto& [key, t] : totals)
            perFloor[key.second].addFrom (t);
        if (std::none_of (perFloor.begin(), perFloor.end(), [] (const auto& f) { return f.second.swears + f.second.numbers > 0; }))
            return;
        std::printf ("\n%s, what should go (swear words bleeped by an applied cut; numbers cut from their first digit, on the"
                     " studio's band and down the line):\n", synthesizer.toRawUTF8());
        for (const auto& [key, t] : totals)
            std::printf ("  %s at %d dBFS: swears bleeped %d of %d (%d listed off%s); numbers from the first digit %d of %d wide, %d of %d line"
                         " (%d more listed off); to the last word %d of %d (%d more listed off); the word after a number clipped"
                         " (50 ms or half) %d of %d, most %.0f ms\n",
                         key.first.toRawUTF8(), key.second, t.swearsBleeped, t.swears, t.swearsOff, t.reasonsText().toRawUTF8(),
                         t.numbersFromFirst[0], t.numbers - t.lineNumbers, t.numbersFromFirst[1], t.lineNumbers, t.numbersFirstListed, t.numbersToLast,
                         t.numbers, t.numbersLastListed, t.nextWordsClipped, t.nextWords, 1000.0 * t.nextWordMostCut);
        std::printf ("  floor | swears bleeped | numbers cut from their first digit (wide / line)\n");
        for (const auto& [floorDb, t] : perFloor)
            std::printf ("  %d | %d of %d | %d of %d (%d of %d / %d of %d)\n", floorDb, t.swearsBleeped, t.swears,
                         t.numbersFromFirst[0] + t.numbersFromFirst[1], t.numbers, t.numbersFromFirst[0], t.numbers - t.lineNumbers,
                         t.numbersFromFirst[1], t.lineNumbers);
    }

private:
    struct Totals
    {
        int swears = 0, swearsBleeped = 0, swearsOff = 0;
        int numbers = 0, lineNumbers = 0;
        int numbersFromFirst[2] {}; // wide band, line
        int numbersFirstListed = 0; // the first word listed off instead
        int numbersToLast = 0, numbersLastListed = 0; // the last word cut by an applied cut, or listed off
        int nextWords = 0, nextWordsClipped = 0; // the kept word right after a number
        double nextWordMostCut = 0.0;
        std::map<juce::String, int> offReasons;

        void addFrom (const Totals& t)
        {
            swears += t.swears; swearsBleeped += t.swearsBleeped; swearsOff += t.swearsOff;
            numbers += t.numbers; lineNumbers += t.lineNumbers;
            numbersFromFirst[0] += t.numbersFromFirst[0]; numbersFromFirst[1] += t.numbersFromFirst[1];
            numbersFirstListed += t.numbersFirstListed;
            numbersToLast += t.numbersToLast; numbersLastListed += t.numbersLastListed;
            nextWords += t.nextWords; nextWordsClipped += t.nextWordsClipped; nextWordMostCut = std::max (nextWordMostCut, t.nextWordMostCut);
            for (const auto& [reason, count] : t.offReasons)
                offReasons[reason] += count;
        }

        juce::String reasonsText() const
        {
            juce::String text;
            for (const auto& [reason, count] : offReasons)
                text << ", " << count << " \"" << reason << "\"";
            return text;
        }
    };

    std::map<std::pair<juce::String, int>, Totals> totals; // set, floor

    static bool applied (const autoedit::Cut& cut) { return cut.on && cut.applicable; }

    static juce::String heardAround (const autoedit::Analysis& analysis, double start, double end)
    {
        juce::String heard;
        for (const auto& w : analysis.words)
            if (w.end > start - 0.3 && w.start < end + 0.3)
                heard << w.text << (w.confidence >= 0.0f ? "(" + juce::String (w.confidence, 2) + ")" : juce::String()) << " ";
        return heard.trim();
    }

    /** Bleeped: an applied swearing cut covers half of the word or more. */
    static void countSwear (const Event& e, const autoedit::Analysis& analysis, const std::vector<autoedit::Cut>& cuts, Totals& sum)
    {
        ++sum.swears;
        const autoedit::Cut* listed = nullptr;
        for (const auto& cut : cuts)
        {
            if (cut.kind != autoedit::Swearing || overlapOf (cut.start, cut.end, e.start, e.end) < 0.5 * (e.end - e.start))
                continue;
            if (applied (cut))
            {
                ++sum.swearsBleeped;
                return;
            }
            listed = &cut;
        }
        if (listed != nullptr)
        {
            ++sum.swearsOff;
            sum.offReasons[listed->offReason] += 1;
        }
        std::printf ("  swear %.2f-%.2f not bleeped (%s), heard: %s\n", e.start, e.end,
                     listed != nullptr ? ("listed off: " + listed->offReason).toRawUTF8() : "not listed",
                     heardAround (analysis, e.start, e.end).toRawUTF8());
    }

    /** The kept word said right after the number (within 0.35 s): what the
        applied removals take of it, a clip when 50 ms or half of it. */
    static void countWordAfter (const TrustCall& call, const Event& e, const autoedit::Analysis& analysis,
                                const std::vector<autoedit::Cut>& cuts, Totals& sum)
    {
        const auto next = std::find_if (call.words.begin(), call.words.end(), [&e] (const TruthWord& w) { return w.start >= e.end - 0.001; });
        if (next == call.words.end() || ! next->kept || next->start - e.end > 0.35)
            return;
        ++sum.nextWords;
        double gone = 0.0;
        for (const auto& r : autoedit::removalRanges (analysis, cuts))
            gone += overlapOf (next->start, next->end, (double) r.first / analysis.rate, (double) r.second / analysis.rate);
        sum.nextWordMostCut = std::max (sum.nextWordMostCut, gone);
        if (gone >= std::min (0.05, 0.5 * (next->end - next->start)))
        {
            ++sum.nextWordsClipped;
            std::printf ("  the word after the number at %.2f, \"%s\" %.2f-%.2f, loses %.0f ms\n", e.start, next->text.toRawUTF8(),
                         next->start, next->end, 1000.0 * gone);
        }
    }

    /** How much of a word said the applied personal-information removals
        take out, and how much the ones listed off cover. */
    static std::pair<double, double> personalCutsOver (const TruthWord& w, const autoedit::Analysis& analysis,
                                                       const std::vector<autoedit::Cut>& cuts)
    {
        double gone = 0.0, listed = 0.0;
        for (const auto& cut : cuts)
        {
            if (cut.kind != autoedit::PersonalInfo)
                continue;
            if (! applied (cut))
            {
                listed += overlapOf (w.start, w.end, cut.start, cut.end);
                continue;
            }
            for (const auto& r : autoedit::removalRanges (analysis, { cut }))
                gone += overlapOf (w.start, w.end, (double) r.first / analysis.rate, (double) r.second / analysis.rate);
        }
        return { gone, listed };
    }

    /** The number's last word said: half of it or more taken out by the
        applied personal-information removals, or else covered by a listed
        personal-information cut left off. */
    static void countLastWord (const TrustCall& call, const Event& e, const autoedit::Analysis& analysis,
                               const std::vector<autoedit::Cut>& cuts, Totals& sum)
    {
        const TruthWord* last = nullptr;
        for (const auto& w : call.words)
            if (w.start >= e.start - 0.001 && w.end <= e.end + 0.001)
                last = &w;
        if (last == nullptr)
            return;
        const auto [gone, listed] = personalCutsOver (*last, analysis, cuts);
        const auto half = 0.5 * (last->end - last->start);
        if (gone >= half)
        {
            ++sum.numbersToLast;
            return;
        }
        if (gone + listed >= half)
            ++sum.numbersLastListed;
        std::printf ("  number at %.2f not cut to its last word \"%s\"%s, heard: %s\n", e.start, last->text.toRawUTF8(),
                     gone + listed >= half ? " (listed off)" : "",
                     heardAround (analysis, std::max (e.start, e.end - 1.5), e.end).toRawUTF8());
    }

    /** From the first digit: applied personal-information removals take out
        half of the number's first word or more; or else listed off, a
        personal-information cut left off covers the rest of that half. */
    static void countNumber (const TrustCall& call, const Event& e, const autoedit::Analysis& analysis,
                             const std::vector<autoedit::Cut>& cuts, Totals& sum)
    {
        const auto first = std::find_if (call.words.begin(), call.words.end(), [&e] (const TruthWord& w) { return w.start >= e.start - 0.001; });
        if (first == call.words.end())
            return;
        const int line = first->presenter ? 0 : 1;
        ++sum.numbers;
        sum.lineNumbers += line;
        countWordAfter (call, e, analysis, cuts, sum);
        countLastWord (call, e, analysis, cuts, sum);
        const auto [gone, listed] = personalCutsOver (*first, analysis, cuts);
        const auto half = 0.5 * (first->end - first->start);
        if (gone >= half)
        {
            ++sum.numbersFromFirst[line];
            return;
        }
        if (gone + listed >= half)
            ++sum.numbersFirstListed;
        std::printf ("  number at %.2f (%s) not cut from its first digit \"%s\"%s, heard: %s\n", e.start, line ? "line" : "wide band",
                     first->text.toRawUTF8(), gone + listed >= half ? " (listed off)" : "",
                     heardAround (analysis, e.start, std::min (e.end, e.start + 1.5)).toRawUTF8());
    }
};
} // namespace bench
