// The main component's commands answer every host operation; the ones whose
// part of the editor is not built yet say so in the log instead of silently
// doing nothing, and their commands stay greyed out.
#include "tests/app/AppFixture.h"

#include "app/MainCommands.h"
#include "services/UnbuiltHook.h"
#include "support/CapturedLog.h"

#include <functional>

using app_test::MainComponentTest;

TEST_F (MainComponentTest, AnOperationOfAPartNotBuiltSaysSoInTheLog)
{
    MainComponent mc (true);
    auto& commands = mc.getCommands();

    const struct { const char* name; std::function<void()> call; } hooks[] = {
        { "cleanUpSpeech",               [&] { commands.runEffect (219, false); } },
        { "runAutoEdit",                 [&] { commands.runAutoEdit(); } },
        { "chooseAudioToInsert",         [&] { commands.performMultitrackCommand (28); } },
        { "insertEditViewAudio",         [&] { commands.performMultitrackCommand (29); } },
        { "syncClipsCommand",            [&] { commands.performMultitrackCommand (34); } },
        { "syncClipsCommand",            [&] { commands.performMultitrackCommand (35); } },
        { "exportBetweenCues",           [&] { commands.exportBetweenCues(); } },
        { "batchProcess",                [&] { commands.batchProcess(); } },
    };

    // Called on purpose here: they log, without the debug build's assertion.
    const ScopedUnbuiltHooksExpected expected;

    for (const auto& hook : hooks)
    {
        SCOPED_TRACE (hook.name);
        wavelot::test::CapturedLog log;
        hook.call();
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].startsWith (juce::String ("Not built yet: ") + hook.name + " ")) << log.lines[0];
    }

    // Nothing reached them through the menus: their commands are greyed out.
    for (int id : { 219, 28, 29, 34, 35, 49, 50 })
    {
        SCOPED_TRACE (id);
        juce::ApplicationCommandInfo info (id);
        commands.getCommandInfo (id, info);
        EXPECT_NE (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    }
}
