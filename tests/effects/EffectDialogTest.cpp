/*
 * Drives the effect dialogs as a user would and checks what reaches the host. Running an effect
 * opens a dialog filled from the remembered values. The test may type into it, then closes it with
 * a result code, and the message loop delivers the callback that stores the values and starts the
 * effect, or only logs a cancel. The callback arrives later, so a test has to pump messages before
 * looking at the host. Two tests also draw the windows into picture files.
 */
#include "tests/effects/EffectsTestHost.h"

#include "effects/EffectDialog.h"
#include "effects/EffectJobs.h"
#include "support/CapturedLog.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"
#include "ui/Palette.h"
#include "ui/WavelotLook.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

using effects_test::EffectsTestHost;

namespace
{
/** A host with a window the dialogs are associated with. */
struct WindowedHost : public EffectsTestHost
{
    WindowedHost()
    {
        // Done before the parent goes on the desktop, since creating its native window needs a
        // display to be ready.
        wavelot::test::prepareTestDisplay();
        parent.setSize (800, 500);
        parent.addToDesktop (0);
        parent.setVisible (true);
        dialogParent = &parent;
    }

    // Belongs to the derived struct, so C++ destroys it before the base's members, effects
    // included. A dialog may still be open at that moment.
    juce::Component parent;
};

/** Presses a result on the open dialog and delivers the callback. */
void finishDialog (EffectCommands& effects, int result)
{
    // A failed ASSERT returns only from this helper, not from the calling test, which is why
    // callers check the window themselves before they use it.
    auto* window = effects.getOpenEffectDialog();
    ASSERT_NE (window, nullptr);
    // Ends the modal state with the result code: 1 acts as OK, 0 as cancel. JUCE calls the
    // callback afterwards from the message loop.
    window->exitModalState (result);
    // Waits until the effects object has let go of the dialog. The window pointer must not be used
    // after this.
    wavelot::test::pumpUntil ([&] { return effects.getOpenEffectDialog() == nullptr; });
}
} // namespace

TEST (EffectDialogFields, ValuesShowAndReadAsTyped)
{
    // Whole numbers show without decimals and others with two. A value within rounding error of a
    // whole number, such as 2.0 + 1e-12, counts as whole.
    EXPECT_EQ (EffectDialog::fieldText (1.5), "1.50");
    EXPECT_EQ (EffectDialog::fieldText (100.0), "100");
    EXPECT_EQ (EffectDialog::fieldText (-3.0), "-3");
    EXPECT_EQ (EffectDialog::fieldText (2.0 + 1e-12), "2");

    // Reading takes the number at the start and ignores what follows, so "  -6 dB" is -6. Text
    // without a number gives 0, and so does one that overflows a double, such as 1e999, which
    // keeps infinity out of the remembered values.
    const struct { const char* text; double value; } typed[] = {
        { "1.50", 1.5 }, { "100", 100.0 }, { "abc", 0.0 }, { "1e999", 0.0 }, { "-1e999", 0.0 },
        { "  -6 dB", -6.0 }, { "", 0.0 }, { "2.5e1", 25.0 },
    };
    for (const auto& t : typed)
        EXPECT_EQ (EffectDialog::readField (t.text), t.value) << t.text;
}

TEST (EffectDialogWindow, OkRemembersAndRunsCancelOnlyLogs)
{
    WindowedHost host;
    auto& doc = host.document;
    editview_test::loadAudio (doc, 1, 1000, 44100.0, [] (int, int) { return 0.1f; });
    // The key is the dialog's title, a slash and the field's key. This value must win over the
    // field's default when the dialog opens.
    host.remembered["Amplify/db"] = 1.5;

    // With false the effect asks through its dialog first; with true it would run at once with the
    // remembered values.
    host.effects.runEffect (CommandIds::amplify, false);
    auto* window = host.effects.getOpenEffectDialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTextEditorContents ("db"), "1.50");
    EXPECT_EQ (window->getName(), "Amplify");

    // A second request while it is open is dropped.
    host.effects.runEffect (CommandIds::normalize, false);
    EXPECT_EQ (host.effects.getOpenEffectDialog(), window);

    {
        wavelot::test::CapturedLog log;
        finishDialog (host.effects, 0);
        EXPECT_TRUE (log.lines.contains ("Dialog Amplify: cancelled"));
    }
    // Cancel must leave the remembered value as it was and start no task.
    EXPECT_EQ (host.remembered["Amplify/db"], 1.5);
    EXPECT_TRUE (host.tasks.empty());

    // What is remembered is the value as typed, before clamping: 100 is stored as 100, although
    // the effect runs with 60 dB.
    const struct { const char* typed; double remembered; const char* status; } cases[] = {
        { "100", 100.0, "Amplified 60.0 dB" },
        { "abc", 0.0, "Amplified 0.0 dB" },
        { "1e999", 0.0, "Amplified 0.0 dB" },
        { "6", 6.0, "Amplified 6.0 dB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        host.effects.runEffect (CommandIds::amplify, false);
        ASSERT_NE (host.effects.getOpenEffectDialog(), nullptr);
        // Typed straight into the editor, so the value passes through the same text reading as
        // real input.
        host.effects.getOpenEffectDialog()->getTextEditor ("db")->setText (c.typed);
        wavelot::test::CapturedLog log;
        finishDialog (host.effects, 1);
        EXPECT_TRUE (log.lines.contains ("Dialog Amplify: OK"));
        EXPECT_EQ (host.remembered["Amplify/db"], c.remembered);
        EXPECT_EQ (host.status, c.status);
    }

    // The last row stored 6, and the next dialog must open with it.
    host.effects.runEffect (CommandIds::amplify, false);
    EXPECT_EQ (host.effects.getOpenEffectDialog()->getTextEditorContents ("db"), "6");
    finishDialog (host.effects, 0);
}

TEST (EffectDialogWindow, AnEmptyDropDownReadsAsMinusOne)
{
    WindowedHost host;
    editview_test::loadAudio (host.document, 2, 44100, 44100.0, [] (int, int) { return 0.1f; });

    EffectValues got;
    // The default of 5 lies past the two choices, so the list opens with nothing selected.
    host.effects.showEffectDialog ("Choose", { { "pick", "Pick", 5.0, { "A", "B" } } }, [&] (EffectValues v) { got = v; }, "Pick one.");
    auto* window = host.effects.getOpenEffectDialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getComboBoxComponent ("pick")->getSelectedItemIndex(), -1) << "an index outside the list selects nothing";
    finishDialog (host.effects, 1);
    // Index -1 is both passed on and remembered, so effects must be able to take it as a list
    // value.
    EXPECT_EQ (got["pick"], -1.0);
    EXPECT_EQ (host.remembered["Choose/pick"], -1.0);

    // The Normalize dialog's link list read as -1 still normalizes with one gain.
    host.remembered["Normalize/link"] = -1.0;
    // Runs without a dialog. Only "link" was remembered, so the -1.0 in the status is the default
    // level.
    host.effects.runEffect (CommandIds::normalize, true);
    EXPECT_EQ (host.status, "Normalized to -1.0 dBFS");
}

TEST (EffectDialogWindow, EachDialogSaysWhatItChanges)
{
    // An effect works on the selection; Convert Sample Type always converts
    // the whole file, so it never says it applies to the selection.
    const struct
    {
        const char* name;
        bool selection;
        // A function per row, because the two kinds of dialog are opened through different calls.
        std::function<void (EffectCommands&)> open;
        const char* description;
    } cases[] = {
        { "Amplify with a selection", true, [] (EffectCommands& e) { e.runEffect (CommandIds::amplify, false); },
          "Amplify. Applies to the selection." },
        { "Amplify without one", false, [] (EffectCommands& e) { e.runEffect (CommandIds::amplify, false); },
          "Amplify. Applies to the whole file." },
        { "Convert Sample Type with a selection", true, [] (EffectCommands& e) { e.showConvertSampleTypeDialog(); },
          "Convert Sample Type. Converts the whole file." },
        { "Convert Sample Type without one", false, [] (EffectCommands& e) { e.showConvertSampleTypeDialog(); },
          "Convert Sample Type. Converts the whole file." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new host per row, so a selection from one row cannot change the description in the
        // next.
        WindowedHost host;
        editview_test::loadAudio (host.document, 2, 44100, 44100.0, [] (int, int) { return 0.1f; });
        if (c.selection)
            host.document.setSelection (1000, 2000);
        c.open (host.effects);
        auto* window = host.effects.getOpenEffectDialog();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getDescription(), c.description);
        finishDialog (host.effects, 0);
    }
}

// There is no expectation after the reset: the test passes if pumping ends without a callback
// touching the destroyed host.
TEST (EffectDialogWindow, ADialogOpenAtShutdownCallsNothing)
{
    // Held by pointer so the host can be destroyed in the middle of the test, with the dialog
    // still open.
    auto host = std::make_unique<WindowedHost>();
    editview_test::loadSilence (host->document, 1, 100, 44100.0);
    host->effects.runEffect (CommandIds::amplify, false);
    ASSERT_NE (host->effects.getOpenEffectDialog(), nullptr);
    host.reset();
    // Gives anything still queued by the closing dialog time to run.
    wavelot::test::pumpFor (100);
}

TEST (EffectDialogWindow, PictureOfTheAmplifyDialog)
{
    setPalette (false);
    WavelotLook look;
    // JUCE keeps only the pointer, so look must outlive the components drawn with it. The inner
    // block ends the host and its dialog first.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        WindowedHost host;
        editview_test::loadSilence (host.document, 1, 100, 44100.0);
        host.effects.runEffect (CommandIds::amplify, false);
        auto* window = host.effects.getOpenEffectDialog();
        ASSERT_NE (window, nullptr);
        const auto image = window->createComponentSnapshot (window->getLocalBounds());
        EXPECT_TRUE (wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile ("amplify-dialog.png")).existsAsFile());
        // Only the width is checked here; the layout itself is for a person to judge from the
        // written picture.
        EXPECT_GT (image.getWidth(), 200);
        finishDialog (host.effects, 0);
    }

    // Null brings back JUCE's own default before look goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (EffectDialogWindow, PictureOfTheLoudnessStatisticsBox)
{
    // Called here directly, because this test uses the plain host, whose constructor is not the
    // one that prepares the display.
    wavelot::test::prepareTestDisplay();
    setPalette (false);
    WavelotLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        EffectsTestHost host;
        // Three seconds, enough to fill the 3 s window of the short-term maximum, so the box shows
        // a number for it.
        editview_test::loadAudio (host.document, 2, 44100 * 3, 44100.0,
                                  [] (int, int i) { return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0); });
        host.effects.showLoudnessStatistics();
        ASSERT_EQ (host.boxes.size(), 1u);

        // The host records message boxes without showing them, so the real box is rebuilt from the
        // recorded title and text.
        juce::AlertWindow box (host.boxes[0].title, host.boxes[0].text, juce::MessageBoxIconType::InfoIcon);
        box.addButton ("OK", 1);
        const auto image = box.createComponentSnapshot (box.getLocalBounds());
        EXPECT_TRUE (wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile ("loudness-statistics.png")).existsAsFile());
        EXPECT_GT (image.getHeight(), 150) << "all nine lines fit";
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
