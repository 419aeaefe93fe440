// The session's inserts come from the plug-in host: a session file's insert
// is made only for a plug-in of the host's list, at the session's rate and
// the engine's block, whatever path the file names.
#include "app/MainCommands.h"
#include "app/MainComponent.h"
#include "app/SessionController.h"
#include "support/CapturedLog.h"
#include "support/MessagePump.h"
#include "support/TestDisplay.h"
#include "tests/multitrack/SessionFixtures.h"
#include "tests/plugins/TestBundles.h"
#include "multitrack/SessionFile.h"

#include <gtest/gtest.h>

TEST (SessionPlugins, AnInsertIsMadeOnlyForAPluginTheHostsListHolds)
{
    wavelot::test::prepareTestDisplay();
    plugins_test::installBundles ({ "WavelotTestGain" });
    const auto file = wavelot::test::makeScratchSubfolder ("session").getChildFile ("gain.wavelotsession");

    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, plugins_test::gainBundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);

    {
        Session saved;
        wavelot::test::rebuildModel (saved, [] (auto&) {}, 48000.0);
        wavelot::test::keepTracks (saved, 1);
        wavelot::test::addStoreClip (saved, wavelot::test::constantStore (4800, 0.5f), 0, 0);
        auto fx = std::make_shared<TrackFx>();
        fx->description = *found[0];
        wavelot::test::rebuildModel (saved, [&fx] (auto& tracks) { tracks[0].fx.push_back (fx); }); // the file names the plug-in; no instance is needed to save it
        juce::String error;
        ASSERT_TRUE (SessionFile::save (saved, file, error)) << error;
    }

    MainComponent mc (true);

    for (bool listed : { false, true })
    {
        SCOPED_TRACE (listed ? "listed" : "not listed");
        if (listed)
            mc.getCommands().getPluginHost().getKnownPlugins().addType (*found[0]);

        wavelot::test::CapturedLog log;
        mc.getSessions().commands().openSessionFromElsewhere (file);
        wavelot::test::pumpFor (100);

        const auto& session = mc.getSession();
        ASSERT_EQ (session.getTracks().size(), 1u);
        ASSERT_EQ (session.getTracks()[0].fx.size(), listed ? 1u : 0u);

        if (! listed)
        {
            EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("WavelotTestGain (not in the Plugin Manager's list"))
                << log.lines.joinIntoString ("\n");
            continue;
        }

        auto& instance = *session.getTracks()[0].fx[0]->instance;
        EXPECT_EQ (instance.getName(), "WavelotTestGain");
        EXPECT_EQ (instance.getSampleRate(), 48000.0);
        EXPECT_EQ (instance.getBlockSize(), Session::engineBlock);
    }
}
