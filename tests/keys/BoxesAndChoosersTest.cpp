// The editor's message boxes, file choosers and tool windows answered with
// real key presses (from the XTest extension) on windows of the test
// process: one box at a time, on top and with the keys; Escape cancels a
// chooser; a name typed the moment a chooser is asked for is kept whole;
// the tool windows pass the main window's keys on.
#include "tests/keys/ShownEditor.h"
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
juce::TextEditor* nameBoxOf (juce::FileChooserDialogBox& dialog)
{
    auto* browser = findChild<juce::FileBrowserComponent> (dialog);
    return browser != nullptr ? TypedPathBox::findNameBox (*browser) : nullptr;
}

/** Waits for a file chooser whose name box has the keys. */
juce::FileChooserDialogBox* waitForChooserTakingKeys (OwnWindowsInput& input)
{
    juce::FileChooserDialogBox* dialog = nullptr;
    wavelot::test::pumpUntil ([&]
    {
        dialog = findOnDesktop<juce::FileChooserDialogBox>();
        auto* box = dialog != nullptr ? nameBoxOf (*dialog) : nullptr;
        return box != nullptr && box->hasKeyboardFocus (false) && input.keysGoTo (*box);
    }, 5000);
    return dialog;
}

/** Save As up to its options panel, with the window's keys in it. */
SaveOptions* openSaveOptions (ShownEditor& editor, std::function<void (bool)> saved)
{
    editor.mc.getFiles().saveAs (false, std::move (saved));
    SaveOptions* options = nullptr;
    if (! wavelot::test::pumpUntil ([&] { return (options = findOnDesktop<SaveOptions>()) != nullptr; }, 5000)
        || ! windowHasFocus (*options))
        return nullptr;
    return options;
}

void invoke (ShownEditor& editor, int command)
{
    editor.mc.getCommands().getCommandManager().invokeDirectly (command, false);
}
} // namespace

TEST_F (MainComponentTest, BoxesAfterACorrectedNameComeOneAtATimeOnTopWithTheKeys)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));

    const auto saveFolder = wavelot::test::makeScratchSubfolder ("final-here");
    const auto existing = saveFolder.getChildFile ("final.mp3");
    ASSERT_TRUE (existing.replaceWithText ("the producer's earlier mix"));

    bool finished = false, savedOk = true;
    auto* options = openSaveOptions (editor, [&] (bool ok) { finished = true; savedOk = ok; });
    ASSERT_NE (options, nullptr);
    options->getList (SaveOptions::List::format).setSelectedId (2); // MP3
    input.press (XK_Return);                                          // "Choose File..."

    auto* chooser = waitForChooserTakingKeys (input);
    ASSERT_NE (chooser, nullptr) << "the name box never took the keys";
    input.press (XK_BackSpace);
    input.type (saveFolder.getChildFile ("final.m4a").getFullPathName());
    input.press (XK_Return);

    // The note about the corrected name comes first, alone, over the editor
    // and with the keys.
    auto* note = waitForFocusedBox (input, "Save As");
    ASSERT_NE (note, nullptr) << "boxes up: " << describe (showingBoxes());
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
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return finished; }, 5000));
    EXPECT_FALSE (savedOk);
    EXPECT_EQ (existing.loadFileAsString(), "the producer's earlier mix");
    EXPECT_TRUE (showingBoxes().empty()) << describe (showingBoxes());
    closeEverything();
}

TEST_F (MainComponentTest, EscapeCancelsEveryFileChooser)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));

    bool saveAsFinished = false, saveAsOk = true;
    const struct
    {
        const char* name;
        std::function<bool()> open;
    } choosers[] = {
        { "Open (Ctrl+O)", [&]
          {
              if (! focusInside (input, editor.mc))
                  return false;
              input.press (XK_o, { XK_Control_L });
              return true;
          } },
        { "Batch Process", [&] { invoke (editor, CommandIds::batchProcess); return true; } },
        { "Save As", [&]
          {
              if (openSaveOptions (editor, [&] (bool ok) { saveAsFinished = true; saveAsOk = ok; }) == nullptr)
                  return false;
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
        const bool gone = wavelot::test::pumpUntil ([] { return findOnDesktop<juce::FileChooserDialogBox>() == nullptr; }, 5000);
        EXPECT_TRUE (gone) << "Escape left the chooser up";
        if (! gone)
            closeEverything();
    }

    EXPECT_TRUE (saveAsFinished && ! saveAsOk) << "Save As was not cancelled";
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
    input.typeAhead ("hot");

    auto* chooser = waitForChooserTakingKeys (input);
    ASSERT_NE (chooser, nullptr) << "the name box never took the keys";
    auto* nameBox = nameBoxOf (*chooser);
    EXPECT_EQ (nameBox->getText(), "hot");

    // Typing goes on where it stopped.
    input.type ("-final");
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
    auto* keysWindow = windows.getKeysWindow();
    ASSERT_NE (keysWindow, nullptr);
    ASSERT_TRUE (focusInside (input, *keysWindow));

    input.press (XK_Escape);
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

    invoke (editor, CommandIds::cueList);
    invoke (editor, CommandIds::undoHistory);

    const struct
    {
        const char* name;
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
        ASSERT_TRUE (focusInside (input, *target));

        // Ctrl+P: the Properties box.
        input.press (XK_p, { XK_Control_L });
        auto* box = waitForFocusedBox (input, "Wave Properties");
        ASSERT_NE (box, nullptr) << "Ctrl+P in the " << tool.name << " window showed no properties; boxes up: "
                                 << describe (showingBoxes());
        input.press (XK_Return);
        ASSERT_TRUE (wavelot::test::pumpUntil ([] { return showingBoxes().empty(); }, 5000));
    }

    // The Cue List's own toggle key closes it from inside it.
    ASSERT_TRUE (focusInside (input, windows.getCueListWindow()->getPanel().getList()));
    input.press (XK_8, { XK_Alt_L });
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return windows.getCueListWindow() == nullptr; }, 5000))
        << "Alt+8 in the Cue List left it open";
}
