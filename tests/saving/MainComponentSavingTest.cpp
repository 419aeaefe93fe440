// The save prompts in the editor itself: closing a changed file from the
// file list (the files controller over the fake services), and quitting the
// application with changed files (the real main window), answered in the
// framework's real boxes.
#include "SavingTestSupport.h"
#include "app/FilesController.h"
#include "tests/app_commands/FakeServices.h"

#include "ui/Palette.h"
#include "app/WavelotApplication.h"
#include "support/ApplicationObject.h"
#include "document/AudioFileWriter.h"
#include "support/Scratch.h"
#include "support/TestDisplay.h"
#include "support/AlertBoxes.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using saving_test::Outcome;
using wavelot::test::pumpUntil;

namespace
{
// Two cases answer real alert boxes by pressing their buttons, and each case then looks at what
// became of the open documents and the files on disk. The fixture writes WAV files of 22050 frames
// to a scratch folder, and openAndChange opens one and cuts 2205 frames, so the document counts as
// modified and a save shows as a shorter file. Opening, asking and closing finish on the message
// loop, so the cases pump messages until a condition holds before they check the result. The quit
// case does the same through a whole application object with its main window.
struct Editor : ::testing::Test
{
    juce::File folder = wavelot::test::makeScratchSubfolder ("editor");

    void SetUp() override
    {
        wavelot::test::prepareTestDisplay();
        setPalette (false);
    }

    juce::File makeWav (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        juce::String error;
        // A non-fatal check, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE (writeBufferToFile (file, saving_test::makeTones (2, 22050, 44100.0), 22050, 44100.0,
                                        exportPresets()[0], error));
        return file;
    }

    /** Opens the file and deletes its first tenth of a second, through the
        road of edits the files were given. */
    static void openAndChange (FilesController& files, EditApplier& edits, const juce::File& file)
    {
        bool opened = false;
        files.openFile (file, [&opened] { opened = true; });
        // A fatal failure here ends only this helper; the calling case goes on after it.
        ASSERT_TRUE (pumpUntil ([&] { return opened; }));
        ASSERT_TRUE (files.getDocument().isLoaded());
        // A tenth of the 22050 frames goes, 0.05 s at 44100 Hz, which leaves 19845.
        edits.applyEdit (files.getDocument(), [&files] { files.getDocument().deleteRange (0, 2205); });
        ASSERT_TRUE (files.getDocument().isModified());
    }

    static void openAndChange (app_test::FilesOverFakes& editor, const juce::File& file)
    {
        openAndChange (editor.files, editor.fake.edits, file);
    }

    static void openAndChange (MainComponent& mc, const juce::File& file)
    {
        // The main component is its own edit applier, so it is passed twice, once for its files
        // and once for its edits.
        openAndChange (mc.getFiles(), mc, file);
    }
};
} // namespace

TEST_F (Editor, ClosingAChangedFileAsksFirst)
{
    app_test::FilesOverFakes editor;
    auto& files = editor.files;
    const auto file = makeWav ("Take.wav");
    openAndChange (editor, file);
    const auto sizeBefore = file.getSize();

    // Cancel: still open, still changed.
    editor.fileList.onClose (0);
    auto* box = wavelot::test::waitForAlertBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Save changes?");
    EXPECT_TRUE (files.getDocument().isLoaded());
    wavelot::test::pressAlertButton (*box, "Cancel");
    // The condition never holds, so this is a plain wait with messages running: a close that
    // wrongly followed Cancel would show up before the checks.
    pumpUntil ([] { return false; }, 100);
    EXPECT_TRUE (files.getDocument().isLoaded());
    EXPECT_TRUE (files.getDocument().isModified());

    // Save: written in place, then closed.
    files.closeFileAt (0);
    box = wavelot::test::waitForAlertBox();
    ASSERT_NE (box, nullptr);
    wavelot::test::pressAlertButton (*box, "Save");
    ASSERT_TRUE (pumpUntil ([&] { return ! files.getDocument().isLoaded(); }));
    EXPECT_EQ (editor.fake.status.status, "Closed");
    EXPECT_LT (file.getSize(), sizeBefore);
    EXPECT_EQ (saving_test::readerFor (file)->lengthInSamples, 22050 - 2205);

    // Don't Save: closed, the file as it was.
    openAndChange (editor, file);
    // The saved file now has 19845 frames, and the document just opened was cut again to 17640.
    // Don't Save has to drop that second cut.
    const auto sizeSaved = file.getSize();
    files.closeFileAt (0);
    box = wavelot::test::waitForAlertBox();
    ASSERT_NE (box, nullptr);
    wavelot::test::pressAlertButton (*box, "Don't Save");
    ASSERT_TRUE (pumpUntil ([&] { return ! files.getDocument().isLoaded(); }));
    EXPECT_EQ (file.getSize(), sizeSaved);
}

TEST_F (Editor, CueAtTheVeryEndSurvivesSaveAndReopen)
{
    app_test::FilesOverFakes editor;
    auto& files = editor.files;
    const auto file = makeWav ("Marked.wav");
    openAndChange (editor, file);
    // Taken after the cut, so it is 19845, one past the last sample.
    const auto end = files.getDocument().getLength();
    files.getDocument().addCue (1000);
    files.getDocument().addCue (end);

    Outcome outcome;
    files.save (outcome.saver());
    ASSERT_TRUE (outcome.saved);
    // Closed first, so that the cues checked below come from the file and not from a document
    // still in memory.
    files.closeCurrentFile();

    bool opened = false;
    files.openFile (file, [&opened] { opened = true; });
    ASSERT_TRUE (pumpUntil ([&] { return opened; }));
    ASSERT_EQ (files.getDocument().getCues().size(), 2u);
    EXPECT_EQ (files.getDocument().getCues()[0].position, 1000);
    EXPECT_EQ (files.getDocument().getCues()[1].position, end);
    EXPECT_EQ (files.getDocument().getLength(), end);
}

// This one ends the message loop, as a quit does: like every case here it
// runs in a process of its own under ctest.
TEST_F (Editor, QuitAsksAboutEachChangedFileAndCancelKeepsItRunning)
{
    WavelotLook look;
    // The look must outlive the windows that draw with it. The inner block ends before the default
    // is taken back.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        const auto application = wavelot::test::makeApplicationObject<WavelotApplication>();
        auto& app = *application;
        app.mainWindow = std::make_unique<WavelotApplication::MainWindow> ("Wavelot");
        auto& mc = *app.mainWindow->mainComponent;
        openAndChange (mc, makeWav ("First.wav"));
        // Opened last, so this is the current file when the first quit is requested; the quit must
        // go back to the file at index 0 and ask about that one first.
        openAndChange (mc, makeWav ("Second.wav"));
        auto* messages = juce::MessageManager::getInstance();

        // Cancel at the first prompt, then at the second.
        for (int cancelAt = 0; cancelAt < 2; ++cancelAt)
        {
            app.systemRequestedQuit();
            auto* box = wavelot::test::waitForAlertBox();
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (mc.getFiles().currentFileIndex(), 0);
            if (cancelAt == 1)
            {
                wavelot::test::pressAlertButton (*box, "Don't Save");
                // Waits for the second file to become current, so that the next box looked for is
                // the one about that file.
                ASSERT_TRUE (pumpUntil ([&] { return mc.getFiles().currentFileIndex() == 1; }));
                box = wavelot::test::waitForAlertBox();
                ASSERT_NE (box, nullptr);
            }
            wavelot::test::pressAlertButton (*box, "Cancel");
            pumpUntil ([] { return false; }, 100);
            EXPECT_FALSE (messages->hasStopMessageBeenSent()) << cancelAt;
            EXPECT_EQ (mc.getFiles().openFileCount(), 2);
            // A Don't Save given before the Cancel leaves its file open and changed, so the next
            // quit asks about both again, starting from the first.
            mc.getFiles().switchToFile (0);
        }

        // Two Don't Saves quit.
        app.systemRequestedQuit();
        wavelot::test::pressAlertButton (*wavelot::test::waitForAlertBox(), "Don't Save");
        ASSERT_TRUE (pumpUntil ([&] { return mc.getFiles().currentFileIndex() == 1; }));
        wavelot::test::pressAlertButton (*wavelot::test::waitForAlertBox(), "Don't Save");
        EXPECT_TRUE (pumpUntil ([&] { return messages->hasStopMessageBeenSent(); }));

        // The window goes before the application object that owns it and while the look is still
        // the default.
        app.mainWindow.reset();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
