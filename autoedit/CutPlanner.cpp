#include "autoedit/CutPlanner.h"

#include "autoedit/PlannerWork.h"
#include "autoedit/RecogniserDictionary.h"
#include "autoedit/Vocabulary.h"

#include <algorithm>
#include <cmath>

namespace autoedit
{
namespace
{
    std::vector<Word> timedWordsOf (const Analysis& analysis)
    {
        std::vector<Word> timed;
        timed.reserve (analysis.words.size());
        for (auto& w : analysis.words)
            if (! w.untimed)
                timed.push_back (w);
        return timed;
    }

    bool isKind (int kind) { return kind >= 0 && kind < numCutKinds; }

    /** Cuts that later candidates of the signal passes keep clear of, with
        the analysis's overlap stretches. */
    bool blocksCandidates (const Cut& cut)
    {
        return cut.on && cut.kind != Overlap && cut.kind != Swearing && cut.kind != PersonalInfo;
    }

    juce::String twoDecimalsTrimmed (double value)
    {
        auto text = juce::String (value, 2);
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);
        return text;
    }

    void addCut (PlannerWork& work, BlockedTimes& blocked, const Cut& cut)
    {
        work.cuts.push_back (cut);
        if (blocksCandidates (cut))
            blocked.add (cut.start, cut.end);
    }

    /** How far a pause keeps from a voice it found in a silence: the
        unvoiced sounds that start or end the word (a "p", an "s", a "t"). */
    constexpr double pauseVoiceMargin = 0.2;

    /** How far a breath keeps from a voice in its gap: the breathy start
        or end of the voiced sound itself. */
    constexpr double breathVoiceMargin = 0.05;

    /** Pauses keep clear of what forPauses holds and are added to it and
        to blocked. */
    void findPauses (PlannerWork& work, BlockedTimes& forPauses, BlockedTimes& blocked)
    {
        const auto& settings = work.settings;
        const auto pauseText = twoDecimalsTrimmed (settings.pauseTo);
        for (auto& run : work.map.runs (true, 0.0, work.duration))
        {
            if (! (run.second - run.first > settings.longestPause))
                continue;
            for (auto& part : work.unvoicedParts (run.first, run.second, pauseVoiceMargin))
            {
                const auto s = part.first, e = part.second;
                if (! (e - s > settings.longestPause) || forPauses.overlaps (s, e)
                    || work.words.untimedStartBetween (s - 0.05, e + 0.05))
                    continue;
                const auto cut = PlannerWork::shownCut (Pause, s + settings.pauseTo / 2.0, e - settings.pauseTo / 2.0,
                                                        juce::String (e - s, 1) + " s pause, to " + pauseText + " s");
                addCut (work, blocked, cut);
                forPauses.add (cut.start, cut.end);
            }
        }
    }

    void findBreathsAndSounds (PlannerWork& work, BlockedTimes& blocked)
    {
        const auto& T = work.timed;
        const auto& a = work.analysis;
        if (! (work.voiceOver || work.settings.findSounds) || T.size() < 2)
            return;

        const auto frames = work.map.frames;
        const auto breathThreshold = std::max ((double) a.speechDb - 45.0, (double) a.roomDb + 10.0);
        for (size_t k = 0; k + 1 < T.size(); ++k)
        {
            const auto gapFrom = T[k].end + 0.05;
            const auto gapTo = T[k + 1].start - 0.05;
            if (! (gapTo - gapFrom >= 0.15) || work.words.untimedStartBetween (T[k].end - 0.05, T[k + 1].start + 0.05))
                continue;

            if (work.voiceOver)
            {
                // A breath is breathed, not voiced: a pitch in the gap is a
                // word going on past the end the recogniser gave it (a word
                // drawn out and fading), so only what lies clear of the voice
                // can be a breath.
                std::vector<TimeRange> unvoiced;
                for (auto& range : loudRanges (a, gapFrom, gapTo, breathThreshold))
                    for (auto& part : work.partsWithoutVoice (range.first, range.second, breathThreshold, breathVoiceMargin))
                        unvoiced.push_back (part);
                for (auto& range : unvoiced)
                {
                    const auto s = range.first, e = range.second;
                    if (! (e - s >= 0.15 && e - s <= 1.0))
                        continue;
                    double peak = -100.0;
                    for (int f = truncFrame (s * 100.0, frames), to = truncFrame (e * 100.0, frames); f < to; ++f)
                        peak = std::max (peak, (double) a.level[(size_t) f]);
                    if (! (peak <= (double) a.speechDb - 12.0) || blocked.overlaps (s, e))
                        continue;
                    auto label = "Breath (" + juce::String (e - s, 1) + " s)";
                    auto cut = PlannerWork::shownCut (Breath, s - 0.02, e + 0.02, label);
                    if (work.options.breathsCutOut == 0)
                    {
                        cut.gainDb = -15.0f;
                        cut.label << ", 15 dB quieter";
                    }
                    addCut (work, blocked, cut);
                }
            }

            if (work.settings.findSounds)
            {
                for (auto& run : work.map.runs (false, gapFrom + 0.03, gapTo - 0.03))
                {
                    const auto s = run.first, e = run.second;
                    if (! (e - s >= 0.12 && e - s <= 0.8) || blocked.overlaps (s, e) || work.words.heardRealWord (s, e, 0.25))
                        continue;
                    // "No word" is only as good as the words either side: a
                    // word the recogniser dropped often leaves its
                    // neighbours misheard too.
                    auto cut = PlannerWork::shownCut (Sound, s - 0.03, e + 0.03,
                                                      "Sound, no word (" + juce::String (e - s, 1) + " s)");
                    work.holdBackUnlessSure (cut, T, k, 2);
                    work.holdBackIfVoiced (cut, T, k, s, e);
                    addCut (work, blocked, cut);
                }
            }
        }
    }

    double clampTime (double t, double duration)
    {
        if (std::isnan (t))
            return 0.0;
        return juce::jlimit (0.0, duration, t);
    }

    /** A cut edge moved to the quietest point near it, but never out into
        a word beside the cut: the quiet of a word's own consonant (the "f"
        of "if") lies in the word, and an edge moved there takes that much
        of it. A start may move back only as far as the end of a word that
        begins before it, an end on only as far as the start of a word that
        ends after it; towards the cut it moves as it finds. Edges beyond
        the range end up at its end, so they are not searched. */
    double snapped (const PlannerWork& work, double t, bool isStart)
    {
        if (t >= work.duration + 0.05)
            return work.duration;
        if (! std::isfinite (t))
            return t;
        // The search reaches 40 ms either side; no word further off bounds it.
        auto lowest = -HUGE_VAL, highest = HUGE_VAL;
        for (auto i : work.words.wordsOverlapping (t - 0.05, t + 0.05))
        {
            const auto& w = work.analysis.words[i];
            if (isStart && w.start < t)
                lowest = std::max (lowest, std::min (w.end, t));
            if (! isStart && w.end > t)
                highest = std::min (highest, std::max (w.start, t));
        }
        return quietestPoint (work.analysis, t, lowest, highest);
    }

    void snapAndClamp (PlannerWork& work)
    {
        const auto D = work.duration;
        for (auto& cut : work.cuts)
        {
            if (cut.kind != Overlap && ! cut.bleep)
            {
                if (cut.start > 0.0)
                    cut.start = clampTime (snapped (work, cut.start, true), D);
                if (cut.end < D)
                    cut.end = std::max (std::min (snapped (work, cut.end, false), D), cut.start);
            }
            cut.start = clampTime (cut.start, D);
            cut.end = std::isnan (cut.end) ? cut.start : std::max (std::min (cut.end, D), cut.start);
        }
    }

    bool givesWayToOthers (int kind)
    {
        return kind == Filler || kind == Repeat || kind == Pause || kind == Presenter || kind == Sound || kind == Breath;
    }

    /** Removal and level cuts give way to swearing, personal-information and
        intro/outro cuts: dropped inside a removal or mostly inside a bleep,
        else trimmed off the bleep. */
    void resolveConflicts (PlannerWork& work)
    {
        auto& cuts = work.cuts;
        std::vector<IntervalIndex::Item> items;
        for (size_t i = 0; i < cuts.size(); ++i)
            if (cuts[i].on && (cuts[i].kind == Swearing || cuts[i].kind == PersonalInfo || cuts[i].kind == IntroOutro))
                items.push_back ({ cuts[i].start, cuts[i].end, i });
        const IntervalIndex others (std::move (items), work.plainScan);

        std::vector<Cut> kept;
        kept.reserve (cuts.size());
        for (auto c : cuts)
        {
            bool dropped = false;
            if (givesWayToOthers (c.kind))
            {
                // Trimming only shrinks c, so the cuts it overlaps now are
                // among those its first range overlapped.
                for (auto id : others.overlappingIds (c.start, c.end))
                {
                    const auto& o = cuts[id];
                    if (! (o.end > c.start && o.start < c.end))
                        continue;
                    if (! o.bleep)
                    {
                        dropped = c.start >= o.start && c.end <= o.end;
                    }
                    else if (std::min (o.end, c.end) - std::max (o.start, c.start) > (c.end - c.start) / 2.0)
                    {
                        dropped = true;
                    }
                    else if (o.start > c.start)
                    {
                        c.end = std::min (o.start, c.end);
                    }
                    else
                    {
                        c.start = std::max (o.end, c.start);
                    }
                    if (dropped)
                        break;
                }
            }
            if (! dropped)
                kept.push_back (std::move (c));
        }
        cuts = std::move (kept);
    }
} // namespace

PlannerWork::PlannerWork (const Analysis& a, int levelChoice, int mode, const PlanOptions& planOptions, bool plain)
    : analysis (a),
      options (planOptions),
      level (levelChoice),
      settings (levelSettings (levelChoice)),
      voiceOver (mode == 1),
      plainScan (plain),
      duration (std::max (0.0, (double) a.length / a.rate)),
      map (a),
      timed (timedWordsOf (a)),
      words (a, plain),
      recogniserScores (scoresItsWords (a.words))
{
}

Cut PlannerWork::shownCut (int kind, double start, double end, const juce::String& label)
{
    Cut cut;
    cut.kind = kind;
    cut.start = start;
    cut.end = end;
    cut.label = label;
    cut.on = true;
    cut.applicable = true;
    return cut;
}

bool scoresItsWords (const std::vector<Word>& words)
{
    return std::any_of (words.begin(), words.end(), [] (const Word& w) { return ! w.added && w.confidence >= 0.0f; });
}

bool recogniserSure (const Word& word, bool scoresWords)
{
    if (word.confidence >= sureWordConfidence)
        return true;
    return word.confidence < 0.0f && (word.added || ! scoresWords);
}

bool PlannerWork::isSure (const Word& word) const
{
    return analysis.secondListenRan || recogniserSure (word, recogniserScores);
}

bool PlannerWork::allSure (const std::vector<Word>& list, size_t first, size_t count) const
{
    for (size_t i = first; i < first + count && i < list.size(); ++i)
        if (! isSure (list[i]))
            return false;
    return true;
}

namespace
{
    void holdBack (Cut& cut, const juce::String& reason)
    {
        cut.on = false;
        cut.offByDefault = true;
        cut.offReason = reason;
    }
} // namespace

void PlannerWork::holdBackUnlessSure (Cut& cut, const std::vector<Word>& list, size_t first, size_t count) const
{
    if (! allSure (list, first, count))
        holdBack (cut, unsureWordsReason());
}

bool PlannerWork::restsOnRecogniser (const std::vector<Word>& list, size_t first, size_t count) const
{
    if (analysis.secondListenRan)
        return false;
    for (size_t i = first; i < first + count && i < list.size(); ++i)
        if (recogniserScores || list[i].confidence >= 0.0f || list[i].added)
            return true;
    return false;
}

namespace
{
    /** What is left of start to end once each of voiced (in time order),
        widened by margin either side, is taken out; those that begin past
        end take nothing. */
    std::vector<TimeRange> leftBetween (double start, double end, const std::vector<TimeRange>& voiced, double margin)
    {
        std::vector<TimeRange> parts;
        auto at = start;
        for (auto& v : voiced)
        {
            if (v.first - margin >= end)
                break;
            if (v.first - margin > at)
                parts.emplace_back (at, v.first - margin);
            at = std::max (at, v.second + margin);
        }
        if (end > at)
            parts.emplace_back (at, end);
        return parts;
    }
} // namespace

std::vector<TimeRange> PlannerWork::unvoicedParts (double start, double end, double margin)
{
    // A silence that runs up against a sound no word was written for can
    // begin or end inside a dropped word, its vowel over the quiet level and
    // its consonants under it. The voice just outside the silence then still
    // keeps its margin off the pause.
    const auto unwrittenSoundAt = [this] (double t)
    {
        const auto k = (size_t) truncFrame (t * 100.0, map.frames);
        return t >= 0.0 && k < (size_t) map.frames && ! map.silent[k] && ! map.inWord[k];
    };
    const auto searchFrom = unwrittenSoundAt (start - 0.005) ? start - margin : start;
    const auto searchTo = unwrittenSoundAt (end + 0.005) ? end + margin : end;
    auto voiced = voiceOverItsStretch (searchFrom, searchTo);

    // Where the noise can hide a soft word, a sound standing over the
    // silence's own noise in the voice's bands is kept too. The noise is
    // measured apart inside and outside each speaker's stretch of turns: a
    // caller's line hisses only while the call is up, and measured together
    // its hiss would stand over the studio's quiet after it. A sound that runs on from the written word at
    // either end of the silence is that word's own fading end or start (the
    // "s" of a soft "yes" fades under such a noise long after its vowel):
    // the pause is measured from where it ends, with no margin, as it is
    // from a word's end. One on its own is a word the recogniser did not
    // hear, and keeps the margin of a voice.
    const auto wordBefore = writtenWordAt (start - 0.005), wordAfter = writtenWordAt (end + 0.005);
    const auto pieces = piecesByStretch (searchFrom, searchTo);
    std::vector<TimeRange> edges;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const auto from = pieces[i].from, to = pieces[i].to;
        if (! noiseCanHideSoftWords (from, to))
            continue;
        for (auto& sound : voice().soundStretches (from, to, wordBefore && i == 0, wordAfter && i + 1 == pieces.size()))
        {
            const auto endsWord = wordBefore && sound.first < start + VoicePrint::voiceShowsAgain;
            const auto startsWord = wordAfter && sound.second > end - VoicePrint::voiceShowsAgain;
            (endsWord || startsWord ? edges : voiced).push_back (sound);
        }
    }
    std::sort (voiced.begin(), voiced.end());
    std::vector<TimeRange> parts;
    for (auto& part : leftBetween (start, end, voiced, margin))
        for (auto& left : leftBetween (part.first, part.second, edges, 0.0))
            parts.push_back (left);
    return parts;
}

bool PlannerWork::writtenWordAt (double t) const
{
    const auto k = (size_t) truncFrame (t * 100.0, map.frames);
    return t >= 0.0 && k < (size_t) map.frames && map.inWord[k];
}

bool PlannerWork::noiseCanHideSoftWords (double start, double end) const
{
    std::vector<float> levels;
    for (int f = truncFrame (start * 100.0, map.frames), to = truncFrame (end * 100.0, map.frames); f < to; ++f)
        levels.push_back (analysis.level[(size_t) f]);
    if (levels.empty())
        return false;
    const auto middle = levels.begin() + (std::ptrdiff_t) (levels.size() / 2);
    std::nth_element (levels.begin(), middle, levels.end());
    return *middle >= analysis.speechDb - noiseHidesSoftWordsDb;
}

std::vector<TimeRange> PlannerWork::voiceOverItsStretch (double start, double end)
{
    std::vector<TimeRange> voiced;
    const auto lookBetween = [&] (double from, double to, float noiseDb)
    {
        if (to > from)
            for (auto& v : voice().voicedStretches (from, to, noiseDb + voiceOverNoiseDb, shortestVoice))
                voiced.push_back (v);
    };
    // Outside every speaker's stretch (a call heard with no turns, which
    // runs as one voice, or between two speakers' stretches) a soft word
    // standing on its own is looked for all the same, over the call's own
    // room noise. A voice there that runs on from a written word just
    // beyond either end (each piece within voiceShowsAgain of the last) is
    // that word's fading end or start: with no line's noise to hide it, a
    // word's last vowel fades for a tenth of a second or more above a quiet
    // room's floor, its pitch breaking now and then.
    const auto lookApart = [&] (double from, double to)
    {
        const auto first = voiced.size();
        lookBetween (from, to, analysis.roomDb);
        auto kept = voiced.begin() + (std::ptrdiff_t) first, last = voiced.end();
        for (auto edge = from; writtenWordAt (from - 0.005) && kept != last && kept->first < edge + VoicePrint::voiceShowsAgain; ++kept)
            edge = kept->second;
        for (auto edge = to; writtenWordAt (to + 0.005) && last != kept && (last - 1)->second > edge - VoicePrint::voiceShowsAgain; --last)
            edge = (last - 1)->first;
        voiced.erase (last, voiced.end());
        voiced.erase (voiced.begin() + (std::ptrdiff_t) first, kept);
    };
    for (auto& piece : piecesByStretch (start, end))
    {
        if (piece.stretch != nullptr)
            lookBetween (piece.from, piece.to, piece.stretch->noiseDb);
        else
            lookApart (piece.from, piece.to);
    }
    std::sort (voiced.begin(), voiced.end());
    return voiced;
}

std::vector<PlannerWork::StretchPiece> PlannerWork::piecesByStretch (double start, double end) const
{
    std::vector<StretchPiece> pieces;
    auto at = start;
    for (auto& stretch : map.stretches)
    {
        const auto from = std::max (start, stretch.from * 0.01), to = std::min (end, stretch.to * 0.01);
        if (! (to > from))
            continue;
        if (from > at)
            pieces.push_back ({ at, from, nullptr });
        pieces.push_back ({ from, to, &stretch });
        at = std::max (at, to);
    }
    if (end > at)
        pieces.push_back ({ at, end, nullptr });
    return pieces;
}

std::vector<TimeRange> PlannerWork::partsWithoutVoice (double start, double end, double floorDb, double margin)
{
    return leftBetween (start, end, voice().voicedStretches (start, end, floorDb, shortestVoice), margin);
}

VoicePrint& PlannerWork::voice()
{
    if (voicePrint == nullptr)
        voicePrint = std::make_unique<VoicePrint> (analysis);
    return *voicePrint;
}


void PlannerWork::holdBackUnlessTakesMatch (Cut& cut, const std::vector<Word>& list, size_t first, size_t last, size_t n)
{
    if (! cut.on || n == 0 || ! restsOnRecogniser (list, first, last + n - first))
        return;
    // The kept take is analysed once, after the first earlier take, so the
    // audio is still read in the order the takes were compared before.
    std::vector<VoicePrint::Frame> kept;
    for (auto take = first; take < last; take += n)
    {
        const auto earlier = voice().framesOf (list[take].start, list[take + n - 1].end);
        if (take == first)
            kept = voice().framesOf (list[last].start, list[last + n - 1].end);
        const auto d = VoicePrint::framesDistance (earlier, kept);
        if (d > VoicePrint::sameTakesDistance)
        {
            holdBack (cut, takesDifferReason());
            return;
        }
    }
}

void PlannerWork::holdBackUnlessTakesHoldWords (Cut& cut, const std::vector<Word>& list, size_t first, size_t last,
                                                size_t n) const
{
    if (! cut.on || n == 0 || ! restsOnRecogniser (list, first, last + n - first))
        return;
    for (auto take = first; take <= last && take + n <= list.size(); take += n)
    {
        bool holdsWord = false;
        for (auto i = take; i < take + n; ++i)
            holdsWord = holdsWord || isContentWord (list[i].norm);
        if (! holdsWord)
        {
            holdBack (cut, slightTakesReason());
            return;
        }
    }
}

void PlannerWork::holdBackIfRunTogether (Cut& cut, const std::vector<Word>& list, size_t index) const
{
    if (! cut.on || index >= list.size() || ! restsOnRecogniser (list, index, 1))
        return;
    // The recogniser often stretches a word over the pause beside it, so
    // words that touch are said apart when the level dips to quiet at the
    // joint; touching with the voice running on through the joint, the
    // filler is most likely a slice of the word beside it.
    const auto& w = list[index];
    const bool before = index > 0 && w.start - list[index - 1].end < wordsJoined && runsOnThrough (w.start);
    const bool after = index + 1 < list.size() && list[index + 1].start - w.end < wordsJoined && runsOnThrough (w.end);
    if (before || after)
        holdBack (cut, runTogetherReason());
}

bool PlannerWork::runsOnThrough (double joint) const
{
    constexpr double around = 0.03;
    const auto& levels = analysis.level;
    const auto from = (size_t) std::max (0.0, std::floor ((joint - around) * 100.0));
    const auto to = std::min (levels.size(), (size_t) std::max (0.0, std::ceil ((joint + around) * 100.0)));
    for (auto k = from; k < to; ++k)
        if (levels[k] < analysis.quietDb)
            return false;
    return true;
}

void PlannerWork::holdBackIfInsideLongerWord (Cut& cut, const std::vector<Word>& list, size_t index) const
{
    if (! cut.on || index >= list.size() || ! restsOnRecogniser (list, index, 1))
        return;
    const auto& w = list[index];
    const bool joinsBefore = index > 0 && w.start - list[index - 1].end < wordsJoined && runsOnThrough (w.start);
    const bool joinsAfter = index + 1 < list.size() && list[index + 1].start - w.end < wordsJoined && runsOnThrough (w.end);
    // The joined spelling is looked up only for words that run together, so
    // the recogniser's word list is read only when a swear word does.
    const auto spellsOtherWord = [] (const juce::String& joinedNorm)
    {
        Word joined;
        joined.text = joined.norm = joinedNorm;
        return recogniserKnowsWord (joinedNorm) && ! isSwearWord (joined);
    };
    const auto previous = joinsBefore ? list[index - 1].norm : juce::String();
    const auto next = joinsAfter ? list[index + 1].norm : juce::String();
    if ((joinsBefore && spellsOtherWord (previous + w.norm)) || (joinsAfter && spellsOtherWord (w.norm + next))
        || (joinsBefore && joinsAfter && spellsOtherWord (previous + w.norm + next)))
        holdBack (cut, runTogetherReason());
}

void PlannerWork::holdBackUnlessFillerLike (Cut& cut, const std::vector<Word>& list, size_t index, double start, double end)
{
    if (! cut.on || ! restsOnRecogniser (list, index, 1))
        return;
    if (! voice().soundsLikeFiller (start, end))
        holdBack (cut, notFillerLikeReason());
}

void PlannerWork::holdBackIfOverSureWords (Cut& cut, const Word& filler) const
{
    if (! cut.on || ! filler.added || filler.replaced.isEmpty())
        return;
    const bool unsure = filler.replacedConfidence >= 0.0f && filler.replacedConfidence < sureWordConfidence;
    if (! unsure)
        holdBack (cut, heardWordReason (filler.replaced));
}

void PlannerWork::holdBackIfHeldVowelOnly (Cut& cut, const std::vector<Word>& list, size_t index) const
{
    // The worker's filler decode weighs the short words speakers draw out
    // against the fillers, all but "a": said as a schwa it is "uh" sound
    // for sound, and the two could only tie. So its "uh" may be an "a",
    // unless the speaker's next word is one no "a" stands before.
    if (! cut.on || index >= list.size() || analysis.secondListenRan)
        return;
    const auto& filler = list[index];
    if (! filler.added || filler.norm != "uh")
        return;
    auto next = index + 1;
    while (next < list.size() && (isFillerWord (list[next].norm) || (analysis.speakersKnown && list[next].presenter != filler.presenter)))
        ++next;
    if (next >= list.size() || ! isNeverAfterArticle (list[next].norm))
        holdBack (cut, heldVowelReason());
}

void PlannerWork::holdBackIfVoiced (Cut& cut, const std::vector<Word>& list, size_t first, double start, double end)
{
    if (! cut.on || ! restsOnRecogniser (list, first, 2))
        return;
    // A word's vowel can be a third of it ("fast", "six"), so one stretch
    // of voice is enough, as it is to keep a pause off a soft word: over
    // the noise of the speaker's stretch of turns, or with no turns over
    // the call's quiet level. The voice is looked for over the whole gap
    // between the two words, not over the sound alone: a soft word fills
    // most of the sound it makes, which then holds too little of the noise
    // to tell how that noise divides its power, and under a rumble, whose
    // power lies under the voice's pitch, the word reaches the floor only
    // in the voice's band. A sound that runs straight into a voice (within
    // voiceShowsAgain) is that word's own consonant, the hiss of a "sure"
    // or a "fine" before its vowel.
    const auto gapFrom = std::min (start, list[first].end), gapTo = first + 1 < list.size() ? std::max (end, list[first + 1].start) : end;
    const auto voiced = map.stretches.empty() ? voice().voicedStretches (gapFrom, gapTo, analysis.quietDb, shortestVoice)
                                              : voiceOverItsStretch (gapFrom, gapTo);
    const auto holdsAVoice = std::any_of (voiced.begin(), voiced.end(), [&] (const TimeRange& v)
                                          { return v.first < end + VoicePrint::voiceShowsAgain && v.second > start - VoicePrint::voiceShowsAgain; });
    const auto mostlyVoiced = [&] {
        const auto sound = voice().describe (start, end);
        return sound.heard && sound.voiced >= VoicePrint::fillerVoiced;
    };
    if (holdsAVoice || mostlyVoiced())
        holdBack (cut, voicedSoundReason());
}

std::vector<Cut> planCutsWith (const Analysis& analysis, int level, int mode, const PlanOptions& options,
                               bool plainScan)
{
    if (! (analysis.rate > 0.0 && std::isfinite (analysis.rate)) || analysis.length <= 0)
        return {};

    PlannerWork work (analysis, level, mode, options, plainScan);
    runTranscriptPasses (work);

    for (auto& cut : work.cuts)
        cut.on = cut.on && isKind (cut.kind) && options.kindOn[cut.kind];

    BlockedTimes blocked (plainScan);
    for (auto& cut : work.cuts)
        if (blocksCandidates (cut))
            blocked.add (cut.start, cut.end);
    // A silence is a pause whatever the turns say of the time around it: an
    // overlap (the presenter heard over the caller) is where both may speak,
    // and a wordless sound there may be either of them, but its silent part
    // is silence. Under a room's noise the quiet after a presenter's "yes"
    // sounds like the line, the caller's turn runs on through it, and the
    // "yes" becomes an overlap reaching into the dead air after it.
    auto blockedForPauses = blocked;
    for (auto& o : analysis.overlaps)
        blocked.add (o.start, o.end);

    findPauses (work, blockedForPauses, blocked);
    findBreathsAndSounds (work, blocked);
    snapAndClamp (work);
    resolveConflicts (work);

    for (auto& cut : work.cuts)
        cut.detail = work.words.context (cut.start, cut.end);

    auto& cuts = work.cuts;
    cuts.erase (std::remove_if (cuts.begin(), cuts.end(), [] (const Cut& c) { return ! (c.end - c.start >= 0.03); }),
                cuts.end());
    std::stable_sort (cuts.begin(), cuts.end(), [] (const Cut& a, const Cut& b) { return a.start < b.start; });
    return std::move (cuts);
}

std::vector<Cut> planCuts (const Analysis& analysis, int level, int mode, const PlanOptions& options)
{
    return planCutsWith (analysis, level, mode, options, false);
}

juce::String cutContext (const Analysis& analysis, double start, double end)
{
    return WordIndex (analysis, true).context (start, end);
}

bool heardRealWord (const Analysis& analysis, double start, double end, double margin)
{
    return WordIndex (analysis, true).heardRealWord (start, end, margin);
}
} // namespace autoedit
