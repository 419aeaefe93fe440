// The insert racks and editor windows of a session's tracks: which windows
// open, and which close when their insert or track goes.
#include "multitrack/TrackInserts.h"
#include "support/GainDelayPlugin.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"
#include "tests/multitrack/SessionFixtures.h"
#include "tests/plugins/TestBundles.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Everything one case needs, built afresh for each run. Member order matters: inserts is declared
// last because it is given host, session and centre and its callbacks write to status and boxes,
// so it is built after them and destroyed before them.
struct Fixture
{
    Fixture()
    {
        wavelot::test::prepareTestDisplay();
        setPalette (true);
        wavelot::test::keepTracks (session, 3);
        centre.setSize (800, 600);
    }

    TrackFx* addDouble (int track)
    {
        auto fx = std::make_shared<TrackFx>();
        fx->instance = std::make_unique<wavelot::test::GainDelayPlugin> (true, -6.0f, 0);
        fx->instance->fillInPluginDescription (fx->description);
        session.addInsert (track, fx);
        return fx.get();
    }

    // Button clicks are delivered through the message loop, so a test has to pump it before it
    // looks at the outcome.
    void settle() { wavelot::test::pumpFor (50); }

    PluginHost host;
    Session session;
    juce::Component centre;
    juce::StringArray status, boxes;
    // Messages are collected in place of being shown, so a test can read the last status text or
    // box and no dialog blocks the run.
    TrackInserts inserts { host, session, centre, [this] (const juce::String& s) { status.add (s); },
                           [this] (juce::MessageBoxIconType, const juce::String& t, const juce::String& s) { boxes.add (t + ": " + s); } };
};
} // namespace

TEST (TrackInserts, WindowsOpenOnceAndCloseWithTheirInsertOrTrack)
{
    struct Case
    {
        const char* name;
        std::function<void (Fixture&)> act;
        // State after the action and one last settle, not during the action.
        bool rackOpen;
        int editors;
        int undoSteps;      // added by the action
    };

    // The expected undo steps include the one from addDouble. Opening twice therefore expects 1,
    // meaning that showing windows adds none, while undoing the insert expects 0.
    const Case cases[] = {
        { "a rack beyond the last track does nothing",
          [] (Fixture& f) { f.inserts.showTrackFx (3); }, false, 0, 0 },
        { "another track's rack replaces the first",
          [] (Fixture& f) { f.inserts.showTrackFx (0); f.inserts.showTrackFx (1);
                            EXPECT_EQ (f.inserts.getRackWindow()->getName(), "Inserts - " + f.session.getTracks()[1].name); },
          true, 0, 0 },
        { "Open twice gives one editor",
          [] (Fixture& f) { auto* fx = f.addDouble (0); f.inserts.showTrackFx (0); f.settle();
                            // The click opens the editor only once the messages are pumped. The
                            // direct call that follows must then find that editor and not add a
                            // second.
                            f.inserts.getRack()->getRow (0)->getOpenButton().triggerClick(); f.settle();
                            f.inserts.showPluginWindow (fx); },
          true, 1, 1 },
        { "Remove closes the editor; undo brings the insert back without it",
          [] (Fixture& f) { auto* fx = f.addDouble (0); auto* plugin = fx->instance.get();
                            f.inserts.showTrackFx (0); f.inserts.showPluginWindow (fx);
                            // Steps here: the insert adds one, the removal adds one and the undo
                            // takes one back, which leaves the 1 expected below.
                            f.inserts.removeInsert (0, fx);
                            EXPECT_EQ (f.inserts.getNumPluginWindows(), 0);
                            f.session.undo(); f.settle();
                            // A failed ASSERT leaves only this lambda, but it keeps the next line
                            // from indexing an empty list.
                            ASSERT_EQ (f.session.getTracks()[0].fx.size(), 1u);
                            // The same instance has to come back, not a newly made one, so the
                            // plug-in keeps its state across remove and undo.
                            EXPECT_EQ (f.session.getTracks()[0].fx[0]->instance.get(), plugin);
                            EXPECT_EQ (f.inserts.getRack()->getNumRows(), 1); },
          true, 0, 1 },
        { "undoing an insert closes its editor",
          [] (Fixture& f) { auto* fx = f.addDouble (2); f.inserts.showPluginWindow (fx); f.session.undo(); f.settle(); },
          false, 0, 0 },
        { "a change of the track count closes the rack",
          [] (Fixture& f) { f.inserts.showTrackFx (0); f.session.addTrack(); f.settle(); },
          false, 0, 1 },
        { "Bypass adds no undo step",
          [] (Fixture& f) { auto* fx = f.addDouble (1); f.inserts.showTrackFx (1); f.session.setDirty (false);
                            // The dirty flag is cleared after the insert, so the flag seen below
                            // can only come from the bypass click.
                            f.inserts.getRack()->getRow (0)->getBypassButton().triggerClick(); f.settle();
                            EXPECT_TRUE (fx->bypass.load()); EXPECT_TRUE (f.session.isDirty()); },
          true, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        // Taken after the fixture is set up, so steps made while preparing the three tracks do not
        // count.
        const auto before = f.session.getNumUndoSteps();
        c.act (f);
        f.settle();
        EXPECT_EQ (f.inserts.getRackWindow() != nullptr, c.rackOpen);
        EXPECT_EQ (f.inserts.getNumPluginWindows(), c.editors);
        EXPECT_EQ (f.session.getNumUndoSteps() - before, (size_t) c.undoSteps);
    }
}

TEST (TrackInserts, AddPluginMakesOurTestPluginOrSaysWhyNot)
{
    Fixture f;

    // Nothing known: the menu is not shown, a message says what to do.
    f.inserts.showTrackFx (0);
    // With no known plug-ins this call must add exactly one message box, which the two checks
    // below read.
    f.inserts.showAddPluginMenu (0, f.inserts.getRack()->getAddButton());
    ASSERT_EQ (f.boxes.size(), 1);
    EXPECT_EQ (f.boxes[0], "Add Plugin: No plugins found yet. Open Effects > Plugin Manager... and scan for plugins first.");

    plugins_test::installBundles ({ "WavelotTestGain" });
    juce::OwnedArray<juce::PluginDescription> found;
    f.host.getFormatManager().getFormat (0)->findAllTypesForFile (found, plugins_test::gainBundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);
    f.host.getKnownPlugins().addType (*found[0]);
    // A copy of the real description that points at no file. The changed identifier and ids keep
    // the list from treating it as the same plug-in as the first.
    auto missing = *found[0];
    missing.name = "Missing";
    missing.fileOrIdentifier = "/nowhere/Missing.vst3";
    missing.uniqueId = missing.deprecatedUid = 12345;
    f.host.getKnownPlugins().addType (missing);

    // The menu lists Missing (id 1) before WavelotTestGain (id 2).
    juce::Array<juce::PluginDescription> list;
    f.host.buildPluginsMenu (1, list);
    ASSERT_EQ (list.size(), 2);
    ASSERT_EQ (list[0].name, "Missing");
    // The menu is opened and dismissed without a choice. The choices are then made by calling
    // insertPluginResult with the ids the menu would give.
    f.inserts.showAddPluginMenu (0, f.inserts.getRack()->getAddButton());
    juce::PopupMenu::dismissAllActiveMenus();
    f.settle();

    // Counted after the dismissed menu, so the failed load must leave it as it is and the two good
    // inserts must raise it by exactly 2.
    const auto steps = f.session.getNumUndoSteps();
    f.inserts.insertPluginResult (0, 1);
    EXPECT_EQ (f.session.getNumUndoSteps(), steps) << "a plug-in that cannot load adds nothing";
    EXPECT_TRUE (f.boxes[f.boxes.size() - 1].startsWith ("Plugin: Missing could not be loaded: "));

    f.inserts.insertPluginResult (0, 2);
    f.inserts.insertPluginResult (0, 2);
    f.settle();
    EXPECT_EQ (f.session.getNumUndoSteps(), steps + 2);
    EXPECT_EQ (f.status[f.status.size() - 1], "Inserted WavelotTestGain on " + f.session.getTracks()[0].name);
    EXPECT_EQ (f.inserts.getNumPluginWindows(), 2) << "each new insert's editor opens";
    ASSERT_EQ (f.inserts.getRack()->getNumRows(), 2);

    auto* rack = f.inserts.getRackWindow();
    EXPECT_EQ (rack->getName(), "Inserts - " + f.session.getTracks()[0].name);
    // Nothing is compared here; the picture is written for a person to look at.
    wavelot::test::writePng (rack->createComponentSnapshot (rack->getLocalBounds()),
                             wavelot::test::snapshotFolder().getChildFile ("inserts-track-1.png"));

    // The track went while the menu was open.
    f.inserts.insertPluginResult (7, 2);
    EXPECT_EQ (f.status[f.status.size() - 1], "That track has gone - the plugin wasn't added");

    // Closing the editors takes the rack window down as well.
    f.inserts.closePluginWindows();
    EXPECT_EQ (f.inserts.getNumPluginWindows(), 0);
    EXPECT_EQ (f.inserts.getRackWindow(), nullptr);
}

TEST (TrackInserts, OnlyProcessBlockRunsOffTheMessageThreadInPlaybackAndOfflineRender)
{
    Fixture f;
    plugins_test::installBundles ({ "WavelotTestGain" });
    const auto log = wavelot::test::makeScratchSubfolder ("insert-log").getChildFile ("calls.txt");
    // Set before the plug-in is loaded and kept to the end of the test, so calls from creation to
    // destruction can reach the log.
    wavelot::test::ScopedEnv logEnv ("WAVELOT_TEST_PLUGIN_LOG", log.getFullPathName());

    juce::OwnedArray<juce::PluginDescription> found;
    f.host.getFormatManager().getFormat (0)->findAllTypesForFile (found, plugins_test::gainBundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);
    f.host.getKnownPlugins().addType (*found[0]);
    juce::Array<juce::PluginDescription> list;
    f.host.buildPluginsMenu (1, list);
    f.inserts.showTrackFx (0);
    f.inserts.getRack()->getAddButton().triggerClick();
    f.settle();
    juce::PopupMenu::dismissAllActiveMenus();
    // Only one plug-in is known here, so its menu id is 1.
    f.inserts.insertPluginResult (0, 1);
    wavelot::test::addStoreClip (f.session, wavelot::test::constantStore (20000, 0.5f), 0, 0);
    ASSERT_EQ (f.session.getTracks()[0].fx.size(), 1u);

    // Playback: blocks come from another thread, as from the device.
    std::thread audio ([&f] { for (int k = 0; k < 4; ++k) wavelot::test::render (f.session, k * 4096, 4096); });
    // Joined before this thread touches the session again, so the render of 4 x 4096 = 16,384
    // samples has ended when the plug-ins are reset.
    audio.join();
    f.session.resetPlugins();
    const auto mixed = f.session.renderOffline (20000);
    // Sample 10,000 lies in the middle of the 20,000-sample clip, away from its edges.
    EXPECT_NEAR (mixed.getSample (0, 10000), 0.5f, 1.0e-4f) << "the insert at 0 dB";
    f.inserts.closePluginWindows();
    // Lets go of the instance before the log is read, so that its destroy line is there to check.
    f.session.reset();

    // The id is written as a plain unsigned number because the log lines are compared as text, by
    // their endings.
    const auto self = juce::String ((unsigned long long) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId());
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    int processLines = 0;

    for (const auto& line : lines)
    {
        // Process calls may come from either thread and are only counted; other non-empty lines
        // must carry this thread's id.
        if (line.startsWith ("processBlock "))
        {
            ++processLines;
        }
        else if (line.isNotEmpty())
        {
            EXPECT_TRUE (line.endsWith (" " + self)) << line;
        }
    }

    // Without this an empty log would pass, since the loop would have nothing to refuse.
    EXPECT_GT (processLines, 0);
    EXPECT_TRUE (log.loadFileAsString().contains ("destroy ")) << "the instance went on this thread";
}
