/*
 * Searches the timed words of a transcript for things to cut: fillers, repeats, interjections,
 * overlaps, swearing, personal details, and the talk before and after the conversation itself. All
 * passes share one PlannerWork, read its words, analysis and settings, and append their proposals
 * to its cuts. Most proposals first go through holdBack checks. Two results pass between passes:
 * the caller's speech ranges, used by the last three, and the end of the line check, used by the
 * last two, so those passes must run in the order given at the end.
 */
#include "autoedit/PersonalInfo.h"
#include "autoedit/PlannerWork.h"
#include "autoedit/Vocabulary.h"

#include <cmath>

namespace autoedit
{
namespace
{
    using Words = std::vector<Word>;

    // Sums power over the range's frames, 100 to a second, after turning dB into power. Length
    // counts as well as loudness: ten frames at -20 dB add up to 0.1, the same as one frame at -10
    // dB.
    double energyOf (const Analysis& analysis, const TimeRange& range)
    {
        const auto frames = (int) std::min (analysis.level.size(), (size_t) std::numeric_limits<int>::max());
        double sum = 0.0;
        for (int k = truncFrame (range.first * 100.0, frames), to = truncFrame (range.second * 100.0, frames); k < to;
             ++k)
            sum += std::pow (10.0, analysis.level[(size_t) k] / 10.0);
        return sum;
    }

    /** Whether the filler is the only word of the last turn that overlaps it. */
    bool standsAlone (const PlannerWork& work, const IntervalIndex& turns, const Word& filler)
    {
        const auto ids = turns.overlappingIds (filler.start, filler.end);
        if (ids.empty())
            return false;
        // The ids are positions in analysis.turns, because findFillers stores each turn's index as
        // its item's id.
        const auto& turn = work.analysis.turns[ids.back()];
        return work.words.wordsOverlapping (turn.start, turn.end).size() == 1;
    }

    // For each filler word, looks for the sound near its transcript time and cuts that sound
    // instead of the times themselves.
    void findFillers (PlannerWork& work)
    {
        const auto& T = work.timed;
        const auto n = T.size();
        std::vector<IntervalIndex::Item> turnItems;
        for (size_t i = 0; i < work.analysis.turns.size(); ++i)
            turnItems.push_back ({ work.analysis.turns[i].start, work.analysis.turns[i].end, i });
        const IntervalIndex turns (std::move (turnItems), work.plainScan);

        for (size_t l = 0; l < n; ++l)
        {
            const auto& w = T[l];
            if (! isFillerWord (w.norm))
                continue;
            // The search reaches 50 ms past the word but not into its neighbours: for a filler
            // starting at 10.00 s after a word ending at 9.98 s, it begins at 9.98 s, not 9.95 s.
            // At the ends of the recording, 0 and the duration are the bounds.
            const auto lo = std::max (l > 0 ? T[l - 1].end : 0.0, w.start - 0.05);
            const auto hi = std::min (l + 1 < n ? T[l + 1].start : work.duration, w.end + 0.05);

            double s = 0.0, e = 0.0, bestEnergy = -1.0;
            bool loud = false;
            for (auto& range : loudRanges (work.analysis, lo, hi, work.analysis.quietDb))
            {
                const auto energy = energyOf (work.analysis, range);
                // Keeps the range with the most energy; of two equal ones the earlier stays.
                if (! loud || energy > bestEnergy)
                {
                    s = range.first;
                    e = range.second;
                    bestEnergy = energy;
                    loud = true;
                }
            }
            if (! loud)
            {
                // With nothing loud in the window, a word marked as added is dropped, since no
                // sound backs it. Other words fall back on their transcript times.
                if (w.added)
                    continue;
                s = w.start;
                e = w.end;
            }
            // A sound longer than 1.2 s is not offered as a filler at all.
            if (e - s > 1.2)
                continue;

            // Adds 20 ms on each side, again held inside the window so that the neighbouring words
            // stay whole.
            const auto from = std::max (s - 0.02, lo);
            const auto to = std::min (e + 0.02, hi);
            const auto q = quoted (trimmedWordText (w.text));
            // A filler that is a whole turn may be a real answer, so it is listed as a Sound with
            // a question instead of as a Filler.
            auto cut = standsAlone (work, turns, w) ? PlannerWork::shownCut (Sound, from, to, q + " on its own: a word?")
                                                    : makeCut (work.map, Filler, from, to, work.settings.joinGap, q);
            // The checks change the cut itself, and push_back stores a copy, so all of them must
            // come first.
            work.holdBackUnlessSure (cut, T, l, 1);
            work.holdBackIfOverSureWords (cut, w);
            work.holdBackIfRunTogether (cut, T, l);
            work.holdBackUnlessFillerLike (cut, T, l, s, e);
            work.holdBackIfHeldVowelOnly (cut, T, l);
            work.cuts.push_back (cut);
        }
    }

    // Finds phrases said two or more times in a row and proposes cutting all takes but the last.
    void findRepeats (PlannerWork& work)
    {
        if (! work.settings.findRepeats)
            return;

        Words W;
        for (auto& w : work.timed)
            if (! isFillerWord (w.norm))
                W.push_back (w);
        const auto m = W.size();
        // A voice-over is searched for retakes of up to 12 words with pauses of up to 4 s; other
        // recordings only for stumbles of up to 4 words and 1.5 s.
        const size_t longest = work.voiceOver ? 12 : 4;
        const double longestGap = work.voiceOver ? 4.0 : 1.5;
        // A sentence end inside the phrase rules out a repeat, except in a voice-over from three
        // words on, where a whole sentence may be read again.
        const auto blocks = [&] (const Word& w, size_t n)
        { return isSentenceEnd (w.text) && ! (work.voiceOver && n >= 3); };
        const auto same = [&] (size_t a, size_t b, size_t n)
        {
            for (size_t i = 0; i < n; ++i)
                if (W[a + i].norm != W[b + i].norm)
                    return false;
            return true;
        };

        size_t p = 0;
        while (p < m)
        {
            bool found = false;
            // Longest phrase first, so "we went we went" is found as one two-word repeat. A failed
            // test moves on to the next shorter length at the same position.
            for (size_t n = longest; n >= 1 && ! found; --n)
            {
                size_t q = p + n;
                if (! (p + 2 * n <= m && same (p, q, n)))
                    continue;
                // Single words have exceptions: some may always be doubled, others only when the
                // first one is written with a comma after it.
                if (n == 1
                    && (repeatExemptWords().count (W[p].norm) > 0
                        || (commaRepeatWords().count (W[p].norm) > 0 && W[p].text.trim().containsChar (','))))
                    continue;
                // With known speakers, both takes must come from the same side; one person echoing
                // the other is not a repeat.
                if (work.analysis.speakersKnown)
                {
                    bool oneSpeaker = true;
                    for (size_t i = p; i < p + 2 * n; ++i)
                        oneSpeaker = oneSpeaker && W[i].presenter == W[p].presenter;
                    if (! oneSpeaker)
                        continue;
                }
                bool blocked = false;
                for (size_t i = p; i < q; ++i)
                    blocked = blocked || blocks (W[i], n);
                if (blocked || W[q].start - W[q - 1].end > longestGap)
                    continue;

                while (q + 2 * n <= m && same (q + n, p, n) && W[q + n].start - W[q + n - 1].end <= longestGap
                       && ! blocks (W[q + n - 1], n))
                    q += n;

                const auto takes = (q - p) / n + 1;
                juce::StringArray phraseWords;
                // Labels show six words at most, with dots for the rest.
                for (size_t i = 0; i < std::min (n, (size_t) 6); ++i)
                    phraseWords.add (W[p + i].norm);
                auto phrase = phraseWords.joinIntoString (" ");
                if (n > 6)
                    phrase << "...";

                juce::String label;
                if (work.voiceOver && n >= 3)
                    label = "Retake: " + quoted (phrase) + (takes > 2 ? " (" + juce::String (takes) + " takes)" : "");
                else if (takes == 2 && n == 1)
                    label = quoted (W[p].norm + " " + W[p].norm);
                else if (takes == 2)
                    label = quoted (phrase) + " twice";
                else
                    label = quoted (phrase) + " " + juce::String (takes) + " times";

                // Ends where the last take starts, so the earlier takes go together with the
                // pauses after them and the last one stays.
                auto cut = PlannerWork::shownCut (Repeat, W[p].start, W[q].start, label);
                // The count covers the kept take too: with p = 0, q = 4 and n = 2, six words are
                // checked.
                work.holdBackUnlessSure (cut, W, p, q + n - p);
                work.holdBackUnlessTakesHoldWords (cut, W, p, q, n);
                work.holdBackUnlessTakesMatch (cut, W, p, q, n);
                work.cuts.push_back (cut);
                // Goes on from the kept take instead of after it, so a shorter repeat inside that
                // take is still found. q is past p here, so the loop always advances.
                p = q;
                found = true;
            }
            if (! found)
                ++p;
        }
    }

    // Looks for short presenter remarks between two stretches of caller speech. Needs known
    // speakers.
    void findPresenterInterjections (PlannerWork& work)
    {
        if (! work.settings.findPresenterCuts || ! work.analysis.speakersKnown || work.voiceOver)
            return;
        const auto& T = work.timed;
        const auto n = T.size();
        size_t l = 0;
        while (l < n)
        {
            // A run counts only when it starts right after a caller word, so an opening by the
            // presenter is passed over.
            if (! (T[l].presenter && l > 0 && ! T[l - 1].presenter))
            {
                ++l;
                continue;
            }
            auto last = l;
            while (last + 1 < n && T[last + 1].presenter)
                ++last;

            bool backchannels = true;
            for (auto i = l; i <= last; ++i)
                backchannels = backchannels && isBackchannelWord (T[i].norm);
            // The run must be followed by another word, which is then the caller's, and hold at
            // most three words, all backchannels, in under 1.8 s. "Yeah, right" from 12.0 to 12.7
            // s would qualify if both words are in the list.
            if (last + 1 < n && backchannels && last - l + 1 <= 3 && T[last].end - T[l].start < 1.8)
            {
                auto cut = makeCut (work.map, Presenter, T[l].start, T[last].end, 1.5 * work.settings.joinGap,
                                    "Presenter: " + quoted (joinWordTexts (T, l, last - l + 1)));
                work.holdBackUnlessSure (cut, T, l, last - l + 1);
                work.cuts.push_back (cut);
            }
            l = last + 1;
        }
    }

    // Lists the places where both speak at once, with the words heard there.
    void findOverlaps (PlannerWork& work)
    {
        if (work.voiceOver)
            return;
        for (auto& o : work.analysis.overlaps)
        {
            juce::StringArray texts;
            for (auto i : work.words.wordsOverlapping (o.start, o.end))
                texts.add (trimmedWordText (work.analysis.words[i].text));
            juce::String label = "Presenter over the caller";
            if (! texts.isEmpty())
                label << ": " << quoted (texts.joinIntoString (" "));
            auto cut = PlannerWork::shownCut (Overlap, o.start, o.end, label);
            // Shown for information: the entry is neither on nor applicable, since cutting it
            // would take the caller's words as well.
            cut.on = false;
            cut.applicable = false;
            work.cuts.push_back (cut);
        }
    }

    // Proposes a cut or a bleep for each swear word, reaching 20 ms past both edges, with the
    // masked form of the word in the label.
    void findSwearing (PlannerWork& work)
    {
        const auto bleeped = work.options.swearingBleeped;
        const auto& T = work.timed;
        for (size_t i = 0; i < T.size(); ++i)
        {
            const auto& w = T[i];
            if (! isSwearWord (w))
                continue;
            auto cut = PlannerWork::shownCut (Swearing, w.start - 0.02, w.end + 0.02,
                                              quoted (maskSwearWord (w.text)) + (bleeped ? ", bleeped" : ""));
            cut.bleep = bleeped;
            work.holdBackUnlessSure (cut, T, i, 1);
            work.holdBackIfInsideLongerWord (cut, T, i);
            work.cuts.push_back (cut);
        }
    }

    void findPersonal (PlannerWork& work)
    {
        const auto& T = work.timed;
        // The edge words listed apart are kept out of found, because the joining below looks at
        // found's last entry and must see only main cuts there.
        std::vector<Cut> found, listed;
        bool lastHeldBack = false;
        // The cut reaches this far past the words' edges, so their first and
        // last sounds lie inside it, but never into a word said beside it (a
        // filler there is left to the filler cuts).
        constexpr double margin = 0.03;
        // For a word starting at 5.00 s, a previous word ending at 4.50 s allows the full margin,
        // 4.97 s; one ending at 4.99 s stops it there. If the previous word overlaps this one, no
        // margin is left.
        const auto startBefore = [&T] (size_t i)
        {
            const auto bound = i > 0 && ! isFillerWord (T[i - 1].norm) ? std::min (T[i].start, T[i - 1].end) : -HUGE_VAL;
            return std::max (T[i].start - margin, bound);
        };
        const auto endAfter = [&T] (size_t i)
        {
            const auto bound = i + 1 < T.size() && ! isFillerWord (T[i + 1].norm) ? std::max (T[i].end, T[i + 1].start) : HUGE_VAL;
            return std::min (T[i].end + margin, bound);
        };
        // Adds a separate entry for the edge words, switched off and with the reason for it, which
        // depends on whether they come before or after the main cut.
        const auto listApart = [&listed] (double start, double end, const PersonalSpan& span, const juce::String& said, bool before)
        {
            auto edge = PlannerWork::shownCut (PersonalInfo, start, end, span.label + ": " + quoted (said));
            edge.on = false;
            edge.offByDefault = true;
            edge.offReason = ordinaryWordAtEdgeReason (before);
            listed.push_back (edge);
        };
        for (auto& span : findPersonalInfo (T))
        {
            // A last word the recogniser was unsure of that sounds like an
            // ordinary word ("to" heard as "two" after the last digit, "tree"
            // as "street"), or one it all but ruled out, is as likely the
            // word said after the number or the address misheard: the cut
            // ends at the word before it, and it is listed on its own, off,
            // for the producer to switch on. So does a last digit all but
            // ruled out after a break. Either way the cut keeps no margin
            // there: the recogniser's edges are as unsure as the word, which
            // may run straight on from the digit. A digit's homophone right
            // before the word left out ("to", "for") counted as a digit only
            // for standing between two, and is left out and listed with it.
            // A real last digit the recogniser was unsure of stays audible
            // unless switched on; a word after the number is never taken.
            auto last = span.lastWord;
            auto listedTo = last;
            const auto holdLastBack = ! span.lastWordDoubtful && span.lastWordMaybeOrdinary && ! work.isSure (T[last]);
            const auto leftOut = holdLastBack || span.lastWordDoubtful;
            if (leftOut)
            {
                --last;
                // Take a span ending at word 9 with a homophone at word 8. Held back for sounding
                // ordinary, words 8 and 9 are both listed and the cut ends at 7. Held back as
                // doubtful, the cut also ends at 7 but only word 8 is listed.
                listedTo = holdLastBack ? span.lastWord : last;
                if (last > span.firstWord && isDigitHomophone (T[last]))
                    --last;
            }
            // The same at the first word, but for an opening "oh": an unsure
            // first word sounding like an ordinary word ("four" for "for" or
            // "on") may be the word said before the number, and is left out
            // and listed with the homophones after it, and with each word
            // as unsure and as ordinary-sounding that runs straight on from
            // it with no break between: the decode may have split the words
            // said before the number among two digits (flite's "on oh" came
            // back "four one" from the decode held to digits). A real first
            // digit the recogniser was unsure of stays audible unless
            // switched on.
            auto first = span.firstWord;
            // Needs first < last, so that leaving out the first word still leaves one for the main
            // cut.
            const auto firstLeftOut = span.firstWordMaybeOrdinary && ! work.isSure (T[first]) && first < last;
            if (firstLeftOut)
            {
                ++first;
                while (first < last
                       && (isDigitHomophone (T[first])
                           || (T[first].start - T[first - 1].end < wordsJoined && soundsLikeAnOrdinaryWord (T[first])
                               && numberWordDigits (T[first]) != "0" && ! work.isSure (T[first]))))
                    ++first;
            }
            // A side that lost a word starts or ends exactly at the remaining word's edge; only an
            // untouched side gets the margin.
            const auto start = firstLeftOut ? T[first].start : startBefore (first);
            const auto end = leftOut ? T[last].end : endAfter (last);
            const auto said = quoted (joinWordTexts (T, first, last - first + 1));
            // Details less than 0.3 s apart become one cut with both labels. This is not done
            // where a word was left out between them, because the joined cut would run over the
            // very word that is listed apart.
            if (! found.empty() && ! lastHeldBack && ! firstLeftOut && start - found.back().end < 0.3)
            {
                found.back().end = std::max (found.back().end, end);
                found.back().label << " + " << span.label.toLowerCase() << ": " << said;
            }
            else
            {
                found.push_back (PlannerWork::shownCut (PersonalInfo, start, end, span.label + ": " + said));
            }
            lastHeldBack = leftOut;
            if (firstLeftOut)
                listApart (startBefore (span.firstWord), T[first - 1].end, span,
                           joinWordTexts (T, span.firstWord, first - span.firstWord), true);
            // Equal indices mean that nothing but a doubtful last word was dropped, and no entry
            // is made for it.
            if (leftOut && listedTo > last)
                listApart (T[last + 1].start, endAfter (listedTo), span, joinWordTexts (T, last + 1, listedTo - last), false);
        }
        // Joined only now, so the bleep choice below reaches the main cuts and the edge entries
        // alike.
        found.insert (found.end(), listed.begin(), listed.end());
        for (auto& cut : found)
        {
            cut.bleep = work.options.personalBleeped;
            if (cut.bleep)
                cut.label << ", bleeped";
            work.cuts.push_back (cut);
        }
    }

    // Collects the stretches where the caller really talks, for the line check, wrap-up and
    // lead-in passes. It adds no cuts.
    void findCallerSpeech (PlannerWork& work)
    {
        if (! work.analysis.speakersKnown || work.voiceOver)
            return;
        auto& ranges = work.callerRanges;
        for (auto& w : work.timed)
        {
            // Skipped words neither extend a range nor end it: a presenter's "yes" between two
            // caller words less than 1.2 s apart leaves the range whole.
            if (w.presenter || isFillerWord (w.norm) || signOffWords().count (w.norm) > 0)
                continue;
            if (! ranges.empty() && w.start - ranges.back().second < 1.2)
                ranges.back().second = w.end;
            else
                ranges.emplace_back (w.start, w.end);
        }
        // Drops stretches shorter than 2 s, so that a brief word from the caller doesn't count as
        // conversation. Written as a negated test, it also drops a range whose length is not a
        // number.
        ranges.erase (std::remove_if (ranges.begin(), ranges.end(),
                                      [] (const TimeRange& r) { return ! (r.second - r.first >= 2.0); }),
                      ranges.end());
    }

    // Finds a sound check at the start and proposes cutting everything up to its end.
    void findLineCheck (PlannerWork& work)
    {
        const auto& T = work.timed;
        const auto n = T.size();
        if (n == 0)
            return;

        // c is the first word that is neither filler nor line-check talk, or n when there is none.
        // A phrase must end before it to count.
        size_t c = n;
        for (size_t i = 0; i < n; ++i)
            if (! isFillerWord (T[i].norm) && ! isLineCheckWord (T[i].norm))
            {
                c = i;
                break;
            }

        const auto& phrases = lineCheckPhrases();
        // Searches the first fifth of the words, but at least 8 where there are that many: 20 of
        // 100, 8 of 30, all 5 of 5.
        const auto limit = std::min (std::max (n / 5, (size_t) 8), n);
        bool matched = false;
        size_t o = 0, g = 0;
        // There is no early exit, so the last match wins and the cut covers a check said several
        // times.
        for (size_t l = 0; l < limit; ++l)
            for (auto& phrase : phrases)
                if (matchPhrase (T, l, phrase) && l + phrase.size() <= c)
                {
                    o = l;
                    g = phrase.size();
                    matched = true;
                }

        // A word must follow the phrase, as the cut's end is measured from it.
        if (! matched || o + g >= n)
            return;
        // If the caller has already talked at length before the phrase, the conversation has begun
        // and cutting from 0 would remove it.
        for (auto& r : work.callerRanges)
            if (r.second < T[o].start)
                return;

        // Ends in the middle of the pause, but at most 0.3 s before the next word: a phrase ending
        // at 8.0 s gives 8.2 s when the next word starts at 8.4 s, and 9.7 s when it starts at
        // 10.0 s.
        const auto x = T[o + g].start - std::min ((T[o + g].start - T[o + g - 1].end) / 2.0, 0.3);
        auto cut = PlannerWork::shownCut (IntroOutro, 0.0, x, "Line check: " + quoted (joinWordTexts (T, o, g)));
        work.holdBackUnlessSure (cut, T, o, g);
        work.cuts.push_back (cut);
        // Set whether or not the cut was held back, so the later passes stay clear of this part
        // either way.
        work.lineCheckEnd = x;
    }

    // Finds where the goodbye starts near the end and proposes cutting from there to the end of
    // the recording.
    void findWrapUp (PlannerWork& work)
    {
        const auto& T = work.timed;
        const auto n = T.size();
        if (work.level == 0 || work.voiceOver || n == 0 || ! work.analysis.speakersKnown)
            return;
        const auto& phrases = wrapUpPhrases (work.level == 2);
        const auto w = work.lineCheckEnd;

        // Starts in the last quarter: with 100 words at index 74, with 3 words at index 2. The
        // early return for n == 0 keeps the subtraction from wrapping round.
        for (auto l = n - n / 4 - 1; l < n; ++l)
        {
            const Phrase* matched = nullptr;
            for (auto& phrase : phrases)
                if (matchPhrase (T, l, phrase))
                {
                    matched = &phrase;
                    break;
                }
            if (matched == nullptr)
                continue;

            const auto S = T[l].start;
            bool callerGoesOn = false;
            // Rejects the phrase if a caller range has 2 s or more after it. With the phrase at
            // 107 s and a range from 100 to 110 s, 3 s remain and the search goes on.
            for (auto& r : work.callerRanges)
                callerGoesOn = callerGoesOn || r.second - std::max (S, r.first) >= 2.0;
            if (callerGoesOn || w >= S)
                continue;

            bool set = false;
            double a = 0.0;
            // First choice for the start is a run of at least 0.2 s in the six seconds before the
            // phrase. The loop doesn't stop at a hit, so the last run wins: 50.0-50.4 s gives 50.2
            // s, and 50-52 s gives 50.3 s.
            for (auto& run : work.map.runs (true, S - 6.0, S + 0.01))
                if (run.second - run.first >= 0.2)
                {
                    a = run.first + std::min ((run.second - run.first) / 2.0, 0.3);
                    set = true;
                }
            // Second choice is just after the nearest sentence end, up to 12 words back.
            for (size_t back = 1; ! set && back <= 12 && back <= l; ++back)
                if (isSentenceEnd (T[l - back].text))
                {
                    a = T[l - back].end + 0.05;
                    set = true;
                }
            // Last resort is 0.6 s before the phrase, but not inside the word before it.
            if (! set)
                a = std::max (S - 0.6, l > 0 ? T[l - 1].end : 0.0);
            // Keeps the start at least 0.1 s after any caller speech that ended before the phrase.
            for (auto& r : work.callerRanges)
                if (r.second <= S)
                    a = std::max (a, r.second + 0.1);

            const auto from = std::max (w, a);
            const auto D = work.duration;
            // A remainder of 0.3 s or less isn't worth a cut, yet the search still ends here: the
            // first accepted phrase decides.
            if (D - from > 0.3)
            {
                auto cut = PlannerWork::shownCut (IntroOutro, from, D,
                                                  "Wrap-up from " + quoted (joinWordTexts (T, l, matched->size())) + " ("
                                                      + juce::String (D - from, 1) + " s)");
                work.holdBackUnlessSure (cut, T, l, matched->size());
                work.cuts.push_back (cut);
            }
            return;
        }
    }

    // Finds the presenter's introduction near the start and offers a cut from the end of the line
    // check to the end of that sentence.
    void findLeadIn (PlannerWork& work)
    {
        const auto& T = work.timed;
        const auto n = T.size();
        if (work.level != 2 || work.voiceOver || ! work.analysis.speakersKnown)
            return;
        const auto w = work.lineCheckEnd;
        // Searches the first three tenths of the words, at least one: 12 of 40.
        const auto limit = std::max (n * 3 / 10, (size_t) 1);

        for (size_t l = 0; l < limit; ++l)
        {
            for (auto& phrase : introPhrases())
            {
                if (! (matchPhrase (T, l, phrase) && T[l].presenter && w <= T[l].start))
                    continue;
                const auto phraseEnd = l + phrase.size() - 1;
                auto m = phraseEnd;
                // Walks to the end of the sentence, but no further than 15 words past the phrase's
                // start, in case the transcript has no punctuation there.
                while (m + 1 < n && ! (m >= l + 15 || isSentenceEnd (T[m].text)))
                    ++m;
                if (m + 1 >= n)
                    break; // no word after the sentence: try the next position

                auto e = T[m + 1].start - std::min ((T[m + 1].start - T[m].end) / 2.0, 0.3);
                // Stops 0.1 s short of the caller's first long stretch, even when the sentence
                // seems to run into it.
                if (! work.callerRanges.empty())
                    e = std::min (e, work.callerRanges.front().first - 0.1);
                // If that limit pulled the end back into the phrase, nothing is offered.
                if (e > T[phraseEnd].end)
                {
                    auto cut = PlannerWork::shownCut (IntroOutro, w, e,
                                                      "Lead-in to " + quoted (joinWordTexts (T, l, phrase.size()))
                                                          + ": listen first");
                    // Off by default, because an introduction may be wanted; the label asks the
                    // user to listen first.
                    cut.on = false;
                    cut.offByDefault = true;
                    work.cuts.push_back (cut);
                }
                return;
            }
        }
    }
} // namespace

void runTranscriptPasses (PlannerWork& work)
{
    // Each pass appends in turn, so the cuts end up grouped by pass and not sorted by time.
    findFillers (work);
    findRepeats (work);
    findPresenterInterjections (work);
    findOverlaps (work);
    findSwearing (work);
    findPersonal (work);
    findCallerSpeech (work);
    findLineCheck (work);
    findWrapUp (work);
    findLeadIn (work);
}
} // namespace autoedit
