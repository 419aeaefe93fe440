// Save As over a file that is open as another document, answered with real
// key presses in the editor's own boxes and chooser: the editor asks first,
// afterwards the file list holds one document of that file, the one whose
// audio the file holds, and opening the file again reaches it.
#include "tests/keys/ShownEditor.h"
#include "app/FilesController.h"
#include "app/SaveOptions.h"
#include "ui/CommandIds.h"
#include "ui/TypedPathBox.h"
// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"
#include "tests/keys/ShownBoxes.h"

using app_test::MainComponentTest;
using keys_test::closeEverything;
using keys_test::describe;
using keys_test::findChild;
using keys_test::findOnDesktop;
using keys_test::OwnWindowsInput;
using keys_test::ShownEditor;
using keys_test::showingBoxes;
using keys_test::waitForFocusedBox;
using keys_test::windowHasFocus;

namespace
{
/** Waits for the save chooser with the keys in its name box. */
bool waitForSaveChooser (OwnWindowsInput& input)
{
    return wavelot::test::pumpUntil ([&]
    {
        auto* dialog = findOnDesktop<juce::FileChooserDialogBox>();
        auto* browser = dialog != nullptr ? findChild<juce::FileBrowserComponent> (*dialog) : nullptr;
        auto* box = browser != nullptr ? TypedPathBox::findNameBox (*browser) : nullptr;
        return box != nullptr && box->hasKeyboardFocus (false) && input.keysGoTo (*box);
    }, 5000);
}

/** Save As MP3 under the name typed, up to the first question after the chooser. */
bool saveAsMp3 (ShownEditor& editor, OwnWindowsInput& input, const juce::File& file, std::function<void (bool)> saved)
{
    editor.mc.getFiles().saveAs (false, std::move (saved));
    SaveOptions* options = nullptr;
    if (! wavelot::test::pumpUntil ([&] { return (options = findOnDesktop<SaveOptions>()) != nullptr; }, 5000)
        || ! windowHasFocus (*options))
        return false;

    options->getList (SaveOptions::List::format).setSelectedId (2); // MP3
    input.press (XK_Return);                                          // "Choose File..."
    if (! waitForSaveChooser (input))
        return false;

    input.press (XK_BackSpace);
    input.type (file.getFullPathName());
    input.press (XK_Return);
    return true;
}

double secondsIn (MainComponent& mc, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (mc.getFormatManager().createReaderFor (file));
    return reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : -1.0;
}
} // namespace

TEST_F (MainComponentTest, SaveAsOverAFileOpenAsAnotherDocumentAsksAndLeavesOneDocumentOfIt)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";

    // a.wav lasts one second, b.wav two: the length tells whose audio a file holds.
    ShownEditor editor (makeWav ("a.wav", 1.0));
    auto& files = editor.mc.getFiles();
    const auto final = wavelot::test::makeScratchSubfolder ("final-mix").getChildFile ("final.mp3");

    bool finished = false, savedOk = false;
    auto saved = [&] (bool ok) { finished = true; savedOk = ok; };
    ASSERT_TRUE (saveAsMp3 (editor, input, final, saved));
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return finished; }, 20000));
    ASSERT_TRUE (savedOk);
    EXPECT_EQ (files.fileListRow (0).name, "final.mp3");

    app_test::openNow (editor.mc, makeWav ("b.wav", 2.0));
    ASSERT_EQ (files.openFileCount(), 2);

    finished = false;
    ASSERT_TRUE (saveAsMp3 (editor, input, final, saved));

    // The chooser's own question about a file that exists, then the editor's
    // about the file being open; nothing is written before the answers.
    auto* exists = waitForFocusedBox (input, "File already exists");
    ASSERT_NE (exists, nullptr) << "boxes up: " << describe (showingBoxes());
    input.press (XK_Return); // Overwrite
    auto* open = waitForFocusedBox (input, "File is open");
    ASSERT_NE (open, nullptr) << "boxes up: " << describe (showingBoxes());
    EXPECT_TRUE (open->getDescription().contains ("final.mp3 is open in Wavelot as another document."))
        << open->getDescription();
    EXPECT_FALSE (finished);
    EXPECT_NEAR (secondsIn (editor.mc, final), 1.0, 0.1);
    input.press (XK_Return); // Replace
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return finished; }, 20000));
    ASSERT_TRUE (savedOk);
    EXPECT_NEAR (secondsIn (editor.mc, final), 2.0, 0.1);

    // The list: the first document untitled and changed, the second the file.
    EXPECT_EQ (files.fileListRow (0).name, "final (earlier)");
    EXPECT_TRUE (files.fileListRow (0).modified);
    EXPECT_EQ (files.fileListRow (1).name, "final.mp3");
    EXPECT_FALSE (files.fileListRow (1).modified);

    // Opening the file again (File > Open, a second start, a drop) reaches
    // the document that holds what the file holds.
    files.switchToFile (0);
    bool opened = false;
    files.openFile (final, [&] { opened = true; });
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return opened; }, 20000));
    EXPECT_EQ (files.currentFileIndex(), 1);
    EXPECT_EQ (files.openFileCount(), 2);
    EXPECT_NEAR (editor.mc.getDocument().getLength() / editor.mc.getDocument().getSampleRate(), 2.0, 0.1);

    // Save (Ctrl+S) on the earlier document asks for a name: the old audio is not written back.
    files.switchToFile (0);
    finished = false;
    files.save (saved);
    SaveOptions* options = nullptr;
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return (options = findOnDesktop<SaveOptions>()) != nullptr; }, 5000));
    ASSERT_TRUE (windowHasFocus (*options));
    input.press (XK_Escape);
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return finished; }, 5000));
    EXPECT_FALSE (savedOk);
    EXPECT_NEAR (secondsIn (editor.mc, final), 2.0, 0.1);
    EXPECT_TRUE (showingBoxes().empty()) << describe (showingBoxes());
    closeEverything();
}
