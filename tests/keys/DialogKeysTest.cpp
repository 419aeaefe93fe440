// The keys of the editor's dialogs as a hand presses them, on windows of
// the test process: key presses from the XTest extension reach the dialog
// that has the keyboard focus.
#include "tests/keys/ShownEditor.h"
#include "app/EffectsController.h"
#include "support/CapturedLog.h"
#include "support/DeepFilterStandIn.h"
#include "app/SaveOptions.h"
#include "ui/CommandIds.h"
#include "ui/TypedPathBox.h"
// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"

using app_test::MainComponentTest;
using keys_test::OwnWindowsInput;
using keys_test::ShownEditor;
using keys_test::findChild;
using keys_test::findOnDesktop;
using keys_test::windowHasFocus;

namespace
{
// Searches depth first, the component itself before its children, and returns the first list met,
// or null when the whole tree has none. In a dialog with several lists the order of the children
// decides which one is tested.
juce::ComboBox* firstList (juce::Component& c)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        return box;
    for (auto* child : c.getChildren())
        if (auto* box = firstList (*child))
            return box;
    return nullptr;
}

// Looks for an OK from any dialog rather than one title: "Dialog Fade In: OK" counts, while a line
// that only mentions a dialog does not, because the ending must match too.
bool anyDialogConfirmed (const juce::StringArray& lines)
{
    for (const auto& line : lines)
        if (line.contains ("Dialog ") && line.endsWith (": OK"))
            return true;
    return false;
}

/** A click on the list opens it and Escape then closes only the list;
    what the window does after that is for the caller to check. */
void openTheListAndEscape (OwnWindowsInput& input, juce::ComboBox& list)
{
    input.click (list.getScreenBounds().getCentre());
    // The list must really be open before Escape is sent, or the key would go to the dialog and
    // close it. This assertion leaves only the helper, so each caller has to check HasFatalFailure
    // afterwards.
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return list.isPopupActive(); }, 3000)) << "a click on the list opens it";
    input.press (XK_Escape);
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return ! list.isPopupActive(); }, 3000));
    // Gives a late reaction to the same Escape time to show. Without the pause a caller could find
    // its window still open just before it closed.
    wavelot::test::pumpFor (300);
}
} // namespace

// Each dialog gets a real click on its first list and one Escape, then must still be open and
// unconfirmed. A last part presses Return in Amplify, to show that confirming by key still works.
TEST_F (MainComponentTest, EscapeOnAnOpenListClosesOnlyTheList)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    // Declared before the editor, so it is destroyed after it and is there for as long as the
    // editor is.
    DeepFilterStandIn standIn;
    ShownEditor editor (makeWav ("call.wav", 1.0));
    auto& effects = editor.mc.getEffects().getEffects();

    // Every effect dialog with a drop-down list.
    const struct { int command; const char* title; } dialogs[] = {
        { CommandIds::cleanUpSpeech, "Clean Up Speech" },
        { CommandIds::fadeIn, "Fade In" },
        { CommandIds::normalize, "Normalize" },
        { CommandIds::highPassFilter, "High-Pass Filter" },
        { CommandIds::normalizeToLoudness, "Normalize to Loudness" },
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.title);
        editor.mc.getEffects().runEffect (d.command, false);
        auto* dialog = effects.getOpenEffectDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (windowHasFocus (*dialog));
        auto* list = firstList (*dialog);
        ASSERT_NE (list, nullptr);
        list->grabKeyboardFocus();

        // A new log for each dialog, so an OK recorded in an earlier round can't fail this one.
        wavelot::test::CapturedLog log;
        openTheListAndEscape (input, *list);
        if (::testing::Test::HasFatalFailure())
            return;

        // The old pointer is only compared, never followed, as Escape may have deleted the dialog.
        // A null here means that it closed.
        EXPECT_EQ (effects.getOpenEffectDialog(), dialog) << "Escape closed the dialog, not only the list";
        EXPECT_FALSE (anyDialogConfirmed (log.lines)) << log.lines.joinIntoString ("\n");

        // Tidies up even when a check above has failed: the list may still be open, and the dialog
        // is asked for again because it may already be gone.
        list->hidePopup();
        if (auto* open = effects.getOpenEffectDialog())
            open->exitModalState (0);
        // Leaving the modal state takes effect through the message loop, so the next dialog waits
        // until this one has gone.
        wavelot::test::pumpUntil ([&] { return effects.getOpenEffectDialog() == nullptr; }, 3000);
    }

    // Return in a number field still confirms.
    wavelot::test::CapturedLog log;
    editor.mc.getEffects().runEffect (CommandIds::amplify, false);
    auto* dialog = effects.getOpenEffectDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (windowHasFocus (*dialog));
    input.press (XK_Return);
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return effects.getOpenEffectDialog() == nullptr; }, 3000));
    // This also proves that a confirmed dialog does write such a line. Without it, the checks
    // above that no OK was logged would pass even if dialogs logged nothing.
    EXPECT_TRUE (log.lines.contains ("Dialog Amplify: OK")) << log.lines.joinIntoString ("\n");
}

// The same rule for the save road, where a stray Escape or a wrongly pressed default button would
// show in one of two ways: the options gone, or a file chooser on the desktop.
TEST_F (MainComponentTest, EscapeOnAnOpenListOfTheSaveOptionsChoosesNoFile)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));

    editor.mc.getFiles().saveAs (false, {});
    SaveOptions* options = nullptr;
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return (options = findOnDesktop<SaveOptions>()) != nullptr; }, 5000));
    ASSERT_TRUE (windowHasFocus (*options));
    auto& list = options->getList (SaveOptions::List::format);
    // The user tabs to the list once the window has settled (a first key
    // brings the window system's note that the window has the focus, and
    // the framework then gives the focus to the window itself).
    input.press (XK_Shift_L);
    list.grabKeyboardFocus();
    // Guards the order above: had the window taken the focus back after the Shift key, the test
    // would not start from the state it is about.
    ASSERT_TRUE (list.hasKeyboardFocus (false));

    openTheListAndEscape (input, list);
    if (::testing::Test::HasFatalFailure())
        return;

    EXPECT_EQ (findOnDesktop<SaveOptions>(), options) << "Escape closed the options, not only the list";
    // A chooser would mean that the options panel was confirmed, since that is the step after it.
    EXPECT_EQ (findOnDesktop<juce::FileChooserDialogBox>(), nullptr) << "Escape chose the format";

    // SaveOptions is the content inside a dialog window, and it is the window that is modal, so
    // the search goes up to the parent.
    if (auto* window = options->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
    wavelot::test::pumpUntil ([] { return findOnDesktop<SaveOptions>() == nullptr; }, 3000);
}

TEST_F (MainComponentTest, EscapeOnTheOpenPresetListOfTheGraphicEqualizerAppliesNothing)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));
    auto& effects = editor.mc.getEffects().getEffects();

    editor.mc.getEffects().runEffect (CommandIds::graphicEqualizer, false);
    auto* window = effects.getGraphicEqWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (windowHasFocus (*window));
    // Taken from the editor inside the window, which is safe to ask for only after the window was
    // found above.
    auto& list = effects.getGraphicEqEditor()->getPresetList();
    input.press (XK_Shift_L); // see above: the window's focus note comes with a first key
    list.grabKeyboardFocus();
    ASSERT_TRUE (list.hasKeyboardFocus (false));

    openTheListAndEscape (input, list);
    if (::testing::Test::HasFatalFailure())
        return;

    EXPECT_EQ (effects.getGraphicEqWindow(), window) << "Escape closed the equalizer, not only the list";
    // An applied equalizer leaves an entry in the undo history, and nothing else in this test
    // edits the file, so the list of names has to be empty.
    EXPECT_TRUE (editor.mc.getDocument().getUndoNames().isEmpty()) << "Escape applied the equalizer";

    // The window is fetched again rather than reusing the first pointer, which would be stale if
    // Escape had closed it.
    if (auto* open = effects.getGraphicEqWindow())
        open->exitModalState (0);
    wavelot::test::pumpUntil ([&] { return effects.getGraphicEqWindow() == nullptr; }, 3000);
}

TEST_F (MainComponentTest, ASaveChooserTakesATypedPathWithOneReturn)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));
    const auto elsewhere = wavelot::test::makeScratchSubfolder ("typed-here");
    const auto typed = elsewhere.getChildFile ("typed.wav");

    editor.mc.getFiles().saveAs (false, {});
    SaveOptions* options = nullptr;
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return (options = findOnDesktop<SaveOptions>()) != nullptr; }, 5000));
    // The click is handled later by the message loop, so the chooser is waited for and not
    // expected on the next line.
    options->getChooseButton().triggerClick();

    juce::FileChooserDialogBox* dialog = nullptr;
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return (dialog = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }, 5000));
    auto* nameBox = TypedPathBox::findNameBox (*findChild<juce::FileBrowserComponent> (*dialog));
    ASSERT_NE (nameBox, nullptr);
    // The box must hold the focus within the framework and its window must hold it on the desktop;
    // with only the first, the keys typed below could go elsewhere.
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return nameBox->hasKeyboardFocus (false) && nameBox->getPeer()->isFocused(); }, 5000))
        << "the name box did not take the focus";

    // The offered name is cleared, then a whole path typed.
    input.press (XK_BackSpace);
    input.type (typed.getFullPathName());
    // Checked before Return, so that a lost key press is not mistaken for a chooser that refuses a
    // typed path.
    ASSERT_EQ (nameBox->getText(), typed.getFullPathName());
    input.press (XK_Return);
    // No second Return is sent: the one above has to accept the path and start the save, and the
    // chooser must be gone by the time the file exists.
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return typed.existsAsFile(); }, 5000)) << nameBox->getText();
    EXPECT_EQ (findOnDesktop<juce::FileChooserDialogBox>(), nullptr);
}
