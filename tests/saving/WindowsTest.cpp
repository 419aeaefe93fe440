// The save roads' questions as real windows: the framework's asynchronous
// boxes, the options dialog, its own file chooser and the About dialog. Each
// call returns before the user answers; the answers come through the callbacks.
#include "SavingTestSupport.h"

#include "app/AboutComponent.h"
#include "app/JuceSaveUi.h"
#include "ui/Palette.h"
#include "app/SaveOptions.h"
#include "ui/WavelotLook.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

using namespace saving_test;

namespace
{
// Gives each test a real JuceSaveUi on a test display. The ui is built from the owner, the alert
// queue and the chooser slot, so it is declared last and destroyed first.
struct Windows : ::testing::Test
{
    WavelotLook look;
    juce::Component owner;
    AlertQueue alerts;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<JuceSaveUi> ui;

    void SetUp() override
    {
        // The display has to be ready before any window opens, and the look is installed before
        // the ui exists so that the boxes are drawn with it.
        wavelot::test::prepareTestDisplay();
        setPalette (true);
        look.applyColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        owner.setSize (800, 600);
        ui = std::make_unique<JuceSaveUi> (owner, alerts, chooser);
    }

    void TearDown() override
    {
        // The ui goes before the chooser slot it was given. Pumping then delivers what closing has
        // posted while the look is still installed, and only after that is the default look given
        // back, before the look member is destroyed.
        ui.reset();
        chooser.reset();
        pumpMessages();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The text buttons of a box, in the order they were added. */
    static std::vector<juce::TextButton*> buttonsOf (juce::Component& box)
    {
        std::vector<juce::TextButton*> buttons;
        // Looks at direct children only; a button nested deeper in the box would not be found.
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (button);
        return buttons;
    }

    static juce::TextButton* buttonOf (juce::Component& box, const juce::String& text)
    {
        // Returns the first button whose text matches exactly, or null, so callers either check
        // the result or have already checked the labels.
        for (auto* button : buttonsOf (box))
            if (button->getButtonText() == text)
                return button;
        return nullptr;
    }

    static void pressEscape (juce::Component& window)
    {
        // Calls the key handler directly, so the window needs no keyboard focus on the test
        // display.
        window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    template <typename Type>
    static Type* findOnDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();
        // Walks from the highest index down, which reaches the frontmost window first. Null means
        // that no such window is on the desktop, and the tests use that as proof that a box has
        // closed.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* found = dynamic_cast<Type*> (desktop.getComponent (i)))
                return found;
        return nullptr;
    }
};
} // namespace

TEST_F (Windows, SaveChangesBoxMapsItsThreeButtons)
{
    struct Case { const char* button; SaveUi::Answer answer; };
    // Each button gets a fresh box, so a callback or window left over from one case would show up
    // in the next.
    for (auto c : { Case { "Save", SaveUi::Answer::save }, Case { "Don't Save", SaveUi::Answer::dontSave },
                    Case { "Cancel", SaveUi::Answer::cancel } })
    {
        int calls = 0;
        auto answer = SaveUi::Answer::cancel;
        ui->askSaveChanges ("Save changes to Take.wav before closing it?", [&] (SaveUi::Answer a) { ++calls; answer = a; });
        // Nothing may be answered inside the call itself; the box is looked up only after pumping.
        EXPECT_EQ (calls, 0);
        pumpMessages();

        auto* box = findOnDesktop<juce::AlertWindow>();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Save changes?");
        const auto buttons = buttonsOf (*box);
        ASSERT_EQ (buttons.size(), 3u);
        EXPECT_EQ (buttons[0]->getButtonText(), "Save");
        EXPECT_EQ (buttons[1]->getButtonText(), "Don't Save");
        EXPECT_EQ (buttons[2]->getButtonText(), "Cancel");

        // triggerClick only posts the click, so the answer arrives during the following pump.
        buttonOf (*box, c.button)->triggerClick();
        pumpMessages();
        // The answer variable starts as Cancel, so in the Cancel case it is this count that proves
        // the callback ran. It also catches a callback that runs twice.
        EXPECT_EQ (calls, 1) << c.button;
        EXPECT_EQ (answer, c.answer) << c.button;
        EXPECT_EQ (findOnDesktop<juce::AlertWindow>(), nullptr);
    }

    // A box closed without a choice counts as Cancel.
    int calls = 0;
    // Starts as Save so that the expected Cancel can only have come from the callback.
    auto answer = SaveUi::Answer::save;
    ui->askSaveChanges ("Save changes?", [&] (SaveUi::Answer a) { ++calls; answer = a; });
    pumpMessages();
    // Ends the modal state with result 0, the value for a box dismissed without any button.
    findOnDesktop<juce::AlertWindow>()->exitModalState (0);
    pumpMessages();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (answer, SaveUi::Answer::cancel);
}

TEST_F (Windows, ReplaceBoxAnswersYesOnlyForReplace)
{
    for (bool replace : { true, false })
    {
        int calls = 0;
        // Starts as the opposite of the expected answer, so a callback that never runs fails this
        // check as well as the count.
        bool answer = ! replace;
        ui->confirmReplace (juce::File ("/tmp/final.mp3"), [&] (bool r) { ++calls; answer = r; });
        pumpMessages();
        auto* box = findOnDesktop<juce::AlertWindow>();
        ASSERT_NE (box, nullptr);
        ASSERT_NE (buttonOf (*box, replace ? "Replace" : "Cancel"), nullptr);
        buttonOf (*box, replace ? "Replace" : "Cancel")->triggerClick();
        pumpMessages();
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (answer, replace);
    }
}

TEST_F (Windows, OptionsDialogHandsOverTheChosenFormatOrCancels)
{
    SaveUi::OptionsRequest request;
    request.title = "Save As";
    request.message = "Save the file as:";
    request.startFormat = exportPresets()[5];
    request.sourceRate = 44100.0;
    request.sourceChannels = 2;
    // Ten seconds of audio at the source rate: 441000 / 44100.
    request.length = 441000;

    int calls = 0;
    bool chosen = false;
    ExportFormat format;
    // The dialog is up as soon as this returns true, so the window is inspected without pumping
    // first.
    ASSERT_TRUE (ui->chooseExportOptions (request, [&] (bool c, const ExportFormat& f) { ++calls; chosen = c; format = f; }));
    EXPECT_EQ (calls, 0);

    auto* window = ui->getOptionsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Save As");
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isCurrentlyModal());
    auto* panel = dynamic_cast<SaveOptions*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 480);
    // Eleven steps of 29 on a base of 128 give 447 pixels.
    EXPECT_EQ (panel->getHeight(), 128 + 29 * 11);

    // Switching to VBR takes the bitrate row away and a quality row in: the
    // panel and its window stay fitted.
    panel->getList (SaveOptions::List::encoding).setSelectedId (2, juce::sendNotificationSync);
    // One row replaces another, so the height stays at 447.
    EXPECT_EQ (panel->getHeight(), 128 + 29 * 11);
    panel->getList (SaveOptions::List::format).setSelectedId (3, juce::sendNotificationSync);
    // Four rows fewer than before: 128 + 29 * 7 = 331. The window must shrink with its content,
    // which the next two checks compare. The synchronous notification means the new layout is in
    // place by the time setSelectedId returns.
    EXPECT_EQ (panel->getHeight(), 128 + 29 * 7);
    EXPECT_EQ (window->getBounds().getHeight(), panel->getHeight());
    EXPECT_EQ (window->getBounds().getWidth(), 480);
    // Goes back to the first format and encoding, so that the bitrate list applies again before a
    // bitrate is picked.
    panel->getList (SaveOptions::List::format).setSelectedId (2, juce::sendNotificationSync);
    panel->getList (SaveOptions::List::encoding).setSelectedId (1, juce::sendNotificationSync);

    // In this list the item id is the bitrate itself: id 128 comes back as 128 kbps in the format
    // and in its label.
    panel->getList (SaveOptions::List::bitrate).setSelectedId (128, juce::sendNotificationSync);
    panel->getChooseButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (chosen);
    EXPECT_EQ (format.kbps, 128);
    EXPECT_EQ (format.label, "MP3 128 kbps CBR, 44.1 kHz, stereo");
    EXPECT_EQ (ui->getOptionsWindow(), nullptr);

    // Escape closes it without a choice.
    ASSERT_TRUE (ui->chooseExportOptions (request, [&] (bool c, const ExportFormat&) { ++calls; chosen = c; }));
    // The count carries on from the first dialog, so it must reach 2, and chosen is still true
    // from there, so only the callback can make it false.
    pressEscape (*ui->getOptionsWindow());
    pumpMessages();
    EXPECT_EQ (calls, 2);
    EXPECT_FALSE (chosen);
    EXPECT_EQ (ui->getOptionsWindow(), nullptr);
}

TEST_F (Windows, SaveChooserIsTheFrameworksOwn)
{
    int calls = 0;
    // A path that no answer would give. The default File expected at the end therefore shows that
    // cancelling did call back.
    juce::File result ("/not/answered");
    const auto initial = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Take.mp3");
    ui->chooseSaveFile ("Save As", initial, "*.mp3", [&] (const juce::File& f) { ++calls; result = f; });
    EXPECT_EQ (calls, 0);
    // The ui fills the fixture's own pointer, which it received by reference, so the chooser
    // outlives the call that opened it.
    ASSERT_NE (chooser, nullptr); // kept in the owner's one chooser slot
    pumpMessages();

    auto* box = findOnDesktop<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr);
    // Dismisses the box with result 0, as cancelling does.
    box->exitModalState (0);
    pumpMessages();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (result, juce::File());
}

TEST_F (Windows, AboutDialogOpensAndCloses)
{
    showAboutBox (&owner);
    pumpMessages();

    // Searched by window type and then by content, since the call returns no handle to the dialog.
    auto* window = findOnDesktop<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "About Wavelot");
    EXPECT_FALSE (window->isResizable());
    auto* about = dynamic_cast<AboutComponent*> (window->getContentComponent());
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getWidth(), 560);
    EXPECT_EQ (about->getHeight(), 620);
    EXPECT_EQ (window->getHeight(), 620);

    // The click is posted, so the dialog is gone only after the pump.
    about->closeButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (findOnDesktop<juce::DialogWindow>(), nullptr);

    // Escape closes it like Close.
    showAboutBox (nullptr);
    pumpMessages();
    window = findOnDesktop<juce::DialogWindow>();
    // The second dialog is opened without an owner component and must still come up.
    ASSERT_NE (window, nullptr);
    // Sent to the window and not to the About panel, so it is the window's own key handling that
    // closes it.
    pressEscape (*window);
    pumpMessages();
    EXPECT_EQ (findOnDesktop<juce::DialogWindow>(), nullptr);
}
