#pragma once

#include "autoedit/Analysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace autoedit
{
/** Progress of a clean-up: the fraction done (0..1); false asks it to stop.
    An empty function never cancels. */
using CleanUpProgress = std::function<bool (float)>;

/** True when the noise remover "deep-filter" is installed: an executable
    regular file in the helpers folder or on PATH. Otherwise error says where
    to put it. It is never downloaded. */
bool hasDeepFilter (juce::String& error);

/** Takes background noise out of the speech in the buffer through
    deep-filter, in place: the buffer goes out as a 48 kHz float WAV into a
    work folder "clean-" + 8 hex digits in the temp audio folder, the program
    writes its result into "out" there, and the result comes back at the
    buffer's own rate. The work folder is removed on every return.

    True when the buffer holds the cleaned audio. On false the buffer is
    unchanged and error holds the reason, or is left as it was when progress
    answered false. A result more than 10 ms shorter than the buffer fails
    rather than leaving an uncleaned tail the user would not expect. */
bool cleanUpSpeech (juce::AudioBuffer<float>& buffer, double sampleRate, float limitDb, juce::String& error,
                    const CleanUpProgress& progress = {});

/** The clean-up pass after Auto Edit's cuts, in place: rebuilds clipped
    peaks; for a phone-in with both presenter and caller turns gives the
    caller's stretches the "Phone call clean-up" EQ, levelled to the
    presenter within 9 dB; then normalises to targetLufs under -1 dBTP.

    True when the final loudness is a finite number. False for an empty
    buffer, a cancel during the phone pass (the buffer may then hold the
    earlier steps' changes, which callers drop), or silence. */
bool cleanUpAfterCuts (juce::AudioBuffer<float>& buffer, double sampleRate, const std::vector<Turn>& turns,
                       bool phoneIn, double targetLufs, const CleanUpProgress& progress = {});

namespace detail
{
    /** True when the turns hold both a presenter turn and a caller turn: the phone pass has two sides to level. */
    bool hasBothSides (const std::vector<Turn>& turns);

    /** The limit as deep-filter gets it: the shortest general form ("18", "12.5"). */
    juce::String limitText (float limitDb);

    /** The caller's stretches: caller turns in order of start, a turn joining
        the last stretch when less than 2 s after it with no presenter turn
        just before it. */
    std::vector<Turn> callerStretches (const std::vector<Turn>& turns);

    /** The weight of the cleaned caller signal per sample: 1 inside a
        stretch, fading over 20 ms centred on each of its edges. */
    std::vector<float> callerMask (const std::vector<Turn>& stretches, double sampleRate, int numSamples);

    /** The mean power in dB of the 10 ms blocks of one side of the mask
        (caller: mask above 0.5 at the block's middle), leaving out blocks
        30 dB or more below the loudest; -100 when there is none. */
    double gatedLevel (const juce::AudioBuffer<float>& buffer, const std::vector<float>& mask, double sampleRate,
                       bool caller);

    /** The gain that brings the caller (callerDb) to the presenter
        (presenterDb): 1 under 1 dB apart, else at most 9 dB either way. */
    float levelMatchGain (double presenterDb, double callerDb);
} // namespace detail
} // namespace autoedit
