#pragma once

#include "editor/EditorServices.h"
#include "app/FilesHost.h"
#include "document/SampleStore.h"
#include "multitrack/Session.h"
#include "services/SnapshotWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

/** Unsaved work that survives a crash, for the main component that owns it.

    About every fifteen seconds, when something changed, a snapshot of every
    unsaved Edit View document and of the multitrack session when it is
    unsaved and holds a clip (their states, naming their audio by store ids)
    replaces recovery.json in the data folder; running.lock beside it marks a
    run that has not ended. At the next start a lock still there means the
    last run crashed, and the work in recovery.json is offered back.

    One editor per data folder keeps recovery files: the one that holds
    recoveryOwnerLockFile. A second editor on the same data folder (a start
    whose hand-over the running one did not answer) neither writes, offers
    nor deletes them, and says so once. A snapshot that cannot be written is
    said once (log and status line) until one is written again.

    Guarantees beyond the plain schedule:
    - The stores the file on disk names stay held until a newer snapshot has
      replaced it, so a kill at any moment leaves data whose audio exists.
    - While the offer waits for its answer, recovery.json is neither written
      nor deleted; a program that ends before the answer keeps both files and
      the stores. Only the Discard button discards (Escape does nothing).
    - A file that cannot be read is not offered: it is kept as
      recovery.damaged.json and the user is told.

    The file is written on a thread of its own; everything else runs on the
    message thread. Works on a headless main component too (the tests and the
    crash test switches); the main component decides what runs when. */
class CrashRecovery
{
public:
    /** What a session's restore needs of the plug-ins: the user's known
        ones, the one factory of a session's inserts, and the closing of the
        plug-in windows about to be replaced. */
    struct SessionPlugins
    {
        const juce::KnownPluginList& known;
        Session::PluginFactory factory;
        std::function<void()> closeWindows;
    };

    CrashRecovery (EditorServices& services, FilesHost& files, Session& session, SessionPlugins plugins);
    ~CrashRecovery();

    /** The offer's buttons. Any other result is no answer and changes nothing. */
    static constexpr int recoverResult = 1;
    static constexpr int discardResult = 2;

    /** Timer ticks (of 33 ms) between two looks at recoveryPending. */
    static constexpr int ticksPerSnapshot = 450;

    /** Set on every change message of a document; cleared by a snapshot. */
    bool recoveryPending = false;

    /** Counts timer ticks towards the next snapshot. */
    int recoveryTickCount = 0;

    /** The timer duty: every ticksPerSnapshot ticks, a snapshot when
        something changed. A timer slowed down while the editor is idle
        passes the number of 33 ms ticks its one call stands for. */
    void tick (int ticks = 1);

    /** Replaces recovery.json with the unsaved documents and session, or
        deletes it when nothing is unsaved. Does nothing while the offer waits. */
    void writeRecoveryFile();

    /** Waits until the file on disk holds the last snapshot asked for. */
    bool waitForWrites (int timeoutMs);

    /** The start-up check: writes running.lock and offers the work of a run
        that crashed, or clears out what a clean run left. */
    void offerRecovery();

    /** The answer to the offer. */
    void onRecoveryChoice (const juce::var& parsed, int result);

    /** Brings the documents of a parsed recovery file back as open files,
        and its session into the main component's session (showing the
        Multitrack View when the session came alone); returns the problems
        text, empty when everything came back. */
    juce::String restoreFromRecovery (const juce::var& parsed);

    /** The clean-exit duty: stops the writer and deletes recovery.json and
        then running.lock, unless the offer is still waiting for its answer. */
    void removeFilesAtExit();

    /** False in a second editor on the same data folder: it keeps no recovery files. */
    bool keepsRecoveryFiles() const noexcept        { return ownership != nullptr; }

    /** True from the offer until its answer. */
    bool isAwaitingAnswer() const noexcept          { return awaitingAnswer; }

    /** Shows the offer; the callback gets the result. The alert window by default. */
    std::function<void (const juce::String& message, std::function<void (int)> onChoice)> showOffer;

    /** Shows a warning with one OK button: the status line's warning box by default (none when headless). */
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

private:
    struct HeldSnapshot
    {
        juce::int64 number = 0;
        std::vector<SampleStorePtr> stores;
    };

    juce::String restore (const juce::var& parsed, int& restored);
    std::vector<SampleStorePtr> storesOfOpenDocuments() const;
    void releaseReplacedStores();
    void setStatus (const juce::String& text);
    void sayWhetherWritesFail();

    EditorServices& services;
    FilesHost& files;
    Session& session;
    SessionPlugins plugins;
    std::shared_ptr<const void> ownership;
    SnapshotWriter writer;
    bool writeFailureSaid = false;
    std::deque<HeldSnapshot> held;
    bool awaitingAnswer = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CrashRecovery)
    JUCE_DECLARE_NON_COPYABLE (CrashRecovery)
};

/** The offer's window: "Recover" (Return) gives recoverResult, "Discard"
    discardResult; Escape does nothing, so no key throws work away. */
std::unique_ptr<juce::AlertWindow> makeRecoveryOfferWindow (const juce::String& message, juce::Component* associated);
