// The Auto Edit review answered with real key presses and clicks (from the
// XTest extension): a producer clicks a cut in the list and listens to it
// with the main window's transport keys, the review keeping the focus.
#include "tests/keys/ShownEditor.h"
#include "app/AutoEditController.h"
#include "autoedit/AutoEditPanel.h"
#include "autoedit/LevelEnvelope.h"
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

namespace
{
/** What a listening run over the whole open file might have heard: three
    words apart from each other, the middle one a swear word. */
std::shared_ptr<autoedit::Analysis> analysisOf (const AudioDocument& doc)
{
    auto a = std::make_shared<autoedit::Analysis>();
    a->audio = doc.getLayout();
    a->rate = doc.getSampleRate();
    a->channels = doc.getNumChannels();
    a->start = 0;
    a->length = doc.getLength();
    a->device = "CPU";
    const struct
    {
        const char* text;
        double start, end;
    } said[] = { { "well", 0.2, 0.6 }, { "fucking", 1.0, 1.5 }, { "right", 2.0, 2.4 } };
    for (const auto& s : said)
    {
        autoedit::Word w;
        w.text = s.text;
        w.norm = autoedit::normaliseWord (w.text);
        w.start = s.start;
        w.end = s.end;
        a->words.push_back (w);
    }
    for (auto rms : autoedit::levelEnvelope (*a, 0.0, (double) a->length / a->rate))
        a->level.push_back (std::max (-100.0f, 20.0f * std::log10 (std::max (rms, 1.0e-6f))));
    return a;
}
} // namespace

TEST_F (MainComponentTest, TheAutoEditReviewPassesTheTransportKeysOn)
{
    OwnWindowsInput input;
    ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
    ShownEditor editor (makeWav ("call.wav", 3.0));
    auto& autoEdit = editor.mc.getAutoEdit();
    autoEdit.showReview (analysisOf (editor.mc.getDocument()));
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
