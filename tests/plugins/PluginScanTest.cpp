// Scanning real VST3 bundles in the helper program: our own test plug-in is
// found, and bundles that crash or hang while they load land on the failed
// list while this process lives on.
#include "plugins/PluginHost.h"
#include "support/CapturedLog.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"
#include "tests/plugins/TestBundles.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

TEST (PluginScan, FindsTheTestPluginAndFailsCrashingAndHangingBundles)
{
    wavelot::test::prepareTestDisplay();
    setPalette (true);
    const auto folder = plugins_test::installBundles ({ "WavelotTestGain", "WavelotTestCrashOnScan", "WavelotTestHangOnScan" });

    wavelot::test::CapturedLog log;
    PluginHost host;
    // The limit is in milliseconds: 2000 is what the log line checked below gives as "2.0 s". The
    // hanging bundle makes the scan wait that long.
    host.setScanProgram (juce::File (WAVELOT_PLUGIN_SCAN_PROGRAM), 2000);

    auto& format = *host.getFormatManager().getFormat (0);
    // Searches subfolders too. The scanner notes the file it is trying in scan-crashed.txt, which
    // lies beside the searched folder, not in it.
    juce::PluginDirectoryScanner scanner (host.getKnownPlugins(), format, juce::FileSearchPath (folder.getFullPathName()),
                                          true, folder.getSiblingFile ("scan-crashed.txt"), false);
    juce::String next;
    // Each call tries one file and returns false once none are left; a bundle that fails does not
    // end the loop.
    while (scanner.scanNextFile (true, next)) {}

    const auto types = host.getKnownPlugins().getTypes();
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0].name, "WavelotTestGain");
    EXPECT_EQ (types[0].pluginFormatName, "VST3");
    EXPECT_EQ (types[0].manufacturerName, "Wavelot Tests");

    const auto crash = folder.getChildFile ("WavelotTestCrashOnScan.vst3").getFullPathName();
    const auto hang = folder.getChildFile ("WavelotTestHangOnScan.vst3").getFullPathName();
    auto failed = host.getKnownPlugins().getBlacklistedFiles();
    // Sorted so that the comparison does not depend on the order of the scan: the two paths first
    // differ at "Crash" and "Hang", so the crash comes first.
    failed.sort (false);
    EXPECT_EQ (failed, juce::StringArray (crash, hang));

    const auto logged = log.lines.joinIntoString ("\n");
    // Only the start of this line is fixed, as the reason after the colon is left open; the hang's
    // reason is checked in full.
    EXPECT_TRUE (logged.contains ("Plugin scan failed: " + crash + ": ")) << logged;
    EXPECT_TRUE (logged.contains ("Plugin scan failed: " + hang + ": no answer in 2.0 s")) << logged;

    // The Plugin Manager shows the list; a second call only raises it.
    host.showManager (nullptr);
    auto* window = host.getManagerWindow();
    ASSERT_NE (window, nullptr);
    host.showManager (nullptr);
    EXPECT_EQ (host.getManagerWindow(), window);
    // Lets the window's pending messages run before its picture is taken.
    wavelot::test::pumpFor (300);
    EXPECT_EQ (window->getName(), "Plugin Manager");
    wavelot::test::writePng (window->createComponentSnapshot (window->getLocalBounds()),
                             wavelot::test::snapshotFolder().getChildFile ("plugin-manager.png"));
}
