// The Auto Edit review answered with real key presses and clicks (from the
// XTest extension): a producer clicks a cut in the list and listens to it
// with the main window's transport keys, the review keeping the focus.
#include "tests/keys/ShownEditor.h"
#include "app/AutoEditController.h"
#include "autoedit/AutoEditPanel.h"
#include "support/HeardAnalysis.h"
#include "editview/TransportPanel.h"
#include "playback/PlaybackController.h"
// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"
#include "tests/keys/ShownBoxes.h"

using app_test::MainComponentTest;
using keys_test::closeEverything;
using keys_test::findChild;
using keys_test::focusInside;
using keys_test::OwnWindowsInput;
using keys_test::ShownEditor;
using wavelot::test::heardAnalysis;

TEST_F (MainComponentTest, TheAutoEditReviewPassesTheTransportKeysOn)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 3.0));
    auto& autoEdit = editor.mc.getAutoEdit();
    autoEdit.showReview (heardAnalysis (editor.mc.getDocument()));
    auto* panel = autoEdit.getPanel();
    ASSERT_NE (panel, nullptr);
    auto* list = findChild<juce::ListBox> (*panel);
    ASSERT_NE (list, nullptr);
    ASSERT_GT (list->getModel()->getNumRows(), 0);
    auto* review = autoEdit.getWindow();
    ASSERT_TRUE (focusInside (input, *review));

    // A click on the first cut's text (right of its tick box) moves the cursor to it.
    const auto row = list->getRowPosition (0, true);
    input.click (list->localPointToGlobal (juce::Point<int> (row.getX() + row.getWidth() / 2, row.getCentreY())));
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { auto& doc = editor.mc.getDocument(); return doc.getSelectionEnd() > doc.getSelectionStart(); }, 5000))
        << "the click selected no cut";
    ASSERT_TRUE (input.keysGoTo (*review)) << "the click took the keys from the review";

    auto& playback = editor.mc.getPlayback();
    auto& transport = editor.mc.getTransportPanel();
    const struct
    {
        const char* name;
        KeySym key;
        std::vector<KeySym> modifiers;
    } keys[] = { { "Space (play / stop)", XK_space, {} }, { "Shift+Space (play to end)", XK_space, { XK_Shift_L } } };
    for (const auto& k : keys)
    {
        SCOPED_TRACE (k.name);
        playback.stop();
        transport.setStatus ({});
        input.press (k.key, k.modifiers);
        // Played, or with no output device on the test machine refused with the note that says so.
        EXPECT_TRUE (wavelot::test::pumpUntil ([&]
        {
            return playback.isPlayingOrPaused() || transport.getStatus() == juce::String (PlaybackController::noOutputText);
        }, 5000)) << k.name << " in the review did nothing";
        EXPECT_TRUE (input.keysGoTo (*review)) << "the review kept the keys";
    }
    playback.stop();
    autoEdit.closeReview();
    closeEverything();
}
