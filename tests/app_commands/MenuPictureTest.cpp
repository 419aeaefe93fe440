// The real main window's menus, open, saved as PNG pictures for a person to
// look at (screenshots in the build folder), and the keys and menus as the
// main component wires them.
#include "tests/app/AppFixture.h"
#include "app/FilesController.h"

#include "app/MainCommands.h"
#include "app/WavelotApplication.h"
#include "support/Pictures.h"
#include "ui/CommandIds.h"

#include <typeinfo>

using wavelot::test::pumpFor;
using wavelot::test::pumpUntil;

namespace
{
// The folder is made under the current working directory, so where the pictures land depends on
// where the tests are started.
juce::File screenshotFile (const juce::String& name)
{
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
    folder.createDirectory();
    return folder.getChildFile (name);
}

/** The open popup menu's window (the framework's own menu window class), if any. */
juce::Component* openMenuWindow (const juce::Component&)
{
    auto& desktop = juce::Desktop::getInstance();

    // The search starts at the highest index, the front of the desktop. The dereference makes
    // typeid give the window's real class. The text of that name differs between compilers, so
    // only a part of it is compared.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c->isShowing() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;

    return nullptr;
}

/** Opens a menu and takes its picture at once. The menu window is made
    when the menu is shown; it is drawn before any message is handled,
    because other tests' windows on the same display may take the focus,
    and a menu closes itself when its program loses the focus. */
juce::Image pictureOfMenu (const juce::Component& mainWindow, const std::function<void()>& open, int& height)
{
    // A menu left open by an earlier call would be found in place of the new one, so it is
    // dismissed and waited for first.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return openMenuWindow (mainWindow) == nullptr; }, 2000);

    // The callback has to show the menu before it returns, because the search that follows handles
    // no messages.
    open();
    auto* menu = openMenuWindow (mainWindow);

    // height is left as it was here; the invalid image is what makes writePicture report the
    // failure.
    if (menu == nullptr)
        return {};

    height = menu->getHeight();
    return menu->createComponentSnapshot (menu->getLocalBounds());
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    // A failed ASSERT returns from this function only; the test that called it goes on.
    ASSERT_TRUE (image.isValid());

    const auto file = wavelot::test::writePng (image, screenshotFile (name));
    ASSERT_TRUE (file.existsAsFile());
    // A size above 1000 bytes tells a drawn menu from a file that holds next to nothing.
    EXPECT_GT (file.getSize(), 1000);
}

class MenuPictureTest : public app_test::MainComponentTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        look.applyColours();
        // The framework keeps only a pointer to the default look and does not own it, so TearDown
        // has to reset it while the member still exists.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    void TearDown() override
    {
        // The order matters: menus are dismissed, messages are pumped so that their windows can go
        // while the look is still set, and only then is the default look taken away.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (50);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    WavelotLook look;
};
} // namespace

TEST_F (MenuPictureTest, TheOpenFileMenuAndTheRightClickMenu)
{
    const auto audio = makeWav ("call.wav", 3.0);
    WavelotApplication::MainWindow window ("Wavelot");
    auto& mc = *window.mainComponent;

    ASSERT_NE (mc.getMenuBar(), nullptr);
    EXPECT_EQ (mc.getMenuBar()->getBounds(), juce::Rectangle<int> (0, 0, 1100, 22)) << "the bar is the content's top strip";
    EXPECT_EQ (mc.getWidth(), 1100);
    EXPECT_EQ (mc.getHeight(), 680);
    EXPECT_EQ (window.getMenuBarComponent(), nullptr) << "no second bar on the window";

    mc.getFiles().openFile (audio, nullptr);
    // The file finishes loading in a later message, and a selection needs a loaded document.
    ASSERT_TRUE (pumpUntil ([&] { return mc.getDocument().isLoaded(); }));
    // Selects the second from 1 to 2 of the three-second file, at 44100 samples per second.
    mc.getDocument().setSelectionStart (44100);
    mc.getDocument().setSelectionEnd (88200);
    // Listeners hear of the selection through this asynchronous message, and the pumping after it
    // lets it arrive before a menu is pictured.
    mc.getDocument().sendChangeMessage();
    pumpFor (100);

    auto* bar = mc.getMenuBar();
    int height = 0;
    writePicture (pictureOfMenu (window, [bar] { bar->showMenu (0); }, height), "file-menu.png");
    EXPECT_GT (height, 300);

    // Calls the view's callback directly, which opens the menu without a simulated mouse click.
    writePicture (pictureOfMenu (window, [&mc] { mc.getWaveformView().onContextMenu(); }, height), "edit-view-menu.png");
    EXPECT_GT (height, 300) << "eighteen items and a submenu";
}

TEST_F (MenuPictureTest, KeysReachCommandsAnywhereInTheMainComponent)
{
    const auto audio = makeWav ("call.wav", 2.0);
    MainComponent mc (true);
    app_test::openNow (mc, audio);

    auto* keys = mc.getCommands().getCommandManager().getKeyMappings();
    mc.getDocument().setSelectionStart (0);
    mc.getDocument().setSelectionEnd (44100);

    // The key is sent as if pressed in the waveform view, and the undo below as if pressed in the
    // main component; both must reach the same commands. Keeping samples 0 to 44100 of 88200
    // leaves exactly one second, hence 0:01.000.
    EXPECT_TRUE (keys->keyPressed (juce::KeyPress ('t', juce::ModifierKeys::ctrlModifier, 0), &mc.getWaveformView()));
    EXPECT_EQ (mc.getDocument().getLength(), 44100);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Trimmed to 0:01.000");

    EXPECT_TRUE (keys->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), &mc));
    EXPECT_EQ (mc.getDocument().getLength(), 88200);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Undo");

    // A key mapped to a disabled command counts as not handled, so keyPressed returns false.
    EXPECT_FALSE (keys->keyPressed (juce::KeyPress (juce::KeyPress::F3Key), &mc))
        << "Repeat Last Command waits for the effects: greyed out";
}

TEST_F (MenuPictureTest, AKeysFileNamingAFeaturesCommandIsAppliedAtStartUp)
{
    // The features register their commands when the main component is
    // made; keys.xml, which may only name registered commands, is read after.
    keysFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<KEYMAPPINGS basedOnDefaults=\"1\">\r\n"
                                "  <MAPPING commandId=\"cd\" description=\"Invert\" key=\"ctrl + G\"/>\r\n"
                                "</KEYMAPPINGS>\r\n");
    const auto audio = makeWav ("call.wav", 1.0);

    {
        // keys.xml has to be in place before this line, because it is read while the main
        // component is being made. The cd in the file is hexadecimal for 205, the id of Invert.
        MainComponent mc (true);
        app_test::openNow (mc, audio);
        auto* keys = mc.getCommands().getCommandManager().getKeyMappings();
        const juce::KeyPress ctrlG ('g', juce::ModifierKeys::ctrlModifier, 0);
        EXPECT_EQ (keys->findCommandForKeyPress (ctrlG), CommandIds::invert);
        EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('s', 0, 0)), CommandIds::splitAtCursor)
            << "the other keys keep their defaults";

        EXPECT_TRUE (keys->keyPressed (ctrlG, &mc));
        // Finding the mapping does not prove that the command ran; the single undo entry does.
        EXPECT_EQ (mc.getDocument().getUndoNames().size(), 1) << "Ctrl+G inverts the file";
    }

    // Removed after the main component is gone, so that later tests start with the default keys.
    keysFile().deleteFile();
}

TEST_F (MenuPictureTest, CommandWindowsToggleAndTheirTicksFollow)
{
    const auto audio = makeWav ("call.wav", 2.0);
    MainComponent mc (true);
    app_test::openNow (mc, audio);
    auto& commands = mc.getCommands();
    // Asks for the command's info again on each call, so the answer reflects the window's state at
    // that moment and not a stored tick.
    const auto ticked = [&] (int id)
    {
        juce::ApplicationCommandInfo info (id);
        commands.getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    };

    commands.getCommandManager().invokeDirectly (CommandIds::cueList, false);
    ASSERT_NE (commands.getWindows().getCueListWindow(), nullptr);
    EXPECT_EQ (commands.getWindows().getCueListWindow()->getName(), "Cue List");
    EXPECT_TRUE (ticked (CommandIds::cueList));
    // Running the command a second time removes the cue list at once, so no pumping is needed
    // here. Its close button, tried next, works through a later message.
    commands.getCommandManager().invokeDirectly (CommandIds::cueList, false);
    EXPECT_EQ (commands.getWindows().getCueListWindow(), nullptr);
    EXPECT_FALSE (ticked (CommandIds::cueList));

    commands.getCommandManager().invokeDirectly (CommandIds::cueList, false);
    commands.getWindows().getCueListWindow()->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([&] { return commands.getWindows().getCueListWindow() == nullptr; })) << "closed from a later message";

    commands.getCommandManager().invokeDirectly (CommandIds::undoHistory, false);
    EXPECT_TRUE (ticked (CommandIds::undoHistory));
    // Unlike the cue list, the undo history window lives on when it is toggled off, so its tick
    // has to follow visibility and not mere existence.
    commands.getCommandManager().invokeDirectly (CommandIds::undoHistory, false);
    EXPECT_FALSE (ticked (CommandIds::undoHistory));
    ASSERT_NE (commands.getWindows().getUndoHistoryWindow(), nullptr) << "hidden, not destroyed";

    // Starts without a file, so that what is read below can only come from closing the window.
    keysFile().deleteFile();
    commands.getCommandManager().invokeDirectly (CommandIds::keyboardShortcuts, false);
    ASSERT_NE (commands.getWindows().getKeysWindow(), nullptr);
    EXPECT_TRUE (mc.getTransportPanel().getStatus().endsWith ("Changes are kept when you close this window."));
    commands.getCommandManager().getKeyMappings()->addKeyPress (CommandIds::tempAudioFolder, juce::KeyPress ('t', juce::ModifierKeys::ctrlModifier
                                                                                         | juce::ModifierKeys::shiftModifier, 0));
    commands.getWindows().getKeysWindow()->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([&] { return commands.getWindows().getKeysWindow() == nullptr; }));
    // Closing the window is what writes the file. 23a is hexadecimal for 570, the id of the
    // command that was just given a key.
    EXPECT_TRUE (keysFile().loadFileAsString().contains ("commandId=\"23a\""));
    keysFile().deleteFile();
}
