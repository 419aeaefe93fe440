// Every part of the editor is built: the host operations that once reported
// an unbuilt part now do their work, and no command is greyed out for a
// missing part.
#include "tests/app/AppFixture.h"

#include "app/MainCommands.h"
#include "support/CapturedLog.h"

#include <functional>

using app_test::MainComponentTest;

TEST_F (MainComponentTest, EveryPartIsBuiltAndNoOperationSaysOtherwise)
{
    MainComponent mc (true);
    auto& commands = mc.getCommands();
    EXPECT_EQ (commands.getBuiltFeatures(), (unsigned) Features::all);

    const struct { const char* name; std::function<void()> call; } hooks[] = {
        { "showPluginManager",           [&] { commands.showPluginManager(); } },
        { "openPluginEffect",            [&] { commands.openPluginEffect (0); } },
    };

    for (const auto& hook : hooks)
    {
        SCOPED_TRACE (hook.name);
        wavelot::test::CapturedLog log;
        hook.call();
        EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("Not built yet")) << log.lines.joinIntoString ("\n");
    }

    for (int id : { 40 })
    {
        SCOPED_TRACE (id);
        juce::ApplicationCommandInfo info (id);
        commands.getCommandInfo (id, info);
        EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    }
}
