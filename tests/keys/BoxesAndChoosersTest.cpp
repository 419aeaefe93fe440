// The editor's message boxes, file choosers and tool windows answered with
// real key presses (from the XTest extension) on windows of the test
// process: one box at a time, on top and with the keys; Escape cancels a
// chooser; a name typed the moment a chooser is asked for is kept whole;
// the tool windows pass the main window's keys on.
#include "tests/keys/ShownEditor.h"
#include "app/BatchCommands.h"
#include "app/CommandWindows.h"
#include "app/MainCommands.h"
#include "app/SaveOptions.h"
#include "app/SessionController.h"
#include "editview/TransportPanel.h"
#include "ui/CommandIds.h"
#include "ui/TypedPathBox.h"
// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"
#include "tests/keys/ShownBoxes.h"

using app_test::MainComponentTest;
using keys_test::closeEverything;
using keys_test::findChild;
using keys_test::findOnDesktop;
using keys_test::focusInside;
using keys_test::OwnWindowsInput;
using keys_test::ShownEditor;
using keys_test::describe;
using keys_test::showingBoxes;
using keys_test::waitForFocusedBox;
using keys_test::windowHasFocus;

namespace
{
// Gives null when the dialog has no file browser yet as well as when the browser has no name box,
// so a polling caller can try again without telling the two apart.
juce::TextEditor* nameBoxOf (juce::FileChooserDialogBox& dialog)
{
    auto* browser = findChild<juce::FileBrowserComponent> (dialog);
    return browser != nullptr ? TypedPathBox::findNameBox (*browser) : nullptr;
}

/** Waits for a file chooser whose name box has the keys. */
juce::FileChooserDialogBox* waitForChooserTakingKeys (OwnWindowsInput& input)
{
    // Set by reference from the polled lambda, so the dialog found on its last pass outlives the
    // wait.
    juce::FileChooserDialogBox* dialog = nullptr;
    wavelot::test::pumpUntil ([&]
    {
        // The chooser is looked up afresh on each pass, so no pointer from an earlier pass is used
        // after its dialog has gone.
        dialog = findOnDesktop<juce::FileChooserDialogBox>();
        auto* box = dialog != nullptr ? nameBoxOf (*dialog) : nullptr;
        // The framework's own record of the focus and the input helper's check must both hold.
        // Real key presses are delivered by the window system, so a box that only the framework
        // thinks is focused could still miss them.
        return box != nullptr && box->hasKeyboardFocus (false) && input.keysGoTo (*box);
    }, 5000);
    return dialog;
}

/** Save As up to its options panel, with the window's keys in it. */
SaveOptions* openSaveOptions (ShownEditor& editor, std::function<void (bool)> saved)
{
    // The callback may be empty, for callers that don't care how the save ends.
    editor.mc.getFiles().saveAs (false, std::move (saved));
    SaveOptions* options = nullptr;
    // The assignment inside the condition keeps the panel found by the last pass. On a timeout the
    // || stops there, so windowHasFocus is never handed a null panel.
    if (! wavelot::test::pumpUntil ([&] { return (options = findOnDesktop<SaveOptions>()) != nullptr; }, 5000)
        || ! windowHasFocus (*options))
        return nullptr;
    return options;
}

void invoke (ShownEditor& editor, int command)
{
    // The false asks for a call that is not asynchronous: the command has run by the time this
    // returns, and a test can fetch the window it opened on the very next line.
    editor.mc.getCommands().getCommandManager().invokeDirectly (command, false);
}
} // namespace

// Sets up a save that needs two boxes: final.m4a is typed while MP3 is the format, so the name is
// corrected to final.mp3, and that file is already there. The test answers the note, then the
// question, and checks that neither shares the screen with another box.
TEST_F (MainComponentTest, BoxesAfterACorrectedNameComeOneAtATimeOnTopWithTheKeys)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));

    const auto saveFolder = wavelot::test::makeScratchSubfolder ("final-here");
    const auto existing = saveFolder.getChildFile ("final.mp3");
    ASSERT_TRUE (existing.replaceWithText ("the producer's earlier mix"));

    // savedOk starts as true, so the check for false at the end holds only if the callback really
    // reported a cancelled save.
    bool finished = false, savedOk = true;
    auto* options = openSaveOptions (editor, [&] (bool ok) { finished = true; savedOk = ok; });
    ASSERT_NE (options, nullptr);
    options->getList (SaveOptions::List::format).setSelectedId (2); // MP3
    input.press (XK_Return);                                          // "Choose File..."

    auto* chooser = waitForChooserTakingKeys (input);
    ASSERT_NE (chooser, nullptr) << "the name box never took the keys";
    // The offered name has to be selected as a whole for one Backspace to clear it; anything left
    // over would be mixed into the path typed next.
    input.press (XK_BackSpace);
    // A full path is typed, so it makes no difference which folder the chooser opened in.
    input.type (saveFolder.getChildFile ("final.m4a").getFullPathName());
    input.press (XK_Return);

    // The note about the corrected name comes first, alone, over the editor
    // and with the keys.
    auto* note = waitForFocusedBox (input, "Save As");
    ASSERT_NE (note, nullptr) << "boxes up: " << describe (showingBoxes());
    // Finding the note is not enough: a replace question put up at the same moment would make the
    // count 2.
    EXPECT_EQ (showingBoxes().size(), 1u) << "boxes up at once: " << describe (showingBoxes());
    EXPECT_TRUE (input.isAbove (*note, editor.window)) << "the note lies under the editor";

    input.press (XK_Return); // OK

    // Then the question, alone, over the editor and with the keys; Escape
    // is its Cancel and leaves the earlier file alone.
    auto* question = waitForFocusedBox (input, "Replace file?");
    ASSERT_NE (question, nullptr) << "boxes up: " << describe (showingBoxes());
    EXPECT_EQ (showingBoxes().size(), 1u) << "boxes up at once: " << describe (showingBoxes());
    EXPECT_TRUE (input.isAbove (*question, editor.window)) << "the question lies under the editor";

    input.press (XK_Escape);
    // The wait for finished comes before the look at savedOk, which means nothing until the
    // callback has run.
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return finished; }, 5000));
    EXPECT_FALSE (savedOk);
    // The text is compared, since the file would still exist after being overwritten.
    EXPECT_EQ (existing.loadFileAsString(), "the producer's earlier mix");
    EXPECT_TRUE (showingBoxes().empty()) << describe (showingBoxes());
    closeEverything();
}

// Opens four choosers by four different roads, cancels each with a real Escape, and only then
// looks at the combined outcome: Save As reported a cancel, no further file was opened and none
// was written.
TEST_F (MainComponentTest, EscapeCancelsEveryFileChooser)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));

    bool saveAsFinished = false, saveAsOk = true;
    const struct
    {
        const char* name;
        // Returns false when a step before the chooser fails, such as the focus or the options
        // panel, so the loop stops at once and doesn't wait for a chooser that can't come.
        std::function<bool()> open;
    } choosers[] = {
        { "Open (Ctrl+O)", [&]
          {
              if (! focusInside (input, editor.mc))
                  return false;
              // A shortcut sent as a real key goes to whichever window has the keys, which is why
              // the focus is put in the main component first.
              input.press (XK_o, { XK_Control_L });
              return true;
          } },
        { "Batch Process", [&] { invoke (editor, CommandIds::batchProcess); return true; } },
        { "Save As", [&]
          {
              if (openSaveOptions (editor, [&] (bool ok) { saveAsFinished = true; saveAsOk = ok; }) == nullptr)
                  return false;
              // Return in the options panel moves on to the chooser that the loop then waits for.
              input.press (XK_Return);
              return true;
          } },
        { "Save Session As", [&] { editor.mc.getSessions().commands().saveSessionAs ({}); return true; } },
    };

    for (const auto& c : choosers)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.open());
        auto* dialog = waitForChooserTakingKeys (input);
        ASSERT_NE (dialog, nullptr) << "no chooser with the keys in its name box; a chooser: "
                                    << (findOnDesktop<juce::FileChooserDialogBox>() != nullptr);

        input.press (XK_Escape);
        // The chooser must be gone before the next one is opened, or the search of the desktop
        // could return the old one. If Escape fails, closeEverything clears up, so that one
        // failure doesn't spoil the following rounds.
        const bool gone = wavelot::test::pumpUntil ([] { return findOnDesktop<juce::FileChooserDialogBox>() == nullptr; }, 5000);
        EXPECT_TRUE (gone) << "Escape left the chooser up";
        if (! gone)
            closeEverything();
    }

    // Both halves are needed: if the callback never ran, saveAsOk would still be true and
    // saveAsFinished false.
    EXPECT_TRUE (saveAsFinished && ! saveAsOk) << "Save As was not cancelled";
    // The one open file is call.wav; a second would mean that the Open chooser went ahead on
    // Escape.
    EXPECT_EQ (editor.mc.getFiles().openFileCount(), 1);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "a chooser's Escape wrote a file";
}

TEST_F (MainComponentTest, ANameTypedTheMomentTheSaveChooserIsAskedForIsKeptWhole)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));

    auto* options = openSaveOptions (editor, {});
    ASSERT_NE (options, nullptr);

    // A click on "Choose File..." and the name straight after, all of it
    // at the X server before the editor has taken in the click.
    input.clickAhead (options->getChooseButton().getScreenBounds().getCentre());
    // These letters are sent without waiting for a chooser to exist, so they have to be held for a
    // name box that comes up later.
    input.typeAhead ("hot");

    auto* chooser = waitForChooserTakingKeys (input);
    ASSERT_NE (chooser, nullptr) << "the name box never took the keys";
    auto* nameBox = nameBoxOf (*chooser);
    // The exact text catches both ways to fail: a lost first key would leave "ot", and an offered
    // name that was not replaced would leave extra letters around "hot".
    EXPECT_EQ (nameBox->getText(), "hot");

    // Typing goes on where it stopped.
    input.type ("-final");
    // The caret must stand after "hot" with nothing selected. If the name were selected again once
    // the chooser settled, "-final" would replace it.
    EXPECT_EQ (nameBox->getText(), "hot-final");
    closeEverything();
}

TEST_F (MainComponentTest, EscapeClosesTheKeyboardShortcutsWindow)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));
    auto& windows = editor.mc.getCommands().getWindows();

    invoke (editor, CommandIds::keyboardShortcuts);
    // No wait is needed here, because invoke runs the command before it returns.
    auto* keysWindow = windows.getKeysWindow();
    ASSERT_NE (keysWindow, nullptr);
    ASSERT_TRUE (focusInside (input, *keysWindow));

    input.press (XK_Escape);
    // The window is asked for anew on each pass; keysWindow is not used after the Escape, since
    // closing may have deleted it.
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return windows.getKeysWindow() == nullptr; }, 5000))
        << "Escape left Keyboard Shortcuts open";
    // It closed the way its close button closes it: its hint went with it.
    EXPECT_NE (editor.mc.getTransportPanel().getStatus(), juce::String (KeysWindow::statusText));
}

TEST_F (MainComponentTest, TheToolWindowsPassTheMainWindowsKeysOn)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));
    auto& windows = editor.mc.getCommands().getWindows();
    editor.mc.getDocument().addCue (1000);

    // Both windows are opened before either is tried, so each has to pass its keys on with the
    // other one also up.
    invoke (editor, CommandIds::cueList);
    invoke (editor, CommandIds::undoHistory);

    const struct
    {
        const char* name;
        // A function rather than a pointer, so the target is looked up when its round begins. For
        // the Cue List it is the list inside the panel, which is where a user's keys would go; for
        // Undo History it is the window itself.
        std::function<juce::Component*()> focusTarget;
    } tools[] = {
        { "Cue List", [&]() -> juce::Component* { auto* w = windows.getCueListWindow(); return w != nullptr ? &w->getPanel().getList() : nullptr; } },
        { "Undo History", [&]() -> juce::Component* { auto* w = windows.getUndoHistoryWindow(); return w; } },
    };

    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.name);
        auto* target = tool.focusTarget();
        ASSERT_NE (target, nullptr);
        // The focus is set in every round, as opening the second window and closing the properties
        // box can both move it.
        ASSERT_TRUE (focusInside (input, *target));

        // Ctrl+P: the Properties box.
        input.press (XK_p, { XK_Control_L });
        auto* box = waitForFocusedBox (input, "Wave Properties");
        ASSERT_NE (box, nullptr) << "Ctrl+P in the " << tool.name << " window showed no properties; boxes up: "
                                 << describe (showingBoxes());
        input.press (XK_Return);
        // The box has to be gone before the next round, or the wait there could be met by the box
        // of this one.
        ASSERT_TRUE (wavelot::test::pumpUntil ([] { return showingBoxes().empty(); }, 5000));
    }

    // The Cue List's own toggle key closes it from inside it.
    ASSERT_TRUE (focusInside (input, windows.getCueListWindow()->getPanel().getList()));
    // The same key that opens the window from the editor has to reach the editor from here, so
    // this also tests the passing on of Alt keys.
    input.press (XK_8, { XK_Alt_L });
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return windows.getCueListWindow() == nullptr; }, 5000))
        << "Alt+8 in the Cue List left it open";
}

// Runs four cases, the whole file and a selection, each answered with Cancel and with OK. A typed
// ending that disagrees with the WAV format must bring up the note first, and the file may appear
// only after OK.
TEST_F (MainComponentTest, ANameForAnotherKindIsAskedAboutBeforeAnythingIsWritten)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 2.0));
    const auto saveFolder = wavelot::test::makeScratchSubfolder ("typed-names");

    // The format stays WAV; the name typed asks for MP3.
    const struct
    {
        const char* name;
        // selectionOnly picks the command and the expected title and length; goOn picks Return or
        // Escape and whether a file is expected.
        bool selectionOnly, goOn;
        const char* typed;
        // The typed name with its ending exchanged for the format's: final.mp3 becomes final.wav.
        const char* written;
    } cases[] = {
        { "Save As, Cancel", false, false, "final.mp3", "final.wav" },
        { "Save As, OK", false, true, "final.mp3", "final.wav" },
        { "Save Selection As, Cancel", true, false, "part.mp3", "part.wav" },
        { "Save Selection As, OK", true, true, "part.mp3", "part.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& doc = editor.mc.getDocument();
        // A selection of 0 to 0 clears what the round before left, so the whole-file cases don't
        // start with a range selected. 44100 samples are one second, half of the two-second file.
        doc.setSelection (0, c.selectionOnly ? 44100 : 0);
        const auto title = juce::String (c.selectionOnly ? "Save Selection As" : "Save As");
        const auto written = saveFolder.getChildFile (c.written);

        bool finished = false, savedOk = false;
        editor.mc.getFiles().saveAs (c.selectionOnly, [&] (bool ok) { finished = true; savedOk = ok; });
        SaveOptions* options = nullptr;
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return (options = findOnDesktop<SaveOptions>()) != nullptr; }, 5000));
        ASSERT_TRUE (windowHasFocus (*options));
        input.press (XK_Return); // "Choose File..."

        auto* chooser = waitForChooserTakingKeys (input);
        ASSERT_NE (chooser, nullptr) << "the name box never took the keys";
        input.press (XK_BackSpace);
        input.type (saveFolder.getChildFile (c.typed).getFullPathName());
        input.press (XK_Return);

        // The note comes first, and asks: nothing is written while it waits.
        auto* note = waitForFocusedBox (input, title);
        ASSERT_NE (note, nullptr) << "boxes up: " << describe (showingBoxes());
        // The box's description is its title, ". " and its text.
        EXPECT_TRUE (note->getDescription().startsWith (title + ". The format chosen is WAV, so this is saved as "
                                                        + written.getFileName() + "."))
            << note->getDescription();
        // Captions are gathered in the order of the box's children, so the joined text checks
        // their order as well as their wording.
        juce::StringArray buttons;
        for (auto* child : note->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button->getButtonText());
        EXPECT_EQ (buttons.joinIntoString (", "), "OK, Cancel");
        EXPECT_FALSE (finished);
        // Each round starts with an empty folder, so a count of 0 rules out a file under any name,
        // the typed final.mp3 included.
        EXPECT_EQ (saveFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
            << "written before the answer: " << saveFolder.findChildFiles (juce::File::findFiles, false).getFirst().getFileName();

        input.press (c.goOn ? XK_Return : XK_Escape);
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return finished; }, 10000)) << "the save never ended";
        EXPECT_EQ (savedOk, c.goOn);
        EXPECT_EQ (written.existsAsFile(), c.goOn);
        // Folders and files are both counted: after OK the file expected must be the only thing
        // there, with no leftover beside it.
        EXPECT_EQ (saveFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), c.goOn ? 1 : 0);
        if (c.goOn)
        {
            // createReaderFor hands over ownership of the reader, so it goes straight into a
            // unique_ptr.
            auto reader = std::unique_ptr<juce::AudioFormatReader> (editor.mc.getFormatManager().createReaderFor (written));
            ASSERT_NE (reader, nullptr);
            // The length shows what was saved: 44100 samples for the one-second selection, 88200
            // for all two seconds.
            EXPECT_EQ (reader->lengthInSamples, c.selectionOnly ? 44100 : 88200);
            // Empties the folder again, which the next round's count of 0 relies on.
            written.deleteFile();
        }
        EXPECT_TRUE (showingBoxes().empty()) << describe (showingBoxes());
        closeEverything();
    }
}

TEST_F (MainComponentTest, TheFolderStepsOptionsNameWhatComesNextAndTheNameTypedIsNoFileName)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 3.0));
    auto& doc = editor.mc.getDocument();
    // 66150 samples are 1.5 seconds, the middle of the three-second file, so the single cue
    // divides it into the two pieces the export is expected to save.
    doc.addCue (66150);
    auto& transport = editor.mc.getTransportPanel();

    const struct
    {
        const char* title;
        std::function<void()> open;
        const char* button;
        const char* typed;                  // a name for another kind than the format's (WAV)
        // Builds the exact status text expected from the output folder, with the number of files
        // in it.
        std::function<juce::String (const juce::File&)> status;
        // Checks both sides of the rule: the files that should be there are, and the typed name
        // has not become a file. Batch Process keeps the source's name, call.wav, and writes no
        // x.wav; the export puts show at the front of two names but writes no plain show.wav.
        std::function<bool (const juce::File&)> written;
    } steps[] = {
        { "Batch Process",
          [&] { editor.mc.getBatch().showBatchProcessSetup ({ doc.getFile().getFullPathName() }, {}); },
          "Choose Folder...", "x.mp3",
          [] (const juce::File& out) { return "Batch Process: 1 of 1 files saved in " + out.getFileName(); },
          [] (const juce::File& out) { return out.getChildFile ("call.wav").existsAsFile() && ! out.getChildFile ("x.wav").exists(); } },
        { "Export Between Cues",
          [&] { editor.mc.getBatch().showExportBetweenCuesSetup (BatchCommands::captureCueExport (doc), {}); },
          "Choose File...", "show.mp3",
          [] (const juce::File& out) { return "Export Between Cues: 2 files saved in " + out.getFileName(); },
          [] (const juce::File& out) { return out.getNumberOfChildFiles (juce::File::findFiles, "show*.wav") == 2
                                             && ! out.getChildFile ("show.wav").exists(); } },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.title);
        // The title without its spaces names the folder, as in "BatchProcess", so each step counts
        // files in a folder of its own.
        const auto out = wavelot::test::makeScratchSubfolder (juce::String (s.title).removeCharacters (" "));
        // The old status is cleared so that the wait below can be met only by a text set during
        // this run.
        transport.setStatus ({});
        s.open();
        SaveOptions* options = nullptr;
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return (options = findOnDesktop<SaveOptions>()) != nullptr; }, 5000));
        EXPECT_EQ (options->getChooseButton().getButtonText(), juce::String (s.button));
        ASSERT_TRUE (windowHasFocus (*options));
        input.press (XK_Return);

        auto* chooser = waitForChooserTakingKeys (input);
        ASSERT_NE (chooser, nullptr) << "the name box never took the keys";
        input.press (XK_BackSpace);
        input.type (out.getChildFile (s.typed).getFullPathName());
        input.press (XK_Return);

        // The run goes ahead with no note about a file of that name: none is written.
        EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return transport.getStatus() == s.status (out); }, 20000))
            << transport.getStatus() << "; boxes up: " << describe (showingBoxes());
        EXPECT_TRUE (showingBoxes().empty()) << describe (showingBoxes());
        // Looked at after the status wait, since that text is what reports the files as saved.
        EXPECT_TRUE (s.written (out));
        closeEverything();
    }
}
