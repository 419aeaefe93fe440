#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"
#include "app/FilesHost.h"
#include "multitrack/Session.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

class AudioDocument;
class MultitrackView;
class WaveformView;
struct MixJob;

/** Audio between the Edit View and the Multitrack View: mixing the session
    down into a new Edit View file, putting Edit View files and audio files
    on tracks (by command, by a drop on the Multitrack View), opening a
    clip's source in the Edit View, and bringing clips up to date with the
    documents they were taken from. The main component owns one; it adds
    the insert and mix-down commands' actions and takes the Multitrack
    View's clip opening and drops. Message thread only.
*/
class ExchangeController
{
public:
    /** pluginFactory makes the mix-down's own instances of the session's inserts. */
    ExchangeController (EditorServices& services, FilesHost& files, Session& session, MultitrackView& multitrackView,
                        WaveformView& waveformView, juce::AudioFormatManager& formats,
                        Session::PluginFactory pluginFactory);
    ~ExchangeController();

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, ExchangeController* target);

    /** Gives clips taken from Edit View documents edited since (or from the
        file just saved, savedFile) the documents' current audio, then runs
        the continuation: exactly once, at once when nothing needs updating,
        else after the update finished, failed or was cancelled. */
    void syncClipsFromEdits (std::function<void()> continuation, const juce::File* savedFile = nullptr);

    /** Mix Down (to New File): updates the clips first, then mixes down. */
    void mixDownCommand (bool selectionOnly);

    /** Mixes the session, or its selection, into a new untitled Edit View file. */
    void mixDown (bool selectionOnly);

    /** Puts a document, or its selection when allowed and present, on a
        track at a session position as a clip linked to the document. */
    void insertEditViewAudio (const AudioDocument& document, bool selectionAllowed, int track, juce::int64 position);

    /** An open file's row dropped on the Multitrack View: the whole file on that track there. */
    void insertOpenFile (int fileIndex, int track, juce::int64 position);

    /** The "Insert Audio into Multitrack" chooser; the chosen files go on the selected track at the cursor. */
    void chooseAudioToInsert();

    /** Imports audio files as clips on consecutive tracks from firstTrack, at one position. */
    void insertAudioFiles (const juce::StringArray& paths, int firstTrack, juce::int64 position);

    /** Shows a clip's source in the Edit View with the clip's part selected. */
    void openClipInEditView (int clipId);

private:
    void mixDownDone (MixJob& job, bool ok, bool cancelled);
    void selectClipPart (const Session::Clip& clip);

    EditorServices& services;
    FilesHost& files;
    Session& session;
    MultitrackView& multitrackView;
    WaveformView& waveformView;
    juce::AudioFormatManager& formatManager;
    Session::PluginFactory pluginFactory;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExchangeController)
    JUCE_DECLARE_NON_COPYABLE (ExchangeController)
};
