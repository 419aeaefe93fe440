/*
 * Runs the whole self test in a fixed order and adds up one failure count, which is handed by
 * reference from group to group. The key map needs no file, so it comes first; then the test file
 * is opened into the live document that several later groups edit. The order is part of the test:
 * the context menu checks, for instance, take over the document as the editing checks leave it.
 */
#include "app/SelfTests.h"

#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "app/SelfTestsCleanUp.h"
#include "app/SelfTestsClips.h"
#include "app/SelfTestsCuesAndVersions.h"
#include "app/SelfTestsEditing.h"
#include "app/SelfTestsEffects.h"
#include "app/SelfTestsGestures.h"
#include "app/SelfTestsPlanner.h"
#include "app/SelfTestsPunchAndRoll.h"
#include "app/SelfTestsViews.h"
#include "ui/TimeRuler.h"
#include "services/CheckLine.h"

int runSelfTests (const SelfTestTarget& mc, const juce::File& testFile)
{
    int failures = 0;

    SelfTestsEditing::checkKeyMap (mc, failures);

    // A headless main component loads the file before openFile returns.
    mc.getFiles().openFile (testFile, nullptr);
    const auto& doc = mc.getDocument();
    printCheck (failures, doc.isLoaded() && doc.getLength() > 0, "open " + testFile.getFileName(),
                formatTime (doc.getLength(), doc.getSampleRate()));

    // The groups below edit and measure this document or read the same test file, so the run stops
    // when it didn't load.
    if (! doc.isLoaded())
        return 1;

    SelfTestsEditing::checkEditing (mc, failures);
    SelfTestsEditing::checkContextMenuAndOpenFiles (mc, failures);
    SelfTestsEffects::checkGeneratorsAndViews (mc, failures);
    SelfTestsEffects::checkModelChecksum (testFile, failures);
    SelfTestsGestures::checkMouseGestures (mc, testFile, failures);
    SelfTestsClips::checkClipsInTheMultitrackView (mc, testFile, failures);
    SelfTestsPlanner::checkPlannerOnWordLists (failures);
    SelfTestsViews::checkViews (mc, failures);
    SelfTestsCleanUp::checkCleanUpAndBatchSteps (testFile, mc.getFormatManager(), failures);
    // Has to come before the punch-and-roll checks, which are given the folder it returns.
    const auto scratchFolder = SelfTestsCleanUp::checkExportAndBatch (mc.getFormatManager(), failures);
    SelfTestsPunchAndRoll::checkPunchAndRoll (mc, scratchFolder, failures);
    SelfTestsCuesAndVersions::checkCueUndo (mc, failures);
    SelfTestsPlanner::checkBreathBeforeBleep (failures);
    SelfTestsCuesAndVersions::checkVersionComparison (failures);

    printFailureCount (failures);
    return failures;
}
