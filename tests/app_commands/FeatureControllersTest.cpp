// The effects and the plug-ins as controllers of their own: the commands
// they register with their actions, which the owner takes away before the
// controllers go, and what outlives them.
#include "AppTestHost.h"
#include "FakeServices.h"

#include "app/EffectsController.h"
#include "app/MultitrackController.h"
#include "app/PluginsController.h"
#include "multitrack/MultitrackView.h"

using namespace app_test;

// Tests feature controllers built over fake services, with attention to lifetimes: a controller
// puts actions and callbacks into objects that may outlive it, so the actions are cleared while it
// still exists. Commands enter through a dispatcher or straight through a registry and reach the
// controller, which works on the host's document or on the fake session. The results are read
// there, on the fake status line and in the host's recorded calls. Two sets of views are in play,
// the host's, which the dispatcher asks, and the one inside the fake services, which the
// controllers are given.
TEST (FeatureControllers, TheEffectCommandsRunThroughTheEffectsWhileTheyExist)
{
    AppTestHost host;
    loadAudio (host.document, 1, 1000);
    // The fakes are built on the host's own document, so an effect run by the controller can be
    // checked there.
    FakeServices fake (host.document);
    // This is the text the host would record if the command reached it, used below to show that it
    // did not.
    const auto invertCall = "effect " + juce::String (CommandIds::invert);

    // The registry holds the effects' commands only once the controller registers them.
    CommandRegistry registry;
    // The dispatcher takes a registry made here rather than one of the host's, so it knows no
    // command until the test registers it.
    CommandDispatcher dispatcher ({ host, host, host, host.manager, registry });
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
        // Clearing takes away the actions but not the commands: the id can still be found, yet it
        // has nothing to run.
        EXPECT_NE (registry.find (id), nullptr) << id;
        EXPECT_FALSE (registry.hasAction (id)) << id;
    }

    // The list is emptied so that a call recorded from now on could come just from the run after
    // the controller went.
    host.calls.clear();
    dispatcher.perform (CommandIds::invert);
    EXPECT_EQ (host.document.getUndoNames().size(), 1);
    EXPECT_TRUE (host.calls.isEmpty()) << host.calls.joinIntoString (", ");
}

TEST (FeatureControllers, RepeatLastCommandRunsTheEffectThatRanLast)
{
    using namespace CommandIds;
    AppTestHost host;
    loadAudio (host.document, 1, 1000);
    FakeServices fake (host.document);
    CommandRegistry registry;
    CommandDispatcher dispatcher ({ host, host, host, host.manager, registry });
    // Declared after the registry, the controller is destroyed before it, which is why the actions
    // are cleared by hand at the end of the test.
    EffectsController effects (fake.services, host);
    EffectsController::registerCommands (registry, &effects);

    // A new context is built on each call, since the last effect changes between the checks. The
    // audio flag is set by hand; fillState adds what the registered features report.
    const auto context = [&registry]
    {
        CommandContext c;
        c.audio = true;
        registry.fillState (c);
        return c;
    };

    // Nothing ran yet: both are greyed and do nothing.
    EXPECT_EQ (context().lastEffect, 0);
    EXPECT_FALSE (registry.state (repeatLast, context()).enabled);
    // Running a greyed command directly shows that the action itself also copes with no last
    // effect, not just the menu state.
    dispatcher.perform (repeatLast);
    dispatcher.perform (repeatLastWithDialog);
    EXPECT_EQ (host.document.getUndoNames().size(), 0);

    // The first real effect makes undo step one; the two repeats below bring the count to 2 and
    // then 3.
    dispatcher.perform (invert);
    EXPECT_EQ (context().lastEffect, invert) << "the effects give the context their last effect";
    EXPECT_TRUE (registry.state (repeatLast, context()).enabled);
    EXPECT_TRUE (registry.state (repeatLastWithDialog, context()).enabled);

    dispatcher.perform (repeatLast);
    EXPECT_EQ (host.document.getUndoNames().size(), 2) << "F3 runs Invert again";
    dispatcher.perform (repeatLastWithDialog);
    EXPECT_EQ (host.document.getUndoNames().size(), 3) << "F2 too (Invert has no dialog)";
    // Inverting leaves no noise profile behind, so the features must not report one in the
    // context.
    EXPECT_FALSE (context().noiseProfile);

    // The controller still exists here, so no action is left holding a pointer to it when the
    // locals are destroyed.
    registry.clearActions();
}

TEST (FeatureControllers, ThePluginsWireTheirCommandAndViewAndLetGoOfThem)
{
    AppTestHost host;
    FakeServices fake (host.document);
    // The services' own registry is used, the one the controllers also see through what they are
    // given.
    auto& registry = fake.commands;
    // Declared outside the block so that it outlives the controller that makes it.
    Session::PluginFactory factory;

    {
        EffectsController effects (fake.services, host);
        // The plug-ins are given the effects controller, so it is created first and, as locals go
        // in reverse order, destroyed last.
        PluginsController plugins (fake.services, { host, effects, fake.session, fake.multitrackView });
        PluginsController::registerCommands (registry, &plugins);
        EXPECT_TRUE (registry.hasAction (CommandIds::pluginManager));
        EXPECT_TRUE (fake.multitrackView.onShowTrackFx != nullptr) << "a track header's FX button opens its rack";
        EXPECT_EQ (plugins.getNumEffects(), 0);

        // Setting up may already have refreshed the menus, so the check below compares with this
        // count rather than with 0.
        const auto refreshes = fake.shell.menuRefreshes;
        juce::PluginDescription description;
        description.name = "Listed";
        description.fileOrIdentifier = "/plugins/listed.vst3";
        plugins.getKnownPlugins().addType (description);
        // The list announces changes through an asynchronous message. No message loop runs in the
        // test, so the message is delivered by hand before the count is read.
        plugins.getKnownPlugins().dispatchPendingMessages();
        EXPECT_GT (fake.shell.menuRefreshes, refreshes) << "a change of the known plug-ins rebuilds the menus";

        // The factory is taken while the controller lives and called after it has gone, as a
        // session that keeps it might do.
        factory = plugins.sessionPluginFactory();
        registry.clearActions();
    }

    EXPECT_FALSE (registry.hasAction (CommandIds::pluginManager));
    // The view belongs to the fake services and outlasts the controller, so a callback left in it
    // would reach an object that no longer exists.
    EXPECT_TRUE (fake.multitrackView.onShowTrackFx == nullptr);

    // A session file opened or a recovery restored after the plug-ins went makes no insert.
    juce::PluginDescription description;
    description.name = "Listed";
    juce::String error;
    // Calling an empty std::function throws, so the test stops here if none was handed out. The
    // factory must stay callable and answer with null.
    ASSERT_TRUE (factory != nullptr);
    EXPECT_EQ (factory (description, error), nullptr);
}

TEST (FeatureControllers, AnEffectsWarningTakesTheStatusLinesRoad)
{
    AppTestHost host;
    // The audio is loaded before the write limit starts, so the only write that can fail is the
    // effect's result.
    loadAudio (host.document, 1, 1000);
    FakeServices fake (host.document);
    EffectsController effects (fake.services, host);

    {
        // With a limit of 0 the effect can't store its samples. The limit ends with the block,
        // before the results are read.
        const ScopedStoreWriteLimit full (0);
        effects.runEffect (CommandIds::invert, false);
    }

    EXPECT_EQ (host.document.getUndoNames().size(), 0) << "a result that could not be written changes nothing";
    // The fake status line joins title and text with a colon, so this one string checks both: the
    // title names the effect and the text is the document's disk message.
    EXPECT_EQ (fake.status.lastWarning, "Invert failed: " + juce::String (AudioDocument::diskFullMessage))
        << "the warning box goes where every other warning goes, kept as the last one in a test run";
}

namespace
{
/** A clip of constant audio on a track of the session; gives its id. */
int addTestClip (Session& session, int track, juce::int64 start, int length)
{
    // The buffer has one channel of the constant 0.25 and is put into a store first, because the
    // session takes clips as stored audio. The id returned is what selectClip and findClip expect.
    juce::AudioBuffer<float> buffer (1, length);
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.25f);
    return session.addClip (storeFromBuffer (buffer), 44100.0, "clip", {}, track, start);
}
} // namespace

TEST (FeatureControllers, TheMultitrackViewHandsTheSharedCommandsToTheSession)
{
    // Select Entire Wave and Delete Selection are the shell's commands; in
    // the Multitrack View they act on the session through its controller,
    // and undo and redo go to the session's edit target.
    AppTestHost host;
    FakeServices fake (host.document);
    auto& session = fake.session;
    // The controller is given the fake services, so its messages appear in fake.status and not in
    // the host's status.
    MultitrackController multitrack (fake.services, session, fake.multitrackView);
    CommandRegistry registry;
    CommandDispatcher dispatcher ({ host, host, host, host.manager, registry });
    CommandTargets targets;
    // The shared commands need both targets: the dispatcher for the Edit View and the controller
    // for the session.
    targets.shell = &dispatcher;
    targets.multitrack = &multitrack;
    registerAllCommands (registry, targets);

    // The document gets audio so that a command wrongly sent to it would show, as a selection or
    // as a shorter length.
    loadAudio (host.document, 1, 1000);
    addTestClip (session, 0, 0, 1000);
    // The clips cover 0 to 1000 and 3000 to 4000 on one track. The second one's id is kept for the
    // deletion.
    const int second = addTestClip (session, 0, 3000, 1000);
    // The switch is made on the host's views, as these are what the dispatcher asks when it
    // chooses between document and session.
    host.views.setCurrentView (EditorView::multitrack);

    dispatcher.perform (CommandIds::selectEntireWave);
    EXPECT_EQ (session.getSelectionStart(), 0);
    EXPECT_EQ (session.getSelectionEnd(), session.length());
    EXPECT_FALSE (host.document.hasSelection()) << "the Edit View's document is left alone";

    // Delete Selection acts on the selected clip here, so the clip is chosen just before the
    // command runs.
    session.selectClip (second);
    dispatcher.perform (CommandIds::deleteSelection);
    EXPECT_EQ (session.findClip (second), nullptr);
    EXPECT_EQ (fake.status.status, "Clip deleted");
    EXPECT_EQ (host.document.getLength(), 1000);

    for (int id : { CommandIds::undo, CommandIds::redo })
        dispatcher.perform (id);
    // Undo and redo show up as calls recorded by the host, not as a change in the fake session.
    EXPECT_EQ (host.calls, juce::StringArray (multitrackCall (CommandIds::undo), multitrackCall (CommandIds::redo)));

    // Registered with no controller, they do nothing in the Multitrack View.
    CommandRegistry shellOnly;
    // The null stands in the multitrack controller's place, while the host's current view is still
    // the multitrack one.
    CommandDispatcher::registerCommands (shellOnly, &dispatcher, nullptr);
    // The earlier command left the whole session selected. Emptying the range makes an unwanted
    // selection visible as an end other than 0.
    session.setSelection (0, 0);
    shellOnly.run (CommandIds::selectEntireWave);
    EXPECT_EQ (session.getSelectionEnd(), 0);
    registry.clearActions();
}

TEST (FeatureControllers, TheClipCommandsMoveByTheFineStepOfTheViewThatShows)
{
    AppTestHost host;
    FakeServices fake (host.document);
    auto& session = fake.session;
    MultitrackController multitrack (fake.services, session, fake.multitrackView);
    CommandRegistry registry;
    // No dispatcher is needed in this test: the commands are run straight from the registry.
    MultitrackController::registerCommands (registry, &multitrack);

    // The gap between the clips, 11000 to 20000, leaves room for the nudges, so neither clip
    // touches the other.
    const int first = addTestClip (session, 0, 10000, 1000);
    const int second = addTestClip (session, 0, 20000, 1000);
    session.selectTrack (0);
    session.selectClip (first);

    // The context follows the session, through the controller's state source.
    CommandContext context;
    // The state is read after a clip was selected, as fillState copies the session's state at that
    // moment into the context.
    registry.fillState (context);
    EXPECT_TRUE (context.clips);
    EXPECT_TRUE (context.selectedClip);
    EXPECT_TRUE (registry.state (CommandIds::nudgeClipRight, context).enabled);

    juce::int64 fine = 500;
    // The variable is captured by reference, so changing it changes what the controller gets at
    // its next call. A nudge right by 500 takes 10000 to 10500, and one left by 20 then gives
    // 10480.
    multitrack.fineStep = [&fine] { return fine; };
    registry.run (CommandIds::nudgeClipRight);
    EXPECT_EQ (session.findClip (first)->start, 10500);
    fine = 20;
    registry.run (CommandIds::nudgeClipLeft);
    EXPECT_EQ (session.findClip (first)->start, 10480) << "the step is taken afresh each time";

    // Next and previous go by the clips on the track: from the one at 10480 to the one at 20000
    // and back, which leaves the first selected for the command below.
    registry.run (CommandIds::nextClip);
    EXPECT_EQ (session.getSelectedClip(), second);
    registry.run (CommandIds::previousClip);
    EXPECT_EQ (session.getSelectedClip(), first);

    registry.run (CommandIds::clearPanEnvelope);
    EXPECT_EQ (fake.status.status, "Pan envelope cleared");

    // Cleared while the controller exists; it is declared before the registry and so is destroyed
    // after it, but the order stays the same as in the other tests.
    registry.clearActions();
}
