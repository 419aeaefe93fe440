// The window-free decisions of saving: formats, names, cues, thresholds and texts.
#include "SavingTestSupport.h"

#include "app/SaveRules.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

namespace
{
// Used for building and comparing paths; the tests here write nothing into it, so it need not
// exist.
const juce::File folder ("/home/user/Radio");
} // namespace

// Each row is the index of the expected preset: 0 to 2 are WAV at 16, 24 and 32 bits, 9 and 10 are
// FLAC at 16 and 24. The extension is compared without regard to case. For FLAC, 8 and 12 bits go
// to 16, while 20 and 32 go to 24.
TEST (SaveRules, SaveInPlaceKeepsTheFilesOwnKindAtTheNearestDepth)
{
    struct Case { const char* name; int bits; int row; };
    const Case cases[] = {
        { "Take.wav", 16, 0 }, { "Take.WAV", 16, 0 }, { "Take.wav", 24, 1 }, { "Take.wav", 32, 2 },
        { "Take.wav", 8, 0 },
        { "Take.flac", 16, 9 }, { "Take.FLAC", 24, 10 },
        // FLAC files at depths without a FLAC preset stay FLAC.
        { "Take.flac", 8, 9 }, { "Take.flac", 12, 9 }, { "Take.flac", 20, 10 }, { "Take.flac", 32, 10 },
    };

    for (const auto& c : cases)
    {
        ExportFormat format;
        ASSERT_TRUE (inPlaceSaveFormat (folder.getChildFile (c.name), c.bits, format)) << c.name;
        EXPECT_EQ (format.label, exportPresets()[(size_t) c.row].label) << c.name << " " << c.bits;
        // Saving in place adds no dither, unlike a Save As that starts from a 16-bit file, and the
        // format itself brings no tags.
        EXPECT_FALSE (format.dither);
        EXPECT_TRUE (format.tags.isEmpty());
    }

    // Kinds that are read but not rewritten go through Save As.
    for (const char* name : { "Take.mp3", "Take.m4a", "Take.ogg", "Take.bwf", "Take" })
    {
        ExportFormat format;
        // The function reports through its result whether the file can be rewritten as its own
        // kind; a false sends the caller to Save As.
        EXPECT_FALSE (inPlaceSaveFormat (folder.getChildFile (name), 16, format)) << name;
    }
    ExportFormat format;
    // An empty File is a document that was never saved, so there is no kind to keep.
    EXPECT_FALSE (inPlaceSaveFormat (juce::File(), 16, format));
}

// A known audio extension is replaced, and anything else after a dot is taken as part of the name.
// A matching extension keeps the case it was typed in, and a bare final dot does not end up
// doubled.
TEST (SaveRules, ChosenNamesGetTheFormatsExtension)
{
    const auto wav = exportPresets()[0], mp3 = exportPresets()[5], flac = exportPresets()[9];
    struct Case { const char* typed; ExportFormat format; const char* written; };
    const Case cases[] = {
        { "final", flac, "final.flac" },
        { "final.wav", mp3, "final.mp3" },
        { "final.MP3", mp3, "final.MP3" },
        { "final.flac", wav, "final.wav" },
        { "Show 2.5", wav, "Show 2.5.wav" },     // not an audio extension: appended
        { "final.", mp3, "final.mp3" },
        { "Call.m4a", flac, "Call.flac" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (exportTargetFor (folder.getChildFile (c.typed), c.format).getFileName(), c.written) << c.typed;
}

TEST (SaveRules, OfferedNamesAndFolders)
{
    AudioDocument untitled;
    // juce::Time counts months from 0, so the 2 here is March.
    const auto when = juce::Time (2024, 2, 5, 9, 7); // 5 March 2024, 09:07 local time
    EXPECT_EQ (defaultSaveName (untitled, false, when), "Recording 2024-03-05 0907.wav");
    EXPECT_EQ (documentDisplayName (untitled), "Untitled");

    untitled.setUntitledName ("Take 3");
    EXPECT_EQ (defaultSaveName (untitled, false, when), "Take 3.wav");
    EXPECT_EQ (defaultSaveName (untitled, true, when), "Take 3 (selection).wav");
    EXPECT_EQ (documentDisplayName (untitled), "Take 3");

    AudioDocument opened;
    opened.setFile (folder.getChildFile ("Interview.mp3"));
    // The offered name ends in .wav even for a document opened from an MP3; initialChooserFile
    // later swaps in the extension of the chosen format.
    EXPECT_EQ (defaultSaveName (opened, true, when), "Interview (selection).wav");
    EXPECT_EQ (documentDisplayName (opened), "Interview.mp3");
    EXPECT_EQ (defaultSaveFolder (opened), folder);

    // An untitled document goes to the Music folder when there is one, else home.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    music.deleteRecursively();
    EXPECT_EQ (defaultSaveFolder (untitled), home);
    ASSERT_TRUE (music.createDirectory());
    EXPECT_EQ (defaultSaveFolder (untitled), music);
}

TEST (SaveRules, ChooserStartsInTheLastFolderWithTheFormatsExtension)
{
    // The folder has to exist, because a last folder that is gone is passed over, as the final
    // check shows.
    const auto last = wavelot::test::makeScratchSubfolder ("last");
    const auto defaultFile = folder.getChildFile ("Interview (selection).wav");
    const auto mp3 = exportPresets()[5];

    // With no last folder the default file's own folder is kept, and only the extension changes.
    EXPECT_EQ (initialChooserFile (defaultFile, juce::File(), mp3), folder.getChildFile ("Interview (selection).mp3"));
    EXPECT_EQ (initialChooserFile (defaultFile, last, mp3), last.getChildFile ("Interview (selection).mp3"));
    EXPECT_EQ (initialChooserFile (defaultFile, last.getChildFile ("gone"), exportPresets()[0]), defaultFile);
}

TEST (SaveRules, StartingFormatFollowsTheFileOrTheLastChoice)
{
    // The first argument says whether there is a last choice; while it is false, the format passed
    // with it is ignored and the file's kind and depth decide.
    auto start = startingExportFormat (false, {}, folder.getChildFile ("Take.mp3"), 16);
    EXPECT_EQ (start.label, "MP3 - 192 kbps CBR");
    EXPECT_FALSE (start.dither);

    start = startingExportFormat (false, {}, folder.getChildFile ("Take.wav"), 16);
    EXPECT_EQ (start.label, "WAV - 16-bit PCM");
    // Dither starts switched on for 16 bits and off for 24, as the next case shows.
    EXPECT_TRUE (start.dither);

    start = startingExportFormat (false, {}, folder.getChildFile ("Take.wav"), 24);
    EXPECT_EQ (start.label, "WAV - 24-bit PCM");
    EXPECT_FALSE (start.dither);

    start = startingExportFormat (false, {}, juce::File(), 16);
    EXPECT_EQ (start.label, "WAV - 16-bit PCM");

    auto last = saving_test::withTags (exportPresets()[10]);
    // A last choice wins over the file's kind, so an MP3 starts as FLAC here. Its tags come along
    // except for the title, which starts empty.
    start = startingExportFormat (true, last, folder.getChildFile ("Take.mp3"), 16);
    EXPECT_EQ (start.label, "FLAC - 24-bit");
    EXPECT_EQ (start.tags.title, "");
    EXPECT_EQ (start.tags.artist, "Ada Presenter");
    EXPECT_EQ (start.tags.comment, "Caller from Leeds");
}

// The numbers after the cues are the range's start, its length and the length of the whole file.
// From 100 for 100 frames, B at 150 becomes 50, and C at 200 lies on the range's end and is
// dropped. From 150 for 850 the range ends at 1000, the file's end, so the cue there is kept at
// 850.
TEST (SaveRules, CuesGoWithTheirRangeAndTheFilesEnd)
{
    const std::vector<ExportCue> cues { { 0, "Start" }, { 100, "A" }, { 150, "B" }, { 200, "C" }, { 1000, "End" } };
    using Pairs = std::vector<std::pair<juce::int64, juce::String>>;
    // Turns the cues into pairs, which compare by position and name and keep the order of the
    // list.
    auto pairs = [] (const std::vector<ExportCue>& list)
    {
        Pairs p;
        for (auto& c : list)
            p.emplace_back (c.position, c.name);
        return p;
    };

    // The whole file keeps every cue, the one at its very end included.
    EXPECT_EQ (pairs (cuesToWrite (cues, 0, 1000, 1000)),
               (Pairs { { 0, "Start" }, { 100, "A" }, { 150, "B" }, { 200, "C" }, { 1000, "End" } }));

    // A selection keeps the cues inside, moved to its start; the one at its
    // end marks what follows and stays out.
    EXPECT_EQ (pairs (cuesToWrite (cues, 100, 100, 1000)), (Pairs { { 0, "A" }, { 50, "B" } }));

    // A selection that runs to the end of the file keeps the end cue.
    EXPECT_EQ (pairs (cuesToWrite (cues, 150, 850, 1000)), (Pairs { { 0, "B" }, { 50, "C" }, { 850, "End" } }));
}

// The length is divided by the rate and compared with a limit that depends on the format: 300
// seconds for WAV and 60 for MP3.
TEST (SaveRules, ProgressWindowOnlyForLongSaves)
{
    SaveJob job;
    job.rate = 44100.0;
    job.format = exportPresets()[0];

    // Exactly on the limit there is still no window; one frame more brings it up.
    job.length = 44100 * 300;
    EXPECT_FALSE (job.wantsProgressWindow());
    job.length += 1;
    EXPECT_TRUE (job.wantsProgressWindow());

    job.format = exportPresets()[3];
    job.length = 44100 * 60;
    EXPECT_FALSE (job.wantsProgressWindow());
    job.length = 44100 * 61;
    EXPECT_TRUE (job.wantsProgressWindow());

    // The length is still 61 seconds, which was enough for MP3 but is not for FLAC.
    job.format = exportPresets()[9];
    EXPECT_FALSE (job.wantsProgressWindow());
}

TEST (SaveRules, OutcomeTexts)
{
    SaveJob job;
    job.target = folder.getChildFile ("final.wav");
    job.rate = 44100.0;
    job.channels = 2;
    job.format = exportPresets()[0];
    *job.error = "Could not write the file (disk full?)";

    EXPECT_EQ (savedStatusText (job, 2048), "Saved final.wav  (WAV - 16-bit PCM, 2.0 KB)");
    // A single byte is worded in the singular, and the log gives the full path where the status
    // line gives the file name.
    EXPECT_EQ (savedLogText (job, 1), "Saved /home/user/Radio/final.wav: WAV - 16-bit PCM, 1 byte");
    EXPECT_EQ (failedLogText (job, false), "Save failed: /home/user/Radio/final.wav: Could not write the file (disk full?)");
    // A cancelled save leaves out the error text, even though the job still holds one.
    EXPECT_EQ (failedLogText (job, true), "Save cancelled: /home/user/Radio/final.wav");

    // One channel from a two-channel source makes the saved file differ from the open document, so
    // the status has to say that the document was not replaced by it.
    job.format.channels = 1;
    job.format.label = describeExportFormat (job.format, 44100.0, 2);
    EXPECT_EQ (savedStatusText (job, 100),
               "Saved a converted copy, final.wav  (WAV 16-bit, 44.1 kHz, mono, 100 bytes) - the open file is unchanged");

    // A selection is never the whole document, so it is not called a converted copy although it is
    // mono here as well; the log marks it as a selection instead.
    job.selectionOnly = true;
    EXPECT_EQ (savedStatusText (job, 100), "Saved final.wav  (WAV 16-bit, 44.1 kHz, mono, 100 bytes)");
    EXPECT_EQ (savedLogText (job, 100), "Saved /home/user/Radio/final.wav (selection): WAV 16-bit, 44.1 kHz, mono, 100 bytes");
}

TEST (SaveRules, AFileSavedOverTellsWhatTheDocumentsThatWereItAreNowCalled)
{
    const juce::File file ("/home/user/Radio/final.mp3");
    EXPECT_EQ (earlierVersionName (file), "final (earlier)");
    // Only the last extension is taken off, so the dot within the name stays.
    EXPECT_EQ (earlierVersionName (juce::File ("/home/user/Show 2.5.wav")), "Show 2.5 (earlier)");

    // With no document released the note is empty, so it can be added to a status text without a
    // check.
    EXPECT_EQ (releasedFileNote (file, 0), "");
    EXPECT_EQ (releasedFileNote (file, 1), " - the open document that was final.mp3 keeps its audio as \"final (earlier)\"");
    EXPECT_EQ (releasedFileNote (file, 2), " - the 2 open documents that were final.mp3 keep their audio as \"final (earlier)\"");
}
