#pragma once

#include "effects/BlockEffect.h"
#include "effects/EffectTypes.h"
#include "fx/NoiseReduction.h"

/** The Effects menu's commands as data: each command's dialog (title and
    fields) and, for typed values, what its action runs: the values it uses
    after clamping, the label that names the undo step and the status line,
    and the ProcessFn. No window and no document: the controller
    (EffectCommands) shows the dialogs and hands plans to the runner. */
namespace EffectActions
{
/** The dialog of an effect command: title and fields; an empty title for
    the commands that run without one (Silence, Invert, Reverse, Remove DC
    Offset, Capture Noise Profile, Graphic Equalizer, DeClip). */
struct Dialog
{
    juce::String title;
    std::vector<EffectParam> params;
};

Dialog dialogFor (int commandId);

/** An effect command's name as the user knows it: its dialog's title, or
    for the commands without a dialog the menu's name ("Invert", "DeClip",
    "Graphic Equalizer"). Empty for an id that is no effect. */
juce::String nameOf (int commandId);

/** The title of the box that tells an effect failed: its name and " failed"
    ("Invert failed"), never the past tense its undo step would have had. */
juce::String failureTitle (const juce::String& effectName);

/** What one run of an effect does. */
struct Plan
{
    juce::String label;         // the undo step's name and the status text; empty: no such effect
    ProcessFn process;          // the effect over a whole buffer
    std::shared_ptr<BlockEffect> blocks; // the same effect block by block, which the runner prefers; null: none
    bool forceProgress = false;
    EffectValues used;          // the values the process runs with, after clamping

    /** For the effects that report more than the runner does (DeClip): the
        status text after the run, for applied true or false. Empty for the others. */
    std::function<juce::String (bool applied)> doneStatus;
};

/** The plan of an effect command that changes the audio directly (not
    Capture Noise Profile, Delete Silence, Graphic Equalizer, Stretch or
    Clean Up Speech, which have runners of their own) for the values a
    dialog gave (none for the commands without one), at the document's
    sample rate. Noise Reduction works with a copy of the profile. A value
    that is not a finite number reads as 0 before it is clamped. */
Plan plan (int commandId, EffectValues values, double sampleRate, const fx::NoiseProfile& profile = {});

/** A number as a label writes it without fixed decimals (100, 12.5). */
juce::String plainNumber (double value);

/** The text before the label's first space (the whole label without one). */
juce::String firstWord (const juce::String& label);

/** A value as the program reads it: not finite reads as 0. */
double finite (double value);

/** A list choice's value as an index into its list, clamped to [0, last]. */
int choiceIndex (double value, int last);

/** The loudness targets of the "Target" list, in LUFS (the fifth entry is Custom). */
const std::vector<double>& loudnessTargets();

/** What a loudness normalization reached when it missed its target by more
    than 0.5 LU, measured after the change: "reached -17.1 LUFS, not -16.0",
    and when it stayed below the target, why: " (the true-peak ceiling of
    -1.0 dBTP held the gain back)". Empty when the target was met or nothing
    could be measured (silence). */
juce::String loudnessMissText (double targetLufs, double reachedLufs, double ceilingDbtp);
} // namespace EffectActions
