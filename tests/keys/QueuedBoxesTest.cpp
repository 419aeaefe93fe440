// Every box the editor shows takes its turn in the window's box queue:
// Properties, the update check's boxes, Rename Cue and the effects'
// parameter dialogs. A box asked for while another is up waits until that
// one is answered, then comes alone, on top and with the keys; answered
// here with real key presses (from the XTest extension).
#include "tests/keys/ShownEditor.h"
#include "app/CommandWindows.h"
#include "app/MainCommands.h"
#include "editview/CueListComponent.h"
#include "services/UpdateCheck.h"
#include "ui/CommandIds.h"
// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"
#include "tests/keys/ShownBoxes.h"

using app_test::MainComponentTest;
using keys_test::closeEverything;
using keys_test::describe;
using keys_test::focusInside;
using keys_test::OwnWindowsInput;
using keys_test::ShownEditor;
using keys_test::showingBoxes;
using keys_test::waitForFocusedBox;

namespace
{
void invoke (ShownEditor& editor, int command)
{
    editor.mc.getCommands().getCommandManager().invokeDirectly (command, false);
}

/** A note the window shows through its queue, as a job that ends does. */
void showNote (ShownEditor& editor)
{
    editor.mc.getAlerts().showWarning ("Export", "The disk is full.", &editor.mc);
}

/** A manual update check's answer as the fetch delivers it. */
void showUpdateResult (ShownEditor& editor, const juce::String& version)
{
    updates::handleUpdateResult (true, juce::JSON::parse ("{\"version\": \"" + version + "\"}"), {},
                                 updates::Owner (&editor.mc), nullptr);
}
} // namespace

TEST_F (MainComponentTest, EveryBoxWaitsForTheOneUpThenComesAloneOnTopWithTheKeys)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 1.0));
    auto& document = editor.mc.getDocument();
    document.addCue (1000);

    const struct
    {
        const char* name;
        std::function<bool()> askFirst;      // false when it could not be asked
        const char* firstTitle;
        std::function<void()> answerFirst;
        std::function<void()> askSecond;
        const char* secondTitle;
        std::function<void()> answerSecond;
    } cases[] = {
        { "Properties, then a note",
          [&] { if (! focusInside (input, editor.mc)) return false; input.press (XK_p, { XK_Control_L }); return true; },
          "Wave Properties", [&] { input.press (XK_Return); },
          [&] { showNote (editor); }, "Export", [&] { input.press (XK_Return); } },

        { "a note, then Properties",
          [&] { showNote (editor); return true; }, "Export", [&] { input.press (XK_Return); },
          [&] { invoke (editor, CommandIds::properties); }, "Wave Properties", [&] { input.press (XK_Escape); } },

        { "a note, then a newer version found",
          [&] { showNote (editor); return true; }, "Export", [&] { input.press (XK_Return); },
          [&] { showUpdateResult (editor, "999.0"); }, "Wavelot 999.0 is out", [&] { input.press (XK_Escape); } },

        { "a note, then the latest version found",
          [&] { showNote (editor); return true; }, "Export", [&] { input.press (XK_Return); },
          [&] { showUpdateResult (editor, "0.0.1"); }, "Check for Updates", [&] { input.press (XK_Return); } },

        { "Rename Cue, then a note",
          [&]
          {
              invoke (editor, CommandIds::cueList);
              auto* cues = editor.mc.getCommands().getWindows().getCueListWindow();
              if (cues == nullptr || ! wavelot::test::pumpUntil ([cues] { return cues->isShowing(); }, 5000))
                  return false;
              cues->getPanel().getList().selectRow (0);
              input.click (cues->getPanel().getRenameButton().getScreenBounds().getCentre());
              return true;
          },
          "Rename Cue", [&] { input.type ("Outro"); input.press (XK_Return); },
          [&] { showNote (editor); }, "Export", [&] { input.press (XK_Return); } },

        { "Amplify, then a note",
          [&] { invoke (editor, CommandIds::amplify); return true; }, "Amplify", [&] { input.press (XK_Escape); },
          [&] { showNote (editor); }, "Export", [&] { input.press (XK_Return); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.askFirst());
        auto* first = waitForFocusedBox (input, c.firstTitle);
        ASSERT_NE (first, nullptr) << "boxes up: " << describe (showingBoxes());

        c.askSecond();
        wavelot::test::pumpFor (300);
        EXPECT_EQ (showingBoxes().size(), 1u) << "boxes up at once: " << describe (showingBoxes());
        ASSERT_EQ (waitForFocusedBox (input, c.firstTitle), first) << "the first box lost the keys";

        c.answerFirst();
        auto* second = waitForFocusedBox (input, c.secondTitle);
        ASSERT_NE (second, nullptr) << "boxes up: " << describe (showingBoxes());
        EXPECT_EQ (showingBoxes().size(), 1u) << "boxes up at once: " << describe (showingBoxes());
        EXPECT_TRUE (input.isAbove (*second, editor.window)) << "the second box lies under the editor";

        c.answerSecond();
        const bool allGone = wavelot::test::pumpUntil ([] { return showingBoxes().empty(); }, 5000);
        EXPECT_TRUE (allGone) << describe (showingBoxes());
        if (! allGone)
            closeEverything();
    }

    // The name typed into Rename Cue's field reached the cue.
    EXPECT_EQ (document.getCues()[0].name, "Outro");
}
