#include "app/MultitrackController.h"

#include "app/CommandTable.h"
#include "editview/TimeRuler.h"
#include "multitrack/MultitrackView.h"
#include "multitrack/Session.h"
#include "ui/CommandIds.h"

#include <algorithm>

namespace
{
/** The commands that are the session's alone. */
const int ownCommands[] = { CommandIds::addTrack, CommandIds::deleteSelectedTrack, CommandIds::splitAtCursor,
                            CommandIds::deleteClip, CommandIds::crossfadeOverlaps, CommandIds::editVolumeEnvelopes,
                            CommandIds::editPanEnvelopes };
} // namespace

CommandRows MultitrackController::commandRows()
{
    using namespace CommandIds;
    using C = const CommandContext&;

    return { { { addTrack, "Add Track", "Multitrack", {} },
               { deleteSelectedTrack, "Delete Selected Track", "Multitrack", {} },
               { CommandIds::splitAtCursor, "Split at Cursor", "Multitrack", { commandKey ('s') } },
               { deleteClip, "Delete Clip", "Multitrack", {} },
               { CommandIds::crossfadeOverlaps, "Crossfade Overlapping Clips", "Multitrack", {} },
               { editVolumeEnvelopes, "Edit Volume Envelopes", "Multitrack", {} },
               { editPanEnvelopes, "Edit Pan Envelopes", "Multitrack", {} } },
             { { { addTrack }, nullptr, nullptr },
               { { deleteSelectedTrack }, [] (int, C c) { return c.sessionTracks > 1; }, nullptr },
               { { CommandIds::splitAtCursor, CommandIds::crossfadeOverlaps },
                 [] (int, C c) { return c.view == EditorView::multitrack && c.clips; }, nullptr },
               { { deleteClip }, [] (int, C c) { return c.selectedClip; }, nullptr },
               { { editVolumeEnvelopes }, nullptr, [] (int, C c) { return c.envelopeMode == 1; } },
               { { editPanEnvelopes }, nullptr, [] (int, C c) { return c.envelopeMode == 2; } } } };
}

MultitrackController::MultitrackController (ControllerHost& hostToUse, Session& sessionToUse, MultitrackView& viewToUse,
                                            CommandActions& actionsToUse)
    : host (hostToUse), session (sessionToUse), view (viewToUse), actions (actionsToUse)
{
    using namespace CommandIds;

    actions.add (addTrack, [this] { session.addTrack(); });

    // removeTrack records the undo step first, then removes the track under the lock.
    actions.add (deleteSelectedTrack, [this] { session.removeTrack (session.selectedTrack); });

    actions.add (CommandIds::splitAtCursor, [this] { splitAtCursor(); });
    actions.add (deleteClip, [this] { deleteSelectedClip(); });
    actions.add (CommandIds::crossfadeOverlaps, [this] { crossfadeOverlaps(); });
    actions.add (editVolumeEnvelopes, [this] { setEnvelopeMode (getEnvelopeMode() != 1 ? 1 : 0); });
    actions.add (editPanEnvelopes, [this] { setEnvelopeMode (getEnvelopeMode() == 2 ? 0 : 2); });
}

MultitrackController::~MultitrackController()
{
    for (int id : ownCommands)
        actions.remove (id);
}

void MultitrackController::fillState (CommandContext& c) const
{
    c.clips = ! session.isEmpty();
    c.selectedClip = session.selectedClip >= 0 && session.findClip (session.selectedClip) != nullptr;
    c.sessionSelection = session.selStart < session.selEnd;
    c.sessionTracks = (int) session.tracks.size();
    c.sessionCanUndo = session.canUndo();
    c.sessionCanRedo = session.canRedo();
    c.envelopeMode = view.getEnvelopeMode();
}

void MultitrackController::performShared (int id)
{
    switch (id)
    {
        case CommandIds::selectEntireWave:
            session.selStart = 0;
            session.selEnd = session.length();
            session.cursor = 0;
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
    if (session.deleteClip (session.selectedClip))
        host.setStatus ("Clip deleted");
}

void MultitrackController::crossfadeOverlaps()
{
    auto n = session.crossfadeOverlaps (session.selectedTrack, session.selectedClip);
    if (n == 0)
        n = session.crossfadeOverlaps (session.selectedTrack, -1);

    host.setStatus (n < 1 ? juce::String ("No overlapping clips on the selected track")
                          : "Crossfaded " + juce::String (n) + " overlap" + (n == 1 ? "" : "s"));
}

void MultitrackController::splitAtCursor()
{
    const auto at = session.cursor;
    const bool split = (session.selectedClip >= 0 && session.splitClip (session.selectedClip, at))
                    || session.splitTrackAt (session.selectedTrack, at) > 0;

    host.setStatus (split ? "Split at " + formatTime (at, session.sampleRate)
                          : juce::String ("Nothing under the cursor to split"));
}

void MultitrackController::performClipCommand (int id, juce::int64 fineStep)
{
    using namespace CommandIds;

    switch (id)
    {
        case nudgeClipLeft:
        case nudgeClipRight:
        {
            int track = -1;
            const auto* clip = session.findClip (session.selectedClip, &track);
            if (clip == nullptr)
                return;

            const auto delta = std::max<juce::int64> (1, fineStep) * (id == nudgeClipLeft ? -1 : 1);
            const auto start = clip->start;
            session.pushUndo();
            session.moveClip (session.selectedClip, track, start + delta);
            break;
        }

        case previousClip:
        case nextClip:
        {
            if (! session.isValidTrack (session.selectedTrack))
                return;

            auto clips = session.tracks[(size_t) session.selectedTrack].clips;
            std::stable_sort (clips.begin(), clips.end(),
                              [] (const Session::Clip& a, const Session::Clip& b) { return a.start < b.start; });

            int at = -1;
            for (int i = 0; i < (int) clips.size(); ++i)
                if (clips[(size_t) i].id == session.selectedClip)
                    at = i;

            const int wanted = id == nextClip ? at + 1 : (at < 0 ? (int) clips.size() - 1 : at - 1);
            if (wanted < 0 || wanted >= (int) clips.size())
                return;

            session.selectedClip = clips[(size_t) wanted].id;
            session.cursor = clips[(size_t) wanted].start;
            session.sendChangeMessage();
            break;
        }

        case clearVolumeEnvelope:
        case clearPanEnvelope:
            if (session.selectedClip < 0 || session.findClip (session.selectedClip) == nullptr)
                return;

            session.pushUndo();
            session.setClipEnvelope (session.selectedClip, id == clearPanEnvelope, {});
            host.setStatus (id == clearPanEnvelope ? "Pan envelope cleared" : "Volume envelope cleared");
            break;

        default:
            break;
    }
}

int MultitrackController::getEnvelopeMode() const noexcept
{
    return view.getEnvelopeMode();
}

void MultitrackController::setEnvelopeMode (int mode)
{
    if (host.getCurrentView() != EditorView::multitrack)
        host.setView (EditorView::multitrack);

    view.setEnvelopeMode (mode);

    if (onEnvelopeModeChanged)
        onEnvelopeModeChanged (mode);

    host.refreshMenus();

    const juce::String tail (" envelopes: click a clip to add a point, drag to move, right-click or drag off to remove");
    host.setStatus (mode == 1 ? "Volume" + tail : mode == 2 ? "Pan" + tail : juce::String ("Envelope editing off"));
}
