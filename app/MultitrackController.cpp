/*
 * Connects the Multitrack View's commands to the session and the view. registerCommands adds a row
 * for each command, with the rules for its state and an action that runs on the controller;
 * fillState supplies the facts those rules read. The actions work on the session's selected clip,
 * selected track and cursor, and several report their outcome on the status line. The envelope
 * mode is held by the view, so the menu ticks and the toggles read it from there.
 */
#include "app/MultitrackController.h"

#include "app/CommandTable.h"
#include "ui/TimeRuler.h"
#include "multitrack/MultitrackView.h"
#include "multitrack/Session.h"
#include "ui/CommandIds.h"

#include <algorithm>

// The actions and the state source keep the bare target pointer, so a target must outlive the
// registry's use of them. With a null target no state source is added. In each row the first rule
// decides whether the command is available and the second whether it is ticked.
void MultitrackController::registerCommands (CommandRegistry& registry, MultitrackController* target)
{
    using namespace CommandIds;
    using C = const CommandContext&;
    using M = MultitrackController&;
    // Needs the Multitrack View in front as well as a clip in the session; the rules on
    // selectedClip further down don't look at the view.
    const auto clipsShown = [] (int, C c) { return c.view == EditorView::multitrack && c.clips; };

    registry.add ({ addTrack, "Add Track", "Multitrack", {}, nullptr, nullptr,
                    actionOn (target, [] (M m) { m.session.addTrack(); }) });

    // removeTrack records the undo step first, then removes the track under the lock.
    registry.add ({ deleteSelectedTrack, "Delete Selected Track", "Multitrack", {},
                    [] (int, C c) { return c.sessionTracks > 1; }, nullptr,
                    actionOn (target, [] (M m) { m.session.removeTrack (m.session.getSelectedTrack()); }) });

    registry.add ({ CommandIds::splitAtCursor, "Split at Cursor", "Multitrack", { commandKey ('s') }, clipsShown, nullptr,
                    actionOn (target, [] (M m) { m.splitAtCursor(); }) });
    registry.add ({ deleteClip, "Delete Clip", "Multitrack", {}, [] (int, C c) { return c.selectedClip; }, nullptr,
                    actionOn (target, [] (M m) { m.deleteSelectedClip(); }) });
    registry.add ({ CommandIds::crossfadeOverlaps, "Crossfade Overlapping Clips", "Multitrack", {}, clipsShown, nullptr,
                    actionOn (target, [] (M m) { m.crossfadeOverlaps(); }) });
    // The modes are 0 off, 1 volume and 2 pan. Choosing the command of the current mode turns
    // editing off, and choosing the other switches straight over: from 2 this one goes to 1, from
    // 1 to 0.
    registry.add ({ editVolumeEnvelopes, "Edit Volume Envelopes", "Multitrack", {},
                    nullptr, [] (int, C c) { return c.envelopeMode == 1; },
                    actionOn (target, [] (M m) { m.setEnvelopeMode (m.getEnvelopeMode() != 1 ? 1 : 0); }) });
    registry.add ({ editPanEnvelopes, "Edit Pan Envelopes", "Multitrack", {},
                    nullptr, [] (int, C c) { return c.envelopeMode == 2; },
                    actionOn (target, [] (M m) { m.setEnvelopeMode (m.getEnvelopeMode() == 2 ? 0 : 2); }) });

    // Makes the action for one clip command. The id is fixed at registration, but fineStep is
    // asked each time the command runs, so a nudge follows the current step; with no fineStep set
    // the step is 1 sample.
    const auto clip = [target] (int id)
    {
        return actionOn (target, [id] (M m) { m.performClipCommand (id, m.fineStep != nullptr ? m.fineStep() : 1); });
    };
    const auto selectedClip = [] (int, C c) { return c.selectedClip; };
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    registry.add ({ nudgeClipLeft, "Nudge Clip Left", "Multitrack", { commandKey (',') }, selectedClip, nullptr,
                    clip (nudgeClipLeft) });
    registry.add ({ nudgeClipRight, "Nudge Clip Right", "Multitrack", { commandKey ('.') }, selectedClip, nullptr,
                    clip (nudgeClipRight) });
    // Selecting the previous or next clip has no availability rule, since it also works with no
    // clip selected; performClipCommand returns early when there is none to go to.
    registry.add ({ previousClip, "Select Previous Clip in Track", "Multitrack",
                    { commandKey (juce::KeyPress::upKey, ctrl) }, nullptr, nullptr, clip (previousClip) });
    registry.add ({ nextClip, "Select Next Clip in Track", "Multitrack",
                    { commandKey (juce::KeyPress::downKey, ctrl) }, nullptr, nullptr, clip (nextClip) });
    registry.add ({ clearVolumeEnvelope, "Clear Volume Envelope Points", "Multitrack",
                    { commandKey (juce::KeyPress::deleteKey, ctrl) }, selectedClip, nullptr, clip (clearVolumeEnvelope) });
    registry.add ({ clearPanEnvelope, "Clear Pan Envelope Points", "Multitrack",
                    { commandKey (juce::KeyPress::deleteKey, ctrl | shift) }, selectedClip, nullptr,
                    clip (clearPanEnvelope) });

    // The session's part of the context the rules read.
    if (target != nullptr)
        registry.addStateSource ([target] (CommandContext& c) { target->fillState (c); });
}

MultitrackController::MultitrackController (EditorServices& servicesToUse, Session& sessionToUse, MultitrackView& viewToUse)
    : services (servicesToUse), session (sessionToUse), view (viewToUse)
{
}

void MultitrackController::fillState (CommandContext& c) const
{
    c.clips = ! session.isEmpty();
    // A selected id alone isn't enough: the clip must also be found in the session, or the clip
    // commands would be offered for an id without a clip.
    c.selectedClip = session.getSelectedClip() >= 0 && session.findClip (session.getSelectedClip()) != nullptr;
    // A selection whose start and end are equal counts as none.
    c.sessionSelection = session.getSelectionStart() < session.getSelectionEnd();
    c.sessionTracks = (int) session.getTracks().size();
    c.sessionCanUndo = session.canUndo();
    c.sessionCanRedo = session.canRedo();
    c.envelopeMode = view.getEnvelopeMode();
}

// The Multitrack View's side of commands it shares with the Edit View. Here deleteSelection
// removes the selected clip, not a time range; ids not listed do nothing.
void MultitrackController::performShared (int id)
{
    switch (id)
    {
        case CommandIds::selectEntireWave:
            session.setSelection (0, session.length());
            session.setCursor (0);
            // Sent after both the selection and the cursor are set, so listeners find them
            // matching.
            session.sendChangeMessage();
            break;

        case CommandIds::deleteSelection:
            deleteSelectedClip();
            break;

        default:
            break;
    }
}

void MultitrackController::deleteSelectedClip()
{
    // The session's answer decides: the status line stays as it was when no clip was deleted.
    if (session.deleteClip (session.getSelectedClip()))
        services.status.setStatus ("Clip deleted");
}

void MultitrackController::crossfadeOverlaps()
{
    // Tries the overlaps of the selected clip first. If that gives none, the second call passes -1
    // in place of a clip, so the selected track is tried without that limit.
    auto n = session.crossfadeOverlaps (session.getSelectedTrack(), session.getSelectedClip());
    if (n == 0)
        n = session.crossfadeOverlaps (session.getSelectedTrack(), -1);

    services.status.setStatus (n < 1 ? juce::String ("No overlapping clips on the selected track")
                          : "Crossfaded " + juce::String (n) + " overlap" + (n == 1 ? "" : "s"));
}

void MultitrackController::splitAtCursor()
{
    const auto at = session.getCursor();
    // The order matters: the selected clip is tried first, and only if it can't be split at the
    // cursor, or none is selected, does the selected track get its turn. When the selected clip
    // splits, the other clips under the cursor stay whole.
    const bool split = (session.getSelectedClip() >= 0 && session.splitClip (session.getSelectedClip(), at))
                    || session.splitTrackAt (session.getSelectedTrack(), at) > 0;

    services.status.setStatus (split ? "Split at " + formatTime (at, session.getSampleRate())
                          : juce::String ("Nothing under the cursor to split"));
}

// Runs the commands that step through or change single clips. nudgeStep is in samples and read
// only by the two nudges. Each case checks that it has something to work on before it touches the
// session.
void MultitrackController::performClipCommand (int id, juce::int64 nudgeStep)
{
    using namespace CommandIds;

    switch (id)
    {
        case nudgeClipLeft:
        case nudgeClipRight:
        {
            int track = -1;
            // Also fills in the clip's track, so that the move below changes only the time.
            const auto* clip = session.findClip (session.getSelectedClip(), &track);
            if (clip == nullptr)
                return;

            // The step is raised to at least 1 before the sign is applied, so a step of 0 still
            // moves the clip. With a step of 480, a clip at 1000 goes to 520 or 1480.
            const auto delta = std::max<juce::int64> (1, nudgeStep) * (id == nudgeClipLeft ? -1 : 1);
            // Copied before pushUndo, so the pointer into the session isn't needed once the
            // session starts to change.
            const auto start = clip->start;
            session.pushUndo();
            session.moveClip (session.getSelectedClip(), track, start + delta);
            break;
        }

        case previousClip:
        case nextClip:
        {
            if (! session.isValidTrack (session.getSelectedTrack()))
                return;

            // Sorts a copy, so the track keeps its own clip order. Clips with the same start stay
            // in their stored order, which keeps the stepping predictable.
            auto clips = session.getTracks()[(size_t) session.getSelectedTrack()].clips;
            std::stable_sort (clips.begin(), clips.end(),
                              [] (const Session::Clip& a, const Session::Clip& b) { return a.start < b.start; });

            int at = -1;
            for (int i = 0; i < (int) clips.size(); ++i)
                if (clips[(size_t) i].id == session.getSelectedClip())
                    at = i;

            // With no selected clip on this track at is -1, so next takes the first clip and
            // previous the last: of 3 clips, 0 or 2. There is no wrapping: previous from 0 gives
            // -1 and next from 2 gives 3, and both return below. On an empty track both fall out
            // of range too.
            const int wanted = id == nextClip ? at + 1 : (at < 0 ? (int) clips.size() - 1 : at - 1);
            if (wanted < 0 || wanted >= (int) clips.size())
                return;

            session.selectClip (clips[(size_t) wanted].id);
            session.setCursor (clips[(size_t) wanted].start);
            session.sendChangeMessage();
            break;
        }

        case clearVolumeEnvelope:
        case clearPanEnvelope:
            // Checked before pushUndo, so a command without a clip leaves no empty undo step
            // behind.
            if (session.getSelectedClip() < 0 || session.findClip (session.getSelectedClip()) == nullptr)
                return;

            session.pushUndo();
            // The flag picks the envelope, true for pan and false for volume; the empty value
            // replaces all its points.
            session.setClipEnvelope (session.getSelectedClip(), id == clearPanEnvelope, {});
            services.status.setStatus (id == clearPanEnvelope ? "Pan envelope cleared" : "Volume envelope cleared");
            break;

        default:
            break;
    }
}

int MultitrackController::getEnvelopeMode() const noexcept
{
    return view.getEnvelopeMode();
}

// Brings the Multitrack View to the front first, for mode 0 as well, then stores the mode in the
// view and tells the listener.
void MultitrackController::setEnvelopeMode (int mode)
{
    if (services.views.currentView() != EditorView::multitrack)
        services.shell.setView (EditorView::multitrack);

    view.setEnvelopeMode (mode);

    if (onEnvelopeModeChanged)
        onEnvelopeModeChanged (mode);

    // Must follow the change in the view: fillState reads the mode there, and menus refreshed
    // earlier could still tick the old one.
    services.shell.refreshMenus();

    const juce::String tail (" envelopes: click a clip to add a point, drag to move, right-click or drag off to remove");
    services.status.setStatus (mode == 1 ? "Volume" + tail : mode == 2 ? "Pan" + tail : juce::String ("Envelope editing off"));
}
