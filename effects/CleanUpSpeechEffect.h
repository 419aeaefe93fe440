#pragma once

#include "effects/EffectActions.h"

#include <memory>

/** Clean Up Speech as data: deep-filter takes the noise out,
    then, unless the tone is "Noise only", the studio-voice chain follows.
    Without deep-filter the dialog still opens and says so; the studio-voice
    tones then run that step alone, and "Noise only" is refused. */
namespace CleanUpSpeechEffect
{
/** The dialog's note when deep-filter is missing. */
juce::String missingToolNote();

/** The attenuation limits of the "How much noise to take away" list, in dB. */
float reductionFor (double amountIndex);

struct Run
{
    EffectActions::Plan plan;                 // forceProgress is set; doneStatus and blocks only for a run without deep-filter
    std::shared_ptr<juce::String> error;      // the clean-up's message after a failed run, read by the completion
    bool refused = false;                     // "Noise only" without deep-filter: nothing to run
};

/** The run for the dialog's values ("amount", "tone"), clamped to the lists. */
Run plan (EffectValues values, bool deepFilterPresent);
} // namespace CleanUpSpeechEffect
