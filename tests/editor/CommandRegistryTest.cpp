// The command registry: one registration per command, listed in the one
// registration order, its state from its rule and the recording allow-list,
// and the actions of commands and plain menu items.
#include "editor/CommandRegistry.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace CommandIds;

namespace
{
// Makes a registration with no rule, action or keys, so a test sets only the part it checks and
// the rest shows how the registry treats what is absent.
CommandRegistration plain (int id, const char* name = "A command")
{
    CommandRegistration r;
    r.id = id;
    r.name = name;
    r.category = "Edit";
    return r;
}

juce::Array<juce::CommandID> listed (const CommandRegistry& registry)
{
    juce::Array<juce::CommandID> ids;
    registry.appendAll (ids);
    return ids;
}
} // namespace

TEST (CommandRegistry, ListsCommandsInTheRegistrationOrderWhateverOrderTheyWereAddedIn)
{
    CommandRegistry registry;

    // Added backwards: an Edit View command, an effect, then two shell commands.
    for (int id : { (int) cut, (int) firstEffect, (int) play, (int) open })
        registry.add (plain (id));

    const auto ids = listed (registry);
    ASSERT_EQ (ids.size(), 4);
    // The expected order is the exact reverse of the order in which the commands were added, so a
    // registry that kept its insertion order would fail on the first id.
    EXPECT_EQ (ids[0], open);
    EXPECT_EQ (ids[1], play);
    EXPECT_EQ (ids[2], firstEffect);
    EXPECT_EQ (ids[3], cut);

    // The order holds every id once.
    auto order = registrationOrder();
    // This sorts a copy, so the registration order itself stays as it is. Sorting brings equal ids
    // next to each other, where adjacent_find can see them.
    std::sort (order.begin(), order.end());
    EXPECT_TRUE (std::adjacent_find (order.begin(), order.end()) == order.end());
}

TEST (CommandRegistry, ACommandTheOrderLeavesOutIsListedAllTheSame)
{
    // Listed commands reach the menus, the default keys and the key editor;
    // one missing from the order must not run unseen and without its key.
    CommandRegistry registry;
    const int unlisted = 9901;
    // A precondition of the test: if the order ever took in this id, the checks below would no
    // longer cover a command it leaves out.
    ASSERT_TRUE (std::find (registrationOrder().begin(), registrationOrder().end(), unlisted) == registrationOrder().end());

    auto extra = plain (unlisted, "Extra");
    extra.keys = { juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0) };
    bool ran = false;
    extra.action = [&ran] { ran = true; };
    registry.add (std::move (extra));
    registry.add (plain (open));

    const auto ids = listed (registry);
    ASSERT_EQ (ids.size(), 2);
    EXPECT_EQ (ids[0], open) << "the order's commands come first";
    EXPECT_EQ (ids[1], unlisted);
    ASSERT_EQ (registry.all().size(), 2u);
    // The unlisted command was added first yet comes second here too, so all() and appendAll agree
    // on the order.
    EXPECT_EQ (registry.all()[1]->id, unlisted);

    juce::ApplicationCommandInfo info (unlisted);
    registry.fillInfo (unlisted, info, CommandContext {});
    EXPECT_EQ (info.shortName, "Extra");
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    EXPECT_EQ (info.defaultKeypresses[0].getKeyCode(), 'k');
    EXPECT_TRUE (registry.run (unlisted));
    EXPECT_TRUE (ran);
}

TEST (CommandRegistry, StateFollowsTheRuleThenTheRecordingAllowList)
{
    CommandRegistry registry;
    registry.add (plain (cut));
    auto ruled = plain (paste);
    ruled.enabled = [] (int, const CommandContext& c) { return c.audio; };
    // The tick rule looks at the id alone, so paste stays ticked whatever the context says.
    ruled.ticked = [] (int id, const CommandContext&) { return id == paste; };
    registry.add (std::move (ruled));
    registry.add (plain (zoomIn));

    // The rule and the allow-list must both agree before a command is enabled. For paste with
    // audio while recording, the rule says yes and the list says no, so it is disabled; its tick
    // stays, because recording affects enabling only.
    struct Case { int id; bool audio; bool recording; bool enabled; bool ticked; const char* why; };
    const Case cases[] {
        { cut,    false, false, true,  false, "no rule: always enabled, never ticked" },
        { paste,  false, false, false, true,  "the rule's enabling test" },
        { paste,  true,  false, true,  true,  "the rule's enabling test" },
        { paste,  true,  true,  false, true,  "not allowed while recording" },
        { cut,    true,  true,  false, false, "not allowed while recording" },
        { zoomIn, true,  true,  true,  false, "looking around is allowed while recording" },
        { copy,   true,  false, false, false, "not registered: greyed out" },
    };

    for (const auto& c : cases)
    {
        CommandContext context;
        context.audio = c.audio;
        context.recording = c.recording;
        const auto state = registry.state (c.id, context);
        EXPECT_EQ (state.enabled, c.enabled) << c.id << ": " << c.why;
        EXPECT_EQ (state.ticked, c.ticked) << c.id << ": " << c.why;

        juce::ApplicationCommandInfo info (c.id);
        registry.fillInfo (c.id, info, context);
        // The flags handed to JUCE must tell the same story as state(). JUCE stores the disabled
        // state, not the enabled one, hence the comparison with zero here and the opposite one for
        // the tick.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) == 0, c.enabled) << c.id;
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0, c.ticked) << c.id;
    }
}

TEST (CommandRegistry, FillsTheNameCategoryAndKeysOfARegisteredCommand)
{
    CommandRegistry registry;
    auto r = plain (copy, "Copy");
    r.keys = { juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0) };
    registry.add (std::move (r));

    juce::ApplicationCommandInfo info (copy);
    registry.fillInfo (copy, info, {});
    EXPECT_EQ (info.shortName, "Copy");
    EXPECT_EQ (info.categoryName, "Edit");
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0));
}

TEST (CommandRegistry, CommandsAndPlainItemsRunTheirActionsUntilTheyAreTakenAway)
{
    CommandRegistry registry;
    std::vector<int> ran;
    auto r = plain (play);
    r.action = [&] { ran.push_back (play); };
    registry.add (std::move (r));
    registry.add (plain (stop));

    const int firstInput = recordInputBase, secondInput = recordInputBase + 1, pluginItem = pluginEffectBase;
    registry.setItem (firstInput, [&] { ran.push_back (firstInput); });
    registry.setItem (secondInput, [&] { ran.push_back (secondInput); });
    registry.setItem (pluginItem, [&] { ran.push_back (pluginItem); });

    EXPECT_TRUE (registry.run (play));
    // This command is registered, but run reports whether an action was there to call, so the
    // result is the same false as for an unknown id.
    EXPECT_FALSE (registry.run (stop)) << "a command without an action";
    EXPECT_TRUE (registry.run (secondInput));
    EXPECT_FALSE (registry.run (copy)) << "an id nobody registered";
    // Checks that the two failed runs called nothing and that firstInput, which has an action but
    // was not run, stayed quiet.
    EXPECT_EQ (ran, (std::vector<int> { play, secondInput }));

    // Items have no row and are not listed among the commands.
    EXPECT_EQ (registry.find (firstInput), nullptr);
    EXPECT_EQ (listed (registry).size(), 2);

    // A command's action is replaced, then taken away.
    registry.setAction (stop, [&] { ran.push_back (stop); });
    EXPECT_TRUE (registry.run (stop));
    registry.removeAction (stop);
    EXPECT_FALSE (registry.run (stop));

    // A range of items goes, the others stay.
    registry.removeItems (recordInputBase, pluginEffectBase - 1);
    EXPECT_FALSE (registry.hasAction (firstInput));
    EXPECT_FALSE (registry.run (secondInput));
    EXPECT_TRUE (registry.hasAction (pluginItem));

    // Clearing leaves the rows but no action at all.
    registry.clearActions();
    EXPECT_FALSE (registry.run (play));
    EXPECT_FALSE (registry.run (pluginItem));
    EXPECT_NE (registry.find (play), nullptr);
    // The stop command appears once, from the run between setAction and removeAction; the runs
    // after a removal or the clearing added nothing.
    EXPECT_EQ (ran, (std::vector<int> { play, secondInput, stop }));
}

TEST (CommandRegistry, AnActionMayReplaceItselfWhileItRuns)
{
    CommandRegistry registry;
    int runs = 0;
    auto r = plain (record);
    // The action replaces the very function that is being called, so the registry must not destroy
    // a callable that is still running. The increment comes first and nothing is used after the
    // replacement.
    r.action = [&] { ++runs; registry.setAction (record, [&] { runs += 10; }); };
    registry.add (std::move (r));

    EXPECT_TRUE (registry.run (record));
    EXPECT_TRUE (registry.run (record));
    // The first run adds 1 and installs the replacement, the second adds 10. A replacement that
    // did not take hold would give 2.
    EXPECT_EQ (runs, 11);
}

TEST (CommandRegistry, StateSourcesFillTheContextInOrderUntilCleared)
{
    CommandRegistry registry;
    auto ruled = plain (addTrack);
    ruled.enabled = [] (int, const CommandContext& c) { return c.sessionTracks > 1; };
    registry.add (std::move (ruled));

    // The two sources are chosen so that their order shows. In this order the count becomes 1 and
    // then 3; the other way round it would go to 2 and end at 1, and the rule above would refuse
    // the command.
    registry.addStateSource ([] (CommandContext& c) { c.sessionTracks = 1; c.clips = true; });
    registry.addStateSource ([] (CommandContext& c) { c.sessionTracks += 2; });

    CommandContext context;
    registry.fillState (context);
    EXPECT_EQ (context.sessionTracks, 3) << "the later source sees what the earlier one filled";
    EXPECT_TRUE (context.clips);
    EXPECT_TRUE (registry.state (addTrack, context).enabled);

    // Cleared with the actions: a feature that is going is not asked.
    registry.clearActions();
    // A new context is needed, since the earlier one still holds the 3 tracks filled in before.
    // With no sources left, this one keeps its defaults.
    CommandContext fresh;
    registry.fillState (fresh);
    EXPECT_EQ (fresh.sessionTracks, 0);
    EXPECT_FALSE (fresh.clips);
}
