// Dialogs that ask for a typed name take the typing at once: the text field
// has the keyboard focus as soon as the dialog shows, without a click.
#include "tests/app/AppFixture.h"
#include "app/FilesController.h"

#include "editview/CueListComponent.h"
#include "ui/TypedPathBox.h"

using app_test::MainComponentTest;
using app_test::openNow;

namespace
{
// The first match in the desktop's order wins, so a dialog of the same type left open by an
// earlier step would be returned in place of the new one. Null means there is none, which callers
// must check.
template <typename Type>
Type* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<Type*> (desktop.getComponent (i)))
            return found;
    return nullptr;
}

// Searches depth first and tests c itself before its children, so it does not matter how deep the
// dialog nests its browser.
juce::FileBrowserComponent* findBrowser (juce::Component& c)
{
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
        return browser;
    for (auto* child : c.getChildren())
        if (auto* browser = findBrowser (*child))
            return browser;
    return nullptr;
}

/** Waits until the field holds the focus, its window too. */
bool takesTyping (juce::TextEditor& field)
{
    return wavelot::test::pumpUntil ([&]
    {
        // The peer is null while the field is in no window on the desktop, so it is fetched anew
        // on each pass and tested before use.
        auto* peer = field.getPeer();
        return field.hasKeyboardFocus (false) && peer != nullptr && peer->isFocused();
    }, 5000);
}
} // namespace

TEST_F (MainComponentTest, TheOpenDialogsFileNameBoxTakesTypingAtOnce)
{
    MainComponent mc (false);
    juce::DocumentWindow window ("Wavelot", juce::Colours::black, 0, false);
    // The window only borrows mc, a local of this test, and lets go of it again in the last line.
    window.setContentNonOwned (&mc, true);
    window.setSize (900, 600);
    window.setVisible (true);
    wavelot::test::pumpFor (200);

    mc.getFiles().chooseFileToOpen();
    auto* dialog = findOnDesktop<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    auto* browser = findBrowser (*dialog);
    ASSERT_NE (browser, nullptr);
    auto* nameBox = TypedPathBox::findNameBox (*browser);
    ASSERT_NE (nameBox, nullptr);

    EXPECT_TRUE (takesTyping (*nameBox)) << "the file name box did not take the focus";
    EXPECT_FALSE (nameBox->isReadOnly());

    // Ends the modal dialog with result 0; the pump after it gives the message loop time to finish
    // the closing while mc still exists.
    dialog->exitModalState (0);
    wavelot::test::pumpFor (100);
    window.clearContentComponent();
}

TEST_F (MainComponentTest, TheRenameCueBoxTakesTypingAtOnce)
{
    MainComponent mc (true);
    openNow (mc, makeWav ("call.wav", 1.0));
    auto& document = mc.getDocument();
    document.addCue (1000);

    // The window works on mc's document and alerts, so it is declared after mc and destroyed
    // before it. The cue added above has index 0.
    CueWindow cues (document, mc.getAlerts(), nullptr);
    cues.setVisible (true);
    wavelot::test::pumpFor (200);

    cues.getPanel().renameCue (0);
    auto* box = findOnDesktop<juce::AlertWindow>();
    ASSERT_NE (box, nullptr);
    auto* field = box->getTextEditor ("name");
    ASSERT_NE (field, nullptr);

    EXPECT_TRUE (takesTyping (*field)) << "the name field did not take the focus";

    box->exitModalState (0);
    wavelot::test::pumpFor (100);
}
