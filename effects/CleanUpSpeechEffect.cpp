/*
 * Turns two list choices into a run: noise removal first, then, for the first three tones, a voice
 * chain over the cleaned buffer. plan limits the choices and either refuses or fills in a process
 * to be called later. That process and the returned Run share one error string, so a message
 * written during processing reaches the caller.
 */
#include "effects/CleanUpSpeechEffect.h"

#include "autoedit/SpeechCleanUp.h"
#include "effects/BlockEffects.h"
#include "fx/StudioVoice.h"

namespace CleanUpSpeechEffect
{
juce::String missingToolNote()
{
    return "The noise remover deep-filter is missing, so only the studio-voice step will run.";
}

float reductionFor (double amountIndex)
{
    // In the order of the dialog's amount list; an index of 7 is held to 3 and gives 100.
    static const float limits[] = { 18.0f, 12.0f, 30.0f, 100.0f };
    return limits[EffectActions::choiceIndex (amountIndex, 3)];
}

Run plan (EffectValues values, bool deepFilterPresent)
{
    static const double targets[] = { -16.0, -23.0, 0.0 };
    const int amount = EffectActions::choiceIndex (values["amount"], 3);
    const int tone = EffectActions::choiceIndex (values["tone"], 3);
    const bool studio = tone < 3;

    Run run;
    run.error = std::make_shared<juce::String>();
    run.refused = ! deepFilterPresent && ! studio;
    if (run.refused)
        return run;

    const float reduction = reductionFor (amount);
    // targets has no entry for tone 3, so it is read for the studio tones alone.
    const double target = studio ? targets[tone] : 0.0;
    // The clean-up's share of the progress bar.
    const float share = ! deepFilterPresent ? 0.0f : studio ? 0.8f : 1.0f;

    auto& p = run.plan;
    p.used = { { "amount", amount }, { "tone", tone }, { "reduction", reduction }, { "target", target } };
    p.label = studio ? "Speech cleaned up (studio voice)" : "Speech cleaned up";
    p.forceProgress = true;
    p.process = [error = run.error, deepFilterPresent, studio, reduction, target, share]
                (juce::AudioBuffer<float>& buffer, double rate, const EffectProgress& progress)
    {
        if (deepFilterPresent
            && ! autoedit::cleanUpSpeech (buffer, rate, reduction, *error,
                                          [&progress, share] (float f) { return ! progress || progress (share * f); }))
            return false;

        if (studio)
        {
            bool stopped = false;
            fx::studioVoice (buffer, rate, target, [&] (float f)
            {
                // Once progress has answered false it is not asked again, and the stop is
                // remembered for the check after the call.
                stopped = stopped || (progress && ! progress (share + (1.0f - share) * f));
                return ! stopped;
            });
            if (stopped || (progress && ! progress (1.0f)))
                return false;
        }
        return true;
    };

    // Without deep-filter only the studio-voice chain runs, and that streams block by block.
    if (! deepFilterPresent)
        p.blocks = BlockEffects::studioVoice (target);

    if (! deepFilterPresent)
        p.doneStatus = [label = p.label] (bool) { return label + " - no noise taken out (deep-filter is missing)"; };
    return run;
}
} // namespace CleanUpSpeechEffect
