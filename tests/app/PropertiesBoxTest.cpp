// Properties (Ctrl+P) as the user meets it: the message box the key opens
// describes what the current view shows.
#include "tests/app/AppFixture.h"

#include "app/MainCommands.h"
#include "support/AlertBoxes.h"

using app_test::MainComponentTest;

namespace
{
/** Presses Ctrl+P on the main component and gives the box's title and
    text as the box describes itself ("title. text"), then closes it. */
juce::String propertiesBoxFor (MainComponent& mc)
{
    auto* keys = mc.getCommands().getCommandManager().getKeyMappings();
    EXPECT_TRUE (keys->keyPressed (juce::KeyPress ('p', juce::ModifierKeys::ctrlModifier, 0), &mc));

    auto* box = wavelot::test::waitForAlertBox();
    if (box == nullptr)
        return "no box";

    const auto description = box->getDescription();
    box->exitModalState (0);
    wavelot::test::pumpUntil ([] { return wavelot::test::waitForAlertBox (0) == nullptr; }, 2000);
    return description;
}
} // namespace

TEST_F (MainComponentTest, PropertiesInTheMultitrackViewDescribeTheSession)
{
    MainComponent mc (false);
    auto& session = mc.getSession();
    mc.setView (EditorView::multitrack);

    EXPECT_EQ (propertiesBoxFor (mc), "Session Properties. Session: (not saved)\n"
                                      "Sample rate: 44100 Hz\n"
                                      "Tracks: 6   Clips: 0\n"
                                      "Length: 0:00.000");

    // Two clips at 48 kHz (the empty session takes their rate); the later
    // one ends at 2.5 s.
    juce::AudioBuffer<float> second (1, 48000), half (1, 24000);
    second.clear();
    half.clear();
    ASSERT_GE (session.addAudio (second, 48000.0, "one", {}, 0, 0), 0);
    ASSERT_GE (session.addAudio (half, 48000.0, "two", {}, 2, 96000), 0);

    const auto saved = folder.getChildFile ("phone-in.wavelot");
    ASSERT_TRUE (saved.replaceWithText ("{}"));
    session.markSaved (saved.getFullPathName());

    EXPECT_EQ (propertiesBoxFor (mc), "Session Properties. Session: " + saved.getFullPathName() + "\n"
                                      "Sample rate: 48000 Hz\n"
                                      "Tracks: 6   Clips: 2\n"
                                      "Length: 0:02.500");

    // A session file that has gone since is not a saved session.
    session.markSaved (folder.getChildFile ("gone.wavelot").getFullPathName());
    EXPECT_TRUE (propertiesBoxFor (mc).startsWith ("Session Properties. Session: (not saved)\nSample rate: 48000 Hz\n"));

    // The Edit View still describes its file.
    mc.setView (EditorView::edit);
    EXPECT_EQ (propertiesBoxFor (mc), "Wave Properties. Nothing open.");
}
