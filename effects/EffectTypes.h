#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <map>
#include <vector>

/** One field of a parameter dialog. With choices it is a drop-down list
    whose value is the 0-based index of the chosen entry (-1 for none);
    without, a number typed as text. */
struct EffectParam
{
    juce::String key;           // the value's name in EffectValues and the second half of its remembered key
    juce::String label;         // the text beside the field
    double defaultValue = 0.0;  // shown when nothing is remembered for the field
    juce::StringArray choices;
};

/** The values a dialog hands its action, by key. Reading a key that is not
    there gives 0 (operator[] inserts it). */
using EffectValues = std::map<juce::String, double>;

/** What a dialog's OK runs, with the values confirmed; message thread. */
using EffectAction = std::function<void (EffectValues)>;

/** A progress callback: takes the fraction done (0 to 1) and answers false
    once the user has cancelled. An empty one never cancels. */
using EffectProgress = std::function<bool (float)>;

/** An in-place effect on a buffer: the audio (its channel count and length
    stay), its sample rate and a progress callback. True: the buffer holds
    the result. False: nothing was done (or it was cancelled) and the buffer
    is thrown away. It owns copies of its parameters; a result it must hand
    back goes into a shared holder that its OnDone also holds. Runs on the
    job's thread. */
using ProcessFn = std::function<bool (juce::AudioBuffer<float>&, double sampleRate, const EffectProgress&)>;

/** Called on the message thread after the result was written (true) or
    after the ProcessFn returned false without a cancel (false); not called
    after a cancel or a failed write. */
using OnDone = std::function<void (bool applied)>;

/** Fills one block of generated audio: every channel of the buffer (up to
    65536 samples), whose first sample is `firstSample` of the generated
    audio. Runs on the job's thread. */
using FillFn = std::function<void (juce::AudioBuffer<float>&, juce::int64 firstSample)>;
