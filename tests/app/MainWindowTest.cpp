// The real main window with a file, in both themes, saved as PNG pictures
// for a person to look at (tests/screenshots in the build folder).
#include "tests/app/AppFixture.h"
#include "app/FilesController.h"
#include "support/AlertBoxes.h"
#include "support/Pictures.h"

#include "app/AudioDeviceSettings.h"
#include "app/WavelotApplication.h"
#include "support/ApplicationObject.h"
#include "document/TempFolder.h"

using wavelot::test::pumpUntil;

namespace
{
// The folder is made below the current working directory, so where the pictures go depends on
// where the test is started.
juce::File screenshotFolder()
{
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
    folder.createDirectory();
    return folder;
}

// Runs the whole window once in one theme. The look is declared outside the inner block, so it
// outlives the window that draws with it, and the default look is taken back before the look
// itself is destroyed.
void showAndShoot (bool dark, const juce::File& audio, const juce::String& pictureName)
{
    WavelotLook look;
    setPalette (dark);
    look.applyColours();
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        WavelotApplication::MainWindow window ("Wavelot");
        auto& mc = *window.mainComponent;

        EXPECT_TRUE (window.isVisible());
        EXPECT_EQ (window.getName(), "Wavelot");
        EXPECT_EQ (mc.getWidth(), 1100);
        EXPECT_EQ (mc.getHeight(), 680);
        EXPECT_FALSE (mc.isHeadless());

        mc.getFiles().openFile (audio, nullptr);
        // Opening goes on after openFile returns, so the test waits for both the loaded document
        // and the title that names it.
        ASSERT_TRUE (pumpUntil ([&] { return mc.getDocument().isLoaded() && window.getName() == "call.wav - Wavelot"; }));
        EXPECT_EQ (mc.getFiles().openFileCount(), 1);
        EXPECT_EQ (mc.getFiles().fileListRow (0).name, "call.wav");
        EXPECT_TRUE (mc.getTransportPanel().getStatus().startsWith ("Opened call.wav  ("));

        // A selection and a cursor, so the picture shows them.
        mc.getDocument().setSelectionStart (44100);
        // At 44.1 kHz the selection runs from 1 s to 2 s, well inside the 4 s file.
        mc.getDocument().setSelectionEnd (2 * 44100);
        mc.getDocument().setCursor (44100);
        mc.getDocument().sendChangeMessage();
        // The change message is delivered by the message loop, so without this pump the snapshot
        // could miss the selection and the cursor.
        wavelot::test::pumpFor (200);

        const auto image = mc.createComponentSnapshot (mc.getLocalBounds());
        // Palette::window belongs to the palette set at the top, so this shows that the picture
        // has the requested theme.
        EXPECT_EQ (image.getPixelAt (2, 60), Palette::window);

        const auto file = wavelot::test::writePng (image, screenshotFolder().getChildFile (pictureName));
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_GT (file.getSize(), 1000);

        // The device settings window: fixed size, closed with Escape. (Its exact
        // size depends on the window manager's frame, which a bare test display lacks.)
        showAudioDeviceSettingsWindow (mc.getPlayback(), mc);
        juce::DialogWindow* dialog = nullptr;
        // The result is not checked here because the null test below reports a timeout. Matching
        // by name as well as type keeps other dialogs out.
        pumpUntil ([&]
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* d = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (d->getName() == "Audio Device Settings")
                        dialog = d;
            return dialog != nullptr;
        }, 3000);
        ASSERT_NE (dialog, nullptr);
        auto* settings = dynamic_cast<AudioDeviceSettings*> (dialog->getContentComponent());
        ASSERT_NE (settings, nullptr);
        // Compares two booleans, so it holds on machines with and without sound: an output device
        // needs an empty explanation, no device needs a text.
        EXPECT_EQ (settings->getExplanation().isEmpty(), mc.getPlayback().hasOutputDevice())
            << "without an output the window says why nothing is listed";
        EXPECT_FALSE (dialog->isResizable());
        // The call goes through the Component base, where keyPressed is public; being virtual, it
        // still runs the dialog's own handler.
        EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        // One top-level window left means that only the main window remains. The settings use its
        // playback, so they should be gone before the block ends.
        pumpUntil ([] { return juce::TopLevelWindow::getNumTopLevelWindows() == 1; }, 3000);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace

using app_test::MainComponentTest;

TEST_F (MainComponentTest, MainWindowWithAFileInTheDarkAndTheLightTheme)
{
    const auto audio = makeWav ("call.wav", 4.0, 44100.0, 2);
    showAndShoot (true, audio, "main-window-dark.png");
    showAndShoot (false, audio, "main-window-light.png");
}

TEST_F (MainComponentTest, ASecondStartsFileOpensInTheRunningWindow)
{
    const auto audio = makeWav ("second start.wav", 1.0);
    const auto folderOnly = folder.getFullPathName();

    const auto application = wavelot::test::makeApplicationObject<WavelotApplication>();
    auto& app = *application;
    // The main window is still null at this point, so the call must cope without one.
    app.anotherInstanceStarted ("\"" + audio.getFullPathName() + "\"");   // no window yet: nothing

    app.mainWindow = std::make_unique<WavelotApplication::MainWindow> ("Wavelot");
    auto& mc = *app.mainWindow->mainComponent;

    app.anotherInstanceStarted ("second start.wav");   // relative: ignored
    app.anotherInstanceStarted (folderOnly);           // a folder: ignored
    // Neither name may have added a file, not even one that is still to be loaded.
    EXPECT_EQ (mc.getFiles().openFileCount(), 0);

    // The quotes keep the path with its space together, and the blanks around them must not
    // matter.
    app.anotherInstanceStarted ("  \"" + audio.getFullPathName() + "\" ");

    // The ignored names were told in boxes: the file waits until they are closed.
    while (auto* box = wavelot::test::waitForAlertBox (1000))
    {
        EXPECT_FALSE (mc.getDocument().isLoaded()) << "the file opened under a box";
        // Closing may delete the box, so it is watched through a SafePointer: either null or no
        // longer showing counts as closed. Without this wait the next pass could find the same box
        // again. The loop ends when no further box turns up in time.
        juce::Component::SafePointer<juce::Component> shown (box);
        wavelot::test::pressAlertButton (*box, "OK");
        ASSERT_TRUE (pumpUntil ([&] { return shown == nullptr || ! shown->isShowing(); }));
    }
    ASSERT_TRUE (pumpUntil ([&] { return mc.getDocument().isLoaded(); }));
    EXPECT_EQ (mc.getDocument().getFile(), audio);

    // The window goes while the application object still exists; mc refers into it and must not be
    // used after this.
    app.mainWindow.reset();
}

TEST (MainWindow, StartUpRemovesWhatAnEarlierRunLeftBehind)
{
    // The orphan is put into the real temporary audio folder, the one the start-up clean-up works
    // on, before any component is made.
    const auto folder = tempAudioFolder();
    const auto orphan = folder.getChildFile ("0123abcd-0123-4123.ch0.raw");
    ASSERT_TRUE (orphan.replaceWithText ("left by a crash"));

    {
        // A headless component (the test switches) leaves the folder alone.
        MainComponent headless (true);
        // The clean-up need not happen inside the constructor, so the message loop runs for a
        // while before the file's survival counts as proof.
        wavelot::test::pumpFor (100);
        EXPECT_TRUE (orphan.exists());
    }

    WavelotApplication::MainWindow window ("Wavelot");
    // Removal may come some time after the window is made, so the test polls the disk instead of
    // checking once.
    EXPECT_TRUE (pumpUntil ([&]() -> bool { return ! orphan.exists(); }));
}
