#include "app/SelfTests.h"

#include "app/MainComponent.h"
#include "editview/TimeRuler.h"
#include "services/CheckLine.h"

int runSelfTests (MainComponent& mc, const juce::File& testFile)
{
    int failures = 0;

    // A headless main component loads the file before openFile returns.
    mc.openFile (testFile, nullptr);
    const auto& doc = mc.document;
    printCheck (failures, doc.isLoaded() && doc.getLength() > 0, "open " + testFile.getFileName(),
                formatTime (doc.getLength(), doc.rate));

    if (! doc.isLoaded())
        return 1;

    printFailureCount (failures);
    return failures;
}
