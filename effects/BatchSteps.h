#pragma once

#include "document/Layout.h"
#include "effects/EffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The clean-up chain that Batch Process runs over every file and Export
    Between Cues over every stretch: DeClip, Clean Up Speech, an EQ preset,
    then studio voice or levelling to a loudness target. A plain value; every
    step is off in a default-built one. */
struct BatchSteps
{
    bool declip = false;
    float cleanUpDb = 0.0f;     // Clean Up Speech's attenuation limit in dB when above 0; off otherwise
    int eqPreset = -1;          // index into fx::eqPresets(); off when not a valid index
    bool studioVoice = false;   // the studio-voice chain, which also sets the loudness
    double lufs = 0.0;          // loudness target; 0 leaves the loudness alone

    /** The steps that are on, in chain order, joined by ", ": "DeClip",
        "Clean Up Speech (18 dB)", "EQ (Phone call clean-up)", "Studio voice",
        "-16 LUFS"; "no processing" when none is. */
    juce::String describe() const;

    /** Runs the steps that are on over the buffer, in place, on the calling
        thread. Progress reports at least 0.1, 0.7 and 1.0. True when the whole
        chain ran; false when a step failed (error set) or the progress
        answered false (error left as it was). Silence with a loudness target
        passes unchanged. When the loudness reached misses the target by
        more than 0.5 LU, levelNote (when given) says what was reached and
        why (loudnessMissText); otherwise it is left empty. */
    static bool apply (juce::AudioBuffer<float>& buffer, double sampleRate, const BatchSteps& steps,
                       juce::String& error, const EffectProgress& progress = {}, juce::String* levelNote = nullptr);

    /** Whether every step that is on is computed block by block (an EQ
        preset, a loudness target without studio voice), so that
        applyInBlocks can run the chain. */
    bool streamsInBlocks() const noexcept;

    /** apply's chain, for steps that stream, over length samples of a
        layout from start: each step goes block by block from the stores
        into a new store, so no copy of the range is held in memory. The
        samples, the progress and the level note are apply's. On success
        layout and start name where the result begins (the range itself when
        no step changed it); false after a cancel (error left as it was) or
        a failed write (error says so). */
    static bool applyInBlocks (LayoutPtr& layout, juce::int64& start, juce::int64 length, double sampleRate,
                               const BatchSteps& steps, juce::String& error, const EffectProgress& progress = {},
                               juce::String* levelNote = nullptr);
};

/** The values of the "Level each file to" list, in LUFS (0: leave it). */
double batchLevelTarget (double index);

/** The steps of Batch Process's dialog values ("declip", "clean", "eq",
    "studio", "level"), each truncated to a whole number and clamped. */
BatchSteps batchStepsFromValues (EffectValues values);

/** The steps dialog of Batch Process; the clean-up field offers its
    strengths only when deep-filter is there. */
std::vector<EffectParam> batchStepsParams (bool deepFilterPresent);

/** The one-field level dialog of Export Between Cues. */
std::vector<EffectParam> levelOnlyParams();
