// Properties, the temp audio folder choice and the cue list window's panel.
#include "TestHost.h"

#include "document/TempFolder.h"
#include "editview/CueListComponent.h"
#include "editview/EditViewDialogs.h"
#include "support/Scratch.h"

using namespace commands_test;

TEST (Properties, DescribeTheOpenFile)
{
    // A document with nothing loaded still gets the title, with one sentence in place of the list
    // of properties.
    AudioDocument doc;
    juce::String title, text;
    EditViewDialogs::propertiesText (doc, title, text);
    EXPECT_EQ (title, "Wave Properties");
    EXPECT_EQ (text, "Nothing open.");

    // 96000 samples at 48000 Hz give the length of 0:02.000. One load makes one piece, and the cue
    // added next is the one counted.
    loadAudio (doc, 2, 96000, 48000.0, rampSample);
    doc.setCues ({ { 10, "a" } });
    EditViewDialogs::propertiesText (doc, title, text);
    EXPECT_EQ (text, "File: (not saved)\n"
                     "Sample rate: 48000 Hz\n"
                     "Channels: Stereo   Source: 16-bit\n"
                     "Length: 0:02.000 (96000 samples)\n"
                     "Pieces: 1   Cues: 1\n"
                     "Temp folder: " + tempAudioFolder().getFullPathName());

    // A whole rate such as 48000 prints without decimals, while a fractional one keeps its
    // fraction. Only the start of the text is compared, as the remaining lines were checked above.
    doc.setSampleRate (22050.5);
    doc.setFile (juce::File ("/music/call.wav"));
    EditViewDialogs::propertiesText (doc, title, text);
    EXPECT_TRUE (text.startsWith ("File: /music/call.wav\nSample rate: 22050.5 Hz\n")) << text;
}

TEST (TempFolderChoice, AWritableFolderIsChosenAndTheDefaultComesBack)
{
    // The folder in use follows WAVELOT_TEMP_DIR when it is set; the choice is what is stored.
    wavelot::test::ScopedEnv noOverride ("WAVELOT_TEMP_DIR", nullptr);
    const auto parent = wavelot::test::makeScratchSubfolder ("chosen");

    juce::String status, warning;
    // An empty File stands for a cancelled chooser. The call returns false but leaves both texts
    // empty, so false alone doesn't mean there is a warning to show.
    EXPECT_FALSE (EditViewDialogs::applyChosenTempFolder (juce::File(), status, warning)) << "cancelled";
    EXPECT_TRUE (status.isEmpty() && warning.isEmpty());

    // ASSERT and not EXPECT, because the refusals below are judged by whether this choice is still
    // the stored one.
    ASSERT_TRUE (EditViewDialogs::applyChosenTempFolder (parent, status, warning));
    EXPECT_EQ (chosenTempFolder(), parent);
    EXPECT_TRUE (parent.getChildFile ("Wavelot Temp").isDirectory());
    // The free space between the brackets depends on the machine, so the status is checked by its
    // beginning and its end only.
    EXPECT_TRUE (status.startsWith ("Temp audio folder: " + parent.getChildFile ("Wavelot Temp").getFullPathName() + "  ("));
    EXPECT_TRUE (status.endsWith (" free)"));
    EXPECT_TRUE (EditViewDialogs::tempFolderText().contains (parent.getChildFile ("Wavelot Temp").getFullPathName()));
    EXPECT_FALSE (EditViewDialogs::tempFolderText().contains ("isn't available"));
    // The figure matches 4 bytes a sample: 48000 x 3600 x 4 = 691,200,000 bytes an hour for one
    // channel.
    EXPECT_TRUE (EditViewDialogs::tempFolderText().contains ("about 0.69 GB per hour at 48 kHz, mono; double that for stereo"));

    // A file where the folder should be cannot become one.
    const auto blocked = wavelot::test::makeScratchSubfolder ("blocked");
    blocked.getChildFile ("Wavelot Temp").replaceWithText ("not a folder");
    EXPECT_FALSE (EditViewDialogs::applyChosenTempFolder (blocked, status, warning));
    EXPECT_EQ (warning, "Wavelot can't write to " + blocked.getFullPathName() + ". The temp folder wasn't changed.");
    EXPECT_EQ (chosenTempFolder(), parent) << "the setting stays";

    // A "Wavelot Temp" that others may write to, made there before the user
    // chose the place, is refused with the reason.
    const auto shared = wavelot::test::makeScratchSubfolder ("shared");
    ASSERT_TRUE (shared.getChildFile ("Wavelot Temp").createDirectory());
    wavelot::test::setFileMode (shared.getChildFile ("Wavelot Temp"), 0777);
    EXPECT_FALSE (EditViewDialogs::applyChosenTempFolder (shared, status, warning));
    // The first sentence is the same as for the blocked folder. The reason follows after a blank
    // line, as the user can act on it.
    EXPECT_EQ (warning, "Wavelot can't write to " + shared.getFullPathName() + ". The temp folder wasn't changed.\n\n"
                        "Other users can write to its \"Wavelot Temp\" folder, so your audio would not be safe there.");
    EXPECT_EQ (chosenTempFolder(), parent) << "the setting stays";

    // One that turns so after it was chosen is no longer used, and the box says why.
    wavelot::test::setFileMode (parent.getChildFile ("Wavelot Temp"), 0777);
    // The folder in use and the stored choice can differ: audio goes to the default, while the
    // text below still names the chosen folder because the setting itself was not cleared.
    EXPECT_EQ (tempAudioFolder(), defaultTempFolder());
    EXPECT_TRUE (EditViewDialogs::tempFolderText().contains (
        "\nThe chosen folder (" + parent.getFullPathName() + ") isn't available, so the default is in use.\n"
        "Other users can write to its \"Wavelot Temp\" folder")) << EditViewDialogs::tempFolderText();
    // Gives the folder back to its owner alone, undoing the condition set up above before the
    // default is chosen.
    wavelot::test::setFileMode (parent.getChildFile ("Wavelot Temp"), 0700);

    EXPECT_EQ (EditViewDialogs::useDefaultTempFolder(), "Temp audio folder: " + defaultTempFolder().getFullPathName());
    // An empty File means that no choice is stored. This also keeps the scratch folder from
    // staying the setting for tests that run later in the same process.
    EXPECT_EQ (chosenTempFolder(), juce::File());
}

TEST (CueListPanel, FollowsTheDocumentAndActsOnTheSelectedRow)
{
    AudioDocument doc;
    // 4410000 samples are 100 s at 44100 Hz, long enough to hold the cue at 90 s.
    loadAudio (doc, 1, 441000 * 10, 44100.0, [] (int, int) { return 0.0f; });
    // The later cue is added first on purpose. The rows follow position, not the order of adding,
    // so 1000 becomes row 0 and the cue at 90 s row 1.
    doc.addCue (90 * 44100);
    doc.addCue (1000);

    AlertQueue alerts;
    // The panel is handed doc and alerts, both declared before it so that they are destroyed after
    // it.
    CueListComponent panel (doc, alerts);
    EXPECT_EQ (panel.getWidth(), 340);
    EXPECT_EQ (panel.getHeight(), 360);
    EXPECT_EQ (panel.getNumRows(), 2);

    // -1 is no position in a file, so it shows whether the callback has run at all.
    juce::int64 went = -1;
    panel.onGoTo = [&] (juce::int64 p) { went = p; };
    panel.getGoToButton().onClick();
    EXPECT_EQ (went, -1) << "no row selected";

    panel.getList().selectRow (1);
    panel.returnKeyPressed (1);
    EXPECT_EQ (went, 90 * 44100);

    panel.deleteKeyPressed (0);
    EXPECT_EQ (doc.getCues().size(), 1u);
    // This removes the last cue. The call after it finds an empty list and must do nothing, which
    // is why the undo names end with two removals and not three.
    panel.deleteKeyPressed (0);
    panel.deleteKeyPressed (0);
    EXPECT_TRUE (doc.getCues().empty());
    EXPECT_EQ (panel.getNumRows(), 0);
    EXPECT_EQ (doc.getUndoNames().joinIntoString (","), "Add Cue,Add Cue,Remove Cue,Remove Cue");
}
