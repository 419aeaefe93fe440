// The window's box queue: boxes asked for back to back, or while one is up,
// come one at a time, each with its own text, on top and with the keys,
// answered here with real key presses (from the XTest extension). A box
// waiting its turn is no window yet: whatever looks for the box on the
// screen finds the one that is up.
#include "ui/AlertQueue.h"

#include "support/MessagePump.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"

using keys_test::OwnWindowsInput;
using wavelot::test::pumpUntil;

namespace
{
/** Every message box that is a window on the desktop, shown or not. */
std::vector<juce::AlertWindow*> boxesOnDesktop()
{
    std::vector<juce::AlertWindow*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            boxes.push_back (box);
    return boxes;
}

/** The boxes on the desktop as "title. text", the way a screen reader hears them. */
juce::StringArray described()
{
    juce::StringArray texts;
    for (auto* box : boxesOnDesktop())
        texts.add (box->getDescription() + (box->isShowing() ? "" : " (hidden)"));
    return texts;
}

struct AlertQueueTest : ::testing::Test
{
    void SetUp() override
    {
        wavelot::test::prepareTestDisplay();
        ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
        owner.setBounds (0, 0, 800, 500);
        owner.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        owner.setVisible (true);
        owner.setWantsKeyboardFocus (true);
        pumpUntil ([this] { return owner.isShowing(); }, 3000);
    }

    void TearDown() override
    {
        for (int round = 0; round < 5; ++round)
        {
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (0);
            wavelot::test::pumpFor (50);
        }
    }

    /** Waits until the one box on the desktop reads `text` and has the keys;
        false (with what is up) when it never does. */
    ::testing::AssertionResult onlyBoxUpWithTheKeys (const juce::String& text)
    {
        const bool ok = pumpUntil ([&]
        {
            const auto boxes = boxesOnDesktop();
            return boxes.size() == 1 && boxes[0]->isShowing() && boxes[0]->getDescription() == text
                   && input.keysGoTo (*boxes[0]);
        }, 5000);
        if (ok)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "wanted only \"" << text << "\" up with the keys; on the desktop: "
                                             << described().joinIntoString (" | ");
    }

    static juce::MessageBoxOptions okBox (const juce::String& title, const juce::String& text)
    {
        return juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::InfoIcon)
                                        .withTitle (title).withMessage (text).withButton ("OK");
    }

    OwnWindowsInput input;
    juce::Component owner;
    AlertQueue alerts;
    juce::StringArray answered;
};

TEST_F (AlertQueueTest, BoxesAskedForBackToBackComeOneAtATimeEachWithItsOwnText)
{
    // Two asked for in the same moment, as two presses of Ctrl+P are.
    alerts.show (okBox ("Session Properties", "Clips: 0"), [this] (int r) { answered.add ("first " + juce::String (r)); });
    alerts.show (okBox ("Session Properties", "Clips: 2"), [this] (int r) { answered.add ("second " + juce::String (r)); });
    EXPECT_EQ (boxesOnDesktop().size(), 1u) << "a waiting box is already a window: " << described().joinIntoString (" | ");

    ASSERT_TRUE (onlyBoxUpWithTheKeys ("Session Properties. Clips: 0"));
    input.press (XK_Return);

    ASSERT_TRUE (onlyBoxUpWithTheKeys ("Session Properties. Clips: 2"));
    EXPECT_EQ (answered, juce::StringArray ("first 0"));

    // One asked for while the second is up waits behind it.
    auto third = std::make_unique<juce::AlertWindow> ("Rename Cue", "", juce::MessageBoxIconType::NoIcon, &owner);
    third->addTextEditor ("name", "Intro", "Name");
    third->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    third->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    auto* field = third->getTextEditor ("name");
    alerts.show (std::move (third), [this, field] (int r) { answered.add ("third " + juce::String (r) + " " + field->getText()); });
    wavelot::test::pumpFor (200);
    ASSERT_TRUE (onlyBoxUpWithTheKeys ("Session Properties. Clips: 2"));
    EXPECT_EQ (answered.size(), 1);

    input.press (XK_Escape);

    // Its field takes the typing when its turn comes.
    ASSERT_TRUE (onlyBoxUpWithTheKeys ("Rename Cue. "));
    ASSERT_TRUE (pumpUntil ([&] { return field->hasKeyboardFocus (false); }, 5000)) << "the name field never had the keys";
    input.type ("outro");
    input.press (XK_Return);

    ASSERT_TRUE (pumpUntil ([this] { return answered.size() == 3; }, 5000)) << answered.joinIntoString (", ");
    EXPECT_EQ (answered, juce::StringArray ({ "first 0", "second 0", "third 1 outro" }));
    EXPECT_TRUE (pumpUntil ([] { return boxesOnDesktop().empty(); }, 5000)) << described().joinIntoString (" | ");
}

TEST_F (AlertQueueTest, AHeldQueueShowsNothingUntilReleasedThenTheFirstAskedFor)
{
    alerts.hold();
    alerts.show (okBox ("Open", "The file is gone."));
    auto offer = std::make_unique<juce::AlertWindow> ("Recover unsaved work?", "A take was left.",
                                                      juce::MessageBoxIconType::QuestionIcon, &owner);
    offer->addButton ("Recover", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alerts.showFirst (std::move (offer));
    wavelot::test::pumpFor (200);
    EXPECT_TRUE (boxesOnDesktop().empty()) << described().joinIntoString (" | ");

    alerts.release();
    ASSERT_TRUE (onlyBoxUpWithTheKeys ("Recover unsaved work?. A take was left."));
    input.press (XK_Return);
    ASSERT_TRUE (onlyBoxUpWithTheKeys ("Open. The file is gone."));
    input.press (XK_Return);
    EXPECT_TRUE (pumpUntil ([] { return boxesOnDesktop().empty(); }, 5000)) << described().joinIntoString (" | ");
}
} // namespace
