/*
 * Puts the effect, generator and analysis commands into the registry and gives the effects what
 * they need of the window. A command's state rule reads the context, which a state source fills
 * from the target's effects; its action then runs on that target. In the other direction the
 * effects call back through the host methods, which pass jobs, boxes and the preview source on to
 * the editor's services. With no window to show (headless), messages are still logged and warnings
 * still reach the status line.
 */
#include "app/EffectsController.h"

#include "playback/PlaybackController.h"
#include "ui/CommandIds.h"

#include <iterator>
#include <utility>

void EffectsController::registerCommands (CommandRegistry& registry, EffectsController* target)
{
    using namespace CommandIds;
    using C = const CommandContext&;
    using E = EffectsController&;

    // Indexed by command id less `firstEffect`, so the names must stand in the order of the ids.
    // The assertion below checks only how many there are; two swapped names would still build.
    const char* const effectNames[] = { "Amplify...", "Normalize...", "Fade In...", "Fade Out...", "Silence", "Invert",
                                        "Reverse", "Remove DC Offset", "High-Pass Filter...", "Low-Pass Filter...",
                                        "Hard Limiter...", "Dynamics Processing...", "Capture Noise Profile",
                                        "Noise Reduction...", "Normalize to Loudness (LUFS)...", "Delete Silence...",
                                        "Graphic Equalizer...", "Stretch (Time / Pitch)...", "DeClip", "Clean Up Speech..." };
    static_assert (std::size (effectNames) == lastEffect - firstEffect + 1);

    // Noise work needs what it works on as well as a ready file.
    const auto effectReady = [] (int id, C c)
    {
        // Other effects need only a ready file; capturing a profile also needs a selection, and
        // noise reduction needs a profile to work with.
        return c.ready() && (id != captureNoiseProfile || c.documentSelection) && (id != noiseReduction || c.noiseProfile);
    };

    for (int id = firstEffect; id <= lastEffect; ++id)
        registry.add ({ id, effectNames[id - firstEffect], "Effects", {}, effectReady, nullptr,
                        actionOn (target, [id] (E e) { e.effects->runEffect (id, false); }) });

    const auto ready = [] (int, C c) { return c.ready(); };
    registry.add ({ convertSampleType, "Convert Sample Type...", "Edit", { commandKey (juce::KeyPress::F11Key) }, ready, nullptr,
                    actionOn (target, [] (E e) { e.effects->showConvertSampleTypeDialog(); }) });
    registry.add ({ loudnessStatistics, "Loudness Statistics...", "Analyze", {}, ready, nullptr,
                    actionOn (target, [] (E e) { e.effects->showLoudnessStatistics(); }) });

    const auto inEditView = [] (int, C c) { return c.view == EditorView::edit; };
    const std::pair<int, const char*> generators[] = { { generateSilence, "Silence..." }, { generateTones, "Tones..." },
                                                       { generateNoise, "Noise..." } };

    // The init capture copies the id into the action: C++17 doesn't let a lambda capture a
    // structured binding by its plain name.
    for (auto [id, name] : generators)
        registry.add ({ id, name, "Generate", {}, inEditView, nullptr,
                        actionOn (target, [id = id] (E e) { e.effects->showGenerateDialog (id); }) });

    // Repeat Last Command runs the effect that ran last again, with its
    // dialog or (F3) with the values it ran with.
    const auto repeatable = [] (int, C c) { return c.ready() && c.lastEffect != 0; };
    // Builds the action for both repeat commands; they differ only in the flag given to
    // `runEffect`. The last effect is asked for when the action runs, not when it is registered,
    // and 0 means there is none to repeat.
    const auto repeat = [target] (bool withoutDialog)
    {
        return actionOn (target, [withoutDialog] (E e)
        {
            if (const int last = e.effects->getLastEffect(); last != 0)
                e.effects->runEffect (last, withoutDialog);
        });
    };
    registry.add ({ repeatLastWithDialog, "Repeat Last Command...", "Edit", { commandKey (juce::KeyPress::F2Key) },
                    repeatable, nullptr, repeat (false) });
    registry.add ({ repeatLast, "Repeat Last Command", "Edit", { commandKey (juce::KeyPress::F3Key) },
                    repeatable, nullptr, repeat (true) });

    // The effects' part of the context: the last effect and the noise profile.
    if (target != nullptr)
        registry.addStateSource ([target] (CommandContext& c)
        {
            // These two fields are what `repeatable` and `effectReady` above go by.
            c.lastEffect = target->effects->getLastEffect();
            c.noiseProfile = target->effects->hasNoiseProfile();
        });
}

EffectsController::EffectsController (EditorServices& servicesToUse, EditViewHost& editView)
    : services (servicesToUse)
{
    // Made in the body, when the remembered values and the repeat flag already exist. `effects` is
    // also declared after them, so it could not outlast them.
    effects = std::make_unique<EffectCommands> (editView, getAppHost(), rememberedValues, repeatFlag);
}

EffectsController::~EffectsController()
{
    // Shut down while `effects` still points to the object, so a call that comes back through
    // `getEffects` or `isDialogOpen` meanwhile doesn't meet a null pointer.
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
    services.tasks.run (title, showProgressWindow, std::move (job), std::move (completion));
}

void EffectsController::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    // Logged before the choice below, so a headless run keeps a record of messages it shows no box
    // for. Line breaks become spaces to keep each message on one log line.
    juce::Logger::writeToLog (title + ": " + text.replaceCharacter ('\n', ' '));

    // A warning takes the status line's road (kept as the last warning);
    // either box waits its turn behind the window's other boxes.
    if (icon == juce::MessageBoxIconType::WarningIcon)
        services.status.showWarning (title, text);
    else if (! services.headless)
        services.alerts.showMessage (icon, title, text, &services.window);
}

AlertQueue& EffectsController::getAlerts()
{
    return services.alerts;
}

juce::Component* EffectsController::getDialogParent()
{
    // Null when headless, so no dialog is given the window as its parent.
    return services.headless ? nullptr : &services.window;
}

PreviewSource& EffectsController::getPreviewSource()
{
    return services.playback.getPreviewSource();
}
