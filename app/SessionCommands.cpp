/*
 * Runs the session file commands as chains of callbacks, each step handing the next one to a
 * question box, a chooser or a job. New and Open first pass through askToSaveSession, which goes
 * on at once or after a successful save. Opening then reads on a job and ends in sessionRead,
 * while both save roads bring edited clips up to date before they write and meet in finishWrite.
 * The callbacks hold a weak reference to this object and test it before use, because an answer can
 * come after the object is gone.
 */
#include "app/SessionCommands.h"

#include "multitrack/SessionFile.h"

namespace
{
const char* const sessionPattern = "*.wavelot";
} // namespace

SessionCommands::SessionCommands (Session& s, Host& h, EditorShell& sh, StatusLine& st, TaskRunner& t, SaveUi& u,
                                  juce::AudioFormatManager& f, const juce::KnownPluginList& known,
                                  Session::PluginFactory pluginFactory)
    : session (s), host (h), shell (sh), status (st), tasks (t), ui (u), formats (f), knownPlugins (known),
      factory (std::move (pluginFactory))
{
}

SessionCommands::~SessionCommands() = default;

//==============================================================================
bool SessionCommands::existsAsFile (const juce::String& path)
{
    // juce::File expects an absolute path, so an empty or relative string is turned down before a
    // File is made from it.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

// "mix" and "mix.wav" both become "mix.wavelot", while "mix.WAVELOT" is kept as it is. The result
// can therefore name another file than the one passed in, which sessionSaveAsChosen has to allow
// for.
juce::File SessionCommands::withSessionExtension (const juce::File& file)
{
    if (file.hasFileExtension ("wavelot"))
        return file;

    return file.withFileExtension ("wavelot");
}

juce::String SessionCommands::missingPartsMessage (const juce::String& fileName)
{
    return "When this session opened, some of its audio or plugins couldn't be found, so they were left out. "
           "Saving over " + fileName + " would remove them from it for good.\n\n"
           "Save it under a new name instead? (The original keeps them, for when the drive or plugin is back.)";
}

//==============================================================================
void SessionCommands::askToSaveSession (Continuation continuation)
{
    // The recording is ended before the session is tested for changes, so the question isn't
    // decided while a take is still running.
    if (shell.isRecording())
        shell.stopTransport();

    // Here the continuation runs before this method returns; on the other road it runs later, from
    // the answer's callback. Callers must not count on either.
    if (! session.isDirty() || session.isEmpty())
    {
        if (continuation)
            continuation();
        return;
    }

    const auto name = existsAsFile (session.getFile()) ? juce::File (session.getFile()).getFileNameWithoutExtension()
                                                  : juce::String ("the multitrack session");

    juce::WeakReference<SessionCommands> self (this);
    ui.askSaveSession ("Save changes to " + name + " before closing it?", [self, continuation] (SaveUi::Answer answer)
    {
        if (self == nullptr)
            return;

        if (answer == SaveUi::Answer::save)
        {
            // The continuation is passed on inside the save's own callback, so a Save As that is
            // cancelled or a write that fails stops the chain and the unsaved session stays open.
            self->saveSession ([continuation] (bool saved)
            {
                if (saved && continuation)
                    continuation();
            });
        }
        else if (answer == SaveUi::Answer::dontSave && continuation)
        {
            continuation();
        }
    });
}

void SessionCommands::newSession()
{
    juce::WeakReference<SessionCommands> self (this);
    askToSaveSession ([self]
    {
        if (self == nullptr)
            return;

        // Playback and the plug-in windows go first, since both use the session that reset then
        // clears.
        self->shell.stopTransport();
        self->host.closePluginWindows();
        self->session.reset();
        self->shell.setView (EditorView::multitrack);
        self->status.setStatus ("New session");
    });
}

void SessionCommands::openSession()
{
    juce::WeakReference<SessionCommands> self (this);
    askToSaveSession ([self]
    {
        if (self != nullptr)
            self->browseForSession();
    });
}

void SessionCommands::browseForSession()
{
    const auto folder = existsAsFile (session.getFile()) ? juce::File (session.getFile()).getParentDirectory()
                                                    : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    juce::WeakReference<SessionCommands> self (this);
    ui.chooseOpenFile ("Open Session", folder, sessionPattern, [self] (const juce::File& chosen)
    {
        // A cancelled chooser gives no file.
        if (self != nullptr && chosen != juce::File())
            self->openSessionFile (chosen);
    });
}


void SessionCommands::openSessionFromElsewhere (const juce::File& file)
{
    juce::WeakReference<SessionCommands> self (this);
    askToSaveSession ([self, file]
    {
        if (self != nullptr)
            self->openSessionFile (file);
    });
}

void SessionCommands::openSessionFile (const juce::File& file)
{
    // The transport and the plug-in windows are closed before the job starts, so a cancelled or
    // failed read leaves the session's content alone but not playback or those windows.
    shell.stopTransport();
    host.closePluginWindows();

    // The file is read and its audio imported on the job's thread behind the
    // progress window; the session is replaced here, on the message thread,
    // once that is done. Until then the session is as it was.
    auto read = std::make_shared<SessionFile::Read>();
    // Both results are shared pointers because the job fills them on its own thread and the
    // callback takes them later, when this method has long returned. The job is given a pointer to
    // the formats instead of this object, so it doesn't depend on the object still being there;
    // the formats must outlast the job.
    auto message = std::make_shared<juce::String>();
    auto* formatsToUse = &formats;

    juce::WeakReference<SessionCommands> self (this);
    // How long a session takes to open shows only once its file is read, and
    // every source in it is decoded again: it always opens behind the window.
    tasks.run ("Opening " + file.getFileName(), true,
               [file, read, message, formatsToUse] (const ProgressFunction& progress)
               {
                   return SessionFile::read (file, *formatsToUse, *read, *message, progress);
               },
               [self, file, read, message] (bool ok, bool cancelled)
               {
                   if (self != nullptr)
                       self->sessionRead (file, std::move (*read), *message, ok, cancelled);
               });
}

void SessionCommands::sessionRead (const juce::File& file, SessionFile::Read read, juce::String message,
                                   bool ok, bool cancelled)
{
    // Tested before ok, so a cancelled read neither warns nor changes the view, whatever else the
    // job reported.
    if (cancelled)
    {
        juce::Logger::writeToLog ("Open session cancelled: " + file.getFullPathName());
        return;
    }

    if (ok)
        SessionFile::install (session, std::move (read), message, knownPlugins, factory);

    juce::Logger::writeToLog ((ok ? "Opened session " : "Open session failed: ") + file.getFullPathName()
                              + (message.isNotEmpty() ? ": " + message : juce::String()));

    // A message can come with ok true, when the session opened but parts were left out, so both
    // cases warn.
    if (! ok || message.isNotEmpty())
        ui.showWarning ("Open Session", file.getFileName() + ": " + message);

    shell.setView (EditorView::multitrack);

    if (ok)
        status.setStatus ("Opened session " + file.getFileName());
}

//==============================================================================
void SessionCommands::saveSession (SavedContinuation saved)
{
    // A session that was never saved and one whose file has since been moved or deleted both go
    // through Save As, so a vanished file isn't silently made again at the old path.
    if (! existsAsFile (session.getFile()))
    {
        saveSessionAs (std::move (saved));
        return;
    }

    juce::WeakReference<SessionCommands> self (this);

    // Asked before the clips are synced or anything is written, so Cancel leaves the file and the
    // clips untouched.
    if (session.hasLeftOutParts())
    {
        ui.askSaveOverMissingParts (missingPartsMessage (juce::File (session.getFile()).getFileName()),
                                    [self, saved] (SaveUi::MissingPartsAnswer answer)
        {
            if (self == nullptr)
                return;

            switch (answer)
            {
                case SaveUi::MissingPartsAnswer::saveAs:
                    self->saveSessionAs (saved);
                    break;

                case SaveUi::MissingPartsAnswer::saveOver:
                    // Clearing the mark is what lets the second call to saveSession get past this
                    // question to the write; without it the same question would come up again.
                    self->session.clearLeftOutParts();
                    self->saveSession (saved);
                    break;

                case SaveUi::MissingPartsAnswer::cancel:
                    if (saved)
                        saved (false);
                    break;
            }
        });
        return;
    }

    // When the sync fails its continuation is dropped, so nothing is written and saved isn't
    // called either: what waits on the save does not go on.
    host.syncClipsFromEdits ([self, saved]
    {
        if (self != nullptr)
            self->writeSession (saved);
    });
}

void SessionCommands::writeSession (SavedContinuation saved)
{
    // Relies on the session having a full path, which saveSession has tested before it comes here.
    const juce::File file (session.getFile());
    juce::String error;
    const bool ok = SessionFile::save (session, file, error);
    finishWrite (file, ok, error, saved);
}

void SessionCommands::saveSessionAs (SavedContinuation saved)
{
    juce::File initial;
    if (existsAsFile (session.getFile()))
    {
        initial = juce::File (session.getFile());
    }
    else
    {
        // A session without a file of its own is offered the folder of the live document. A
        // default File has an empty path, which existsAsFile turns down, so the home folder is
        // used then.
        const auto documentFile = host.liveDocumentFile();
        const auto folder = existsAsFile (documentFile.getFullPathName())
                                ? documentFile.getParentDirectory()
                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        initial = folder.getChildFile ("Untitled Session.wavelot");
    }

    juce::WeakReference<SessionCommands> self (this);
    ui.chooseSaveFile ("Save Session As", initial, sessionPattern, [self, saved] (const juce::File& chosen)
    {
        if (self != nullptr)
            self->sessionSaveAsChosen (chosen, saved);
    });
}

void SessionCommands::sessionSaveAsChosen (const juce::File& chosen, SavedContinuation saved)
{
    if (chosen == juce::File())
    {
        if (saved)
            saved (false);
        return;
    }

    // The chooser asked about the name as typed; a name the extension
    // changed may be another file that exists, which is asked about here
    // before anything replaces it.
    const auto target = withSessionExtension (chosen);
    juce::WeakReference<SessionCommands> self (this);

    // Kept as one closure because it runs either at once or after the replace question. It holds
    // the target and the callback by value, as this method will have returned by the time an
    // answer comes.
    auto write = [self, target, saved]
    {
        if (self == nullptr)
            return;

        self->host.syncClipsFromEdits ([self, target, saved]
        {
            if (self != nullptr)
                self->writeSessionAs (target, saved);
        });
    };

    // Typing "mix" beside an existing "mix.wavelot" gets here: the chooser asked about "mix", but
    // the write would replace the other file. When the name is unchanged, a second question would
    // only repeat the chooser's.
    if (target != chosen && target.exists())
    {
        ui.confirmReplace (target, [write, saved] (bool replace)
        {
            if (replace)
                write();
            else if (saved)
                saved (false);
        });
        return;
    }

    write();
}

void SessionCommands::writeSessionAs (const juce::File& file, SavedContinuation saved)
{
    // Taken before the save, so the comparison below is with the file the session had going in.
    const auto previous = session.getFile();
    juce::String error;
    const bool ok = SessionFile::save (session, file, error);

    // Saved under another name, the session's own file keeps what was left
    // out; saved over that file (the same path exactly), the warning stays.
    if (ok && file.getFullPathName() != previous)
        session.clearLeftOutParts();

    finishWrite (file, ok, error, saved);
}

void SessionCommands::finishWrite (const juce::File& file, bool ok, const juce::String& error,
                                   const SavedContinuation& saved)
{
    if (ok)
    {
        juce::Logger::writeToLog ("Saved session " + file.getFullPathName());
        status.setStatus ("Saved session " + file.getFileName());
    }
    else
    {
        juce::Logger::writeToLog ("Save session failed: " + file.getFullPathName() + ": " + error);
        ui.showWarning ("Save Session failed", error);
    }

    // Done for a failed save too, before the callback.
    shell.updateTitle();

    // Called last, because what waits on it may go on to reset the session or open another one.
    if (saved)
        saved (ok);
}
