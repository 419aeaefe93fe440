// The states the main window's menus show come from the parts that own
// them: the document and the view, the clipboards, the command windows and
// the recorder each fill their part of what the rules read.
#include "tests/app/AppFixture.h"
#include "app/MainCommands.h"
#include "ui/CommandIds.h"

using app_test::MainComponentTest;
using app_test::openNow;

namespace
{
CommandState stateOf (MainComponent& mc, int id)
{
    juce::ApplicationCommandInfo info (id);
    mc.getCommands().getCommandInfo (id, info);
    return { (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0,
             (info.flags & juce::ApplicationCommandInfo::isTicked) != 0 };
}
} // namespace

TEST_F (MainComponentTest, CommandStatesFollowTheDocumentTheClipboardsTheWindowsAndTheRecorder)
{
    MainComponent mc (true);
    auto& dispatcher = mc.getCommands().getDispatcher();

    EXPECT_FALSE (stateOf (mc, CommandIds::addCue).enabled) << "no audio yet";
    openNow (mc, makeWav ("call.wav", 2.0));
    EXPECT_TRUE (stateOf (mc, CommandIds::addCue).enabled);
    EXPECT_TRUE (stateOf (mc, CommandIds::editBothChannels).ticked);
    EXPECT_FALSE (stateOf (mc, CommandIds::record).ticked);

    // The clipboards: Paste waits for a copy.
    EXPECT_FALSE (stateOf (mc, CommandIds::paste).enabled);
    EXPECT_FALSE (stateOf (mc, CommandIds::copy).enabled) << "nothing selected";
    auto& document = mc.getDocument();
    document.setSelectionStart (0);
    document.setSelectionEnd (1000);
    EXPECT_TRUE (stateOf (mc, CommandIds::copy).enabled);
    dispatcher.perform (CommandIds::copy);
    EXPECT_TRUE (stateOf (mc, CommandIds::paste).enabled);

    // The command windows: Cue List is ticked while its window is open.
    EXPECT_FALSE (stateOf (mc, CommandIds::cueList).ticked);
    dispatcher.perform (CommandIds::cueList);
    EXPECT_TRUE (stateOf (mc, CommandIds::cueList).ticked);
    dispatcher.perform (CommandIds::cueList);
    EXPECT_FALSE (stateOf (mc, CommandIds::cueList).ticked);

    // The view: Spectral View is ticked while the waveform shows the spectrum.
    dispatcher.perform (CommandIds::spectralView);
    EXPECT_TRUE (stateOf (mc, CommandIds::spectralView).ticked);
    dispatcher.perform (CommandIds::spectralView);
    EXPECT_FALSE (stateOf (mc, CommandIds::spectralView).ticked);

    // The view that shows.
    EXPECT_TRUE (stateOf (mc, CommandIds::editView).ticked);
    dispatcher.perform (CommandIds::multitrackView);
    EXPECT_TRUE (stateOf (mc, CommandIds::multitrackView).ticked);
    EXPECT_FALSE (stateOf (mc, CommandIds::addCue).enabled) << "the Edit View's commands rest in the Multitrack View";
}
