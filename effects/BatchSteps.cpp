/*
 * Runs a chain of optional audio steps in a fixed order, either in place on a buffer in memory or
 * block by block from store to store. Both forms share the progress marks 0.1, 0.7 and 1.0 and the
 * same true-peak ceiling, and both stop when the progress callback answers false. The block form
 * accepts only step sets that pass the streaming test, so a caller asks that first. The rest turns
 * dialog values into steps and builds the dialogs' fields, whose list order the value tables must
 * follow.
 */
#include "effects/BatchSteps.h"

#include "autoedit/SpeechCleanUp.h"
#include "document/AudioDocument.h"
#include "effects/BlockEffects.h"
#include "effects/BlockRunner.h"
#include "effects/EffectActions.h"
#include "fx/DeClip.h"
#include "fx/GraphicEq.h"
#include "fx/Loudness.h"
#include "fx/StudioVoice.h"

#include <cmath>

namespace
{
// Both levelling steps hold the true peak under this ceiling.
constexpr double levelCeilingDbtp = -1.0;

/** Progress of a step inside the chain: from + span x its own fraction. */
EffectProgress mapped (const EffectProgress& progress, float from, float span)
{
    // With from 0.1 and span 0.5, a step half done reports 0.1 + 0.5 x 0.5 = 0.35. The callback is
    // captured by reference, so the result must not outlive it. An empty callback means go on.
    return [&progress, from, span] (float f) { return ! progress || progress (from + span * f); };
}

bool report (const EffectProgress& progress, float value)
{
    return ! progress || progress (value);
}

bool validPreset (int index)
{
    // Both bounds matter: -1 is the default for no preset, and an index past the table also counts
    // as off.
    return index >= 0 && index < (int) fx::eqPresets().size();
}

/** The choices of the "level" parameter, in batchLevelTarget's order. */
juce::StringArray levelChoices()
{
    // Entry n here must match targets[n] in batchLevelTarget; adding or moving one means changing
    // both, and the highest index passed to choiceIndex there.
    return { "Leave the level as it is", "-23 LUFS (EBU R128)", "-16 LUFS", "-14 LUFS" };
}
} // namespace

juce::String BatchSteps::describe() const
{
    juce::StringArray parts;
    if (declip)
        parts.add ("DeClip");
    if (cleanUpDb > 0.0f)
        parts.add ("Clean Up Speech (" + autoedit::detail::limitText (cleanUpDb) + " dB)");
    if (validPreset (eqPreset))
        parts.add ("EQ (" + juce::String (fx::eqPresets()[(size_t) eqPreset].name) + ")");
    if (studioVoice)
        parts.add ("Studio voice");
    if (lufs != 0.0)
        parts.add (EffectActions::plainNumber (lufs) + " LUFS");
    return parts.isEmpty() ? juce::String ("no processing") : parts.joinIntoString (", ");
}

bool BatchSteps::apply (juce::AudioBuffer<float>& buffer, double sampleRate, const BatchSteps& steps,
                        juce::String& error, const EffectProgress& progress, juce::String* levelNote)
{
    constexpr double ceiling = levelCeilingDbtp;
    // Both levelling branches report through this, so the note compares the loudness reached with
    // the same target and ceiling.
    const auto noteReached = [&] (double reached)
    {
        if (levelNote != nullptr)
            *levelNote = EffectActions::loudnessMissText (steps.lufs, reached, ceiling);
    };

    if (steps.declip)
        fx::deClip (buffer, sampleRate);
    // A cancel is noticed here, between steps. The buffer is worked on in place, so after a false
    // it may already hold the result of earlier steps.
    if (! report (progress, 0.1f))
        return false;

    if (steps.cleanUpDb > 0.0f)
        if (! autoedit::cleanUpSpeech (buffer, sampleRate, steps.cleanUpDb, error, mapped (progress, 0.1f, 0.5f)))
            return false;

    if (validPreset (steps.eqPreset))
        fx::graphicEq (buffer, sampleRate, fx::eqPresets()[(size_t) steps.eqPreset].gains);
    if (! report (progress, 0.7f))
        return false;

    // The voice chain takes the loudness target itself, so this branch returns before the separate
    // levelling below, which would otherwise level a second time.
    if (steps.studioVoice)
    {
        const auto voice = fx::studioVoice (buffer, sampleRate, steps.lufs, mapped (progress, 0.7f, 0.3f));
        // A target of 0 keeps the programme's own loudness: nothing to miss.
        if (steps.lufs != 0.0)
            noteReached (voice.finalLufs);
        return report (progress, 1.0f);
    }

    if (steps.lufs != 0.0)
    {
        const auto measured = fx::normalizeLoudness (buffer, sampleRate, steps.lufs, ceiling, mapped (progress, 0.7f, 0.3f));
        noteReached (measured.integratedLufs);
        // Silence, or a cancel inside the measurement: ask again so that a
        // cancel is not taken for silence.
        if (! std::isfinite (measured.integratedLufs) && ! report (progress, 0.7f))
            return false;
    }

    // The answer is ignored: every step has finished, so a cancel arriving now does not discard
    // the result.
    report (progress, 1.0f);
    return true;
}

bool BatchSteps::streamsInBlocks() const noexcept
{
    // Uses the same test of cleanUpDb as apply, so a NaN counts as off in both. With no step on
    // this is true, and applyInBlocks then leaves layout and start as they were.
    return ! declip && ! (cleanUpDb > 0.0f) && ! studioVoice;
}

bool BatchSteps::applyInBlocks (LayoutPtr& layout, juce::int64& start, juce::int64 length, double sampleRate,
                                const BatchSteps& steps, juce::String& error, const EffectProgress& progress,
                                juce::String* levelNote)
{
    jassert (steps.streamsInBlocks());
    const int channels = layout != nullptr ? layout->numChannels : 0;

    // One step over the audio so far; a step that wrote a store moves the audio there.
    auto run = [&] (BlockEffect& effect, float from, float span)
    {
        // The mask has one bit per channel, so every channel is selected: two channels give (1 <<
        // 2) - 1 = 3.
        const BlockRange range { layout, start, start + length, (1 << channels) - 1, sampleRate };
        auto outcome = BlockRunner::Outcome::nothing;
        const auto store = BlockRunner::run (range, effect, mapped (progress, from, span), outcome);
        if (outcome == BlockRunner::Outcome::failed)
            error = AudioDocument::diskFullMessage;
        // No store means one of three things: nothing to change, which is success and leaves the
        // audio where it was; a failure, with error set above; or a cancel, which returns false
        // with error untouched.
        if (store == nullptr)
            return outcome == BlockRunner::Outcome::nothing;

        // The new store holds just the processed range, so the next step must read it from 0 and
        // not from the old offset.
        layout = makeLayout ({ { store, 0, store->length } }, channels);
        start = 0;
        return true;
    };

    if (! report (progress, 0.1f))
        return false;

    if (validPreset (steps.eqPreset))
        if (! run (*BlockEffects::graphicEq (fx::eqPresets()[(size_t) steps.eqPreset].gains), 0.1f, 0.6f))
            return false;
    if (! report (progress, 0.7f))
        return false;

    if (steps.lufs != 0.0)
    {
        // Silence measures no loudness and is left as it is: the holder keeps
        // its loudness of -inf, so nothing is reached and nothing noted.
        auto reached = std::make_shared<fx::Loudness>();
        if (! run (*BlockEffects::normalizeLoudness (steps.lufs, levelCeilingDbtp, reached), 0.7f, 0.3f))
            return false;
        if (levelNote != nullptr)
            *levelNote = EffectActions::loudnessMissText (steps.lufs, reached->integratedLufs, levelCeilingDbtp);
    }

    report (progress, 1.0f);
    return true;
}

double batchLevelTarget (double value)
{
    static const double targets[] = { 0.0, -23.0, -16.0, -14.0 };
    // The 3 is the last valid index of the table, not its size.
    return targets[EffectActions::choiceIndex (value, 3)];
}

BatchSteps batchStepsFromValues (EffectValues values)
{
    // Follows the order of the "clean" list in batchStepsParams: Off, Natural at 18 dB, Strong at
    // 30 dB.
    static const float limits[] = { 0.0f, 18.0f, 30.0f };
    BatchSteps steps;
    steps.declip = (int) EffectActions::finite (values["declip"]) == 1;
    steps.cleanUpDb = limits[EffectActions::choiceIndex (values["clean"], 2)];
    // The list begins with "None", so entry 0 becomes -1 (off) and entry 1 becomes preset 0. A
    // value beyond the list is not clamped here; validPreset treats it as off.
    steps.eqPreset = (int) EffectActions::finite (values["eq"]) - 1;
    steps.studioVoice = (int) EffectActions::finite (values["studio"]) == 1;
    steps.lufs = batchLevelTarget (values["level"]);
    return steps;
}

std::vector<EffectParam> batchStepsParams (bool deepFilterPresent)
{
    juce::StringArray clean { "Off" };
    if (deepFilterPresent)
        clean.addArray (juce::StringArray { "Natural (up to 18 dB less noise)", "Strong (up to 30 dB)" });

    juce::StringArray presets { "None" };
    for (const auto& preset : fx::eqPresets())
        presets.add (preset.name);

    // The keys are the ones batchStepsFromValues looks up, so renaming one here means renaming it
    // there. The level field starts at entry 1, -23 LUFS.
    return {
        { "declip", "DeClip (rebuild clipped peaks)", 0.0, { "No", "Yes" } },
        { "clean", "Clean Up Speech", 0.0, clean },
        { "eq", "Graphic EQ preset", 0.0, presets },
        { "studio", "Studio voice (EQ, compression, de-ess)", 0.0, { "No", "Yes" } },
        { "level", "Level each file to", 1.0, levelChoices() },
    };
}

std::vector<EffectParam> levelOnlyParams()
{
    // Starts at entry 0, so the level is left alone unless the user picks a target.
    return { { "level", "Level each file to", 0.0, levelChoices() } };
}
