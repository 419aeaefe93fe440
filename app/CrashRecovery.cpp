#include "app/CrashRecovery.h"

#include "app/OpenFiles.h"
#include "app/SessionRecovery.h"
#include "document/TempFolder.h"
#include "platform/FolderLock.h"
#include "services/AppFolders.h"
#include "services/FileReplace.h"
#include "services/LeftoverFiles.h"
#include "services/RecoveryData.h"

namespace
{
const char* const damagedMessage = "The recovery data from the last run could not be read, so nothing could be recovered.";

juce::String secondEditorMessage()
{
    return "Another Wavelot is running with the same data folder (" + dataFolder().getFullPathName()
           + "), so the work in this window is not kept for recovery after a crash. Save it often, or work in the other window.";
}

/** Removes what runs that were killed left half written: the temporary files
    of recovery.json and running.lock, and the partial files of saves. */
void removeLeftoversOfKilledRuns()
{
    // A running instance may be replacing these very files. As with the temp
    // audio folder, only an instance alone with the data folder cleans it.
    platform::runIfFolderExclusive (dataFolder(), []
    {
        removeReplaceLeftovers (recoveryFile());
        removeReplaceLeftovers (recoveryLockFile());
    });

    // A running save holds its partial file's lock; those stay.
    removeKilledPartialFiles();
}

void addStoresOf (const AudioDocument& doc, std::vector<SampleStorePtr>& stores)
{
    if (const auto layout = doc.getLayout())
        for (const auto& segment : layout->segments)
            if (segment.store != nullptr
                && std::find (stores.begin(), stores.end(), segment.store) == stores.end())
                stores.push_back (segment.store);
}
} // namespace

std::unique_ptr<juce::AlertWindow> makeRecoveryOfferWindow (const juce::String& message, juce::Component* associated)
{
    auto window = std::make_unique<juce::AlertWindow> ("Recover unsaved work?", message,
                                                       juce::MessageBoxIconType::WarningIcon, associated);
    window->addButton ("Recover", CrashRecovery::recoverResult, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Discard", CrashRecovery::discardResult);
    window->setEscapeKeyCancels (false);
    return window;
}

//==============================================================================
CrashRecovery::CrashRecovery (EditorServices& servicesToUse, FilesHost& filesToUse, Session& sessionToUse,
                              SessionPlugins pluginsToUse)
    : services (servicesToUse), files (filesToUse), session (sessionToUse), plugins (std::move (pluginsToUse)),
      ownership (platform::holdFileExclusive (recoveryOwnerLockFile())),
      writer (recoveryFile())
{
    // Held for the life of the process: another instance starting up sees
    // that this one may be writing its recovery files.
    platform::holdFolderShared (dataFolder());

    // The offer goes before any other box that waits; every box comes one
    // at a time.
    showOffer = [this] (const juce::String& message, std::function<void (int)> onChoice)
    {
        services.alerts.showFirst (makeRecoveryOfferWindow (message, &services.window), std::move (onChoice));
    };

    showWarning = [this] (const juce::String& title, const juce::String& message)
    {
        services.status.showWarning (title, message);
    };
}

CrashRecovery::~CrashRecovery()
{
    writer.stop();
}

//==============================================================================
void CrashRecovery::tick (int ticks)
{
    releaseReplacedStores();
    sayWhetherWritesFail();

    recoveryTickCount += std::max (ticks, 1);
    if (recoveryTickCount >= ticksPerSnapshot)
    {
        recoveryTickCount = 0;
        if (recoveryPending)
            writeRecoveryFile();
    }
}

void CrashRecovery::writeRecoveryFile()
{
    // The data of the last run waits for its answer: nothing may replace it.
    if (awaitingAnswer)
        return;

    // The recovery files are the other editor's.
    if (! keepsRecoveryFiles())
    {
        recoveryPending = false;
        return;
    }

    recoveryPending = false;

    juce::Array<juce::var> docs;
    int activeDoc = 0;
    HeldSnapshot snapshot;

    for (int i = 0; i < (int) files.getOpenFiles().getNumEntries(); ++i)
    {
        const auto* doc = files.getOpenFiles().documentAt (i);
        if (doc == nullptr || ! doc->isLoaded() || ! doc->isModified())
            continue;

        if (i == files.getOpenFiles().getCurrentIndex())
            activeDoc = docs.size();

        docs.add (doc->toJson());
        addStoresOf (*doc, snapshot.stores);
    }

    const auto sessionState = sessionSnapshot (session, snapshot.stores);

    juce::var content;
    if (! docs.isEmpty() || sessionState.isObject())
    {
        auto* object = new juce::DynamicObject();
        content = juce::var (object);
        if (! docs.isEmpty())
        {
            object->setProperty ("docs", docs);
            object->setProperty ("activeDoc", activeDoc);
        }
        if (sessionState.isObject())
            object->setProperty ("session", sessionState);
        object->setProperty ("saved", recoveryTimeText (juce::Time::getCurrentTime()));
    }

    // Void deletes the file: nothing is unsaved.
    snapshot.number = writer.submit (std::move (content));
    held.push_back (std::move (snapshot));
    releaseReplacedStores();
}

bool CrashRecovery::waitForWrites (int timeoutMs)
{
    const bool done = writer.waitUntilDone (timeoutMs);
    releaseReplacedStores();
    sayWhetherWritesFail();
    return done;
}

void CrashRecovery::sayWhetherWritesFail()
{
    // Once when the writes start failing, once when one goes through again:
    // a snapshot every fifteen seconds must not become a message each time.
    const auto failure = writer.getFailure();
    if (failure.isNotEmpty() && ! writeFailureSaid)
    {
        writeFailureSaid = true;
        juce::Logger::writeToLog ("The recovery file could not be written: " + recoveryFile().getFullPathName() + " ("
                                  + failure + "); unsaved work is not kept for recovery until it can be");
        setStatus ("Unsaved work is not kept for recovery: " + recoveryFile().getFullPathName() + " could not be written ("
                   + failure + ")");
    }
    else if (failure.isEmpty() && writeFailureSaid)
    {
        writeFailureSaid = false;
        juce::Logger::writeToLog ("The recovery file is written again");
    }
}

void CrashRecovery::releaseReplacedStores()
{
    // The oldest snapshot goes once a newer one is the file on disk; the
    // stores only it named are then deleted by their last holder.
    const auto onDisk = writer.onDiskSnapshot();
    while (held.size() > 1 && held[1].number <= onDisk)
        held.pop_front();
}

//==============================================================================
void CrashRecovery::offerRecovery()
{
    // Whatever the check finds, the boxes held back for it may come up after it.
    struct ReleaseAlerts
    {
        AlertQueue& alerts;
        ~ReleaseAlerts() { alerts.release(); }
    } releaseAlerts { services.alerts };

    // A second editor on this data folder leaves the running one's files alone.
    if (! keepsRecoveryFiles())
    {
        juce::Logger::writeToLog ("Recovery is off in this window: another Wavelot keeps its recovery files in "
                                  + dataFolder().getFullPathName());
        showWarning ("Recovery", secondEditorMessage());
        return;
    }

    const auto lock = recoveryLockFile();
    const auto file = recoveryFile();
    const bool crashed = lock.existsAsFile();
    const bool offer = crashed && file.existsAsFile();
    removeLeftoversOfKilledRuns();

    replaceFileText (lock, recoveryTimeText (juce::Time::getCurrentTime()));

    if (! offer)
    {
        file.deleteFile();
        cleanTempFolders ({});
        return;
    }

    const auto parsed = parseJsonWithin (file.loadFileAsString(), maxRecoveryNesting);

    if (! isReadableRecoveryData (parsed))
    {
        // Kept for whoever wants to look at it; the next crash writes a new one.
        const auto damaged = damagedRecoveryFile();
        damaged.deleteFile();
        file.moveFileTo (damaged);
        juce::Logger::writeToLog ("The last run didn't close properly, but its recovery data could not be read; kept as "
                                  + damaged.getFullPathName());
        cleanTempFolders ({});
        showWarning ("Recovery", damagedMessage);
        return;
    }

    juce::Logger::writeToLog ("The last run didn't close properly; recovery data from " + parsed["saved"].toString());

    awaitingAnswer = true;
    juce::WeakReference<CrashRecovery> weakThis (this);
    showOffer (recoveryOfferMessage (parsed), [weakThis, parsed] (int result)
    {
        if (weakThis != nullptr)
            weakThis->onRecoveryChoice (parsed, result);
    });
}

void CrashRecovery::onRecoveryChoice (const juce::var& parsed, int result)
{
    if (result == recoverResult)
    {
        awaitingAnswer = false;

        int restored = 0;
        auto problems = restore (parsed, restored);
        if (problems.isEmpty() && restored == 0)
            problems = "Nothing could be recovered.\n";

        juce::Logger::writeToLog ("Recovered" + (problems.isEmpty() ? juce::String()
                                                                    : " with problems: " + problems.trim().replace ("\n", "; ")));
        if (problems.isNotEmpty())
            showWarning ("Recovery", problems);
    }
    else if (result == discardResult)
    {
        awaitingAnswer = false;
        juce::Logger::writeToLog ("Recovery discarded");
        recoveryFile().deleteFile();
        cleanTempFolders ({});
        setStatus ("Recovery discarded");
    }
    // Anything else is no answer: the data stays for the next start.
}

juce::String CrashRecovery::restoreFromRecovery (const juce::var& parsed)
{
    int restored = 0;
    return restore (parsed, restored);
}

juce::String CrashRecovery::restore (const juce::var& parsed, int& restored)
{
    juce::String problems;
    const auto docs = readRecoveryDocs (parsed);
    const int active = parsed.isObject() ? (int) parsed["activeDoc"] : 0;
    int target = -1;

    for (int i = 0; i < docs.size(); ++i)
    {
        const auto& state = docs.getReference (i);
        files.newFile();
        services.edits.detachPlayer();

        const auto name = stateFileName (state);
        if (isReadableDocumentState (state) && files.getDocument().fromJson (state))
        {
            ++restored;
            if (i == active || target == -1)
                target = files.getOpenFiles().getCurrentIndex();
        }
        else
        {
            problems << "The Edit View audio " << (name.isNotEmpty() ? "for " + name + " " : juce::String())
                     << "could not be found.\n";
        }
    }

    if (target != -1)
        files.switchToFile (target);

    const bool hasSession = parsed.isObject() && parsed.hasProperty ("session");
    if (hasSession)
    {
        // Windows of the plug-ins about to be replaced go first.
        plugins.closeWindows();
        bool sessionRestored = false;
        problems << restoreSessionSnapshot (session, parsed, plugins.known, plugins.factory, sessionRestored);
        if (sessionRestored)
            ++restored;
    }

    auto inUse = storesOfOpenDocuments();
    addSessionStores (session, inUse);

    juce::StringArray keep;
    for (const auto& store : inUse)
        keep.addIfNotAlreadyThere (store->id);
    cleanTempFolders (keep);

    // The file on disk names these stores until the next snapshot replaces it.
    held.clear();
    held.push_back ({ writer.onDiskSnapshot(), inUse });

    // A session recovered on its own is shown where it lives.
    services.shell.setView (docs.isEmpty() && hasSession ? EditorView::multitrack : EditorView::edit);
    services.edits.detachPlayer();
    services.edits.attachPlayer();
    services.shell.updateTitle();
    setStatus ("Recovered - save your work (Ctrl+S)");
    return problems;
}

std::vector<SampleStorePtr> CrashRecovery::storesOfOpenDocuments() const
{
    std::vector<SampleStorePtr> stores;
    for (int i = 0; i < (int) files.getOpenFiles().getNumEntries(); ++i)
        if (const auto* doc = files.getOpenFiles().documentAt (i))
            addStoresOf (*doc, stores);
    return stores;
}

void CrashRecovery::removeFilesAtExit()
{
    writer.stop();

    // Before the answer the last run's work is still only in these files; a
    // second editor's are not its own.
    if (! awaitingAnswer && keepsRecoveryFiles())
    {
        recoveryFile().deleteFile();
        recoveryLockFile().deleteFile();
    }

    // Only now may the stores the file named go.
    held.clear();
}

void CrashRecovery::setStatus (const juce::String& text)
{
    services.status.setStatus (text);
}
