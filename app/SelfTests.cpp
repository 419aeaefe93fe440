#include "app/SelfTests.h"

#include "app/MainCommands.h"
#include "app/MainComponent.h"
#include "app/SelfTestsCleanUp.h"
#include "app/SelfTestsClips.h"
#include "app/SelfTestsEditing.h"
#include "app/SelfTestsEffects.h"
#include "app/SelfTestsPlanner.h"
#include "editview/TimeRuler.h"
#include "services/CheckLine.h"

namespace
{
// START-STATE GLUE until the waveform gesture checks land with their end
// steps: a fresh copy of the test file as the only open file.
void reopenTestFileAlone (MainComponent& mc, const juce::File& testFile)
{
    auto& commands = mc.getCommands().getCommandManager();
    while (mc.openFileCount() > 0 && mc.getDocument().isLoaded())
    {
        mc.getDocument().setModified (false);
        commands.invokeDirectly (502, false);
    }
    mc.openFile (testFile, nullptr);
}
} // namespace

int runSelfTests (MainComponent& mc, const juce::File& testFile)
{
    int failures = 0;

    SelfTestsEditing::checkKeyMap (mc, failures);

    // A headless main component loads the file before openFile returns.
    mc.openFile (testFile, nullptr);
    const auto& doc = mc.getDocument();
    printCheck (failures, doc.isLoaded() && doc.getLength() > 0, "open " + testFile.getFileName(),
                formatTime (doc.getLength(), doc.getSampleRate()));

    if (! doc.isLoaded())
        return 1;

    SelfTestsEditing::checkEditing (mc, failures);
    SelfTestsEditing::checkContextMenuAndOpenFiles (mc, failures);
    SelfTestsEffects::checkGeneratorsAndViews (mc, failures);
    reopenTestFileAlone (mc, testFile); // START-STATE GLUE (see above)
    SelfTestsClips::checkClipsInTheMultitrackView (mc, testFile, failures);
    SelfTestsPlanner::checkPlannerOnWordLists (failures);
    SelfTestsPlanner::checkBreathBeforeBleep (failures);
    SelfTestsCleanUp::checkCleanUpAndBatchSteps (testFile, mc.getFormatManager(), failures);
    SelfTestsCleanUp::checkExportAndBatch (mc.getFormatManager(), failures);

    printFailureCount (failures);
    return failures;
}
