#pragma once

#include "autoedit/CutPlanner.h"
#include "autoedit/PlannerIndex.h"
#include "autoedit/SilenceMap.h"
#include "autoedit/VoicePrint.h"

#include <memory>

namespace autoedit
{
/** What one planCuts call works on; nothing of it outlives the call. */
struct PlannerWork
{
    PlannerWork (const Analysis& analysis, int level, int mode, const PlanOptions& options, bool plainScan);

    const Analysis& analysis;
    const PlanOptions& options;
    const int level;
    const LevelSettings settings;
    const bool voiceOver;
    const bool plainScan;
    const double duration;
    const SilenceMap map;
    const std::vector<Word> timed; // the words with times, in order
    const WordIndex words;
    const bool recogniserScores; // scoresItsWords of the analysis's words

    std::vector<Cut> cuts;

    // Passed between the transcript passes.
    std::vector<TimeRange> callerRanges;
    double lineCheckEnd = 0.0;

private:
    std::unique_ptr<VoicePrint> voicePrint;

public:

    /** A cut of the given kind over (start, end), on and applicable. */
    static Cut shownCut (int kind, double start, double end, const juce::String& label);

    /** Whether a word may carry a cut that removes speech on its own say-so:
        always when the second listen ran (its words check the recogniser's),
        else when the recogniser was sure of it (recogniserSure). */
    bool isSure (const Word& word) const;

    /** Whether every word of words[first .. first + count) isSure. */
    bool allSure (const std::vector<Word>& words, size_t first, size_t count) const;

    /** Leaves a cut in the list but off, saying the recogniser was unsure,
        when not all of words[first .. first + count) are sure. */
    void holdBackUnlessSure (Cut& cut, const std::vector<Word>& words, size_t first, size_t count) const;

    /** Whether words[first .. first + count) rest on the recogniser alone: no
        second listen ran to check them, and the recogniser scores its words
        (a recogniser sure of a word can still be wrong), gave this one its
        confidence or put the word in itself, a filler its own listen found
        over a held sound (which a drawn-out word is as often as a filler). */
    bool restsOnRecogniser (const std::vector<Word>& words, size_t first, size_t count) const;

    /** A repeat must be heard twice: leaves a repeat cut that rests on the
        recogniser alone in the list but off when one of its earlier takes
        (each n words from words[first], up to words[last]) does not sound
        like its last take, words[last .. last + n). */
    void holdBackUnlessTakesMatch (Cut& cut, const std::vector<Word>& words, size_t first, size_t last, size_t n);

    /** A take of a repeat must be more than a sound: leaves a repeat cut
        that rests on the recogniser alone in the list but off when one of
        its takes (each n words from words[first] to words[last + n)) holds
        no content word. A vowel, a filler or a slice of a longer word comes
        back from the recogniser as "le" or "the", as confident as a real
        word, and two of them side by side sound alike however they were
        said. */
    void holdBackUnlessTakesHoldWords (Cut& cut, const std::vector<Word>& words, size_t first, size_t last, size_t n) const;

    /** A filler must be said on its own: leaves a cut over words[index],
        which rests on the recogniser alone, in the list but off when a
        neighbouring word runs into it with no gap and no dip to quiet
        between them, as the rest of a word heard in pieces does (a
        drawn-out "I" heard as "ah" gliding into "i"). */
    void holdBackIfRunTogether (Cut& cut, const std::vector<Word>& words, size_t index) const;

    /** A swear word must be a word of its own: leaves a swearing cut over
        words[index], which rests on the recogniser alone, in the list but
        off when the recogniser heard it as a piece of a longer word. Words
        in fluent speech always run into each other, so running on is not
        enough: the word and a neighbour it runs into (no gap between the
        recogniser's words, no dip to quiet) must spell, joined, a word of
        the recogniser's own word list that is no swear word ("prick" and
        "ly" are "prickly"). "fucking useless" or "of bastards" spell no
        word, and "shit" and "ting" are still a swear word: those stand. */
    void holdBackIfInsideLongerWord (Cut& cut, const std::vector<Word>& words, size_t index) const;

    /** Leaves a filler cut that rests on the recogniser alone in the list
        but off when the sound from start to end is not one held voiced
        sound. */
    void holdBackUnlessFillerLike (Cut& cut, const std::vector<Word>& words, size_t index, double start, double end);

    /** Leaves a cut on a filler that a second listen found in the
        recogniser's place in the list but off when the recogniser had
        written a word there that it was sure of (or gave no confidence
        for): a word drawn out sounds as held as a filler does. A filler
        found where the recogniser heard nothing, or only words it was
        unsure of, stands. */
    void holdBackIfOverSureWords (Cut& cut, const Word& filler) const;

    /** Leaves a cut on an "uh" that the worker's own listen put in (no
        whisper-cli listen ran) at words[index] in the list but off, unless
        the word after it is one the article "a" never stands before: a held
        schwa is what a drawn-out "a" is, sound for sound, and that listen
        hears the sound without the words around it, which alone can tell
        them apart. A noun phrase follows "a"; a speaker's filler often
        comes right before a pronoun, an article, a conjunction or a
        preposition, at the start of what they go on to say. */
    void holdBackIfHeldVowelOnly (Cut& cut, const std::vector<Word>& words, size_t index) const;

    /** Leaves a wordless-sound cut between words[first] and the word after
        it, which rest on the recogniser alone, in the list but off when the
        sound from start to end is mostly voiced, or when a stretch of voice
        over its stretch's noise, looked for over the whole gap between the
        two words, lies within VoicePrint::voiceShowsAgain of it: a voice
        there is most likely a word the recogniser did not hear (or a part
        of one, which can sound as steady as a filler, or the hiss that
        starts it), where a breath, a click or a rustle is not voiced. */
    void holdBackIfVoiced (Cut& cut, const std::vector<Word>& words, size_t first, double start, double end);

    /** The parts of the silence from start to end that hold no voice. Inside
        a speaker's stretch of turns a soft word can lie as low as the
        line's noise and count as silence by its level; its pitch tells it
        apart. Each voiced stretch there, or just outside it where the
        silence meets a sound no word was written for, is taken out of the
        silence with margin seconds either side for the unvoiced sounds of
        its word. Where the silence's noise can hide a soft word
        (noiseCanHideSoftWords), a sound standing over that noise in the
        voice's bands (VoicePrint::soundStretches, inside and outside each
        speaker's stretch apart) is taken out too: on its own with the
        margin, and where it runs on from the written word at either end
        with none. */
    std::vector<TimeRange> unvoicedParts (double start, double end, double margin);

    /** Whether the noise of the silence from start to end (its median
        level) lies within noiseHidesSoftWordsDb of the call's speech, where
        a word said softly can pass for silence both by its level and by
        its pitch. */
    bool noiseCanHideSoftWords (double start, double end) const;

    /** Whether the level frame holding t lies inside a written word. */
    bool writtenWordAt (double t) const;

    /** A piece of time and the speaker's stretch of turns it lies in, or
        none. */
    struct StretchPiece
    {
        double from, to;
        const SpeakerStretch* stretch;
    };

    /** start to end cut where each speaker's stretch begins and ends, in
        time order, with no empty piece. */
    std::vector<StretchPiece> piecesByStretch (double start, double end) const;

    /** The stretches of start to end, in time order, where a voice sounds
        over the noise of the speaker's stretch of turns it lies in, or
        outside every stretch over the call's room noise. */
    std::vector<TimeRange> voiceOverItsStretch (double start, double end);

    /** The parts of start to end that hold no voice reaching floorDb, each
        voiced stretch taken out with margin seconds either side. */
    std::vector<TimeRange> partsWithoutVoice (double start, double end, double floorDb, double margin);

    /** The audio listener, made when first needed. */
    VoicePrint& voice();

    /** Whether the voice runs on through a joint between two words: the
        level stays over the quiet level from just before it to just after. */
    bool runsOnThrough (double joint) const;
};

/** The recogniser's posterior below which a word alone does not justify a
    cut. Set from espeak-ng phone-ins decoded by PocketSphinx: words it got
    right mostly score above it, the words it made up (a filler where a word
    was said, a repeat of a word said once) mostly below. */
constexpr float sureWordConfidence = 0.9f;

/** Whether the recogniser gave its posterior for the words it wrote (those
    no listen of its own put in), so that a word it wrote without one is a
    word it could not score. */
bool scoresItsWords (const std::vector<Word>& words);

/** Whether the recogniser was sure of a word: its posterior reaches
    sureWordConfidence, or it gave none where it scores no word it wrote
    (scoresWords is scoresItsWords of the words around), or a listen of its
    own put the word in (a filler, which the filler rules weigh). A word
    written without a posterior where the others have one (the last word
    of a stretch cut off in speech, a digit heard again held to the
    digits) it could not score, and is not sure of. */
bool recogniserSure (const Word& word, bool scoresWords);

/** A voice in a silence (at least voiceOverNoiseDb over its stretch's
    noise) lasts at least this long: one pitch window, which is 21-32 ms
    long at the rates a call comes in, so one window with a pitch counts at
    every rate as it already did at 16 kHz. A short "the" under a telephone
    line's noise can show its pitch in one window only; at 50 ms, then at
    30 ms at 44.1 kHz, a pause or a breath's turn-down took it. */
constexpr double shortestVoice = 0.02;

/** A silence whose noise lies within this many dB of the call's speech
    can hide a soft word: an answer said 24 dB under its speaker lies at
    most 6 dB over it, adds little to the level and can lose its pitch
    under it. Under quieter noise a soft word's level and pitch show. */
constexpr double noiseHidesSoftWordsDb = 30.0;

/** Words the recogniser wrote less than this apart touch: nothing of a
    pause lies between them. */
constexpr double wordsJoined = 0.015;

/** Why a cut built on unsure words is off. */
inline const char* unsureWordsReason() { return "The recogniser wasn't sure of these words"; }

/** Why a repeat whose takes differ is off. */
inline const char* takesDifferReason() { return "The takes don't sound alike"; }

/** Why a filler that sounds like a word is off. */
inline const char* notFillerLikeReason() { return "It doesn't sound like an um or an er"; }

/** Why a filler found where the recogniser heard a word it was sure of is off. */
inline juce::String heardWordReason (const juce::String& words)
{
    return "The recogniser heard \"" + words + "\" here";
}

/** Why a held "uh" the worker's own listen found is off. */
inline const char* heldVowelReason() { return "A held \"uh\" sounds the same as a drawn-out \"a\" or \"the\""; }

/** Why a repeat of slight words is off. */
inline const char* slightTakesReason() { return "The takes are only slight words, which are easily misheard"; }

/** Why a swear word running into its neighbours is off. */
inline const char* runTogetherReason() { return "It runs into the words around it: maybe part of a longer word"; }

/** Why a number's or an address's first or last word, unsure and sounding
    like an ordinary word, is off. */
inline const char* ordinaryWordAtEdgeReason (bool first)
{
    return first ? "The recogniser wasn't sure of this word: it may be the word said before the number"
                 : "The recogniser wasn't sure of this word: it may be the word said after the number";
}

/** Why a wordless sound that is voiced is off. */
inline const char* voicedSoundReason() { return "It sounds like a voice, not a noise"; }

/** The ten transcript passes, in order: fillers, repeats and retakes,
    presenter interjections, presenter over the caller, swearing, personal
    information, caller speech, line check, wrap-up and lead-in. */
void runTranscriptPasses (PlannerWork& work);

/** planCuts with the searches for overlapping words, cuts and turns done by
    looking at every one (plainScan) or through the sorted indexes; both
    give the same list. */
std::vector<Cut> planCutsWith (const Analysis& analysis, int level, int mode, const PlanOptions& options,
                               bool plainScan);

/** The text q between double quotes. */
inline juce::String quoted (const juce::String& q) { return "\"" + q + "\""; }
} // namespace autoedit
