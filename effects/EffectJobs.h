#pragma once

#include "document/Layout.h"
#include "effects/EffectActions.h"
#include "fx/Loudness.h"

/** The effects that run jobs of their own rather than the in-place runner
    (generators, stretch, Delete Silence, the loudness report, Convert
    Sample Type): their dialogs, what their actions make of the typed
    values, their texts, and the jobs themselves. No window and no document. */
namespace EffectJobs
{
//==============================================================================
// Generators

/** The dialog of a Generate command (Silence, Tones, Noise). */
EffectActions::Dialog generatorDialog (int commandId);

/** What one generator run makes. */
struct GeneratorPlan
{
    juce::int64 count = 0;      // samples per channel
    juce::String label;         // "2 s of silence"; the undo step is "Generate " + label
    FillFn fill;
    EffectValues used;          // the values after clamping
};

/** The plan for typed values at a target rate and channel count. */
GeneratorPlan planGenerator (int commandId, EffectValues values, double sampleRate, int channels);

/** Blocks of the generator job. */
static constexpr int generatorBlock = 65536;

/** Writes count samples of fill into a new store, block by block. Null on a
    failed write (a full disk) or a cancel; the unfinished files are deleted. */
SampleStorePtr generateStore (juce::int64 count, int channels, const FillFn& fill, const EffectProgress& progress);

//==============================================================================
// Stretch

/** What a stretch run does after clamping. */
struct StretchPlan
{
    double ratio = 1.0;          // 0.25 to 4
    double semitones = 0.0;      // -24 to +24
    bool nothingToDo = false;    // ratio within 1e-4 of 1 and no pitch shift
    juce::String label;
};

/** The ratio the Stretch dialog's values ask for, given the current length in seconds. */
double stretchRatio (EffectValues values, double currentSeconds);

StretchPlan planStretch (double ratio, double semitones);

//==============================================================================
// Delete Silence

struct SilencePlan
{
    float thresholdDb = -45.0f;  // -90 to -10
    double minimumMs = 500.0;    // at least 20
    double keptMs = 250.0;       // at least 0
};

SilencePlan planDeleteSilence (EffectValues values);

/** "Deleted silence: 3 gaps shortened, 0:01.250 removed". */
juce::String deleteSilenceStatus (int gaps, juce::int64 removed, double sampleRate);

//==============================================================================
// Loudness statistics

/** A measured level: one decimal and the unit, or "-inf" at or below -150 (or not finite). */
juce::String formatDb (double value, const juce::String& unit);

/** The report box's text. */
juce::String loudnessReport (const fx::Loudness& loudness, bool selection, juce::int64 count, double sampleRate);

/** The status line after a measurement. */
juce::String loudnessStatus (const fx::Loudness& loudness);

//==============================================================================
// Convert Sample Type

/** The rates the dialog offers. */
const juce::StringArray& convertRates();

/** The dialog for a document of this rate and channel count. */
EffectActions::Dialog convertDialog (double sampleRate, int channels);

/** The rate and channel count the dialog's values ask for (channels 1 or 2). */
void convertTarget (EffectValues values, double& newRate, int& newChannels);

/** Streams a layout into a new store at another rate and channel count:
    ceil (length x new rate / old rate) samples, stereo to mono as the mean.
    Null on a failed write or a cancel (cancelled then tells which). */
SampleStorePtr convertLayout (const Layout& layout, double oldRate, double newRate, int newChannels,
                              const EffectProgress& progress, bool& cancelled);
} // namespace EffectJobs
