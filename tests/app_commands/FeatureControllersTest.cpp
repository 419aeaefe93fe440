// The effects and the plug-ins as controllers of their own: the commands
// they register with their actions, which the owner takes away before the
// controllers go, and what outlives them.
#include "AppTestHost.h"
#include "FakeServices.h"

#include "app/EffectsController.h"
#include "app/PluginsController.h"
#include "multitrack/MultitrackView.h"

using namespace app_test;

TEST (FeatureControllers, TheEffectCommandsRunThroughTheEffectsWhileTheyExist)
{
    AppTestHost host;
    loadAudio (host.document, 1, 1000);
    FakeServices fake (host.document);
    const auto invertCall = "effect " + juce::String (CommandIds::invert);

    // The registry holds the effects' commands only once the controller registers them.
    CommandRegistry registry;
    CommandDispatcher dispatcher (host, registry);
    EXPECT_EQ (registry.find (CommandIds::invert), nullptr);

    {
        EffectsController effects (fake.services, host);
        EffectsController::registerCommands (registry, &effects);

        for (int id : { CommandIds::firstEffect, CommandIds::lastEffect, CommandIds::convertSampleType,
                        CommandIds::loudnessStatistics, CommandIds::generateSilence, CommandIds::generateNoise })
            EXPECT_TRUE (registry.hasAction (id)) << id;

        dispatcher.perform (CommandIds::invert);
        EXPECT_EQ (host.document.getUndoNames().size(), 1) << "Invert runs at once, as one undo step";
        EXPECT_EQ (effects.getEffects().getLastEffect(), CommandIds::invert);
        EXPECT_FALSE (host.calls.contains (invertCall)) << "the effect does not go through the commands' host";

        // The owner takes the actions away before the controller goes.
        registry.clearActions();
    }

    // The commands stay registered but do nothing and call nothing that went.
    for (int id : { CommandIds::invert, CommandIds::convertSampleType, CommandIds::generateTones })
    {
        EXPECT_NE (registry.find (id), nullptr) << id;
        EXPECT_FALSE (registry.hasAction (id)) << id;
    }

    host.calls.clear();
    dispatcher.perform (CommandIds::invert);
    EXPECT_EQ (host.document.getUndoNames().size(), 1);
    EXPECT_TRUE (host.calls.isEmpty()) << host.calls.joinIntoString (", ");
}

TEST (FeatureControllers, ThePluginsWireTheirCommandAndViewAndLetGoOfThem)
{
    AppTestHost host;
    FakeServices fake (host.document);
    auto& registry = fake.commands;
    Session::PluginFactory factory;

    {
        EffectsController effects (fake.services, host);
        PluginsController plugins (fake.services, { host, effects, fake.session, fake.multitrackView });
        PluginsController::registerCommands (registry, &plugins);
        EXPECT_TRUE (registry.hasAction (CommandIds::pluginManager));
        EXPECT_TRUE (fake.multitrackView.onShowTrackFx != nullptr) << "a track header's FX button opens its rack";
        EXPECT_EQ (plugins.getNumEffects(), 0);

        const auto refreshes = fake.shell.menuRefreshes;
        juce::PluginDescription description;
        description.name = "Listed";
        description.fileOrIdentifier = "/plugins/listed.vst3";
        plugins.getKnownPlugins().addType (description);
        plugins.getKnownPlugins().dispatchPendingMessages();
        EXPECT_GT (fake.shell.menuRefreshes, refreshes) << "a change of the known plug-ins rebuilds the menus";

        factory = plugins.sessionPluginFactory();
        registry.clearActions();
    }

    EXPECT_FALSE (registry.hasAction (CommandIds::pluginManager));
    EXPECT_TRUE (fake.multitrackView.onShowTrackFx == nullptr);

    // A session file opened or a recovery restored after the plug-ins went makes no insert.
    juce::PluginDescription description;
    description.name = "Listed";
    juce::String error;
    ASSERT_TRUE (factory != nullptr);
    EXPECT_EQ (factory (description, error), nullptr);
}

TEST (FeatureControllers, AnEffectsWarningTakesTheStatusLinesRoad)
{
    AppTestHost host;
    loadAudio (host.document, 1, 1000);
    FakeServices fake (host.document);
    EffectsController effects (fake.services, host);

    {
        const ScopedStoreWriteLimit full (0);
        effects.runEffect (CommandIds::invert, false);
    }

    EXPECT_EQ (host.document.getUndoNames().size(), 0) << "a result that could not be written changes nothing";
    EXPECT_EQ (fake.status.lastWarning, "Inverted: " + juce::String (AudioDocument::diskFullMessage))
        << "the warning box goes where every other warning goes, kept as the last one in a test run";
}
