// Return as a hand presses it (XTest) in every dialog of the effects and the
// save roads: after an entry was chosen from a drop-down list, the list
// keeps the focus, and Return presses the dialog's default button there as
// it does in a number field; it never opens the list again.
#include "tests/keys/ShownEditor.h"
#include "app/BatchCommands.h"
#include "app/CommandWindows.h"
#include "app/EffectsController.h"
#include "app/SaveOptions.h"
#include "support/CapturedLog.h"
#include "support/DeepFilterStandIn.h"
#include "ui/CommandIds.h"
// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"
#include "tests/keys/ShownBoxes.h"

using app_test::MainComponentTest;
using keys_test::closeEverything;
using keys_test::findChild;
using keys_test::findOnDesktop;
using keys_test::OwnWindowsInput;
using keys_test::ShownEditor;
using keys_test::windowHasFocus;

namespace
{
/** The options dialog of the save roads, closed without a choice. */
void closeSaveOptions()
{
    if (auto* options = findOnDesktop<SaveOptions>())
        if (auto* window = options->findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
    wavelot::test::pumpUntil ([] { return findOnDesktop<SaveOptions>() == nullptr; }, 5000);
}

/** Opens the list with a click and chooses the next entry with Down and
    Return in the open list; the list then has the focus, closed. */
bool chooseFromTheList (OwnWindowsInput& input, juce::ComboBox& list)
{
    const int before = list.getSelectedItemIndex();
    input.click (list.getScreenBounds().getCentre());
    if (! wavelot::test::pumpUntil ([&] { return list.isPopupActive(); }, 5000))
        return false;
    input.press (XK_Down);
    input.press (XK_Return);
    return wavelot::test::pumpUntil ([&] { return ! list.isPopupActive(); }, 5000)
        && list.getSelectedItemIndex() != before && list.hasKeyboardFocus (false);
}
} // namespace

TEST_F (MainComponentTest, ReturnPressesTheDefaultButtonOfEveryDialog)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    DeepFilterStandIn standIn;
    ShownEditor editor (makeWav ("call.wav", 3.0));
    auto& doc = editor.mc.getDocument();
    auto& effects = editor.mc.getEffects().getEffects();
    auto& commands = editor.mc.getCommands().getCommandManager();
    doc.addCue (66150);

    // Noise Reduction has a profile to work with, Mix Paste a clipboard.
    doc.setSelection (0, 22050);
    commands.invokeDirectly (CommandIds::captureNoiseProfile, false);
    commands.invokeDirectly (CommandIds::copy, false);
    doc.setSelection (0, 0);
    ASSERT_TRUE (effects.hasNoiseProfile());

    const auto effectDialog = [&effects]() -> juce::Component* { return effects.getOpenEffectDialog(); };
    const auto effect = [&commands] (int id) { return [&commands, id] { commands.invokeDirectly (id, false); }; };
    const struct
    {
        const char* title;
        std::function<void()> open;
        std::function<juce::Component*()> dialog;
        std::function<bool()> confirmed;      // what the default button did; empty: the log says "Dialog <title>: OK"
    } dialogs[] = {
        { "Amplify", effect (CommandIds::amplify), effectDialog, {} },
        { "Normalize", effect (CommandIds::normalize), effectDialog, {} },
        { "Fade In", effect (CommandIds::fadeIn), effectDialog, {} },
        { "Fade Out", effect (CommandIds::fadeOut), effectDialog, {} },
        { "High-Pass Filter", effect (CommandIds::highPassFilter), effectDialog, {} },
        { "Low-Pass Filter", effect (CommandIds::lowPassFilter), effectDialog, {} },
        { "Hard Limiter", effect (CommandIds::hardLimiter), effectDialog, {} },
        { "Dynamics Processing", effect (CommandIds::dynamicsProcessing), effectDialog, {} },
        { "Noise Reduction", effect (CommandIds::noiseReduction), effectDialog, {} },
        { "Normalize to Loudness", effect (CommandIds::normalizeToLoudness), effectDialog, {} },
        { "Delete Silence", effect (CommandIds::deleteSilence), effectDialog, {} },
        { "Stretch", effect (CommandIds::stretch), effectDialog, {} },
        { "Clean Up Speech", effect (CommandIds::cleanUpSpeech), effectDialog, {} },
        { "Generate Silence", effect (CommandIds::generateSilence), effectDialog, {} },
        { "Generate Tones", effect (CommandIds::generateTones), effectDialog, {} },
        { "Generate Noise", effect (CommandIds::generateNoise), effectDialog, {} },
        { "Mix Paste", effect (CommandIds::mixPaste), effectDialog, {} },
        { "Batch Process", [&] { editor.mc.getBatch().showBatchProcessSteps ({ doc.getFile().getFullPathName() }); },
          effectDialog, {} },
        { "Export Between Cues", effect (CommandIds::exportBetweenCues), effectDialog, {} },
        { "Convert Sample Type", effect (CommandIds::convertSampleType), effectDialog, {} },
        { "Graphic Equalizer", effect (CommandIds::graphicEqualizer),
          [&effects]() -> juce::Component* { return effects.getGraphicEqWindow(); },
          [&doc] { return doc.getUndoNames().contains ("Graphic EQ applied"); } },
        { "Save As", [&] { editor.mc.getFiles().saveAs (false, {}); },
          []() -> juce::Component* { return findOnDesktop<SaveOptions>(); },
          [] { return findOnDesktop<juce::FileChooserDialogBox>() != nullptr; } },
    };

    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.title);
        wavelot::test::CapturedLog log;
        d.open();
        juce::Component* dialog = nullptr;
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return (dialog = d.dialog()) != nullptr; }, 5000)) << "no dialog";
        ASSERT_TRUE (windowHasFocus (*dialog));

        // Where there is a list, an entry is chosen from it first, as a
        // producer picks a target before confirming; else Return goes from
        // the field that has the focus when the dialog opens.
        if (auto* list = findChild<juce::ComboBox> (*dialog))
        {
            ASSERT_TRUE (chooseFromTheList (input, *list)) << "no entry chosen from the list";
        }

        input.press (XK_Return);
        const bool closed = wavelot::test::pumpUntil ([&] { return d.dialog() == nullptr; }, 5000);
        EXPECT_TRUE (closed) << "Return left the dialog open";
        if (d.confirmed)
        {
            EXPECT_TRUE (wavelot::test::pumpUntil (d.confirmed, 5000)) << "Return did not press the default button";
        }
        else
        {
            EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return log.lines.contains (juce::String ("Dialog ") + d.title + ": OK"); }, 5000))
                << log.lines.joinIntoString ("\n");
        }

        // What follows a confirmed dialog (a job's progress window, the
        // options and chooser of a save road) is not this test's matter.
        wavelot::test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr
                                              || findOnDesktop<SaveOptions>() != nullptr
                                              || findOnDesktop<juce::FileChooserDialogBox>() != nullptr; }, 10000);
        closeSaveOptions();
        closeEverything();
        if (! closed)
            return;
    }
}
