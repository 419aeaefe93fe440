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
    c.selectedClip = session.getSelectedClip() >= 0 && session.findClip (session.getSelectedClip()) != nullptr;
    c.sessionSelection = session.getSelectionStart() < session.getSelectionEnd();
    c.sessionTracks = (int) session.getTracks().size();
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
            session.setSelection (0, session.length());
            session.setCursor (0);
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
            if (session.deleteClip (session.getSelectedClip()))
                setStatus ("Clip deleted");
            break;

        case CommandIds::newSession:            this->newSession(); break;
        case CommandIds::openSession:           this->openSession(); break;
        case CommandIds::saveSession:           this->saveSession (nullptr); break;
        case CommandIds::saveSessionAs:         this->saveSessionAs (nullptr); break;
        case addTrack:              session.addTrack(); break;

        case deleteSelectedTrack:
            // removeTrack records the undo step first, then removes the track under the lock.
            session.removeTrack (session.getSelectedTrack());
            break;

        case CommandIds::splitAtCursor:         this->splitAtCursor(); break;
        case editVolumeEnvelopes:   setEnvelopeMode (getEnvelopeMode() != 1 ? 1 : 0); break;
        case editPanEnvelopes:      setEnvelopeMode (getEnvelopeMode() == 2 ? 0 : 2); break;

        case crossfadeOverlaps:
        {
            auto n = session.crossfadeOverlaps (session.getSelectedTrack(), session.getSelectedClip());
            if (n == 0)
                n = session.crossfadeOverlaps (session.getSelectedTrack(), -1);

            setStatus (n < 1 ? juce::String ("No overlapping clips on the selected track")
                             : "Crossfaded " + juce::String (n) + " overlap" + (n == 1 ? "" : "s"));
            break;
        }

        case insertAudioFile:       chooseAudioToInsert(); break;
        case insertIntoMultitrack:  insertEditViewAudio (getDocument(), true, session.getSelectedTrack(), session.getCursor()); break;
        case CommandIds::mixDown:   mixDownCommand (false); break;
        case mixDownSelection:      mixDownCommand (true); break;

        default:
            break;
    }
}

void MainComponent::splitAtCursor()
{
    const auto at = session.getCursor();
    const bool split = (session.getSelectedClip() >= 0 && session.splitClip (session.getSelectedClip(), at))
                    || session.splitTrackAt (session.getSelectedTrack(), at) > 0;

    setStatus (split ? "Split at " + formatTime (at, session.getSampleRate())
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
            playback.setReturnPosition (session.getCursor());
            playRange (session.getCursor(), session.length(), false);
        }
    };

    wireSessionExchange();
}
