#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"

#include <functional>

class MultitrackView;
class Session;

/** The Multitrack View's commands: tracks, split, clips, nudges, envelopes
    and crossfades, the session's side of the shared select and delete
    commands, and the session state the menus read. The main component owns
    one; it adds the actions of the commands that are the session's alone.
    Message thread only.
*/
class MultitrackController
{
public:
    MultitrackController (EditorServices& services, Session& session, MultitrackView& view);

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, MultitrackController* target);

    /** Fills the session's part of the context (clips, selection, tracks, undo, envelopes). */
    void fillState (CommandContext& context) const;

    /** The session's side of the commands the two views share: select
        entire wave, and delete selection (the selected clip). */
    void performShared (int commandId);

    /** The clip commands: nudges by the fine step, the previous and next
        clip in the track, clearing a clip's envelope. */
    void performClipCommand (int commandId, juce::int64 nudgeStep);

    /** The fine step of the view that shows (the keyboard moves' step,
        taken afresh each time); the clip nudges move by it. None: 1. */
    std::function<juce::int64()> fineStep;

    /** 0 off, 1 volume envelopes, 2 pan envelopes; shows the Multitrack View first. */
    void setEnvelopeMode (int mode);
    int getEnvelopeMode() const noexcept;

    void splitAtCursor();

    /** Told the envelope mode after every change (the tool row's buttons follow it). */
    std::function<void (int mode)> onEnvelopeModeChanged;

private:
    void deleteSelectedClip();
    void crossfadeOverlaps();

    EditorServices& services;
    Session& session;
    MultitrackView& view;

    JUCE_DECLARE_NON_COPYABLE (MultitrackController)
};
