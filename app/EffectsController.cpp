#include "app/EffectsController.h"

#include "playback/PlaybackController.h"
#include "ui/CommandIds.h"

namespace
{
/** The Effects menu's commands, firstEffect to lastEffect. */
std::vector<int> effectIds()
{
    std::vector<int> ids;

    for (int id = CommandIds::firstEffect; id <= CommandIds::lastEffect; ++id)
        ids.push_back (id);

    return ids;
}

/** Every command this feature runs: the effects, then Convert Sample Type, the report and the generators. */
std::vector<int> ownIds()
{
    using namespace CommandIds;
    auto ids = effectIds();

    for (int id : { convertSampleType, loudnessStatistics, generateSilence, generateTones, generateNoise })
        ids.push_back (id);

    return ids;
}
} // namespace

CommandRows EffectsController::commandRows()
{
    using namespace CommandIds;
    using C = const CommandContext&;

    return { {
                 { amplify, "Amplify...", "Effects", {} },
                 { normalize, "Normalize...", "Effects", {} },
                 { fadeIn, "Fade In...", "Effects", {} },
                 { fadeOut, "Fade Out...", "Effects", {} },
                 { silenceEffect, "Silence", "Effects", {} },
                 { invert, "Invert", "Effects", {} },
                 { reverse, "Reverse", "Effects", {} },
                 { removeDcOffset, "Remove DC Offset", "Effects", {} },
                 { highPassFilter, "High-Pass Filter...", "Effects", {} },
                 { lowPassFilter, "Low-Pass Filter...", "Effects", {} },
                 { hardLimiter, "Hard Limiter...", "Effects", {} },
                 { dynamicsProcessing, "Dynamics Processing...", "Effects", {} },
                 { captureNoiseProfile, "Capture Noise Profile", "Effects", {} },
                 { noiseReduction, "Noise Reduction...", "Effects", {} },
                 { normalizeToLoudness, "Normalize to Loudness (LUFS)...", "Effects", {} },
                 { deleteSilence, "Delete Silence...", "Effects", {} },
                 { graphicEqualizer, "Graphic Equalizer...", "Effects", {} },
                 { stretch, "Stretch (Time / Pitch)...", "Effects", {} },
                 { deClip, "DeClip", "Effects", {} },
                 { cleanUpSpeech, "Clean Up Speech...", "Effects", {} },
                 { convertSampleType, "Convert Sample Type...", "Edit", { commandKey (juce::KeyPress::F11Key) } },
                 { loudnessStatistics, "Loudness Statistics...", "Analyze", {} },
                 { generateSilence, "Silence...", "Generate", {} },
                 { generateTones, "Tones...", "Generate", {} },
                 { generateNoise, "Noise...", "Generate", {} },
             },
             {
                 { effectIds(),
                   [] (int id, C c)
                   {
                       // Noise work needs what it works on as well as a ready file.
                       return c.ready() && (id != captureNoiseProfile || c.documentSelection)
                                        && (id != noiseReduction || c.noiseProfile);
                   }, nullptr },
                 { { convertSampleType, loudnessStatistics }, [] (int, C c) { return c.ready(); }, nullptr },
                 { { generateSilence, generateTones, generateNoise },
                   [] (int, C c) { return c.view == EditorView::edit; }, nullptr },
             } };
}

EffectsController::EffectsController (ControllerHost& hostToUse, EditViewHost& editView, PlaybackController& playbackToUse,
                                      CommandRegistry& registryToUse)
    : host (hostToUse), playback (playbackToUse), registry (registryToUse)
{
    effects = std::make_unique<EffectCommands> (editView, getAppHost(), rememberedValues, repeatFlag);

    using namespace CommandIds;

    for (int id : effectIds())
        registry.setAction (id, [this, id] { effects->runEffect (id, false); });

    registry.setAction (convertSampleType, [this] { effects->showConvertSampleTypeDialog(); });
    registry.setAction (loudnessStatistics, [this] { effects->showLoudnessStatistics(); });

    for (int id : { generateSilence, generateTones, generateNoise })
        registry.setAction (id, [this, id] { effects->showGenerateDialog (id); });
}

EffectsController::~EffectsController()
{
    for (int id : ownIds())
        registry.removeAction (id);

    effects->shutdown();
    effects.reset();
}

bool EffectsController::isDialogOpen() const noexcept
{
    return effects->getOpenEffectDialog() != nullptr || effects->getGraphicEqWindow() != nullptr;
}

//==============================================================================
void EffectsController::runTask (const juce::String& title, bool showProgressWindow, Job job, Completion completion)
{
    host.runTask (title, showProgressWindow, std::move (job), std::move (completion));
}

void EffectsController::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    juce::Logger::writeToLog (title + ": " + text.replaceCharacter ('\n', ' '));

    if (! host.isHeadless())
        juce::AlertWindow::showMessageBoxAsync (icon, title, text, "OK", &host.getWindowContent());
}

juce::Component* EffectsController::getDialogParent()
{
    return host.isHeadless() ? nullptr : &host.getWindowContent();
}

PreviewSource& EffectsController::getPreviewSource()
{
    return playback.getPreviewSource();
}
