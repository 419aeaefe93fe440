// Opening files on a headless main component, the list of open files,
// switching, closing and dropping.
#include "tests/app/AppFixture.h"
#include "document/TempFolder.h"
#include "support/CapturedLog.h"
#include "app/FilesController.h"
#include "platform/UserFolders.h"

#include <unistd.h>

using app_test::MainComponentTest;
using app_test::openNow;

namespace
{
// Reads as many rows as there are open files. With none open the result is empty, although row 0
// can still be asked for and reads "Untitled".
juce::StringArray rowNames (MainComponent& mc)
{
    juce::StringArray names;
    for (int i = 0; i < mc.getFiles().openFileCount(); ++i)
        names.add (mc.getFiles().fileListRow (i).name);
    return names;
}
} // namespace

TEST_F (MainComponentTest, AChosenTempFolderThatIsRefusedIsToldOnScreenAndNotCalledChosen)
{
    // The variable sets the temp folder itself, so it is taken out of the environment for this
    // test to let the chosen folder count.
    wavelot::test::ScopedEnv noOverride ("WAVELOT_TEMP_DIR", nullptr);
    const auto chosen = wavelot::test::makeScratchSubfolder ("shared place");
    // The audio goes into "Wavelot Temp" below the chosen folder. It is made beforehand so that
    // each case can set its permissions.
    ASSERT_TRUE (chosen.getChildFile ("Wavelot Temp").createDirectory());
    setChosenTempFolder (chosen);

    struct Case { const char* name; int mode; bool refused; };
    // The modes are octal: 0700 lets in the owner alone, 0777 lets every user write.
    const Case cases[] = {
        { "the user's own folder", 0700, false },
        { "a folder others may write to", 0777, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Permissions and log capture come before the main component, because the folder is judged
        // and the outcome logged while it is being built.
        wavelot::test::setFileMode (chosen.getChildFile ("Wavelot Temp"), c.mode);
        wavelot::test::CapturedLog log;
        MainComponent mc (true);

        const auto status = mc.getTransportPanel().getStatus();
        const auto logged = log.lines.joinIntoString ("\n");
        const auto inUse = "Temp audio folder: " + tempAudioFolder().getFullPathName();
        if (c.refused)
        {
            // A refused folder is replaced by the default one. The status names the folder the
            // user chose, not "Wavelot Temp" below it, and gives the reason.
            EXPECT_EQ (tempAudioFolder(), defaultTempFolder());
            EXPECT_TRUE (status.contains ("The chosen folder (" + chosen.getFullPathName() + ") isn't available")) << status;
            EXPECT_TRUE (status.contains ("Other users can write to")) << status;
            EXPECT_TRUE (logged.contains (inUse + " (default)")) << logged;
        }
        else
        {
            EXPECT_EQ (tempAudioFolder(), chosen.getChildFile ("Wavelot Temp"));
            EXPECT_EQ (status, "Ready  -  Wavelot by Orvanel");
            EXPECT_TRUE (logged.contains (inUse + " (chosen)")) << logged;
        }
        // Holds in both cases: the default folder must not be logged as if the user had picked it.
        EXPECT_FALSE (logged.contains (defaultTempFolder().getFullPathName() + " (chosen)")) << logged;
    }
    // The choice is kept outside the main component and would carry over into later tests.
    setChosenTempFolder ({});
}

TEST_F (MainComponentTest, ATempFolderThatCannotBeWrittenIsToldAtOnceWithWhy)
{
    const auto base = wavelot::test::makeScratchSubfolder ("temp places");
    // With a plain file in the place of the parent, a folder below it can't be made, and the
    // system answers "Not a directory".
    ASSERT_TRUE (base.getChildFile ("a file").replaceWithText ("x"));
    ASSERT_TRUE (base.getChildFile ("locked").createDirectory());
    // 0500 lets the owner list and enter the folder but not write into it, which gives "Permission
    // denied".
    wavelot::test::setFileMode (base.getChildFile ("locked"), 0500);
    // The effective user is the one the system checks permissions against.
    const bool root = ::geteuid() == 0;

    struct Case { const char* name; juce::String folder; const char* reason; };
    // A null reason marks a case where the folder must turn out writable. The other reasons are
    // compared word for word, the system's own error text included.
    const Case cases[] = {
        { "a folder that can be written", "fine/Temp", nullptr },
        { "a folder below a file", "a file/Temp", "it could not be made, as its place is not writable: Not a directory" },
        // An administrator writes where the bits say nobody may.
        { "a folder without write permission", "locked", root ? nullptr : "it is not writable: Permission denied" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto tempFolder = base.getChildFile (c.folder);
        // Set before the main component is built and destroyed after it, as locals go in reverse
        // order, so the component sees the variable for its whole life.
        wavelot::test::ScopedEnv temp ("WAVELOT_TEMP_DIR", tempFolder.getFullPathName());
        wavelot::test::CapturedLog log;
        MainComponent mc (true);

        const auto status = mc.getTransportPanel().getStatus();
        const auto logged = log.lines.joinIntoString ("\n");
        // A writable folder leaves the normal greeting, and the checks for the failure text are
        // skipped.
        if (c.reason == nullptr)
        {
            EXPECT_EQ (status, "Ready  -  Wavelot by Orvanel");
            EXPECT_FALSE (logged.contains ("can't be written")) << logged;
            continue;
        }
        EXPECT_TRUE (logged.contains ("Temp audio folder " + tempFolder.getFullPathName() + " can't be written: " + c.reason)) << logged;
        // The whole sentence is compared: what failed, where, why, what can't be done until then,
        // and which setting the folder came from.
        EXPECT_EQ (status, "Temp audio folder: Wavelot can't write to its temp audio folder, " + tempFolder.getFullPathName() + ": "
                               + c.reason + ". Audio can't be opened, recorded or edited until it can. "
                               "The folder is set by WAVELOT_TEMP_DIR.");
        EXPECT_FALSE (status.contains ("disk full")) << status;
    }
    // Without the write bit nothing inside the folder could be added or removed, so it is given
    // back at the end.
    wavelot::test::setFileMode (base.getChildFile ("locked"), 0700);
}

TEST_F (MainComponentTest, StartsEmptyAndReady)
{
    MainComponent mc (true);

    EXPECT_EQ (mc.getWidth(), 1100);
    EXPECT_EQ (mc.getHeight(), 680);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Ready  -  Wavelot by Orvanel");
    // The two counts differ on purpose. The list starts with one empty entry, which
    // getNumEntries() includes and openFileCount() leaves out.
    EXPECT_EQ (mc.getFiles().openFileCount(), 0);
    EXPECT_EQ ((size_t) mc.getOpenFiles().getNumEntries(), 1u);
    EXPECT_FALSE (mc.getDocument().isLoaded());
    EXPECT_EQ (mc.titleText(), "Wavelot");
    EXPECT_TRUE (mc.isTimerRunning());
    // The interval is in milliseconds, so the timer fires about 30 times a second.
    EXPECT_EQ (mc.getTimerInterval(), 33);

    // The row of the empty entry can be read even though no file counts as open.
    const auto row = mc.getFiles().fileListRow (0);
    EXPECT_EQ (row.name, "Untitled");
    EXPECT_EQ (row.detail, "empty - record or paste");
    EXPECT_FALSE (row.modified);

    const auto info = mc.panelInfo();
    EXPECT_FALSE (info.hasAudio);
    EXPECT_TRUE (info.details.isEmpty());
}

TEST_F (MainComponentTest, OpensAWavIntoTheEmptyEntryWithItsDetails)
{
    MainComponent mc (true);
    const auto file = makeWav ("call.wav", 2.5, 44100.0, 2);

    openNow (mc, file);

    ASSERT_TRUE (mc.getDocument().isLoaded());
    // 2.5 s * 44100 = 110250 samples per channel; the two channels don't double the length.
    EXPECT_EQ (mc.getDocument().getLength(), 110250);
    EXPECT_EQ (mc.getDocument().getFile(), file);
    EXPECT_FALSE (mc.getDocument().isModified());
    EXPECT_EQ ((size_t) mc.getOpenFiles().getNumEntries(), 1u) << "the empty start entry is reused";
    EXPECT_EQ (mc.getFiles().openFileCount(), 1);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Opened call.wav  (0:02.500)");
    EXPECT_EQ (mc.titleText(), "call.wav - Wavelot");

    const auto row = mc.getFiles().fileListRow (0);
    EXPECT_EQ (row.name, "call.wav");
    EXPECT_EQ (row.detail, "0:02.500   44.1 kHz stereo");

    const auto info = mc.panelInfo();
    EXPECT_TRUE (info.hasAudio);
    // The size is that of the file on disk, not of the samples in memory.
    EXPECT_EQ (info.details, "44100 Hz  16-bit  Stereo  " + juce::File::descriptionOfSizeInBytes (file.getSize()));

    // The player is attached at the document's rate.
    EXPECT_EQ (mc.getPlayback().getPlayerRate(), 44100.0);
}

TEST_F (MainComponentTest, OpensEveryFormatTheReadersKnow)
{
    MainComponent mc (true);
    const auto wav = makeWav ("tone.wav", 1.0, 48000.0, 1);

    // The order matters: files are opened in this order, and the index in the list is compared
    // with the position here.
    juce::StringArray names { "tone.wav", "tone.aiff", "tone.flac", "tone.ogg" };
    for (const auto& name : names)
    {
        // tone.wav was written above and is also the source for ffmpeg below, so it isn't written
        // again.
        if (name != "tone.wav")
        {
            ASSERT_TRUE (app_test::writeTone (folder.getChildFile (name), 1.0, 48000.0, 1)) << name;
        }
    }

    // The compressed formats FFmpeg reads for us.
    const struct { const char* name; juce::StringArray options; } encoded[] = {
        { "tone.mp3", { "-c:a", "libmp3lame", "-b:a", "64k" } },
        { "tone.m4a", { "-c:a", "aac", "-b:a", "64k" } },
        { "tone.wma", { "-c:a", "wmav2", "-b:a", "64k" } },
    };
    for (const auto& e : encoded)
    {
        ASSERT_TRUE (app_test::convertWithFfmpeg (wav, folder.getChildFile (e.name), e.options))
            << "ffmpeg could not make " << e.name;
        // Added only after the conversion worked, so the loop below opens files that exist.
        names.add (e.name);
    }

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i].toStdString());
        openNow (mc, folder.getChildFile (names[i]));
        // The first file fills the empty start entry and each later one adds an entry at the end
        // and makes it current, so file i sits at index i.
        EXPECT_EQ (mc.getFiles().currentFileIndex(), i);
        EXPECT_TRUE (mc.getDocument().isLoaded());
        EXPECT_EQ (mc.getDocument().getFile().getFileName(), names[i]);
        EXPECT_EQ (mc.getDocument().getSampleRate(), 48000.0);
        EXPECT_EQ (mc.getDocument().getNumChannels(), 1);
        // Lossy encoders add or trim a little at the ends.
        EXPECT_NEAR ((double) mc.getDocument().getLength(), 48000.0, 3000.0);
        // The text stops after "0:0" so that both 0:00.9 and 0:01.0 pass, since a lossy file may
        // come out a little short or long.
        EXPECT_TRUE (mc.getTransportPanel().getStatus().startsWith ("Opened " + names[i] + "  (0:0"));
    }

    EXPECT_EQ (mc.getFiles().openFileCount(), names.size());
}

TEST_F (MainComponentTest, AnUnreadableFileChangesNothing)
{
    MainComponent mc (true);
    const auto good = makeWav ("good.wav", 1.0);
    openNow (mc, good);
    // Kept for comparison: a failed open must not leave a trace in the status line either.
    const auto status = mc.getTransportPanel().getStatus();

    // The name ends in .wav, so the file can't be turned away by its extension and has to fail on
    // its content.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("this is not audio at all, only text pretending to be a wave file"));

    openNow (mc, text);
    EXPECT_EQ (mc.getFiles().openFileCount(), 1);
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 0);
    EXPECT_EQ (mc.getDocument().getFile(), good);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), status);

    // A file gone since it was chosen fails the same way.
    openNow (mc, folder.getChildFile ("gone.wav"));
    // No entry may be left behind for a file that could not be read.
    EXPECT_EQ (mc.getFiles().openFileCount(), 1);
}

TEST_F (MainComponentTest, AFileDamagedPartWayOpensUpToTheDamage)
{
    MainComponent mc (true);
    const auto wav = makeWav ("long.wav", 4.0, 44100.0, 2);
    const auto mp3 = folder.getChildFile ("cut.mp3");
    ASSERT_TRUE (app_test::convertWithFfmpeg (wav, mp3, { "-c:a", "libmp3lame", "-b:a", "128k" }))
        << "ffmpeg could not make an MP3";

    // Cut the file off in the middle of a frame, as an interrupted copy does.
    juce::MemoryBlock data;
    ASSERT_TRUE (mp3.loadFileAsData (data));
    // Four seconds at 128 kbit/s are about 64,000 bytes, so half of that keeps roughly 2 s. The
    // odd 7 bytes move the cut off the exact half.
    data.setSize (data.getSize() / 2 + 7);
    ASSERT_TRUE (mp3.replaceWithData (data.getData(), data.getSize()));

    openNow (mc, mp3);
    ASSERT_TRUE (mc.getDocument().isLoaded());
    // The limits are wide on purpose: more than 1 s shows that the part before the cut was read,
    // less than 4 s that nothing was made up for the rest.
    EXPECT_GT (mc.getDocument().getLength(), 44100);
    EXPECT_LT (mc.getDocument().getLength(), 4 * 44100);
}

TEST_F (MainComponentTest, OpeningAnOpenFileSwitchesToItButCaseMakesADifferentFile)
{
    MainComponent mc (true);
    // The three files last 1, 2 and 3 seconds, so the length alone tells which one is on screen.
    const auto lower = makeWav ("call.wav", 1.0);
    const auto other = makeWav ("other.wav", 2.0);
    const auto upper = makeWav ("Call.wav", 3.0);

    openNow (mc, lower);
    openNow (mc, other);
    ASSERT_EQ (mc.getFiles().currentFileIndex(), 1);

    openNow (mc, lower);
    EXPECT_EQ (mc.getFiles().openFileCount(), 2);
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 0);
    // "Editing" instead of "Opened" shows that the existing entry was switched to and the file not
    // read again.
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Editing call.wav");

    // On Linux these are two files.
    openNow (mc, upper);
    EXPECT_EQ (mc.getFiles().openFileCount(), 3);
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 2);
    // 3 * 44100 = 132300 samples can only come from Call.wav; call.wav is 44100 long.
    EXPECT_EQ (mc.getDocument().getLength(), 3 * 44100);
}

TEST_F (MainComponentTest, CuesOfAWavComeAlongUpToTheEnd)
{
    MainComponent mc (true);
    const auto file = folder.getChildFile ("cues.wav");
    const int length = 44100;

    juce::StringPairArray meta;
    // One cue at the start, one exactly at the end and one 500 samples past it. The samples run
    // from 0 to 44099, so 44100 is the place just after the last one; it is kept, and 44600 is
    // dropped.
    const juce::int64 offsets[] = { 0, length, length + 500 };
    meta.set ("NumCuePoints", "3");
    meta.set ("NumCueLabels", "3");
    for (int i = 0; i < 3; ++i)
    {
        // These are the keys JUCE's WAV writer looks for, numbered from 0. A label belongs to the
        // cue with the same Identifier, so both count from 1 alike: Cue1 and CueLabel1 both carry
        // 2.
        meta.set ("Cue" + juce::String (i) + "Identifier", juce::String (i + 1));
        meta.set ("Cue" + juce::String (i) + "Offset", juce::String (offsets[i]));
        meta.set ("CueLabel" + juce::String (i) + "Identifier", juce::String (i + 1));
        meta.set ("CueLabel" + juce::String (i) + "Text", "Cue at " + juce::String (offsets[i]));
    }
    {
        // The inner block destroys the writer before the file is opened, which completes the
        // header and closes the stream.
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, meta, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been made. Had createWriterFor failed, the stream
        // would still belong to the unique_ptr, so it is let go only after the check.
        stream.release();
        juce::AudioBuffer<float> buffer (1, length);
        buffer.clear();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, length));
    }

    openNow (mc, file);
    ASSERT_TRUE (mc.getDocument().isLoaded());
    // Two of the three cues are left, and the label text has come along with its position.
    ASSERT_EQ (mc.getDocument().getCues().size(), 2u);
    EXPECT_EQ (mc.getDocument().getCues()[0].position, 0);
    EXPECT_EQ (mc.getDocument().getCues()[1].position, length);
    EXPECT_EQ (mc.getDocument().getCues()[1].name, "Cue at 44100");
    EXPECT_FALSE (mc.getDocument().canUndo()) << "cues of an opened file are no undo step";
}

TEST_F (MainComponentTest, DroppedFilesOpenInTurnAndTheRestIsLeftOut)
{
    MainComponent mc (true);
    const auto a = makeWav ("a.wav", 1.0);
    const auto b = makeWav ("b.wav", 1.0);
    const auto c = makeWav ("c.wav", 1.0);
    const auto subfolder = folder.getChildFile ("folder");
    ASSERT_TRUE (subfolder.createDirectory());
    const auto session = folder.getChildFile ("show.wavelot");
    ASSERT_TRUE (session.replaceWithText ("{}"));
    const auto broken = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("no audio here"));

    // Of the nine paths, a, b and c open. broken.wav is tried and fails; the folder, the missing
    // file, the session, the empty text and the relative path add no row.
    mc.filesDropped ({ a.getFullPathName(), subfolder.getFullPathName(), broken.getFullPathName(),
                       b.getFullPathName(), folder.getChildFile ("missing.wav").getFullPathName(),
                       session.getFullPathName(), "", "relative.wav", c.getFullPathName() },
                     10, 10);

    // The broken one fails on its own; the files after it still open.
    EXPECT_EQ (rowNames (mc), juce::StringArray ({ "a.wav", "b.wav", "c.wav" }));
    // The file opened last is the current one.
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 2);

    // Dropping an open file switches to it and goes on with the next.
    const auto d = makeWav ("d.wav", 1.0);
    // a.wav is open already and adds no row, while d.wav becomes the fourth, at index 3.
    mc.filesDropped ({ a.getFullPathName(), d.getFullPathName() }, 0, 0);
    EXPECT_EQ (rowNames (mc), juce::StringArray ({ "a.wav", "b.wav", "c.wav", "d.wav" }));
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 3);

    mc.filesDropped ({}, 0, 0);
    EXPECT_EQ (mc.getFiles().openFileCount(), 4);
    // The drag is accepted even for a name that is no file; what can be opened is sorted out on
    // the drop.
    EXPECT_TRUE (mc.isInterestedInFileDrag ({ "anything" }));
}

TEST_F (MainComponentTest, SwitchingKeepsEachFilesStateAndHistory)
{
    MainComponent mc (true);
    openNow (mc, makeWav ("a.wav", 2.0));
    openNow (mc, makeWav ("b.wav", 3.0));

    // Edit a: select, cut one second.
    mc.getFiles().switchToFile (0);
    mc.getDocument().setSelectionStart (100);
    mc.getDocument().setSelectionEnd (200);
    mc.getDocument().setCursor (150);
    // a.wav has 2 * 44100 = 88200 samples, so cutting 44100 leaves one second.
    mc.applyEdit (mc.getDocument(), [&] { mc.getDocument().deleteRange (0, 44100); });
    ASSERT_EQ (mc.getDocument().getLength(), 44100);
    // The names of the undo steps stand for the history: they must read the same after a trip to
    // the other file and back.
    const auto undoNames = mc.getDocument().getUndoNames();

    mc.getFiles().switchToFile (1);
    EXPECT_EQ (mc.getDocument().getFile().getFileName(), "b.wav");
    // getDocument() is the same call as before the switch but now gives the state of b.wav, with
    // its own length and no trace of the edit made in a.wav.
    EXPECT_EQ (mc.getDocument().getLength(), 3 * 44100);
    EXPECT_FALSE (mc.getDocument().canUndo());
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Editing b.wav");

    mc.getFiles().switchToFile (0);
    EXPECT_EQ (mc.getDocument().getLength(), 44100);
    EXPECT_TRUE (mc.getDocument().isModified());
    EXPECT_EQ (mc.getDocument().getUndoNames(), undoNames);
    // Row 0 is the file on screen and row 1 the one put aside, so the mark is right for both.
    EXPECT_EQ (mc.getFiles().fileListRow (0).modified, true);
    EXPECT_EQ (mc.getFiles().fileListRow (1).modified, false);

    // Out of range: nothing. The current index: no exchange, no status.
    mc.getTransportPanel().setStatus ("unchanged");
    // The status was set to a text of the test's own, so any switch that did something would show
    // by writing over it.
    mc.getFiles().switchToFile (5);
    mc.getFiles().switchToFile (-1);
    mc.getFiles().switchToFile (0);
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 0);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "unchanged");
}

TEST_F (MainComponentTest, NewAndCloseKeepOneSpareEntry)
{
    MainComponent mc (true);

    mc.getFiles().newFile();   // empty live document: serves as the new file
    EXPECT_EQ ((size_t) mc.getOpenFiles().getNumEntries(), 1u);

    // The first of these goes into the empty entry and the other two add one each, which makes
    // three.
    openNow (mc, makeWav ("a.wav", 1.0));
    openNow (mc, makeWav ("b.wav", 1.0));
    openNow (mc, makeWav ("c.wav", 1.0));

    // The current document now holds audio and can't serve as the new file, so a fourth entry is
    // added at the end.
    mc.getFiles().newFile();
    EXPECT_EQ ((size_t) mc.getOpenFiles().getNumEntries(), 4u);
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 3);
    EXPECT_FALSE (mc.getDocument().isLoaded());
    EXPECT_EQ (mc.getFiles().fileListRow (3).name, "Untitled");
    // Index 3 is the last entry, so there is none after it and the one before it, index 2, becomes
    // current.
    mc.getFiles().closeCurrentFile();
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 2);

    // A, B, C with B current: closing B makes C current; closing C makes A current.
    mc.getFiles().switchToFile (1);
    mc.getFiles().closeFileAt (1);
    EXPECT_EQ (rowNames (mc), juce::StringArray ({ "a.wav", "c.wav" }));
    EXPECT_EQ (mc.getDocument().getFile().getFileName(), "c.wav");
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Closed");

    // c.wav is now the last of two, so closing index 1 falls back to index 0.
    mc.getFiles().closeFileAt (1);
    EXPECT_EQ (mc.getDocument().getFile().getFileName(), "a.wav");
    EXPECT_EQ (mc.getFiles().currentFileIndex(), 0);

    // Closing a file that is not current switches to it first.
    openNow (mc, makeWav ("d.wav", 1.0));
    mc.getFiles().closeFileAt (0);
    EXPECT_EQ (rowNames (mc), juce::StringArray ({ "d.wav" }));

    // The list keeps one entry: closing the only file leaves an empty document in its place, and
    // the title goes back to the bare program name.
    mc.getFiles().closeFileAt (0);
    EXPECT_EQ ((size_t) mc.getOpenFiles().getNumEntries(), 1u);
    EXPECT_EQ (mc.getFiles().openFileCount(), 0);
    EXPECT_FALSE (mc.getDocument().isLoaded());
    EXPECT_EQ (mc.titleText(), "Wavelot");

    mc.getFiles().closeFileAt (3);  // out of range
    EXPECT_EQ ((size_t) mc.getOpenFiles().getNumEntries(), 1u);
}

TEST_F (MainComponentTest, NamesOfUntitledAndModifiedDocuments)
{
    MainComponent mc (true);
    juce::AudioBuffer<float> buffer (1, 1000);
    buffer.clear();
    juce::String error;
    // Putting audio straight into the document makes it loaded without a file, as after a
    // recording.
    ASSERT_TRUE (mc.getDocument().insertBuffer (buffer, 0, error)) << error;

    // A recording that was never saved.
    mc.getDocument().setModified (true);
    // The two places fall back to different texts: the title says "Untitled Recording", the list
    // only "Untitled". The star marks unsaved changes.
    EXPECT_EQ (mc.titleText(), "*Untitled Recording - Wavelot");
    EXPECT_EQ (mc.getFiles().fileListRow (0).name, "Untitled");

    mc.getDocument().setUntitledName ("Recording 3");
    // Once the document has a name of its own, title and list agree on it.
    EXPECT_EQ (mc.titleText(), "*Recording 3 - Wavelot");
    EXPECT_EQ (mc.getFiles().fileListRow (0).name, "Recording 3");
    // 1000 samples / 44100 = 0.0227 s, shown as 0:00.023.
    EXPECT_EQ (mc.getFiles().fileListRow (0).detail, "0:00.023   44.1 kHz stereo");
    // There is no file on disk yet, so the size reads 0 bytes.
    EXPECT_TRUE (mc.panelInfo().details.endsWith ("Stereo  0 bytes"));
}

// With no file on screen the Open dialog starts where the user last opened
// from, not in the home folder.
TEST_F (MainComponentTest, TheOpenDialogStartsInTheLastFolderUsed)
{
    MainComponent mc (true);
    EXPECT_EQ (mc.getFiles().openDialogFolder(), platform::homeFolder()) << "nothing opened yet";

    const auto audio = makeWav ("call.wav", 1.0);
    // A folder of its own, so that it can be deleted at the end without touching the folder the
    // test files are made in.
    const auto ownFolder = wavelot::test::makeScratchSubfolder ("last-folder");
    const auto moved = ownFolder.getChildFile ("call.wav");
    ASSERT_TRUE (audio.copyFileTo (moved));
    openNow (mc, moved);
    EXPECT_EQ (mc.getFiles().openDialogFolder(), ownFolder);

    // The current document has audio, so this adds an empty entry and puts it on screen. No file
    // is there to take a folder from, which leaves the remembered one.
    mc.getFiles().newFile();
    ASSERT_FALSE (mc.getDocument().isLoaded());
    EXPECT_EQ (mc.getFiles().openDialogFolder(), ownFolder) << "a new empty file keeps the last folder";

    // A folder that went away falls back to home.
    mc.getFiles().switchToFile (0);
    // The file has to be closed before its folder is deleted, so that no open document points
    // there and only the remembered folder is put to the test.
    mc.getFiles().closeCurrentFile();
    ASSERT_TRUE (ownFolder.deleteRecursively());
    EXPECT_EQ (mc.getFiles().openDialogFolder(), platform::homeFolder());
}
