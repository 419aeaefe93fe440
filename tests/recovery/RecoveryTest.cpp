/*
 * Tests how unsaved work outlives a crash: a running editor writes snapshots to the recovery file,
 * and a later start that finds the file beside the lock file offers the work, then recovers or
 * discards it. Helpers plant what a killed run leaves (stores, lock, snapshot), and capture turns
 * the offer and the warnings into data that a test can read and answer. The tests work on real
 * files in shared folders, so the order counts: files are planted before offerRecovery, and
 * waitForWrites comes between a snapshot and a look at the disk.
 */
#include "app/CrashRecovery.h"
#include "platform/BackgroundFileDeleter.h"
#include "platform/FolderLock.h"
#include "platform/PartialFile.h"
#include "services/AppFolders.h"
#include "services/LeftoverFiles.h"
#include "support/ChildRun.h"
#include "document/TempFolder.h"
#include "services/RecoveryData.h"
#include "support/CapturedLog.h"
#include "support/RecoveryStates.h"
#include "tests/app/AppFixture.h"
#include "app/ExchangeController.h"
#include "app/FilesController.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using wavelot::test::documentState;
using wavelot::test::pumpUntil;

namespace
{
/** What a headless main component's offer and warnings would have shown. */
struct Shown
{
    juce::StringArray offers;
    // Empty until an offer has been made, and calling it before then throws. It stays after a
    // call, so a test can answer the same offer twice.
    std::function<void (int)> answer;
    juce::StringArray warnings; // "title: message"
};

// The hooks hold shown by reference, so it must outlive the CrashRecovery they are set on. The
// offer is not answered here: it stays open until the test calls answer.
void capture (CrashRecovery& recovery, Shown& shown)
{
    recovery.showOffer = [&shown] (const juce::String& message, std::function<void (int)> onChoice)
    {
        shown.offers.add (message);
        shown.answer = std::move (onChoice);
    };
    recovery.showWarning = [&shown] (const juce::String& title, const juce::String& message)
    {
        shown.warnings.add (title + ": " + message);
    };
}

/** A store left in the temp audio folder by a run that crashed: one channel
    of 1000 samples, each the given value. */
juce::String leaveStore (float value)
{
    const auto id = makeStoreId();
    std::vector<float> samples (1000, value);
    // The file is bare float samples without a header, here 4000 bytes. The check is an EXPECT
    // because an ASSERT returns without a value, which a function returning a string cannot do.
    EXPECT_TRUE (storeChannelFile (tempAudioFolder(), id, 0).replaceWithData (samples.data(), samples.size() * sizeof (float)));
    return id;
}

bool storeExists (const juce::String& id)
{
    // Looking at channel 0 is enough for the one-channel stores that leaveStore makes.
    return storeChannelFile (tempAudioFolder(), id, 0).existsAsFile();
}

/** A session recovery state with one clip of a left store on its second track. */
juce::var sessionState (const juce::String& storeId)
{
    auto* source = new juce::DynamicObject();
    source->setProperty ("store", storeId);
    source->setProperty ("channels", 1);
    source->setProperty ("storeDir", tempAudioFolder().getFullPathName());
    source->setProperty ("name", "Track 2 take 1");

    auto* clip = new juce::DynamicObject();
    // An index into the state's list of sources, not a store id; the source in turn names the
    // store and its folder.
    clip->setProperty ("source", 0);
    clip->setProperty ("start", 4410);
    clip->setProperty ("offset", 0);
    clip->setProperty ("length", 1000);

    // This track has no clips property at all, so a restore also has to accept a track without one
    // and still count it.
    auto* first = new juce::DynamicObject();
    first->setProperty ("name", "Track 1");
    auto* second = new juce::DynamicObject();
    second->setProperty ("name", "Track 2");
    second->setProperty ("clips", juce::Array<juce::var> { juce::var (clip) });

    auto* state = new juce::DynamicObject();
    state->setProperty ("sampleRate", 44100.0);
    // An empty file name means the session was never saved, which the offer words as an unsaved
    // multitrack session.
    state->setProperty ("file", "");
    state->setProperty ("sources", juce::Array<juce::var> { juce::var (source) });
    state->setProperty ("tracks", juce::Array<juce::var> { juce::var (first), juce::var (second) });
    state->setProperty ("cursor", 2205);
    return juce::var (state);
}

/** The files a crash leaves: running.lock and recovery.json with the states. */
juce::var leaveCrash (const juce::Array<juce::var>& docs, int activeDoc = 0)
{
    // The returned var shares this object, so a caller that changes it changes its own copy in
    // memory but not the file, and has to write the file again.
    auto* object = new juce::DynamicObject();
    object->setProperty ("docs", docs);
    object->setProperty ("activeDoc", activeDoc);
    object->setProperty ("saved", "2025-03-05T14:03:07.000Z");
    const juce::var parsed (object);

    // The lock file is what marks a crash: a clean exit removes it, so finding it at a start means
    // the last run did not end properly. Without it the snapshot would be deleted and not offered.
    EXPECT_TRUE (recoveryLockFile().replaceWithText ("2025-03-05T14:00:00.000Z"));
    EXPECT_TRUE (recoveryFile().replaceWithText (juce::JSON::toString (parsed)));
    return parsed;
}

class Recovery : public app_test::MainComponentTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        // A lock and a snapshot left by an earlier test would look like a crash to the next one,
        // so each test begins with neither, and without a damaged file kept aside.
        recoveryFile().deleteFile();
        recoveryLockFile().deleteFile();
        damagedRecoveryFile().deleteFile();
    }

    // The hooks go in after the constructor has run. That is early enough because a headless main
    // component makes no offer by itself: the tests call offerRecovery when their files are in
    // place.
    std::unique_ptr<MainComponent> makeMain()
    {
        auto mc = std::make_unique<MainComponent> (true);
        capture (mc->getRecovery(), shown);
        return mc;
    }

    /** Opens a generated file and deletes a little of it, so it is unsaved. */
    void openEdited (MainComponent& mc, const juce::String& name)
    {
        app_test::openNow (mc, makeWav (name, 1.0));
        mc.getDocument().deleteRange (100, 200);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE (mc.getDocument().isModified());
    }

    // Reads what is on disk at this moment, so a test has to wait for the writer first. A missing
    // file gives a void var, not an error.
    juce::var writtenFile() const
    {
        return juce::JSON::parse (recoveryFile().loadFileAsString());
    }

    // As a member it lives longer than the main components, which are locals of the tests and
    // whose hooks refer to it.
    Shown shown;
    wavelot::test::CapturedLog log;
};
} // namespace

//==============================================================================
TEST_F (Recovery, SnapshotsHoldTheUnsavedDocumentsInListOrder)
{
    struct Case
    {
        const char* label;
        std::vector<bool> edited;   // per open file, in list order
        int current;
        // activeDoc counts within the documents written, not within the open files. With the first
        // file saved and the second on screen, current is 1 but activeDoc is 0. It is 0 too when
        // the file on screen is saved and therefore not in the snapshot.
        int docs, activeDoc;
    };
    const Case cases[] = {
        { "both unsaved, the second on screen", { true, true }, 1, 2, 1 },
        { "on-screen file saved", { true, false }, 1, 1, 0 },
        { "first saved, second on screen", { false, true }, 1, 1, 0 },
        { "three, the middle on screen", { true, true, true }, 1, 3, 1 },
        { "nothing unsaved", { false, false }, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto mc = makeMain();
        // An old file is in place before the write, so that the case with nothing unsaved has
        // something to delete and the others have to replace it in full.
        ASSERT_TRUE (recoveryFile().replaceWithText ("{\"stale\": true}"));

        for (size_t i = 0; i < c.edited.size(); ++i)
        {
            const auto name = "file" + juce::String ((int) i) + ".wav";
            if (c.edited[i])
                openEdited (*mc, name);
            else
                app_test::openNow (*mc, makeWav (name, 1.0));
        }
        // Opening leaves the last file on screen, so the case's current file is chosen once the
        // whole list is there.
        mc->getFiles().switchToFile (c.current);

        mc->writeRecoveryFile();
        ASSERT_TRUE (mc->getRecovery().waitForWrites (10000));

        if (c.docs == 0)
        {
            EXPECT_FALSE (recoveryFile().exists()) << "nothing unsaved deletes the file";
            continue;
        }

        const auto written = writtenFile();
        ASSERT_EQ (readRecoveryDocs (written).size(), c.docs);
        EXPECT_EQ ((int) written["activeDoc"], c.activeDoc);
        EXPECT_FALSE (written.hasProperty ("stale"));
        EXPECT_FALSE (written.hasProperty ("session"));
        EXPECT_NE (juce::Time::fromISO8601 (written["saved"].toString()).toMilliseconds(), 0);
        EXPECT_TRUE (recoveryFile().loadFileAsString().contains ("\r\n"));

        struct stat info {};
        ASSERT_EQ (::stat (recoveryFile().getFullPathName().toRawUTF8(), &info), 0);
        // The mask leaves the permission bits: the snapshot tells of unsaved work and may be read
        // and written by its owner alone.
        EXPECT_EQ (info.st_mode & 0777, 0600u);
    }
}

// A changed session is worth a snapshot when it holds a clip. The rename below makes the session
// unsaved in all four cases, so the clip alone decides whether it is written.
TEST_F (Recovery, AnUnsavedSessionWithAClipIsInTheSnapshot)
{
    struct Case
    {
        const char* label;
        bool unsavedDocument, clip;
        bool written, session;
    };
    const Case cases[] = {
        { "a session alone", false, true, true, true },
        { "a document and a session", true, true, true, true },
        { "a session of empty tracks", false, false, false, false },
        { "a document beside a session of empty tracks", true, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto mc = makeMain();
        if (c.unsavedDocument)
            openEdited (*mc, "beside.wav");

        auto& session = mc->getSession();
        juce::AudioBuffer<float> take (1, 4410);
        take.clear();
        if (c.clip)
            session.addAudio (take, session.getSampleRate(), "Track 1 take 1", {}, 0, 100);
        session.setTrackName (1, "Renamed"); // unsaved either way

        mc->writeRecoveryFile();
        ASSERT_TRUE (mc->getRecovery().waitForWrites (10000));

        ASSERT_EQ (recoveryFile().existsAsFile(), c.written);
        if (! c.written)
            continue;

        const auto written = writtenFile();
        EXPECT_EQ (written.hasProperty ("docs"), c.unsavedDocument);
        EXPECT_EQ (written.hasProperty ("session"), c.session);
        if (c.session)
        {
            const auto storeId = written["session"]["sources"][0]["store"].toString();
            // The snapshot names the store and does not hold its samples; a restore finds the
            // audio again by this id.
            EXPECT_EQ (storeId, session.getTracks()[0].clips[0].source->store->id);
            EXPECT_EQ (written["session"]["tracks"][0]["clips"][0]["start"].toString(), "100");
        }
    }
}

TEST_F (Recovery, TheOfferNamesAnUnsavedMixDownByItsName)
{
    // What a kill after an unsaved mix-down leaves: the snapshot holds the
    // mix beside a recording never named, and the offer tells them apart.
    auto mc = makeMain();
    auto& session = mc->getSession();
    juce::AudioBuffer<float> take (1, 4410);
    for (int i = 0; i < take.getNumSamples(); ++i)
        take.setSample (0, i, 0.25f * std::sin ((float) i * 0.05f));
    session.addAudio (take, session.getSampleRate(), "Track 1 take 1", {}, 0, 0);
    mc->getExchange().mixDownCommand (false);
    ASSERT_EQ (mc->getDocument().getUntitledName(), "Session mix");
    mc->getFiles().newFile();
    // The session's own take is loaded as a document without a file, which stands for a recording
    // that was never named. It shares the store with the clip, so no further audio is needed.
    mc->getDocument().loadStore (mc->getSession().getTracks()[0].clips[0].source->store, 44100.0, 24, juce::File(), true);

    mc->writeRecoveryFile();
    ASSERT_TRUE (mc->getRecovery().waitForWrites (10000));
    // Documents come in the order of the file list and the session comes last.
    EXPECT_EQ (recoveryOfferList (writtenFile()), "  - Session mix (Edit View)\n"
                                                  "  - an unsaved recording (Edit View)\n"
                                                  "  - an unsaved multitrack session (Multitrack)\n");
}

TEST_F (Recovery, TheTimerWritesOnlyAfterAChangeAndAtMostOncePer450Ticks)
{
    auto mc = makeMain();
    openEdited (*mc, "timer.wav");
    // The mark is set by a change message, so the message loop has to run before the ticks are
    // counted; ticks made earlier would find nothing to write.
    pumpUntil ([&] { return mc->getRecovery().recoveryPending; }, 2000);
    ASSERT_TRUE (mc->getRecovery().recoveryPending) << "a change message marks the work";

    // One tick short of the interval: 449 ticks must leave the disk alone, and the 450th, below,
    // writes and clears the mark.
    for (int i = 0; i < CrashRecovery::ticksPerSnapshot - 1; ++i)
        mc->getRecovery().tick();
    mc->getRecovery().waitForWrites (10000);
    EXPECT_FALSE (recoveryFile().exists());

    mc->getRecovery().tick();
    mc->getRecovery().waitForWrites (10000);
    EXPECT_TRUE (recoveryFile().existsAsFile());
    EXPECT_FALSE (mc->getRecovery().recoveryPending);

    // Nothing changed since: the next 450 ticks write nothing.
    recoveryFile().deleteFile();
    // The file was deleted by hand, so an unneeded write would show as the file coming back.
    for (int i = 0; i < CrashRecovery::ticksPerSnapshot; ++i)
        mc->getRecovery().tick();
    mc->getRecovery().waitForWrites (10000);
    EXPECT_FALSE (recoveryFile().exists());
}

// A store may be released by the undo history while the snapshot on disk still names it. Its file
// has to stay until a newer snapshot has replaced that one, or a crash in between would leave a
// snapshot without its audio.
TEST_F (Recovery, TheStoresTheFileOnDiskNamesStayUntilANewerSnapshotReplacesIt)
{
    auto mc = makeMain();
    app_test::openNow (*mc, makeWav ("held.wav", 1.0));
    auto& doc = mc->getDocument();
    juce::String error;
    const auto gain = [] (juce::AudioBuffer<float>& audio, double) { audio.applyGain (0.5f); return true; };

    // An edit that writes new audio, then the snapshot that names it.
    doc.setSelection (1000, 3000);
    ASSERT_TRUE (doc.processSelection (gain, error)) << error;
    juce::StringArray named;
    // After the edit the layout is made of the opened audio around the newly written part, so
    // several segments may share a store; each id is wanted once.
    for (const auto& segment : doc.getLayout()->segments)
        named.addIfNotAlreadyThere (segment.store->id);
    mc->writeRecoveryFile();
    ASSERT_TRUE (mc->getRecovery().waitForWrites (10000));

    // Undo, then a new edit: the redo step and its audio go.
    doc.undo();
    // A new edit after the undo drops the redo step, the last place in the document that refers to
    // the processed audio of the first edit. From here on the snapshot alone is the reason to keep
    // it.
    doc.setSelection (5000, 6000);
    ASSERT_TRUE (doc.processSelection (gain, error)) << error;
    for (const auto& id : named)
        EXPECT_TRUE (storeChannelFile (tempAudioFolder(), id, 0).existsAsFile()) << "named on disk: " << id;

    // Restorable from the file on disk right now, as after a kill.
    {
        MainComponent fresh (true);
        capture (fresh.getRecovery(), shown);
        EXPECT_EQ (fresh.getRecovery().restoreFromRecovery (writtenFile()), "");
        EXPECT_TRUE (fresh.getDocument().isLoaded());
    }

    mc->writeRecoveryFile();
    ASSERT_TRUE (mc->getRecovery().waitForWrites (10000));
    juce::StringArray nowNamed;
    for (const auto& segment : doc.getLayout()->segments)
        nowNamed.add (segment.store->id);
    // Store files are deleted in the background, so the queue has to be emptied before their
    // absence can be checked.
    platform::drainFileDeletions();
    for (const auto& id : named)
    {
        // The audio of the opened file is named by both snapshots and stays; what only the old one
        // named has to go.
        if (! nowNamed.contains (id))
        {
            EXPECT_FALSE (storeChannelFile (tempAudioFolder(), id, 0).existsAsFile()) << "replaced, so let go: " << id;
        }
    }
}

// The list in docs wins over a single doc, so the first case counts 2 and not 3. When docs is not
// a list, doc is used if it is there, and input of another shape gives no documents without
// failing.
TEST_F (Recovery, RecoveryDocsAreReadFromDocsOrDoc)
{
    struct Case { const char* json; int count; };
    const Case cases[] = {
        { "{\"docs\": [{}, {}], \"doc\": {}}", 2 },
        { "{\"doc\": {\"file\": \"\"}}", 1 },
        { "{\"docs\": 5, \"doc\": {}}", 1 },
        { "{\"docs\": 5}", 0 },
        { "{}", 0 },
        { "[1, 2]", 0 },
        { "not json", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readRecoveryDocs (juce::JSON::parse (c.json)).size(), c.count) << c.json;
}

TEST_F (Recovery, TheOfferListsEachPieceOfWorkAndWhenItWasSaved)
{
    // Months count from 0 here, so 2 is March. The last argument makes it local time, and the
    // offer shows local time again, so 2:03pm holds in whatever zone the test runs.
    const auto saved = juce::Time (2025, 2, 5, 14, 3, 7, 0, true);
    const auto parsed = juce::JSON::parse ("{\"docs\": [{\"file\": \"C:\\\\calls\\\\a.wav\"}, {\"file\": \"\"}], "
                                           "\"session\": {\"file\": \"\"}, \"saved\": \"" + recoveryTimeText (saved) + "\"}");

    EXPECT_EQ (recoveryOfferList (parsed), "  - a.wav (Edit View)\n"
                                           "  - an unsaved recording (Edit View)\n"
                                           "  - an unsaved multitrack session (Multitrack)\n");
    EXPECT_EQ (recoveryOfferMessage (parsed),
               "Wavelot didn't close properly last time. This unsaved work can be recovered:\n\n"
               "  - a.wav (Edit View)\n  - an unsaved recording (Edit View)\n  - an unsaved multitrack session (Multitrack)\n"
               "\nAutosaved 5 Mar 2025 2:03pm");
    // Both kinds of separator have to work on one platform: the backslash path above gives a.wav
    // and this one gives b.wav.
    EXPECT_EQ (stateFileName (juce::JSON::parse ("{\"file\": \"/home/me/b.wav\"}")), "b.wav");
}

// An offer takes both the lock and a snapshot. With one of them or neither there is nothing to
// ask, so the start clears the old snapshot and the stores nobody names, and writes a lock of its
// own.
TEST_F (Recovery, StartsWithoutACrashClearOutWhatWasLeft)
{
    struct Case { const char* label; bool lock, file; };
    const Case cases[] = {
        { "after a clean exit", false, true },
        { "after a crash with nothing unsaved", true, false },
        { "first start", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto orphan = leaveStore (0.5f);
        if (c.lock)
        {
            ASSERT_TRUE (recoveryLockFile().replaceWithText ("old"));
        }
        if (c.file)
        {
            ASSERT_TRUE (recoveryFile().replaceWithText (juce::JSON::toString (juce::JSON::parse ("{\"docs\": []}"))));
        }

        auto mc = makeMain();
        shown = {};
        capture (mc->getRecovery(), shown);
        mc->getRecovery().offerRecovery();

        EXPECT_TRUE (shown.offers.isEmpty());
        EXPECT_FALSE (recoveryFile().exists());
        EXPECT_FALSE (storeExists (orphan));
        EXPECT_NE (recoveryLockFile().loadFileAsString(), "old");
        // The check above would also pass if the lock file were missing, since that reads as empty
        // text. A time that parses shows that this run wrote a new one.
        EXPECT_NE (juce::Time::fromISO8601 (recoveryLockFile().loadFileAsString()).toMilliseconds(), 0);
    }
}

TEST_F (Recovery, AStartRemovesWhatKilledRunsLeftHalfWritten)
{
    // A snapshot and a lock file killed mid-write, and a save killed halfway
    // somewhere else (its objects never destroyed, as a kill leaves them).
    const auto half = dataFolder().getChildFile (".recovery.json.Ab12Cd");
    const auto halfLock = dataFolder().getChildFile (".running.lock.x9Y8z7");
    const auto notOurs = dataFolder().getChildFile (".recovery.json.Ab12Cd.keep");
    for (const auto& file : { half, halfLock, notOurs })
        ASSERT_TRUE (file.replaceWithText ("{\"docs\": ["));
    const auto saves = wavelot::test::makeScratchSubfolder ("saves");
    const auto killed = wavelot::test::runInChild ([&saves] (juce::String& text)
    {
        const auto* partial = new platform::PartialFile (saves.getChildFile ("show.mp3"));
        // Neither object is deleted, so no destructor runs to remove the file or its record. The
        // child's lock on the partial file ends with the child.
        new PartialFileRecord (partial->getFile());
        text = partial->getFile().getFullPathName();
        return partial->isOpen() ? 0 : 1;
    }, {});
    ASSERT_TRUE (killed.succeeded()) << killed.describe();
    const juce::File partial (killed.text);
    ASSERT_TRUE (partial.existsAsFile());

    // While another instance holds the data folder, its files may be in the
    // middle of a write: they stay. The partial file's own lock is free.
    int ready[2], release[2];
    // The two pipes fix the order: through ready the child says that it holds the lock, and
    // through release the parent lets it go.
    ASSERT_EQ (::pipe (ready), 0);
    ASSERT_EQ (::pipe (release), 0);
    std::fflush (nullptr);
    const auto other = ::fork();
    if (other == 0)
    {
        // An open of its own: a lock through the parent's descriptor would be the parent's lock.
        const int fd = ::open (dataFolder().getChildFile (platform::folderLockFileName).getFullPathName().toRawUTF8(),
                               O_RDWR | O_CREAT, 0600);
        ::flock (fd, LOCK_SH);
        // Sent after the lock is taken, so once the parent has read it the folder is held. The
        // child then waits in its read and keeps the lock while the parent makes its checks.
        char c = 1;
        (void) ::write (ready[1], &c, 1);
        (void) ::read (release[0], &c, 1);
        // Ends the child without the clean-up it inherited from the parent, such as exit handlers,
        // and so drops the lock.
        _exit (0);
    }
    char c = 0;
    ASSERT_EQ (::read (ready[0], &c, 1), 1);

    {
        auto mc = makeMain();
        mc->getRecovery().offerRecovery();
        EXPECT_TRUE (half.existsAsFile()) << "another instance may be writing it";
        EXPECT_TRUE (halfLock.existsAsFile());
        EXPECT_FALSE (partial.exists()) << "no save holds it";
    }

    (void) ::write (release[1], &c, 1);
    int status = 0;
    // Waiting for the child's end makes sure that its lock is gone before the next start looks at
    // the folder.
    ASSERT_EQ (::waitpid (other, &status, 0), other);
    for (const int fd : { ready[0], ready[1], release[0], release[1] })
        ::close (fd);

    // Alone, the next start removes them; a name of another form stays.
    auto mc = makeMain();
    mc->getRecovery().offerRecovery();
    EXPECT_FALSE (half.exists());
    EXPECT_FALSE (halfLock.exists());
    EXPECT_TRUE (notOurs.existsAsFile());
    EXPECT_TRUE (recoveryLockFile().existsAsFile());
}

TEST_F (Recovery, TheOfferWaitsAndOnlyDiscardDiscards)
{
    const auto kept = leaveStore (0.25f);
    const auto orphan = leaveStore (0.75f);
    leaveCrash ({ documentState (kept, "/calls/a.wav") });
    // Kept as text so that the later checks show the file unchanged to the last character.
    const auto text = recoveryFile().loadFileAsString();

    auto mc = makeMain();
    mc->getRecovery().offerRecovery();
    ASSERT_EQ (shown.offers.size(), 1);
    EXPECT_TRUE (shown.offers[0].contains ("  - a.wav (Edit View)\n"));
    EXPECT_TRUE (log.lines.contains ("The last run didn't close properly; recovery data from 2025-03-05T14:03:07.000Z"));
    EXPECT_TRUE (mc->getRecovery().isAwaitingAnswer());

    // A file opened and edited while the offer waits neither writes nor deletes the data.
    openEdited (*mc, "meanwhile.wav");
    mc->writeRecoveryFile();
    mc->getRecovery().waitForWrites (10000);
    EXPECT_EQ (recoveryFile().loadFileAsString(), text);

    // No answer (a window closed some other way) changes nothing either.
    shown.answer (0);
    // 0 is neither recover nor discard. Treating it as a discard would lose the work when the
    // window goes away without a choice.
    EXPECT_EQ (recoveryFile().loadFileAsString(), text);
    EXPECT_TRUE (storeExists (kept));
    EXPECT_TRUE (storeExists (orphan));

    shown.answer (CrashRecovery::discardResult);
    EXPECT_FALSE (recoveryFile().exists());
    // The discard deletes the snapshot but not the lock: this run is still going, and a crash of
    // its own must be seen by the next start.
    EXPECT_TRUE (recoveryLockFile().existsAsFile());
    EXPECT_FALSE (storeExists (kept));
    EXPECT_FALSE (storeExists (orphan));
    EXPECT_TRUE (log.lines.contains ("Recovery discarded"));
    EXPECT_EQ (mc->getTransportPanel().getStatus(), "Recovery discarded");
}

TEST_F (Recovery, EscapeOrAQuitBeforeTheAnswerKeepsEverything)
{
    // The offer's window: Return recovers, Escape is not taken.
    auto window = makeRecoveryOfferWindow ("message", nullptr);
    juce::StringArray buttons;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ("Recover", "Discard"));
    // Called through Component, where keyPressed is public; being virtual, it still reaches the
    // window's own handling.
    auto& component = static_cast<juce::Component&> (*window);
    EXPECT_FALSE (component.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (component.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    window.reset();

    const auto kept = leaveStore (0.25f);
    leaveCrash ({ documentState (kept, "") });
    const auto text = recoveryFile().loadFileAsString();

    {
        // A windowed main component posts its offer; the program ends before the answer.
        MainComponent mc (false);
        capture (mc.getRecovery(), shown);
        // The offer arrives through the message loop, so the hooks set after the constructor are
        // in time to catch it. The block then ends and destroys the main component with the offer
        // still open.
        ASSERT_TRUE (pumpUntil ([&] { return shown.offers.size() == 1; }));
    }

    EXPECT_EQ (recoveryFile().loadFileAsString(), text);
    EXPECT_TRUE (recoveryLockFile().existsAsFile());
    EXPECT_TRUE (storeExists (kept));

    // Answered, a clean exit removes both files.
    {
        MainComponent mc (false);
        capture (mc.getRecovery(), shown);
        // The count goes on from the first start, so the second offer makes it 2; its callback has
        // replaced the one that belonged to the destroyed main component.
        ASSERT_TRUE (pumpUntil ([&] { return shown.offers.size() == 2; }));
        shown.answer (CrashRecovery::recoverResult);
        EXPECT_TRUE (mc.getDocument().isLoaded());
    }
    EXPECT_FALSE (recoveryFile().exists());
    EXPECT_FALSE (recoveryLockFile().exists());
}

TEST_F (Recovery, RecoverBringsTheDocumentsBackAndCleansTheRest)
{
    const auto first = leaveStore (0.25f);
    const auto second = leaveStore (0.5f);
    const auto orphan = leaveStore (0.75f);
    leaveCrash ({ documentState (first, "/calls/a.wav"), documentState (second, "") }, 1);

    auto mc = makeMain();
    mc->getRecovery().offerRecovery();
    ASSERT_EQ (shown.offers.size(), 1);
    shown.answer (CrashRecovery::recoverResult);

    EXPECT_TRUE (log.lines.contains ("Recovered"));
    EXPECT_TRUE (shown.warnings.isEmpty());
    EXPECT_EQ (mc->getFiles().openFileCount(), 2);
    EXPECT_EQ (mc->getFiles().currentFileIndex(), 1) << "the file on screen at the snapshot";
    float sample = 0.0f;
    mc->getDocument().read (0, 10, 1, &sample);
    // The 0.5 is the value of the second store, so the document on screen is the one activeDoc
    // named, with its own audio.
    EXPECT_EQ (sample, 0.5f);
    EXPECT_TRUE (mc->getDocument().isModified());
    EXPECT_EQ (mc->getDocument().getCues().size(), 1u);
    // The path is restored as the document's name on disk although no file need exist there: the
    // samples come from the store.
    EXPECT_EQ (mc->getOpenFiles().documentAt (0)->getFile(), juce::File ("/calls/a.wav"));
    EXPECT_EQ (mc->getTransportPanel().getStatus(), "Recovered - save your work (Ctrl+S)");

    EXPECT_TRUE (storeExists (first));
    EXPECT_TRUE (storeExists (second));
    EXPECT_FALSE (storeExists (orphan));
    // Deleting it at once would leave the recovered, still unsaved work without a snapshot if the
    // program crashed again before the next one.
    EXPECT_TRUE (recoveryFile().existsAsFile()) << "left until the next snapshot";
    EXPECT_TRUE (recoveryLockFile().existsAsFile());
}

TEST_F (Recovery, ASessionRecoveredAloneOpensTheMultitrackView)
{
    struct Case
    {
        const char* label;
        bool withDocument;
        EditorView view;
    };
    const Case cases[] = {
        { "a session alone", false, EditorView::multitrack },
        { "a session beside a document", true, EditorView::edit },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto clipStore = leaveStore (0.5f);
        const auto orphan = leaveStore (0.75f);
        juce::Array<juce::var> docs;
        if (c.withDocument)
            docs.add (documentState (leaveStore (0.25f), ""));
        // leaveCrash has already written a file with a docs list. The object is changed below and
        // written again, since the case of a session alone needs docs to be absent and not just
        // empty.
        auto parsed = leaveCrash (docs);
        if (! c.withDocument)
            parsed.getDynamicObject()->removeProperty ("docs");
        parsed.getDynamicObject()->setProperty ("session", sessionState (clipStore));
        ASSERT_TRUE (recoveryFile().replaceWithText (juce::JSON::toString (parsed)));

        shown = {};
        // The log runs through the whole test, so the lines of the case before would otherwise
        // satisfy the check for this one.
        log.lines.clear();
        auto mc = makeMain();
        mc->getRecovery().offerRecovery();
        ASSERT_EQ (shown.offers.size(), 1);
        EXPECT_TRUE (shown.offers[0].contains ("  - an unsaved multitrack session (Multitrack)\n"));
        shown.answer (CrashRecovery::recoverResult);

        EXPECT_TRUE (log.lines.contains ("Recovered")) << log.lines.joinIntoString (" | ");
        EXPECT_TRUE (shown.warnings.isEmpty()) << shown.warnings.joinIntoString (" | ");
        EXPECT_EQ (mc->getCurrentView(), c.view);

        const auto& session = mc->getSession();
        ASSERT_EQ (session.getTracks().size(), 2u);
        ASSERT_EQ (session.getTracks()[1].clips.size(), 1u);
        // The clip uses the very store the crash left, by its id, so the clean-up after the
        // recovery must count the session's stores as in use.
        EXPECT_EQ (session.getTracks()[1].clips[0].source->store->id, clipStore);
        EXPECT_EQ (session.getTracks()[1].clips[0].start, 4410);
        EXPECT_EQ (session.getCursor(), 2205);
        EXPECT_TRUE (session.isDirty()) << "still to be saved";

        EXPECT_TRUE (storeExists (clipStore)) << "the session's audio is kept";
        EXPECT_FALSE (storeExists (orphan));
    }
}

TEST_F (Recovery, MissingAudioIsReportedByNameAndANothingRecoverSaysSo)
{
    const auto present = leaveStore (0.5f);
    // The first id is made but no file is written for it, so one document has lost its audio while
    // the other can come back.
    leaveCrash ({ documentState (makeStoreId(), "/calls/a.wav"), documentState (present, "") });

    auto mc = makeMain();
    mc->getRecovery().offerRecovery();
    ASSERT_EQ (shown.offers.size(), 1);
    shown.answer (CrashRecovery::recoverResult);

    EXPECT_TRUE (log.lines.contains ("Recovered with problems: The Edit View audio for a.wav could not be found."))
        << log.lines.joinIntoString (" | ");
    EXPECT_EQ (shown.warnings, juce::StringArray ("Recovery: The Edit View audio for a.wav could not be found.\n"));
    EXPECT_TRUE (mc->getDocument().isLoaded()) << "the other document came back";

    // Work that cannot come back at all is not reported as recovered.
    struct Case { const char* label; juce::var parsed; juce::String logLine; };
    auto* sessionOnly = new juce::DynamicObject();
    sessionOnly->setProperty ("session", juce::var (new juce::DynamicObject()));
    sessionOnly->setProperty ("saved", "2025-03-05T14:03:07.000Z");

    const auto gone = makeStoreId();
    // Replaces the planted files, and the first case below reads them back. This document has no
    // file name, so its message has to do without one.
    leaveCrash ({ documentState (gone, "") });
    const Case cases[] = {
        { "unsaved recording gone", writtenFile(), "Recovered with problems: The Edit View audio could not be found." },
        { "a session alone", juce::var (sessionOnly), "Recovered with problems: The multitrack session could not be recovered." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto other = makeMain();
        shown = {};
        capture (other->getRecovery(), shown);
        log.lines.clear();
        // The choice is handed over directly with the parsed data, so these cases test the
        // recovery alone, without the checks that come before an offer.
        other->getRecovery().onRecoveryChoice (c.parsed, CrashRecovery::recoverResult);
        EXPECT_TRUE (log.lines.contains (c.logLine)) << log.lines.joinIntoString (" | ");
        EXPECT_EQ (shown.warnings.size(), 1);
    }
}

// The texts go from unreadable to well-formed JSON of the wrong shape. In each case the user gets
// one warning and no offer, and the text is kept under another name, so that the next start does
// not meet it again.
TEST_F (Recovery, DamagedDataIsKeptAsideAndNotOffered)
{
    struct Case { const char* label; juce::String text; };
    const Case cases[] = {
        { "not JSON", "this is not JSON" },
        { "truncated", "{\"docs\": [{\"file\": \"a.wav\", \"segments\": [" },
        { "empty", "" },
        { "an array", "[{\"segments\": []}]" },
        { "docs of the wrong type", "{\"docs\": 5, \"saved\": \"x\"}" },
        { "documents that are not objects", "{\"docs\": [\"a\", 3], \"activeDoc\": 0}" },
        { "documents without audio", "{\"docs\": [{\"file\": \"a.wav\"}]}" },
        { "a session that is not an object", "{\"session\": \"s\"}" },
        { "nested too deep", juce::String::repeatedString ("[", 16384) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        shown = {};
        // Without the lock the start would delete the file as a leftover and not look into it.
        ASSERT_TRUE (recoveryLockFile().replaceWithText ("old"));
        ASSERT_TRUE (recoveryFile().replaceWithText (c.text));

        auto mc = makeMain();
        capture (mc->getRecovery(), shown);
        mc->getRecovery().offerRecovery();

        EXPECT_TRUE (shown.offers.isEmpty());
        EXPECT_EQ (shown.warnings, juce::StringArray ("Recovery: The recovery data from the last run could not be read, "
                                                      "so nothing could be recovered."));
        EXPECT_FALSE (recoveryFile().exists());
        // The file from the case before is still there under this name, so keeping the text aside
        // has to replace it. Even the empty text is moved and not dropped.
        EXPECT_EQ (damagedRecoveryFile().loadFileAsString(), c.text);
        EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("Recovered"));
    }
}

TEST_F (Recovery, ASecondEditorOnTheSameDataFolderLeavesTheRecoveryFilesToTheFirstAndSaysSo)
{
    // The editor that runs (another process: a lock through an open of its
    // own) keeps the recovery files; its work is in them.
    leaveCrash ({ documentState (leaveStore (0.25f), "/calls/running.wav") });
    const auto runningFiles = recoveryFile().loadFileAsString();
    const auto runningLock = recoveryLockFile().loadFileAsString();
    const int held = ::open (dataFolder().getChildFile ("recovery.owner.lock").getFullPathName().toRawUTF8(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (held, 0);
    // The lock belongs to this open of the file, so the main component's own open meets it as it
    // would another process's. With LOCK_NB a lock already taken fails the test at once instead of
    // blocking it.
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);

    {
        auto mc = makeMain();
        mc->getRecovery().offerRecovery();
        EXPECT_TRUE (shown.offers.isEmpty()) << "the running editor's work was offered to the second one";
        ASSERT_EQ (shown.warnings.size(), 1) << shown.warnings.joinIntoString ("\n");
        EXPECT_TRUE (shown.warnings[0].startsWith ("Recovery: Another Wavelot is running with the same data folder ("
                                                   + dataFolder().getFullPathName() + ")"))
            << shown.warnings[0];

        openEdited (*mc, "second.wav");
        // The three ways in which the second editor could touch the files are tried in turn: a
        // snapshot, the writer finishing, and the removal at exit. The checks after the block
        // cover its destructor too.
        mc->getRecovery().writeRecoveryFile();
        mc->getRecovery().waitForWrites (60000);
        mc->getRecovery().removeFilesAtExit();
    }
    EXPECT_EQ (recoveryFile().loadFileAsString(), runningFiles) << "the second editor replaced the first one's recovery file";
    EXPECT_EQ (recoveryLockFile().loadFileAsString(), runningLock);

    // Once the first editor is gone, the next start keeps the files again.
    ::close (held);
    // Closing the one descriptor released the lock. The offer from the second start below is
    // cleared away first, and the work offered now is still that of the first editor.
    shown = {};
    auto mc = makeMain();
    mc->getRecovery().offerRecovery();
    ASSERT_EQ (shown.offers.size(), 1);
    shown.answer (CrashRecovery::discardResult);
}

TEST_F (Recovery, ARecoveryFileThatCannotBeWrittenIsSaidOnceUntilItIsWrittenAgain)
{
    auto mc = makeMain();
    mc->getRecovery().offerRecovery();
    openEdited (*mc, "unsaved.wav");

    // A folder in the file's place (not empty, so no delete takes it away):
    // its replacement fails for every user, root too.
    const auto blockFile = [] { return recoveryFile().createDirectory() && recoveryFile().getChildFile ("in the way").replaceWithText ("x"); };
    ASSERT_TRUE (blockFile());
    // Counts the log lines since the test began, so the later failure must bring the total from 1
    // to 2.
    const auto saidLines = [&]
    {
        int count = 0;
        for (const auto& line : log.lines)
            if (line.startsWith ("The recovery file could not be written: " + recoveryFile().getFullPathName()))
                ++count;
        return count;
    };

    for (int write = 0; write < 3; ++write)
    {
        // A new change before each write means that there is unsaved work to write, so all three
        // attempts reach the blocked file and fail.
        mc->getDocument().deleteRange (10, 20);
        mc->getRecovery().writeRecoveryFile();
        ASSERT_TRUE (mc->getRecovery().waitForWrites (60000));
        mc->getRecovery().tick();
    }
    EXPECT_EQ (saidLines(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (mc->getTransportPanel().getStatus().startsWith ("Unsaved work is not kept for recovery: "
                                                                 + recoveryFile().getFullPathName() + " could not be written"))
        << mc->getTransportPanel().getStatus();
    EXPECT_TRUE (shown.warnings.isEmpty()) << "a box for a snapshot every fifteen seconds";

    // Written again, and a later failure is said again.
    ASSERT_TRUE (recoveryFile().deleteRecursively());
    mc->getRecovery().writeRecoveryFile();
    ASSERT_TRUE (mc->getRecovery().waitForWrites (60000));
    EXPECT_TRUE (recoveryFile().existsAsFile());
    // The success is logged because it ends the silence: it is what allows the next failure to be
    // reported again.
    EXPECT_TRUE (log.lines.contains ("The recovery file is written again")) << log.lines.joinIntoString ("\n");

    ASSERT_TRUE (recoveryFile().deleteFile() && blockFile());
    mc->getDocument().deleteRange (10, 20);
    mc->getRecovery().writeRecoveryFile();
    ASSERT_TRUE (mc->getRecovery().waitForWrites (60000));
    EXPECT_EQ (saidLines(), 2);
    // The fixture clears this path with deleteFile, which does not remove a folder with something
    // in it, so the obstacle has to be taken away here or it would block the tests that follow.
    ASSERT_TRUE (recoveryFile().deleteRecursively());
}
