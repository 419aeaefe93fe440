// A child process edits, undoes and writes recovery snapshots in a loop and
// is killed with SIGKILL at random moments; after every kill a fresh main
// component must restore the last snapshot the child wrote, audio and all.
#include "app/CrashRecovery.h"
#include "app/MainComponent.h"
#include "document/TempFolder.h"
#include "platform/ChildProcessRunner.h"
#include "services/FileReplace.h"
#include "services/RecoveryData.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <csignal>

using platform::ChildProcessRunner;

namespace
{
struct Announced
{
    juce::int64 length = 0;
    double check = 0.0;
};

bool parseAnnouncement (const juce::String& line, Announced& out)
{
    if (! line.startsWith ("writing len="))
        return false;
    out.length = line.fromFirstOccurrenceOf ("len=", false, false).upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    out.check = line.fromFirstOccurrenceOf ("check=", false, false).getDoubleValue();
    return true;
}

double checksum (const AudioDocument& doc)
{
    const auto audio = doc.readRange (0, doc.getLength());
    double sum = 0.0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        sum += audio.getSample (0, i);
    return sum;
}
} // namespace

TEST (RecoveryKill, EveryKillLeavesASnapshotThatRestoresWithItsAudio)
{
    wavelot::test::prepareTestDisplay();
    const auto child = juce::File (WAVELOT_TEST_HELPERS_DIR).getChildFile ("wavelot_helper_RecoveryLoopChild");
    ASSERT_TRUE (child.existsAsFile()) << child.getFullPathName();

    juce::Random random (20261214);

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        recoveryFile().deleteFile();

        ChildProcessRunner runner;
        juce::String error;
        ASSERT_TRUE (runner.start ({ child.getFullPathName(), juce::String (round + 1) }, error)) << error;

        // Let it write a few snapshots, then kill it at a random moment.
        std::vector<Announced> announced;
        const auto killAt = juce::Time::getMillisecondCounter() + 100 + (juce::uint32) random.nextInt (400);
        juce::String line;
        while (juce::Time::getMillisecondCounter() < killAt || announced.size() < 2)
        {
            const auto result = runner.readLine (line, 120000);
            ASSERT_NE (result, ChildProcessRunner::ReadResult::endOfOutput) << runner.describeOutcome();
            ASSERT_NE (result, ChildProcessRunner::ReadResult::timedOut) << "the child wrote nothing for two minutes";
            Announced a;
            if (parseAnnouncement (line, a))
                announced.push_back (a);
        }

        ASSERT_EQ (::kill (runner.getProcessId(), SIGKILL), 0);
        ASSERT_TRUE (runner.waitForExit (120000));

        // Lines written just before the kill.
        while (runner.readLine (line, 1000) == ChildProcessRunner::ReadResult::line)
        {
            Announced a;
            if (parseAnnouncement (line, a))
                announced.push_back (a);
        }
        ASSERT_GE (announced.size(), 2u);

        // The file holds the last announced snapshot, or the one before when
        // the kill came before the last one reached the disk.
        const auto parsed = parseJsonWithin (recoveryFile().loadFileAsString(), maxRecoveryNesting);
        ASSERT_TRUE (isReadableRecoveryData (parsed));

        MainComponent fresh (true);
        EXPECT_EQ (fresh.getRecovery().restoreFromRecovery (parsed), "");
        ASSERT_TRUE (fresh.getDocument().isLoaded());

        const auto length = fresh.getDocument().getLength();
        const auto check = checksum (fresh.getDocument());
        bool matches = false;
        for (size_t i = announced.size() - 2; i < announced.size(); ++i)
            matches = matches || (announced[i].length == length && std::abs (announced[i].check - check) < 1e-6);
        EXPECT_TRUE (matches) << "restored " << length << " samples, sum " << check << "; last announced "
                              << announced.back().length << ", sum " << announced.back().check;
    }

    recoveryFile().deleteFile();
    recoveryLockFile().deleteFile();
    cleanTempFolders ({});
}

TEST (RecoveryKill, AWindowedRestartAfterAKillOffersTheWork)
{
    wavelot::test::prepareTestDisplay();
    const auto child = juce::File (WAVELOT_TEST_HELPERS_DIR).getChildFile ("wavelot_helper_RecoveryLoopChild");
    recoveryFile().deleteFile();

    // Edit and snapshot in a child, and kill it as a crash would end it.
    ChildProcessRunner runner;
    juce::String error, line;
    ASSERT_TRUE (runner.start ({ child.getFullPathName(), "7" }, error)) << error;
    int snapshots = 0;
    while (snapshots < 3 && runner.readLine (line, 120000) == ChildProcessRunner::ReadResult::line)
        snapshots += line.startsWith ("writing ") ? 1 : 0;
    ASSERT_EQ (snapshots, 3);
    ASSERT_EQ (::kill (runner.getProcessId(), SIGKILL), 0);
    ASSERT_TRUE (runner.waitForExit (120000));
    ASSERT_TRUE (recoveryLockFile().existsAsFile());
    ASSERT_TRUE (recoveryFile().existsAsFile());

    // The restart shows the offer over its window.
    setPalette (true);
    juce::DocumentWindow window ("Wavelot", juce::Colours::black, juce::DocumentWindow::allButtons);
    auto* mc = new MainComponent (false);
    window.setContentOwned (mc, true);
    window.setVisible (true);

    juce::Component* offer = nullptr;
    ASSERT_TRUE (wavelot::test::pumpUntil ([&]
    {
        offer = juce::Component::getCurrentlyModalComponent();
        return offer != nullptr;
    }));
    auto* alert = dynamic_cast<juce::AlertWindow*> (offer);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Recover unsaved work?");
    wavelot::test::pumpFor (200);
    const auto picture = wavelot::test::writePng (alert->createComponentSnapshot (alert->getLocalBounds()),
                                                  wavelot::test::snapshotFolder().getChildFile ("recovery-offer.png"));
    EXPECT_TRUE (picture.existsAsFile());

    // Discard, and the editor goes on without the old work.
    alert->exitModalState (CrashRecovery::discardResult);
    EXPECT_TRUE (wavelot::test::pumpUntil ([] { return ! recoveryFile().exists(); }));
    window.clearContentComponent();
    EXPECT_FALSE (recoveryLockFile().exists()) << "a clean exit removes the lock";
}
