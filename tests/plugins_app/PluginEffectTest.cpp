// The Edit View's plug-in effect with our own VST3 test plug-in: the
// plug-ins and the effects over the services of a windowed run, whose jobs
// run on a worker thread.
#include "app/EffectsController.h"
#include "app/PluginsController.h"
#include "tests/app_commands/AppTestHost.h"
#include "tests/app_commands/FakeServices.h"
#include "document/StoreWriter.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/Scratch.h"
#include "support/TestDisplay.h"
#include "tests/plugins/TestBundles.h"
#include "ui/Palette.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

namespace
{
/** The Edit View's host the plug-in effect works through, which lists the
    plug-ins in the Effects menu and opens the one chosen, as the main
    commands do. */
struct EditViewStandIn : app_test::AppTestHost
{
    juce::PopupMenu buildPluginsMenu() override
    {
        return plugins != nullptr ? plugins->buildEffectsMenu() : juce::PopupMenu();
    }

    void openPluginEffect (int n) override
    {
        AppTestHost::openPluginEffect (n);
        if (plugins != nullptr)
            plugins->openEffect (n);
    }

    PluginsController* plugins = nullptr;
};

/** The plug-ins and the effects as the editor makes them, over the services
    of a windowed run; the menus and commands through a dispatcher. */
struct PluginsOverFakes
{
    PluginsOverFakes() : fake (host.document, false)
    {
        host.plugins = &plugins;
        PluginsController::registerCommands (fake.commands, &plugins);
    }

    ~PluginsOverFakes()
    {
        // No command or menu item runs into a feature that is going.
        fake.commands.clearActions();
        host.plugins = nullptr;
    }

    EditViewStandIn host;
    app_test::FakeServices fake;
    EffectsController effects { fake.services, host };
    PluginsController plugins { fake.services, { host, effects, fake.session, fake.multitrackView } };
    CommandDispatcher dispatcher { { host, host, host, host.manager, fake.commands } };
};

float tone (int channel, int i)
{
    return (channel == 0 ? 0.5f : -0.4f) * std::sin (0.02f * (float) i);
}

void load (AudioDocument& doc, int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, tone (c, i));
    doc.loadStore (storeFromBuffer (buffer), 44100.0, 16, juce::File(), false);
}

float sampleAt (const AudioDocument& doc, int channel, juce::int64 p)
{
    float v = 0.0f;
    doc.read (channel, p, 1, &v);
    return v;
}

juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

/** The log lines of the test plug-in whose call is not processBlock and that
    came from another thread than this one. */
juce::StringArray callsOffThisThread (const juce::File& log)
{
    const auto self = juce::String ((unsigned long long) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId());
    juce::StringArray lines, off;
    lines.addLines (log.loadFileAsString());

    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith ("processBlock ") && line.fromLastOccurrenceOf (" ", false, false) != self)
            off.add (line);

    return off;
}
} // namespace

TEST (PluginEffect, PreviewApplyAndReopenWithTheTestPlugin)
{
    wavelot::test::prepareTestDisplay();
    setPalette (true);
    plugins_test::installBundles ({ "WavelotTestGain" });
    const auto log = wavelot::test::makeScratchSubfolder ("plugin-log").getChildFile ("calls.txt");
    wavelot::test::ScopedEnv logEnv ("WAVELOT_TEST_PLUGIN_LOG", log.getFullPathName());

    PluginsOverFakes editor;
    auto& commands = editor.dispatcher;
    auto& plugins = editor.plugins;
    auto& doc = editor.host.document;
    load (doc, 20000);
    doc.setSelection (5000, 15000);

    // Our own plug-in is known; the menu lists it as entry 0, the first plug-in item.
    juce::OwnedArray<juce::PluginDescription> found;
    plugins.getHost().getFormatManager().getFormat (0)->findAllTypesForFile (found, plugins_test::gainBundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);
    plugins.getHost().getKnownPlugins().addType (*found[0]);
    commands.getMenuForIndex (3);
    ASSERT_EQ (plugins.getNumEffects(), 1);

    commands.menuItemSelected (CommandIds::pluginEffectBase);
    auto& effect = plugins.getEffect();
    auto* plugin = effect.getInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (effect.getWindow(), nullptr);
    EXPECT_EQ (effect.getWindow()->getName(), "WavelotTestGain - Untitled");
    EXPECT_EQ (effect.getStripText(), "Applies to the selection");
    doc.setSelection (0, 0);
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return effect.getStripText() == "Applies to the whole file"; }))
        << "the label follows the document";
    doc.setSelection (5000, 15000);
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return effect.getStripText() == "Applies to the selection"; }));

    auto* gain = parameter (*plugin, "Gain");
    ASSERT_NE (gain, nullptr);
    gain->setValueNotifyingHost (54.0f / 72.0f); // -6 dB of -60 to +12
    wavelot::test::pumpFor (200);
    auto* window = effect.getWindow();
    wavelot::test::writePng (window->createComponentSnapshot (window->getLocalBounds()),
                             wavelot::test::snapshotFolder().getChildFile ("plugin-effect.png"));

    // Preview puts the plug-in in the playback chain; Cancel takes it out.
    effect.getPreviewButton()->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (editor.fake.playback.getPreviewSource().getProcessor(), plugin);
    effect.getPreviewButton()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (editor.fake.playback.getPreviewSource().getProcessor(), nullptr);

    effect.getApplyButton()->triggerClick();
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return doc.getUndoNames().size() == 1; }, 20000));
    EXPECT_EQ (doc.getUndoNames()[0], "Applied WavelotTestGain");
    EXPECT_EQ (effect.getInstance(), nullptr);
    EXPECT_EQ (effect.getWindow(), nullptr);

    const float half = juce::Decibels::decibelsToGain (-6.0f);
    for (int c = 0; c < 2; ++c)
    {
        for (int i : { 0, 4999, 15000, 19999 })
            EXPECT_EQ (sampleAt (doc, c, i), tone (c, i)) << "outside the selection, channel " << c << " at " << i;
        for (int i : { 5000, 9000, 14999 })
            EXPECT_NEAR (sampleAt (doc, c, i), tone (c, i) * half, 1.0e-4f) << "channel " << c << " at " << i;
    }

    // The instance goes on the message thread once the job let it go.
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return log.loadFileAsString().contains ("destroy "); }));

    // Opening it again gives back the gain it had.
    plugins.buildEffectsMenu();
    plugins.openEffect (0);
    ASSERT_NE (effect.getInstance(), nullptr);
    EXPECT_NEAR (parameter (*effect.getInstance(), "Gain")->getValue(), 54.0f / 72.0f, 1.0e-4f);
    plugins.closeEffect();
    EXPECT_EQ (effect.getInstance(), nullptr);

    // The Plugin Manager command is built: it opens the Plugin Manager.
    juce::ApplicationCommandInfo info (CommandIds::pluginManager);
    commands.getCommandInfo (CommandIds::pluginManager, info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    commands.perform (CommandIds::pluginManager);
    ASSERT_NE (plugins.getHost().getManagerWindow(), nullptr);
    EXPECT_EQ (plugins.getHost().getManagerWindow()->getName(), "Plugin Manager");

    const auto off = callsOffThisThread (log);
    EXPECT_TRUE (off.isEmpty()) << off.joinIntoString ("\n");
    EXPECT_TRUE (log.loadFileAsString().contains ("processBlock ")) << "the plug-in ran";
}

TEST (PluginEffect, AnAppliedPluginWithLatencyLandsOnTime)
{
    // The test plug-in delays its output by the latency it reports; applied
    // offline, the result must sit where the audio was, not that much later.
    wavelot::test::prepareTestDisplay();
    setPalette (true);
    plugins_test::installBundles ({ "WavelotTestGain" });

    const struct
    {
        int choice; // of "0", "64", "512", "4096"
        bool selection;
    } cases[] = { { 2, true }, { 2, false }, { 1, true }, { 3, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("latency choice ") + juce::String (c.choice) + (c.selection ? ", selection" : ", whole file"));
        PluginsOverFakes editor;
        auto& commands = editor.dispatcher;
        auto& plugins = editor.plugins;
        auto& doc = editor.host.document;
        load (doc, 20000);
        const juce::int64 from = c.selection ? 5000 : 0, to = c.selection ? 15000 : 20000;
        doc.setSelection (c.selection ? from : 0, c.selection ? to : 0);

        juce::OwnedArray<juce::PluginDescription> found;
        plugins.getHost().getFormatManager().getFormat (0)->findAllTypesForFile (found, plugins_test::gainBundle().getFullPathName());
        ASSERT_EQ (found.size(), 1);
        plugins.getHost().getKnownPlugins().addType (*found[0]);
        commands.getMenuForIndex (3);
        commands.menuItemSelected (CommandIds::pluginEffectBase);
        auto& effect = plugins.getEffect();
        auto* plugin = effect.getInstance();
        ASSERT_NE (plugin, nullptr);

        parameter (*plugin, "Latency")->setValueNotifyingHost ((float) c.choice / 3.0f);
        parameter (*plugin, "Gain")->setValueNotifyingHost (54.0f / 72.0f); // -6 dB
        wavelot::test::pumpFor (100);

        effect.getApplyButton()->triggerClick();
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return doc.getUndoNames().size() == 1; }, 20000));
        ASSERT_EQ (doc.getLength(), 20000);

        const float half = juce::Decibels::decibelsToGain (-6.0f);
        int late = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (auto i = from; i < to; ++i)
                late += std::abs (sampleAt (doc, ch, i) - tone (ch, (int) i) * half) > 1.0e-4f ? 1 : 0;
        EXPECT_EQ (late, 0) << "samples of the processed stretch that are not where they belong";
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return effect.getInstance() == nullptr; }));
        wavelot::test::pumpFor (100);
    }
}
