#pragma once

#include "app/SaveUi.h"
#include "editor/EditorShell.h"
#include "editor/StatusLine.h"
#include "editor/TaskRunner.h"
#include "multitrack/Session.h"
#include "multitrack/SessionFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** New, Open, Save and Save As Session, the "Save session?" prompt that
    guards unsaved session changes, the warning before a session that opened
    with parts left out is saved over, and the opening of a session file that
    comes from elsewhere (dropped on the window, named on the command line,
    passed on by a second start) the way Open Session opens one.

    Nothing here waits for the user: a step that asks puts its question up
    through the SaveUi and returns; the chain goes on in the answer's
    callback on the message thread. Cancel, a dismissed box, a cancelled
    chooser or a failed save ends the chain: what waited on it (a quit, a
    New or Open Session, a dropped session) does not happen. Answers that
    arrive after this object is gone are ignored.

    The transport, the view, the title, the status line and the runner of
    the job that reads a session are the editor's own; Host gives what the
    other features hold. Message thread only.
*/
class SessionCommands
{
public:
    using SavedContinuation = std::function<void (bool saved)>;
    using Continuation = std::function<void()>;

    /** What the session commands need of the features around them. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** Closes the editor windows of the session's plug-ins. */
        virtual void closePluginWindows() = 0;

        /** The live Edit View document's file; a default File when it has none. */
        virtual juce::File liveDocumentFile() = 0;

        /** Brings clips whose source file was edited in the Edit View up to
            date, then runs the continuation (which is dropped when that fails). */
        virtual void syncClipsFromEdits (Continuation continuation) = 0;
    };

    SessionCommands (Session& session, Host& host, EditorShell& shell, StatusLine& status, TaskRunner& tasks,
                     SaveUi& ui, juce::AudioFormatManager& formats, const juce::KnownPluginList& knownPlugins,
                     Session::PluginFactory pluginFactory);
    ~SessionCommands();

    //==========================================================================
    /** After the prompt: stops, closes plug-in windows, resets the session and shows it. */
    void newSession();

    /** After the prompt: the "Open Session" chooser, then the load. */
    void openSession();

    /** Runs the continuation when the session may be given up: at once when
        it has no unsaved changes or no clip, else after "Save session?"
        answered Don't Save, or Save and the save succeeded. A recording in
        progress is ended first. */
    void askToSaveSession (Continuation continuation);

    /** Saves to the session's own file (through Save As when it has none,
        after the warning when parts were left out on load). */
    void saveSession (SavedContinuation saved);

    /** The "Save Session As" chooser, then the save. */
    void saveSessionAs (SavedContinuation saved);

    /** After the prompt: opens the file as Open Session does. For a session
        file that comes from elsewhere than the chooser. */
    void openSessionFromElsewhere (const juce::File& file);

    //==========================================================================
    // The steps of the chains above.
    void browseForSession();

    /** The one way a session file is opened, after the prompt: stops the
        transport, closes the plug-in windows and reads the file as a job
        behind the progress window; then, on the message thread, puts what
        was read in the session, logs the outcome, warns with the file's name
        when it failed or left something out, shows the Multitrack View and,
        when it opened, says so on the status line. A cancelled job leaves
        the session as it was and says nothing but a log line. */
    void openSessionFile (const juce::File& file);
    void sessionSaveAsChosen (const juce::File& chosen, SavedContinuation saved);
    void writeSession (SavedContinuation saved);
    void writeSessionAs (const juce::File& file, SavedContinuation saved);

    /** The file as a session file: ".wavelot" appended to a name without
        an extension, any other extension replaced (letter case ignored). */
    static juce::File withSessionExtension (const juce::File& file);

    /** True for a path that names an existing file (not a folder, not nothing). */
    static bool existsAsFile (const juce::String& path);

    /** The missing-parts warning for a session file. */
    static juce::String missingPartsMessage (const juce::String& fileName);

private:
    void sessionRead (const juce::File& file, SessionFile::Read read, juce::String message, bool ok, bool cancelled);
    void finishWrite (const juce::File& file, bool ok, const juce::String& error, const SavedContinuation& saved);

    Session& session;
    Host& host;
    EditorShell& shell;
    StatusLine& status;
    TaskRunner& tasks;
    SaveUi& ui;
    juce::AudioFormatManager& formats;
    const juce::KnownPluginList& knownPlugins;
    Session::PluginFactory factory;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SessionCommands)
    JUCE_DECLARE_NON_COPYABLE (SessionCommands)
};
