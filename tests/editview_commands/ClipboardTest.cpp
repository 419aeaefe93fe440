// The six clipboards: copy, cut, paste (across sample rates), paste to new,
// copy to new, clipboard choice, and what a full disk leaves behind.
#include "TestHost.h"

#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "ui/CommandIds.h"

#include <algorithm>

using namespace commands_test;

namespace
{
// Commands run by id against a test host, which owns the document and the clipboards and records
// what the commands report: status texts, new files, player attaches, job titles and progress. A
// test loads audio, selects, runs commands, and then reads the outcome back from the host.
class ClipboardTest : public ::testing::Test
{
protected:
    // Each sample is computed from its channel and index, so a test can tell from a value which
    // channel and position it was copied from.
    void loadRamp (int channels, int length, double rate = 44100.0)
    {
        loadAudio (host.document, channels, length, rate, rampSample);
    }

    // Also moves the cursor to the start of the selection, so a test that needs another insertion
    // point has to set the cursor afterwards.
    void select (juce::int64 start, juce::int64 end)
    {
        host.document.setSelectionStart (start);
        host.document.setSelectionEnd (end);
        host.document.setCursor (start);
    }

    void run (int id) { commands.perform (id); }

    // Must come before the commands, which are constructed from it and so have to be destroyed
    // first.
    TestHost host;
    EditCommands commands { host };
};

/** A sine of a frequency at a rate, the same on both channels. */
float sineAt (double frequency, double rate, int i)
{
    // Dividing the index by the rate gives the time in seconds, so the same tone can be computed
    // at two rates and compared: 1000 Hz repeats every 44.1 samples at 44100 Hz and every 48 at
    // 48000 Hz.
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
}
} // namespace

TEST_F (ClipboardTest, CopyThenPasteInsertsTheSameSamplesAtTheCursor)
{
    loadRamp (2, 10000);
    select (2000, 3000);
    run (CommandIds::copy);
    // 1000 samples at 44100 Hz are 0.0227 s, shown rounded to milliseconds.
    EXPECT_EQ (host.status, "Copied 0:00.023 to clipboard 1");
    EXPECT_EQ (host.document.getLength(), 10000) << "copy changes nothing";

    // Collapses the selection onto the cursor, so the paste inserts and replaces nothing.
    host.document.setCursor (500);
    host.document.setSelectionEnd (500);
    host.document.setSelectionStart (500);
    run (CommandIds::paste);

    EXPECT_EQ (host.status, "Pasted clipboard 1");
    EXPECT_EQ (host.document.getLength(), 11000);
    // The insertion at 500 lies before the copied range, so the original samples 2000..3000 have
    // moved right by 1000 and must equal the pasted ones.
    EXPECT_EQ (channelOf (host.document, 1, 500, 1500), channelOf (host.document, 1, 3000, 4000));
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 500, 501)[0], rampSample (0, 2000));
    EXPECT_EQ (host.document.getSelectionStart(), 500);
    EXPECT_EQ (host.document.getSelectionEnd(), 1500) << "the pasted part is selected";
    EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ("Paste"));
}

TEST_F (ClipboardTest, PasteOverASelectionReplacesExactlyIt)
{
    loadRamp (1, 10000);
    select (0, 100);
    run (CommandIds::copy);
    select (5000, 8000);
    run (CommandIds::paste);

    EXPECT_EQ (host.document.getLength(), 10000 - 3000 + 100);
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 5000, 5001)[0], rampSample (0, 0));
    // The sample that followed the replaced range now directly follows the 100 pasted ones, so
    // nothing beyond the selection was lost.
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 5100, 5101)[0], rampSample (0, 8000));
}

TEST_F (ClipboardTest, CutTakesTheSelectionOutAndNamesTheStepCut)
{
    loadRamp (2, 44100);
    select (0, 22050);
    run (CommandIds::cut);

    EXPECT_EQ (host.status, "Cut 0:00.500 to clipboard 1");
    EXPECT_EQ (host.document.getLength(), 22050);
    // The whole list is compared, so the cut has to be exactly one undo step.
    EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ("Cut"));
    EXPECT_EQ (host.clipboards.getCurrent().getLength(), 22050);
    EXPECT_EQ (host.clipboards.getCurrent().channels, 2);
}

TEST_F (ClipboardTest, OneEditedChannelCopiesAMonoClipAndCutSilencesIt)
{
    loadRamp (2, 4000);
    // Mask 2 edits the right channel only. Taking samples out of one channel would shift it
    // against the other, so this cut writes silence in place.
    host.document.setEditChannels (2);
    select (1000, 2000);
    run (CommandIds::cut);

    const auto& clip = host.clipboards.getCurrent();
    ASSERT_FALSE (clip.isEmpty());
    EXPECT_EQ (clip.channels, 1);
    std::vector<float> right (1000);
    // The mono clip holds the document's channel 1 as its own channel 0, so it is read from there.
    makeLayout (clip.segments)->read (0, 0, 1000, right.data());
    EXPECT_FLOAT_EQ (right[0], rampSample (1, 1000)) << "the right channel was copied";

    EXPECT_EQ (host.document.getLength(), 4000) << "the file keeps its length";
    EXPECT_EQ (channelOf (host.document, 1, 1000, 2000), std::vector<float> (1000, 0.0f));
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 1500, 1501)[0], rampSample (0, 1500)) << "left untouched";
    EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ("Cut"));
}

TEST_F (ClipboardTest, PasteConvertsTheClipToTheDocumentsRate)
{
    loadAudio (host.document, 2, 44100, 44100.0, [] (int, int i) { return sineAt (1000.0, 44100.0, i); });
    select (0, 44100);
    run (CommandIds::copy);

    // Loading replaces the document but not the clipboard, which still holds one second at 44100
    // Hz.
    loadAudio (host.document, 2, 1000, 48000.0, [] (int, int) { return 0.0f; });
    // With the cursor at the end of the file the clip is appended, so pasted sample 0 is document
    // sample 1000.
    host.document.setCursor (1000);
    run (CommandIds::paste);

    EXPECT_EQ (host.status, "Pasted clipboard 1");
    ASSERT_EQ (host.document.getLength(), 1000 + 48000) << "1 s at 44100 Hz is 48000 samples at 48000 Hz";

    // Away from the edges the converted audio is the same 1 kHz sine at the new rate.
    const auto pasted = channelOf (host.document, 0, 1000, 49000);
    double worst = 0.0;
    // The tone starts at phase zero at the paste point, so this checks timing as well as level: at
    // 48000 Hz a shift of one sample would give errors of up to about 0.065, far over the limit.
    // The first and last 1000 samples are left out because the conversion has no audio beyond the
    // clip's ends to work with.
    for (int i = 1000; i < 47000; ++i)
        worst = std::max (worst, (double) std::abs (pasted[(size_t) i] - sineAt (1000.0, 48000.0, i)));
    EXPECT_LT (worst, 2e-3);

    // The conversion must not write its result back, so that a later paste into a file of another
    // rate starts from the original audio.
    EXPECT_EQ (host.clipboards.getCurrent().sampleRate, 44100.0) << "the clipboard keeps its own rate";
    EXPECT_EQ (host.clipboards.getCurrent().getLength(), 44100);
}

TEST_F (ClipboardTest, RatesWithinHalfAHertzPasteUnconverted)
{
    loadRamp (1, 2000);
    select (0, 1000);
    run (CommandIds::copy);
    // Kept so that the pasted segment can be compared by store: the same store means that the
    // audio was neither converted nor rewritten.
    const auto store = host.clipboards.getCurrent().segments.front().store;

    // 44100.3 Hz differs from the clip's rate by 0.3 Hz, which counts as equal; the length then
    // grows by exactly the clip's 1000 samples.
    loadAudio (host.document, 1, 500, 44100.3, [] (int, int) { return 0.0f; });
    run (CommandIds::paste);

    EXPECT_EQ (host.document.getLength(), 1500);
    EXPECT_EQ (host.document.getLayout()->segments.front().store, store) << "the clipboard's own pieces";
}

TEST_F (ClipboardTest, SixClipboardsHoldTheirOwnAudio)
{
    loadRamp (1, 44100);
    // The clipboard commands have consecutive ids, so an offset from the first one selects the
    // others. The offset and the stored index count from 0, the status text from 1.
    run (CommandIds::clipboard1 + 2);
    EXPECT_EQ (host.status, "Clipboard 3 (empty)");
    EXPECT_EQ (host.clipboards.getCurrentIndex(), 2);

    run (CommandIds::clipboard1 + 1);
    select (0, 22050);
    run (CommandIds::copy);
    EXPECT_EQ (host.status, "Copied 0:00.500 to clipboard 2");

    run (CommandIds::clipboard1);
    EXPECT_EQ (host.status, "Clipboard 1 (empty)");
    // Going to another clipboard and back must not lose the audio; for a filled clipboard the
    // status shows its length instead of "empty".
    run (CommandIds::clipboard1 + 1);
    EXPECT_EQ (host.status, "Clipboard 2 - 0:00.500");

    run (CommandIds::clipboard6);
    EXPECT_EQ (host.status, "Clipboard 6 (the system audio clipboard isn't supported yet; this is a sixth internal one)");
    EXPECT_EQ (host.clipboards.getCurrentIndex(), 5);

    // Only index 1 was copied to, so choosing a clipboard must not have filled or emptied any of
    // the others.
    for (int i = 0; i < Clipboards::numClipboards; ++i)
        EXPECT_EQ (host.clipboards.get (i).isEmpty(), i != 1) << "clipboard " << i + 1;
}

TEST_F (ClipboardTest, PasteToNewMakesAnUntitledFileAtTheClipsRate)
{
    loadRamp (2, 48000, 48000.0);
    select (100, 4900);
    run (CommandIds::copy);
    run (CommandIds::pasteToNew);

    EXPECT_EQ (host.status, "New file from clipboard 1");
    // The host's document is now the new file, so the checks below read the pasted audio and not
    // the ramp that was loaded.
    EXPECT_EQ (host.newFiles, 1);
    EXPECT_TRUE (host.document.isLoaded());
    EXPECT_EQ (host.document.getLength(), 4800);
    EXPECT_EQ (host.document.getSampleRate(), 48000.0);
    EXPECT_EQ (host.document.getSourceBits(), 24);
    // The audio exists in no file yet, so the document counts as modified and its file is the
    // empty juce::File.
    EXPECT_TRUE (host.document.isModified());
    EXPECT_EQ (host.document.getFile(), juce::File());
    // The new file starts at the beginning of the selection, so its first sample is number 100 of
    // the source.
    EXPECT_FLOAT_EQ (channelOf (host.document, 1, 0, 1)[0], rampSample (1, 100));
    EXPECT_EQ (host.playerAttaches, 1);
    EXPECT_EQ (host.fileListRefreshes, 1);
}

// After File > New with audio on the clipboard, a paste must fill the empty file, at the clip's rate, with the file's own name.
TEST_F (ClipboardTest, PasteIntoAnEmptyNewFileGivesItTheClipboard)
{
    loadRamp (2, 48000, 48000.0);
    select (100, 4900);
    run (CommandIds::copy);

    run (CommandIds::newFile);
    EXPECT_EQ (host.status, "New - press Record (Ctrl+Space), or open a file");
    // An empty new file isn't loaded and has no audio to insert into, so the paste has to set up
    // the length, rate and channel count itself.
    ASSERT_FALSE (host.document.isLoaded());
    // A name given beforehand shows whether the paste keeps the file's identity or replaces it.
    host.document.setUntitledName ("Untitled 2");

    run (CommandIds::paste);
    EXPECT_EQ (host.status, "Pasted clipboard 1");
    // The one new file counted here comes from the New command above.
    EXPECT_EQ (host.newFiles, 1) << "pasted into the file on screen, not another new one";
    ASSERT_TRUE (host.document.isLoaded());
    EXPECT_EQ (host.document.getLength(), 4800);
    EXPECT_EQ (host.document.getSampleRate(), 48000.0);
    EXPECT_EQ (host.document.getNumChannels(), 2);
    EXPECT_TRUE (host.document.isModified());
    EXPECT_EQ (host.document.getUntitledName(), "Untitled 2");
    EXPECT_FLOAT_EQ (channelOf (host.document, 1, 0, 1)[0], rampSample (1, 100));
    // New and the paste together attach the player once.
    EXPECT_EQ (host.playerAttaches, 1);
}

TEST_F (ClipboardTest, CopyToNewCopiesThenPastesToNew)
{
    loadRamp (1, 10000);
    select (0, 2500);
    run (CommandIds::copyToNew);

    EXPECT_EQ (host.status, "New file from clipboard 1");
    EXPECT_EQ (host.document.getLength(), 2500);

    // Empties the selection in the new file. The clipboard still holds the earlier copy, so a
    // command that went on to paste after copying nothing would raise the count to 2.
    host.document.setSelectionEnd (0);
    host.document.setSelectionStart (0);
    run (CommandIds::copyToNew);
    EXPECT_EQ (host.newFiles, 1) << "nothing selected: nothing copied, no new file";
}

TEST_F (ClipboardTest, NothingSelectedOrAnEmptyClipboardDoesNothing)
{
    loadRamp (1, 1000);
    // The order matters: copy and cut run first without a selection, so the pastes also prove that
    // neither of them put anything on the clipboard.
    for (int id : { (int) CommandIds::copy, (int) CommandIds::cut, (int) CommandIds::paste, (int) CommandIds::pasteToNew })
        run (id);

    // These commands don't even report a status, so the host's list stays empty.
    EXPECT_TRUE (host.statuses.isEmpty());
    EXPECT_EQ (host.document.getLength(), 1000);
    EXPECT_FALSE (host.document.canUndo());
    EXPECT_EQ (host.newFiles, 0);
}

//==============================================================================
// A full disk: every operation that writes a new store changes nothing and says so.

TEST_F (ClipboardTest, AFullDiskLeavesClipboardAndFileAsTheyWere)
{
    const juce::String diskFull = "Could not write to the temp folder (disk full?)";

    loadRamp (2, 44100);
    select (0, 100);
    run (CommandIds::copy);   // clipboard 1 holds [0, 100) of both channels
    // The store identifies the clip: if a failed command replaced the clipboard, the comparison
    // below would show it even for a clip of equal length.
    const auto before = host.clipboards.getCurrent().segments.front().store;

    // Copying one channel out of a stereo file has to write a new store, which is what makes the
    // write limit take effect.
    host.document.setEditChannels (1);
    select (1000, 2000);

    {
        // The limit holds until the end of this block, so the checks after it run with normal
        // writing.
        ScopedStoreWriteLimit full (0);
        host.statuses.clear();

        run (CommandIds::copy);
        EXPECT_EQ (host.status, diskFull);
        run (CommandIds::cut);
        EXPECT_EQ (host.status, diskFull);
        run (CommandIds::copyToNew);
        EXPECT_EQ (host.status, diskFull);
        // One message for each command: copyToNew must stop at the failed copy and not go on to
        // paste the old clip into a new file.
        EXPECT_EQ (host.statuses.size(), 3);
    }

    EXPECT_EQ (host.clipboards.getCurrent().segments.front().store, before);
    EXPECT_EQ (host.clipboards.getCurrent().getLength(), 100);
    EXPECT_EQ (host.document.getLength(), 44100);
    EXPECT_FALSE (host.document.canUndo());
    EXPECT_EQ (host.newFiles, 0);
}

TEST_F (ClipboardTest, ACutWhoseSilenceCannotBeWrittenRestoresTheClipboard)
{
    loadRamp (2, 44100);
    select (0, 100);
    run (CommandIds::copy);
    const auto before = host.clipboards.getCurrent().segments.front().store;

    host.document.setEditChannels (1);
    select (1000, 2000);

    {
        // Room for the one-channel copy (4000 bytes), not for the silenced rewrite (8000).
        ScopedStoreWriteLimit nearlyFull (6000);
        // The copy succeeds and has already replaced the clipboard when writing the silence fails,
        // so the cut must put the earlier clip back.
        run (CommandIds::cut);
    }

    EXPECT_EQ (host.status, "Could not write to the temp folder (disk full?)");
    EXPECT_EQ (host.clipboards.getCurrent().segments.front().store, before);
    EXPECT_FALSE (host.document.canUndo());
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 1500, 1501)[0], rampSample (0, 1500));
    // A cut that fails halfway could leave its name waiting for the next undo step. Adding a cue
    // makes such a step, and its name shows whether that happened.
    host.document.addCue (10);
    // Takes the last name in the list; with a single name there is no separator, and JUCE then
    // returns the whole string.
    EXPECT_EQ (host.document.getUndoNames().joinIntoString ("|").fromLastOccurrenceOf ("|", false, false), "Add Cue")
        << "the next edit must not be named Cut";
}

TEST_F (ClipboardTest, AFullDiskStopsAConvertingPasteAndPasteToNew)
{
    loadRamp (1, 22050);
    select (0, 22050);
    run (CommandIds::copy);
    loadAudio (host.document, 1, 1000, 48000.0, [] (int, int) { return 0.25f; });
    // Drops the message from the copy, so the count at the end covers the two failing commands
    // only.
    host.statuses.clear();

    {
        // Half a second of mono at 48000 Hz is 24000 samples, or 96000 bytes as floats, so the
        // converted clip cannot fit in 1000 bytes.
        ScopedStoreWriteLimit full (1000);
        run (CommandIds::paste);
        EXPECT_EQ (host.status, "Could not write to the temp folder (disk full?)");
        run (CommandIds::pasteToNew);
        EXPECT_EQ (host.status, "Could not write to the temp folder (disk full?)");
    }

    EXPECT_EQ (host.statuses.size(), 2) << "never Pasted or New file over an empty result";
    EXPECT_EQ (host.document.getLength(), 1000);
    // Paste to New must not have replaced the document before its write failed, so the file keeps
    // its own rate.
    EXPECT_EQ (host.document.getSampleRate(), 48000.0);
    EXPECT_FALSE (host.document.canUndo());
    EXPECT_EQ (host.newFiles, 0);
}

// Converting a clip takes seconds per hour of audio: paste across rates,
// Paste to New and Mix Paste run as jobs with progress, and a cancel leaves
// the document, the open files and the temp folder as they were.
TEST_F (ClipboardTest, ConversionsRunAsJobsThatACancelLeavesUndone)
{
    struct Case { const char* title; std::function<void()> command; const char* cancelled; };
    const Case cases[] = {
        { "Paste", [this] { run (CommandIds::paste); }, "Paste cancelled" },
        { "Mix Paste", [this] { host.setStatus (commands.mixPaste (1, 0.0)); }, "Mix Paste cancelled" },
        { "Paste to New", [this] { run (CommandIds::pasteToNew); }, "Paste to New cancelled" },   // last: it makes a new file
    };

    loadRamp (2, 44100);
    select (0, 44100);
    run (CommandIds::copy);
    // The clip was copied at 44100 Hz, so a file at 48000 Hz forces a conversion.
    loadAudio (host.document, 2, 1000, 48000.0, [] (int, int) { return 0.25f; });
    const auto rawFiles = []
    {
        // Files are deleted in the background, so pending deletions are finished first; otherwise
        // a store already given up could still be counted.
        platform::drainFileDeletions();
        return tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // Counted anew for each case, because the completed run at the end of the previous one may
        // have added files.
        const int filesBefore = rawFiles();   // an undone edit's store stays for its redo
        host.taskTitles.clear();
        host.progressReports.clear();
        host.cancelJobsAt = 0.0f;    // Cancel pressed at the first report
        c.command();

        // The list was cleared before the command, so this also shows that it started exactly one
        // job.
        EXPECT_EQ (host.taskTitles, juce::StringArray (c.title)) << "ran through the job runner";
        EXPECT_FALSE (host.progressReports.empty()) << "reported progress";
        EXPECT_EQ (host.status, c.cancelled);
        EXPECT_EQ (host.document.getLength(), 1000);
        EXPECT_FALSE (host.document.canUndo());
        EXPECT_EQ (host.newFiles, 0);
        EXPECT_EQ (rawFiles(), filesBefore) << "no store left behind";

        // Left to run, the same job reports rising progress and does its edit.
        host.cancelJobsAt = -1.0f;
        host.progressReports.clear();
        c.command();
        // Progress may repeat a value but must not fall.
        EXPECT_TRUE (std::is_sorted (host.progressReports.begin(), host.progressReports.end()));
        EXPECT_NE (host.status, c.cancelled);
        // Undoing the paste or mix brings back the 1000 samples and leaves no undo step, which the
        // next case expects. Paste to New has made a new file by now, so there is no edit to undo.
        if (host.newFiles == 0)
            host.document.undo();
    }
}
