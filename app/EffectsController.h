#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"
#include "editview/EditViewHost.h"
#include "effects/EffectCommands.h"
#include "effects/EffectsAppHost.h"

#include <map>
#include <memory>

/** The Effects, Generate and Analyze menus: the effect commands with their
    parameter dialogs, the Graphic Equalizer window and its live preview,
    Convert Sample Type, the generators and Loudness Statistics. It owns
    the effects (EffectCommands), the dialog values every dialog remembers
    and the repeat flag they share, and answers what the effects need of
    the window (their jobs, message boxes, dialog parent and the preview
    source of the playback chain).

    The main component owns one, made after the commands (the Edit View's
    host the effects work through) and gone before them; it adds the
    actions of its commands. Message thread only.
*/
class EffectsController : private EffectsAppHost
{
public:
    EffectsController (EditorServices& services, EditViewHost& editView);

    /** Ends the live preview and closes the dialogs while the transport and the document still exist. */
    ~EffectsController() override;

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, EffectsController* target);

    /** The effects: the shared parameter dialog, the in-place runner, the
        effects' own jobs and the Graphic Equalizer; other features' commands
        (Auto Edit, Batch Process, Mix Paste, the plug-in effect) use these. */
    EffectCommands& getEffects() noexcept                              { return *effects; }

    /** What the effects need of the window, for the features that run through them. */
    EffectsAppHost& getAppHost() noexcept                              { return *this; }

    /** Runs an effect command (its dialog, or at once; with repeat set, the remembered values). */
    void runEffect (int commandId, bool repeat)                        { effects->runEffect (commandId, repeat); }

    /** Keeps a dialog value under "title/key", as the dialogs keep theirs. */
    void rememberValue (const juce::String& titleAndKey, double value)  { rememberedValues[titleAndKey] = value; }

    /** Sets the repeat flag every dialog shares: while it is set, a dialog
        applies its remembered values at once (the self test's road). */
    void setRepeatWithoutDialog (bool on) noexcept                      { repeatFlag = on; }

    /** True while an effect dialog or the Graphic Equalizer window is open. */
    bool isDialogOpen() const noexcept;

private:
    // EffectsAppHost
    void runTask (const juce::String& title, bool showProgressWindow, Job job, Completion completion) override;
    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override;
    AlertQueue& getAlerts() override;
    juce::Component* getDialogParent() override;
    PreviewSource& getPreviewSource() override;

    EditorServices& services;

    /** Dialog values kept under "title/key"; the effects and Mix Paste share them. */
    std::map<juce::String, double> rememberedValues;

    /** While set, every dialog runs with its remembered values and shows none. */
    bool repeatFlag = false;

    std::unique_ptr<EffectCommands> effects;

    JUCE_DECLARE_NON_COPYABLE (EffectsController)
};
