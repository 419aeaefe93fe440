#include "app/MultitrackController.h"

#include "app/CommandTable.h"
#include "ui/TimeRuler.h"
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
                                            CommandRegistry& registryToUse)
    : host (hostToUse), session (sessionToUse), view (viewToUse), registry (registryToUse)
{
    using namespace CommandIds;

    registry.setAction (addTrack, [this] { session.addTrack(); });

    // removeTrack records the undo step first, then removes the track under the lock.
    registry.setAction (deleteSelectedTrack, [this] { session.removeTrack (session.getSelectedTrack()); });

    registry.setAction (CommandIds::splitAtCursor, [this] { splitAtCursor(); });
    registry.setAction (deleteClip, [this] { deleteSelectedClip(); });
    registry.setAction (CommandIds::crossfadeOverlaps, [this] { crossfadeOverlaps(); });
    registry.setAction (editVolumeEnvelopes, [this] { setEnvelopeMode (getEnvelopeMode() != 1 ? 1 : 0); });
    registry.setAction (editPanEnvelopes, [this] { setEnvelopeMode (getEnvelopeMode() == 2 ? 0 : 2); });
}

MultitrackController::~MultitrackController()
{
    for (int id : ownCommands)
        registry.removeAction (id);
}

void MultitrackController::fillState (CommandContext& c) const
{
    c.clips = ! session.isEmpty();
    c.selectedClip = session.getSelectedClip() >= 0 && session.findClip (session.getSelectedClip()) != nullptr;
    c.sessionSelection = session.getSelectionStart() < session.getSelectionEnd();
    c.sessionTracks = (int) session.getTracks().size();
    c.sessionCanUndo = session.canUndo();
    c.sessionCanRedo = session.canRedo();
    c.envelopeMode = view.getEnvelopeMode();
}

void MultitrackController::performShared (int id)
{
    switch (id)
    {
        case CommandIds::selectEntireWave:
            session.setSelection (0, session.length());
            session.setCursor (0);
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
    if (session.deleteClip (session.getSelectedClip()))
        host.setStatus ("Clip deleted");
}

void MultitrackController::crossfadeOverlaps()
{
    auto n = session.crossfadeOverlaps (session.getSelectedTrack(), session.getSelectedClip());
    if (n == 0)
        n = session.crossfadeOverlaps (session.getSelectedTrack(), -1);

    host.setStatus (n < 1 ? juce::String ("No overlapping clips on the selected track")
                          : "Crossfaded " + juce::String (n) + " overlap" + (n == 1 ? "" : "s"));
}

void MultitrackController::splitAtCursor()
{
    const auto at = session.getCursor();
    const bool split = (session.getSelectedClip() >= 0 && session.splitClip (session.getSelectedClip(), at))
                    || session.splitTrackAt (session.getSelectedTrack(), at) > 0;

    host.setStatus (split ? "Split at " + formatTime (at, session.getSampleRate())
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
            const auto* clip = session.findClip (session.getSelectedClip(), &track);
            if (clip == nullptr)
                return;

            const auto delta = std::max<juce::int64> (1, fineStep) * (id == nudgeClipLeft ? -1 : 1);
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

            auto clips = session.getTracks()[(size_t) session.getSelectedTrack()].clips;
            std::stable_sort (clips.begin(), clips.end(),
                              [] (const Session::Clip& a, const Session::Clip& b) { return a.start < b.start; });

            int at = -1;
            for (int i = 0; i < (int) clips.size(); ++i)
                if (clips[(size_t) i].id == session.getSelectedClip())
                    at = i;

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
            if (session.getSelectedClip() < 0 || session.findClip (session.getSelectedClip()) == nullptr)
                return;

            session.pushUndo();
            session.setClipEnvelope (session.getSelectedClip(), id == clearPanEnvelope, {});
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
