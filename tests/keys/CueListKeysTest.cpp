// The Cue List window answered with real key presses (from the XTest
// extension): the list keeps the keys that move in it and act on its row;
// the editor's keys held with Ctrl or Alt go on to the editor, as Space does.
#include "tests/keys/ShownEditor.h"
#include "app/CommandWindows.h"
#include "editview/CueListComponent.h"
#include "ui/CommandIds.h"
// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"
#include "tests/keys/ShownBoxes.h"

using app_test::MainComponentTest;
using keys_test::closeEverything;
using keys_test::focusInside;
using keys_test::OwnWindowsInput;
using keys_test::ShownEditor;

TEST_F (MainComponentTest, TheCueListPassesTheEditorsKeysHeldWithCtrlOrAltOn)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 3.0));
    auto& doc = editor.mc.getDocument();
    for (juce::int64 position : { 22050, 44100, 88200 })
        doc.addCue (position);

    editor.mc.getCommands().getCommandManager().invokeDirectly (CommandIds::cueList, false);
    auto* window = editor.mc.getCommands().getWindows().getCueListWindow();
    ASSERT_NE (window, nullptr);
    auto& list = window->getPanel().getList();
    doc.setCursor (30000);

    // The producer clicks the second cue's row: it is highlighted and the
    // list has the keys.
    ASSERT_TRUE (focusInside (input, *window));
    const auto row = list.getRowPosition (1, true);
    input.click (list.localPointToGlobal (row.getCentre()));
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return list.getSelectedRow() == 1 && list.hasKeyboardFocus (false); }, 5000))
        << "the click did not highlight the row";
    ASSERT_EQ (doc.getCursor(), 30000) << "a single click only highlights the row";

    const struct
    {
        const char* name;
        KeySym key;
        std::vector<KeySym> modifiers;
        std::function<bool()> done;
    } keys[] = {
        { "Ctrl+Alt+End (Go to Next Cue)", XK_End, { XK_Control_L, XK_Alt_L }, [&] { return doc.getCursor() == 44100; } },
        { "Ctrl+Alt+End again", XK_End, { XK_Control_L, XK_Alt_L }, [&] { return doc.getCursor() == 88200; } },
        { "Ctrl+Alt+Home (Go to Previous Cue)", XK_Home, { XK_Control_L, XK_Alt_L }, [&] { return doc.getCursor() == 44100; } },
        { "Alt+Up (Zoom In Vertically)", XK_Up, { XK_Alt_L }, [&] { return doc.getVerticalZoom() == 1; } },
        { "Alt+Down (Zoom Out Vertically)", XK_Down, { XK_Alt_L }, [&] { return doc.getVerticalZoom() == 0; } },
    };

    for (const auto& k : keys)
    {
        SCOPED_TRACE (k.name);
        input.press (k.key, k.modifiers);
        EXPECT_TRUE (wavelot::test::pumpUntil (k.done, 5000)) << k.name << " in the Cue List did not reach the editor";
        EXPECT_EQ (list.getSelectedRow(), 1) << k.name << " moved the list's row";
        EXPECT_TRUE (input.keysGoTo (list)) << "the Cue List kept the keys";
    }

    // Ctrl+End scrolls the editor's view to the end of the file.
    editor.mc.getWaveformView().showRange (0, 22050);
    input.press (XK_End, { XK_Control_L });
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return doc.getViewStart() > 0; }, 5000)) << "Ctrl+End did not scroll the view";
    EXPECT_EQ (list.getSelectedRow(), 1) << "Ctrl+End moved the list's row";

    // The list's own keys stay with it: Down moves its row, Return goes to that cue.
    input.press (XK_Down);
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return list.getSelectedRow() == 2; }, 5000));
    EXPECT_EQ (doc.getCursor(), 44100);
    input.press (XK_Return);
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return doc.getCursor() == 88200; }, 5000)) << "Return did not go to the cue";
    closeEverything();
}
