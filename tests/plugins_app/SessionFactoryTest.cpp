// The session's inserts come from the plug-in host: a session file's insert
// is made only for a plug-in of the host's list, at the session's rate and
// the engine's block, whatever path the file names.
#include "app/EffectsController.h"
#include "app/JuceSaveUi.h"
#include "app/PluginsController.h"
#include "app/SessionController.h"
#include "document/AudioImport.h"
#include "support/CapturedLog.h"
#include "support/MessagePump.h"
#include "support/TestDisplay.h"
#include "tests/multitrack/SessionFixtures.h"
#include "tests/app_commands/AppTestHost.h"
#include "tests/app_commands/FakeServices.h"
#include "tests/plugins/TestBundles.h"
#include "multitrack/SessionFile.h"

#include <gtest/gtest.h>

// Saves one session whose track has an insert, then opens that same file twice. Between the two
// passes only the host's plug-in list changes, so the list alone decides whether the insert is
// made.
TEST (SessionPlugins, AnInsertIsMadeOnlyForAPluginTheHostsListHolds)
{
    wavelot::test::prepareTestDisplay();
    plugins_test::installBundles ({ "WavelotTestGain" });
    const auto file = wavelot::test::makeScratchSubfolder ("session").getChildFile ("gain.wavelotsession");

    // The description comes from the installed bundle and serves both the saved insert and the
    // list entry, so the two name the same plug-in.
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, plugins_test::gainBundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);

    {
        Session saved;
        // This rate differs from the 44100 Hz found in other tests and is the one the insert's
        // instance must report at the end.
        wavelot::test::rebuildModel (saved, [] (auto&) {}, 48000.0);
        wavelot::test::keepTracks (saved, 1);
        wavelot::test::addStoreClip (saved, wavelot::test::constantStore (4800, 0.5f), 0, 0);
        auto fx = std::make_shared<TrackFx>();
        fx->description = *found[0];
        wavelot::test::rebuildModel (saved, [&fx] (auto& tracks) { tracks[0].fx.push_back (fx); }); // the file names the plug-in; no instance is needed to save it
        juce::String error;
        ASSERT_TRUE (SessionFile::save (saved, file, error)) << error;
    }

    // The plug-ins and the session files as the editor makes them, over the
    // services of a test run.
    app_test::AppTestHost host;
    // The services work on host's document, so host is declared first and outlives them.
    app_test::FakeServices fake (host.document);
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    std::unique_ptr<juce::FileChooser> chooser;
    JuceSaveUi saveUi (fake.window, fake.alerts, chooser, false);

    EffectsController effects (fake.services, host);
    PluginsController plugins (fake.services, { host, effects, fake.session, fake.multitrackView });
    // The callbacks hold plugins and saveUi by reference, and the list and the factory come from
    // plugins, so both are declared before sessions and destroyed after it.
    SessionController sessions (fake.services,
                                { fake.session, host.document, formats, plugins.getKnownPlugins(),
                                  plugins.sessionPluginFactory(), [&saveUi]() -> SaveUi& { return saveUi; },
                                  [&plugins] { plugins.closeWindows(); },
                                  [] (SessionCommands::Continuation continuation) { continuation(); } });

    // The unlisted pass has to come first: the entry added for the second pass is not taken out
    // again.
    for (bool listed : { false, true })
    {
        SCOPED_TRACE (listed ? "listed" : "not listed");
        if (listed)
            plugins.getKnownPlugins().addType (*found[0]);

        // A new log for each pass, so the text looked for can't come from an earlier opening.
        wavelot::test::CapturedLog log;
        sessions.commands().openSessionFromElsewhere (file);
        wavelot::test::pumpFor (100);

        const auto& session = fake.session;
        // The track must be there in both passes: a plug-in that isn't listed costs the session
        // its insert, not the track. These are assertions because the lines below index into both
        // lists.
        ASSERT_EQ (session.getTracks().size(), 1u);
        ASSERT_EQ (session.getTracks()[0].fx.size(), listed ? 1u : 0u);

        if (! listed)
        {
            // The insert must not vanish silently; the log has to name the plug-in and the reason.
            EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("WavelotTestGain (not in the Plugin Manager's list"))
                << log.lines.joinIntoString ("\n");
            continue;
        }

        auto& instance = *session.getTracks()[0].fx[0]->instance;
        EXPECT_EQ (instance.getName(), "WavelotTestGain");
        // The rate is the session's and the block the engine's, so the instance was prepared for
        // the mix it will run in.
        EXPECT_EQ (instance.getSampleRate(), 48000.0);
        EXPECT_EQ (instance.getBlockSize(), Session::engineBlock);
    }
}
