/*
 * Each run goes through add(), which converts the planner's removal ranges from samples to
 * seconds, measures how far they overlap the true words and events, and prints every fault as it
 * is found. The counts go into a Totals entry keyed by set and noise floor, which the static
 * helpers for planted events and speaker frames also fill. print() reads those entries without
 * changing them and merges them into a second table per floor. Its figures therefore cover just
 * the runs added before it is called.
 */
#pragma once

// Scores Auto Edit's plan for one of the trust benchmark's recordings against
// what was really said, prints what went wrong in it, and sums the scores per
// set and noise floor for the totals at the end.
#include "bench/TrustCall.h"
#include "bench/TrustRoomNoise.h"

#include "autoedit/Analysis.h"
#include "autoedit/CutList.h"

#include <cstdio>
#include <map>

namespace bench
{
// The synthesizer's name comes in only at print(), and the keys do not hold it, so runs of two
// synthesizers added to one object would be summed together.
class TrustScore
{
public:
    /** Scores one run and prints what went wrong in it. */
    void add (const juce::String& set, int floorDb, const TrustCall& call, const autoedit::Analysis& analysis,
                const std::vector<autoedit::Cut>& cuts, double runSeconds)
    {
        // The first run of a set and floor creates its entry with every counter at zero. The
        // reference goes on to the helpers below, so all of them write to the same entry.
        auto& sum = totals[{ set, floorDb }];
        const auto rate = analysis.rate;
        sum.runs += 1;
        if (! call.phoneIn)
        {
            ++sum.oneVoiceRuns;
            // Any value of singleVoice other than 1 counts as having been run as a phone-in.
            sum.oneVoiceAsPhoneIn += analysis.singleVoice != 1 ? 1 : 0;
        }
        sum.callSeconds += call.length;
        sum.runSeconds += runSeconds;

        // Kept pieces the applied removals take out (half or more of one), and
        // drawn-out words they cut into at all (50 ms or more).
        const auto ranges = autoedit::removalRanges (analysis, cuts);
        // Overlaps are summed over all ranges, so two short cuts in one word count together. For a
        // kept word at 1.00-1.40, 0.25 s gone passes the half (0.20 s) and counts as taken out,
        // while 0.06 s gone does not, but still counts as a cut if the word is drawn out.
        for (const auto& w : call.words)
        {
            if (! w.kept)
                continue;
            double gone = 0.0;
            for (const auto& r : ranges)
                gone += overlapOf (w.start, w.end, (double) r.first / rate, (double) r.second / rate);
            ++sum.keptWords;
            if (gone >= 0.5 * (w.end - w.start))
            {
                ++sum.keptRemoved;
                std::printf ("  kept word taken out: \"%s\" %.2f-%.2f\n", w.text.toRawUTF8(), w.start, w.end);
            }
            if (w.drawnOut)
            {
                ++sum.drawnWords;
                sum.drawnCut += gone >= 0.05 ? 1 : 0;
            }
        }

        // Applied cuts that remove 50 ms or more of a kept piece.
        for (const auto& cut : cuts)
        {
            // Each cut is tried alone. One that yields no range removes nothing, so it stays out
            // of the applied count and of every percentage taken from it.
            if (autoedit::removalRanges (analysis, { cut }).empty())
                continue;
            ++sum.applied;
            if (cut.kind == autoedit::Filler)
            {
                ++sum.appliedFillers;
                // Set against appliedFillers, this shows how many applied filler cuts touched a
                // planted filler at all. It counts cuts, whereas fillersCut further down counts
                // planted fillers.
                sum.appliedRealFillers += plantedUnder (call, "filler", cut.start, cut.end) ? 1 : 0;
            }
            if (cut.kind == autoedit::Repeat)
            {
                ++sum.appliedRepeats;
                sum.appliedRealRepeats += plantedUnder (call, "retake", cut.start, cut.end) ? 1 : 0;
            }
            // This compares the cut's own start and end with the words, not its removal ranges as
            // the loop above does. The search stops at the first kept word hit, so a cut that
            // clips three words is one harmful cut, and the quiet-turn mark and the printed word
            // come from that first one.
            const auto hit = std::find_if (call.words.begin(), call.words.end(), [&cut] (const TruthWord& w)
                                           { return w.kept && overlapOf (cut.start, cut.end, w.start, w.end) >= 0.05; });
            if (hit == call.words.end())
                continue;
            ++sum.harmful;
            sum.harmfulQuiet += call.inQuietTurn (*hit) ? 1 : 0;
            sum.harmfulByKind[cut.kind] += 1;
            std::printf ("  harmful %s %.2f-%.2f \"%s\" clips \"%s\" %.2f-%.2f%s%s\n", autoedit::cutKindName (cut.kind, false).toRawUTF8(),
                         cut.start, cut.end, cut.label.toRawUTF8(), hit->text.toRawUTF8(), hit->start, hit->end,
                         hit->drawnOut ? " (drawn out)" : "", call.inQuietTurn (*hit) ? " (quiet turn)" : "");
        }

        // Planted fillers that applied filler cuts take out (half or more of one).
        for (const auto& e : call.events)
        {
            if (e.type != "filler")
                continue;
            // Only Filler cuts add up here. A planted filler covered by a Sound cut can count as
            // found in countPlantedEvents and still not be counted as cut here.
            double gone = 0.0;
            for (const auto& cut : cuts)
                if (cut.kind == autoedit::Filler)
                    for (const auto& r : autoedit::removalRanges (analysis, { cut }))
                        gone += overlapOf (e.start, e.end, (double) r.first / rate, (double) r.second / rate);
            sum.fillersCut += gone >= 0.5 * (e.end - e.start) ? 1 : 0;
        }

        countPlantedEvents (call, analysis, cuts, sum);
        sum.pauseSeconds.add (call, analysis, cuts);
        // A one-voice recording has no two speakers to tell apart. Its frame counts stay at zero,
        // which print() takes as the sign to leave the speaker line out or show a dash.
        if (call.phoneIn)
            countSpeakerFrames (call, analysis, sum);

        int unsure = 0;
        for (const auto& cut : cuts)
            unsure += cut.offReason.isNotEmpty() ? 1 : 0;
        std::printf ("  cuts listed %d (%d unticked with a reason)%s\n", (int) cuts.size(), unsure,
                     ! call.phoneIn && analysis.singleVoice != 1 ? "; one voice RUN AS PHONE-IN" : "");
        // Pushes this run's lines out at once, so progress shows during a long benchmark even when
        // stdout is buffered into a file or pipe.
        std::fflush (stdout);
    }

    /** The totals per set and floor, then per floor over every set. */
    void print (const juce::String& synthesizer) const
    {
        // An empty whole gives 0 rather than a division by zero. Starting with 100.0 makes the
        // division a floating-point one, so 1 of 8 gives 12.5.
        const auto pct = [] (int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
        std::printf ("\n%s, per set and noise floor:\n", synthesizer.toRawUTF8());
        // Built afresh on every call from the per-set entries, so printing twice does not double
        // anything.
        std::map<int, Totals> perFloor;
        for (const auto& [key, t] : totals)
        {
            perFloor[key.second].addFrom (t);
            std::printf ("\n%s at %d dBFS (%d runs):\n", key.first.toRawUTF8(), key.second, t.runs);
            std::printf ("  kept words taken out by applied cuts  %d of %d = %.2f %%\n", t.keptRemoved, t.keptWords, pct (t.keptRemoved, t.keptWords));
            std::printf ("  applied cuts clipping a kept word     %d of %d = %.1f %% (%d in the quiet turn)%s\n", t.harmful, t.applied,
                         pct (t.harmful, t.applied), t.harmfulQuiet, t.kindsText().toRawUTF8());
            if (t.drawnWords > 0)
                std::printf ("  drawn-out words cut by applied cuts   %d of %d\n", t.drawnCut, t.drawnWords);
            if (t.oneVoiceRuns > 0)
                std::printf ("  one voice run as Phone-in             %d of %d\n", t.oneVoiceAsPhoneIn, t.oneVoiceRuns);
            std::printf ("  planted pauses found                  %d of %d (cut: %s)\n", t.pausesFound, t.pauses, t.pauseSeconds.text().toRawUTF8());
            std::printf ("  held fillers: listed %d of %d, taken out by applied filler cuts %d; applied filler cuts %d, %d on a planted filler\n",
                         t.fillersFound, t.fillers, t.fillersCut, t.appliedFillers, t.appliedRealFillers);
            std::printf ("  applied repeat cuts %d, %d on a planted retake; listed retakes %d of %d, phone numbers %d of %d, interjections %d of %d\n",
                         t.appliedRepeats, t.appliedRealRepeats, t.retakesFound, t.retakes, t.phonesFound, t.phones, t.interjectionsFound,
                         t.interjections);
            // Frames given the other speaker are what remains after the other two counts: of 1000
            // frames with 985 right and 5 in no turn, 10 went to the other speaker.
            if (t.frames > 0)
                std::printf ("  speaker frames right                  %d of %d = %.1f %% (%d given the other speaker, %d in no turn)\n", t.framesRight,
                             t.frames, pct (t.framesRight, t.frames), t.frames - t.framesRight - t.framesInNoTurn, t.framesInNoTurn);
            // A factor below 1 is faster than real time: 30 s of work for 60 s of recordings
            // prints 0.50x.
            std::printf ("  run time %.1f s for %.1f s of recordings = %.2fx\n", t.runSeconds, t.callSeconds,
                         t.callSeconds > 0.0 ? t.runSeconds / t.callSeconds : 0.0);
        }
        // The targets are only printed for the reader to hold the table against; no code here
        // compares the figures with them.
        std::printf ("\n%s, every set (targets: harmful at most 2 %% of applied cuts, none in the quiet turn; drawn-out words cut 0;"
                     " one voice never run as Phone-in; speaker frames at least 99 %%; every planted pause found):\n",
                     synthesizer.toRawUTF8());
        std::printf ("  floor | harmful applied cuts | quiet turn | drawn-out cut | one voice as Phone-in | speaker frames | pauses | held fillers listed / applied | pause seconds cut\n");
        // The text joined for the speaker column is a temporary that lives until the whole printf
        // call ends, so the pointer taken from it stays valid while it is printed.
        for (const auto& [floorDb, t] : perFloor)
            std::printf ("  %d | %d of %d (%.1f %%) | %d | %d of %d | %d of %d | %s | %d of %d | %d of %d / %d | %s\n", floorDb, t.harmful,
                         t.applied, pct (t.harmful, t.applied), t.harmfulQuiet, t.drawnCut, t.drawnWords, t.oneVoiceAsPhoneIn,
                         t.oneVoiceRuns, t.frames > 0 ? (juce::String (pct (t.framesRight, t.frames), 1) + " % (" + juce::String (t.frames - t.framesRight - t.framesInNoTurn)
                                                       + " other speaker)").toRawUTF8()
                                                  : "-",
                         t.pausesFound, t.pauses, t.fillersFound, t.fillers, t.fillersCut, t.pauseSeconds.text().toRawUTF8());
    }

private:
    // The sums for one set and floor, or for one floor over all sets. Each "found", "cut" or
    // "removed" count is a part of the count it is printed against, so both must be raised under
    // the same conditions.
    struct Totals
    {
        int runs = 0, oneVoiceRuns = 0, oneVoiceAsPhoneIn = 0;
        int keptWords = 0, keptRemoved = 0, applied = 0, harmful = 0, harmfulQuiet = 0, drawnWords = 0, drawnCut = 0;
        int pauses = 0, pausesFound = 0, fillers = 0, fillersFound = 0, retakes = 0, retakesFound = 0, phones = 0, phonesFound = 0;
        int interjections = 0, interjectionsFound = 0;
        int appliedFillers = 0, appliedRealFillers = 0, appliedRepeats = 0, appliedRealRepeats = 0, fillersCut = 0;
        // Right and in-no-turn frames never overlap, so together they are at most the number of
        // frames, and the remainder print() works out cannot go negative.
        int framesRight = 0, framesInNoTurn = 0, frames = 0;
        double callSeconds = 0.0, runSeconds = 0.0;
        // Every harmful cut raises exactly one kind, so these counts add up to harmful.
        std::map<int, int> harmfulByKind;
        PauseSeconds pauseSeconds;

        // A counter added to Totals must be added here too; otherwise it shows in the per-set
        // blocks but stays zero in the table per floor.
        void addFrom (const Totals& t)
        {
            runs += t.runs; oneVoiceRuns += t.oneVoiceRuns; oneVoiceAsPhoneIn += t.oneVoiceAsPhoneIn;
            keptWords += t.keptWords; keptRemoved += t.keptRemoved; applied += t.applied; harmful += t.harmful;
            harmfulQuiet += t.harmfulQuiet; drawnWords += t.drawnWords; drawnCut += t.drawnCut;
            pauses += t.pauses; pausesFound += t.pausesFound; fillers += t.fillers; fillersFound += t.fillersFound;
            retakes += t.retakes; retakesFound += t.retakesFound; phones += t.phones; phonesFound += t.phonesFound;
            interjections += t.interjections; interjectionsFound += t.interjectionsFound;
            appliedFillers += t.appliedFillers; appliedRealFillers += t.appliedRealFillers; appliedRepeats += t.appliedRepeats;
            appliedRealRepeats += t.appliedRealRepeats; fillersCut += t.fillersCut;
            framesRight += t.framesRight; framesInNoTurn += t.framesInNoTurn; frames += t.frames; callSeconds += t.callSeconds; runSeconds += t.runSeconds;
            for (const auto& [kind, count] : t.harmfulByKind)
                harmfulByKind[kind] += count;
            pauseSeconds.addFrom (t.pauseSeconds);
        }

        // Gives an empty string when there was no harmful cut, so the printed line simply ends.
        // Otherwise it opens with "; " and parts the kinds with ", ", ready to be appended.
        juce::String kindsText() const
        {
            juce::String text;
            for (const auto& [kind, count] : harmfulByKind)
                text << (text.isEmpty() ? "; " : ", ") << autoedit::cutKindName (kind, false) << " " << count;
            return text;
        }
    };

    std::map<std::pair<juce::String, int>, Totals> totals; // set, floor

    /** Whether an applied cut lies on a planted event of that type. */
    static bool plantedUnder (const TrustCall& call, const char* type, double start, double end)
    {
        // Any shared time is enough, however short; a cut that merely touches the event's edge has
        // no overlap and does not count.
        return std::any_of (call.events.begin(), call.events.end(),
                            [&] (const Event& e) { return e.type == type && overlapOf (start, end, e.start, e.end) > 0.0; });
    }

    /** What the worker wrote over a planted filler (an added word marked "+",
        with what it took the place of) and what the planner made of it:
        where held fillers are lost, in the worker or in the planner. */
    static void describeFiller (const Event& e, const autoedit::Analysis& analysis, const std::vector<autoedit::Cut>& cuts)
    {
        juce::String heard, planned;
        // A negative confidence is taken as none given and left out. A word may read like: um+
        // 3.10-3.40 (0.62) over "on" (0.41);
        for (const auto& w : analysis.words)
            if (overlapOf (w.start, w.end, e.start, e.end) > 0.0)
                heard << w.text << (w.added ? "+" : "") << " " << juce::String (w.start, 2) << "-" << juce::String (w.end, 2)
                      << (w.confidence >= 0.0f ? " (" + juce::String (w.confidence, 2) + ")" : juce::String())
                      << (w.added && w.replaced.isNotEmpty() ? " over \"" + w.replaced + "\" (" + juce::String (w.replacedConfidence, 2) + ")" : juce::String())
                      << "; ";
        // This needs a real overlap, while countPlantedEvents accepts a cut up to 0.3 s away. A
        // filler can therefore count as found and still read "not listed" here.
        for (const auto& cut : cuts)
            if ((cut.kind == autoedit::Filler || cut.kind == autoedit::Sound) && overlapOf (cut.start, cut.end, e.start, e.end) > 0.0)
                planned << (cut.on && cut.applicable ? "applied" : "listed off (" + cut.offReason + ")") << " ";
        std::printf ("  planted filler %.2f-%.2f: worker wrote %s planner: %s\n", e.start, e.end,
                     heard.isEmpty() ? "nothing;" : heard.trimEnd().toRawUTF8(), planned.isEmpty() ? "not listed" : planned.trim().toRawUTF8());
    }

    /** A pause is found by an applied pause cut inside it; the other events
        by any listed cut of their kind within 0.3 s. */
    static void countPlantedEvents (const TrustCall& call, const autoedit::Analysis& analysis, const std::vector<autoedit::Cut>& cuts, Totals& sum)
    {
        for (const auto& e : call.events)
        {
            if (e.type == "swear") // scored with the recall (TrustRecallScore)
                continue;
            const auto hit = std::any_of (cuts.begin(), cuts.end(), [&e] (const autoedit::Cut& cut)
            {
                // A pause that is listed but switched off does not count, nor does an applied cut
                // sharing less than half a second with it.
                if (e.type == "pause")
                    return cut.kind == autoedit::Pause && cut.on && cut.applicable && overlapOf (cut.start, cut.end, e.start, e.end) >= 0.5;
                // A type not named here is matched against PersonalInfo, and in the choice of
                // counters below an unnamed type falls to the interjections. A new event type must
                // therefore be added to both chains.
                const bool kindMatches = e.type == "filler"      ? (cut.kind == autoedit::Filler || cut.kind == autoedit::Sound)
                                         : e.type == "retake"    ? cut.kind == autoedit::Repeat
                                         : e.type == "presenter" ? cut.kind == autoedit::Presenter
                                                                 : cut.kind == autoedit::PersonalInfo;
                // The margin allows for word times that are a little off. For an event at
                // 10.0-10.5, a cut ending at 9.8 still matches, while one ending at 9.6 does not.
                return kindMatches && cut.end > e.start - 0.3 && cut.start < e.end + 0.3;
            });
            // std::tie gives a pair of references, so raising found and planted changes the
            // counters in sum itself, not copies.
            auto [found, planted] = e.type == "pause"    ? std::tie (sum.pausesFound, sum.pauses)
                                   : e.type == "filler"   ? std::tie (sum.fillersFound, sum.fillers)
                                   : e.type == "retake"   ? std::tie (sum.retakesFound, sum.retakes)
                                   : e.type == "personal" ? std::tie (sum.phonesFound, sum.phones)
                                                          : std::tie (sum.interjectionsFound, sum.interjections);
            found += hit ? 1 : 0;
            ++planted;
            if (e.type == "filler")
                describeFiller (e, analysis, cuts);
            if (! hit)
            {
                // What the recogniser wrote there tells why.
                juce::String heard;
                // Uses the same 0.3 s margin as the match, so the words shown come from the
                // stretch that was searched for a cut.
                for (const auto& w : analysis.words)
                    if (w.end > e.start - 0.3 && w.start < e.end + 0.3)
                        heard << w.text << (w.confidence >= 0.0f ? "(" + juce::String (w.confidence, 2) + ")" : juce::String()) << " ";
                std::printf ("  missed %s %.2f-%.2f, heard: %s\n", e.type.toRawUTF8(), e.start, e.end, heard.trim().toRawUTF8());
            }
        }
    }

    /** Speech frames (50 ms, louder than -45 dBFS) inside a true turn, labelled
        with its speaker. A miss is either a frame given the other speaker or
        one left in no turn at all (the quiet tail of a word, under the turn
        finder's gate, at the edge of a turn). */
    static void countSpeakerFrames (const TrustCall& call, const autoedit::Analysis& analysis, Totals& sum)
    {
        int speech = 0, right = 0, inNoTurn = 0;
        const auto rate = analysis.rate;
        // At 48 kHz this is 2400 samples. The frames do not overlap, and a rest shorter than one
        // frame at the end is left out. The times below divide by the analysis rate, so call.audio
        // must be at that same rate.
        const int hop = (int) (0.05 * rate);
        for (int p = 0; p + hop <= call.audio.getNumSamples(); p += hop)
        {
            // Only the first channel is measured. The threshold as a plain level is about 0.0056
            // of full scale.
            if (call.audio.getRMSLevel (0, p, hop) < std::pow (10.0f, -45.0f / 20.0f))
                continue;
            // The middle of the frame decides its turn: the frame starting at 1.00 s is judged at
            // 1.025 s. Turns include their start but not their end, so a time on the border of two
            // turns belongs to the later one.
            const auto t = (p + hop / 2) / rate;
            const auto truth = std::find_if (call.turns.begin(), call.turns.end(), [t] (const TruthTurn& s) { return t >= s.start && t < s.end; });
            // Loud frames outside every true turn have no right answer, so they are left out
            // before speech is raised and do not weigh on the percentage.
            if (truth == call.turns.end())
                continue;
            ++speech;
            const auto label = std::find_if (analysis.turns.begin(), analysis.turns.end(), [t] (const autoedit::Turn& s) { return t >= s.start && t < s.end; });
            if (label == analysis.turns.end())
                ++inNoTurn;
            else
                right += label->presenter == truth->presenter ? 1 : 0;
        }
        // Both lists of turns are printed only when under 99 % are right, as with 197 of 200, to
        // show where the borders or labels went apart. P marks the presenter and c the caller.
        if (speech > 0 && right < speech * 0.99)
        {
            juce::String heardTurns, trueTurns;
            for (const auto& turn : analysis.turns)
                heardTurns << (turn.presenter ? "P " : "c ") << juce::String (turn.start, 2) << "-" << juce::String (turn.end, 2) << "  ";
            for (const auto& turn : call.turns)
                trueTurns << (turn.presenter ? "P " : "c ") << juce::String (turn.start, 2) << "-" << juce::String (turn.end, 2) << "  ";
            std::printf ("  turns heard: %s\n  turns true:  %s\n", heardTurns.toRawUTF8(), trueTurns.toRawUTF8());
        }
        std::printf ("  speaker frames right %d of %d (%.1f %%): %d given the other speaker, %d in no turn\n", right, speech,
                     speech > 0 ? 100.0 * right / speech : 0.0, speech - right - inNoTurn, inNoTurn);
        sum.framesRight += right;
        sum.framesInNoTurn += inNoTurn;
        sum.frames += speech;
    }
};
} // namespace bench
