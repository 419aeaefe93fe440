// The Multitrack View's commands of MainComponent: the session's side of the
// shared select, undo and delete commands, tracks, split, clips, envelopes
// and crossfades, and the session state the menus read.
#include "app/MainComponent.h"

#include "app/CommandTable.h"
#include "app/MainCommands.h"
#include "editview/TimeRuler.h"

#include <algorithm>

void MainComponent::fillSessionState (CommandContext& c) const
{
    c.clips = ! session.isEmpty();
    c.selectedClip = session.selectedClip >= 0 && session.findClip (session.selectedClip) != nullptr;
    c.sessionSelection = session.selStart < session.selEnd;
    c.sessionTracks = (int) session.tracks.size();
    c.sessionCanUndo = session.canUndo();
    c.sessionCanRedo = session.canRedo();
    c.envelopeMode = multitrackView.getEnvelopeMode();
}

void MainComponent::performMultitrackCommand (int id)
{
    using namespace CommandIds;

    switch (id)
    {
        case selectEntireWave:
            session.selStart = 0;
            session.selEnd = session.length();
            session.cursor = 0;
            session.sendChangeMessage();
            break;

        case undo:
        case redo:
            if (id == undo)
                session.undo();
            else
                session.redo();
            setStatus (id == undo ? "Undo" : "Redo");
            break;

        case deleteSelection:
        case deleteClip:
            if (session.deleteClip (session.selectedClip))
                setStatus ("Clip deleted");
            break;

        case CommandIds::newSession:            this->newSession(); break;
        case CommandIds::openSession:           this->openSession(); break;
        case CommandIds::saveSession:           this->saveSession (nullptr); break;
        case CommandIds::saveSessionAs:         this->saveSessionAs (nullptr); break;
        case addTrack:              session.addTrack(); break;

        case deleteSelectedTrack:
            // removeTrack records the undo step first, then removes the track under the lock.
            session.removeTrack (session.selectedTrack);
            break;

        case CommandIds::splitAtCursor:         this->splitAtCursor(); break;
        case editVolumeEnvelopes:   setEnvelopeMode (getEnvelopeMode() != 1 ? 1 : 0); break;
        case editPanEnvelopes:      setEnvelopeMode (getEnvelopeMode() == 2 ? 0 : 2); break;

        case crossfadeOverlaps:
        {
            auto n = session.crossfadeOverlaps (session.selectedTrack, session.selectedClip);
            if (n == 0)
                n = session.crossfadeOverlaps (session.selectedTrack, -1);

            setStatus (n < 1 ? juce::String ("No overlapping clips on the selected track")
                             : "Crossfaded " + juce::String (n) + " overlap" + (n == 1 ? "" : "s"));
            break;
        }

        case insertAudioFile:       chooseAudioToInsert(); break;
        case insertIntoMultitrack:  insertEditViewAudio (getDocument(), true, session.selectedTrack, session.cursor); break;
        case CommandIds::mixDown:   mixDownCommand (false); break;
        case mixDownSelection:      mixDownCommand (true); break;

        default:
            break;
    }
}

void MainComponent::splitAtCursor()
{
    const auto at = session.cursor;
    const bool split = (session.selectedClip >= 0 && session.splitClip (session.selectedClip, at))
                    || session.splitTrackAt (session.selectedTrack, at) > 0;

    setStatus (split ? "Split at " + formatTime (at, session.sampleRate)
                     : juce::String ("Nothing under the cursor to split"));
}

void MainComponent::performClipCommand (int id, juce::int64 fineStep)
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
            setStatus (id == clearPanEnvelope ? "Pan envelope cleared" : "Volume envelope cleared");
            break;

        default:
            break;
    }
}

void MainComponent::setEnvelopeMode (int mode)
{
    if (shownView != EditorView::multitrack)
        setView (EditorView::multitrack);

    multitrackView.setEnvelopeMode (mode);
    volEnvButton.setToggleState (mode == 1, juce::dontSendNotification);
    panEnvButton.setToggleState (mode == 2, juce::dontSendNotification);

    if (commands != nullptr)
        commands->refreshMenus();

    const juce::String tail (" envelopes: click a clip to add a point, drag to move, right-click or drag off to remove");
    setStatus (mode == 1 ? "Volume" + tail : mode == 2 ? "Pan" + tail : juce::String ("Envelope editing off"));
}

//==============================================================================
void MainComponent::wireMultitrack()
{
    multitrackViewButton.setTooltip ("Multitrack View - arrange clips on tracks and mix (F12 toggles)");
    multitrackViewButton.onClick = [this] { setView (EditorView::multitrack); };

    volEnvButton.setTooltip ("Edit clip volume envelopes: click a clip to add points, drag them, right-click to remove");
    panEnvButton.setTooltip ("Edit clip pan envelopes: top = left, bottom = right");
    volEnvButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc8ff40));
    panEnvButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff40c8ff));
    volEnvButton.onClick = [this] { performMultitrackCommand (CommandIds::editVolumeEnvelopes); };
    panEnvButton.onClick = [this] { performMultitrackCommand (CommandIds::editPanEnvelopes); };

    for (auto* button : { &volEnvButton, &panEnvButton })
    {
        button->setWantsKeyboardFocus (false);
        addChildComponent (button);
    }

    addChildComponent (multitrackView);

    // The hidden view draws no play head.
    multitrackView.playheadPosition = [this]() -> juce::int64
    {
        return shownView != EditorView::multitrack ? -1 : getPlayPosition();
    };

    // A click while playing (not looping) restarts playback at the new cursor.
    multitrackView.onCursorMoved = [this]
    {
        if (! isRecording() && playback.isPlaying() && ! playback.isLooping())
        {
            playback.setReturnPosition (session.cursor);
            playRange (session.cursor, session.length(), false);
        }
    };

    wireSessionExchange();
}
