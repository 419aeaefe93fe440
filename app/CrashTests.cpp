/*
 * Checks crash recovery across two processes joined by the recovery and store files on disk. The
 * first run edits a document, waits for its snapshot and prints the length and one sample before
 * it dies; the second restores the snapshot and compares the result with the length and sample it
 * is given. Both read that sample through sampleAfterOneSecond, so the two numbers belong to the
 * same frame.
 */
#include "app/CrashTests.h"

#include "app/CrashRecovery.h"
#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "services/CheckLine.h"
#include "services/FileReplace.h"
#include "services/RecoveryData.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
void print (const juce::String& text)
{
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
    // Flushed at once, because std::_Exit need not write out what stdio still buffers.
    std::fflush (stdout);
}

// Reads channel 0 at 100 frames past the one-second mark, where the cut joins: at 44100 Hz that is
// frame 44200, which was frame 132400 before the cut. Gives 0 when nothing is loaded.
float sampleAfterOneSecond (const AudioDocument& doc)
{
    float sample = 0.0f;
    if (doc.isLoaded())
        doc.read (0, (juce::int64) doc.getSampleRate() + 100, 1, &sample);
    return sample;
}
} // namespace

juce::String scratchFolderNeededText (const juce::String& switchText)
{
    return switchText + " needs WAVELOT_TEMP_DIR set to a scratch folder";
}

int runCrashTest (const SelfTestTarget& mc, const juce::File& audioFile)
{
    // The next start must see a run that did not end.
    replaceFileText (recoveryLockFile(), "test");

    mc.getFiles().openFile (audioFile, nullptr);
    auto& doc = mc.getDocument();
    if (! doc.isLoaded())
    {
        print ("open failed\n");
        return 1;
    }

    const auto rate = (juce::int64) doc.getSampleRate();
    doc.deleteRange (rate, 3 * rate);
    doc.addCue (rate);
    const auto sample = sampleAfterOneSecond (doc);

    mc.getRecovery().writeRecoveryFile();
    // The snapshot is written on the writer's own thread, which _Exit would cut off, so the run
    // waits up to a minute for it.
    mc.getRecovery().waitForWrites (60000);

    const int written = recoveryFile().existsAsFile() ? 1 : 0;
    // Nine significant digits are enough to bring a float back exactly from text.
    print (juce::String::formatted ("CRASHTEST len=%lld sample=%.9g recovery=%d\n",
                                    (long long) doc.getLength(), (double) sample, written));

    // As a crash would: no destructor runs, so the lock, the recovery file
    // and the store files stay behind.
    std::_Exit (3);
}

int runRecoveryTest (const SelfTestTarget& mc, juce::int64 expectedLength, float expectedSample)
{
    int failures = 0;

    printCheck (failures, recoveryLockFile().existsAsFile() && recoveryFile().existsAsFile(),
                "after the crash: lock and recovery file are there", {});

    const auto parsed = parseJsonWithin (recoveryFile().loadFileAsString(), maxRecoveryNesting);
    const auto problems = mc.getRecovery().restoreFromRecovery (parsed);
    printCheck (failures, problems.isEmpty(), "recovery reports no problems", problems.trim().replace ("\n", "; "));

    const auto& doc = mc.getDocument();
    const auto sample = sampleAfterOneSecond (doc);
    printCheck (failures, doc.isLoaded() && doc.getLength() == expectedLength, "the edited audio is back (length)",
                juce::String (doc.getLength()) + " samples");
    printCheck (failures, std::abs (sample - expectedSample) < 1e-7f, "...sample for sample",
                juce::String::formatted ("%.9g vs %.9g", (double) sample, (double) expectedSample));
    printCheck (failures, doc.isModified(), "...and marked unsaved", {});
    printCheck (failures, doc.getCues().size() == 1, "the cue came back too", {});

    printFailureCount (failures);
    return failures;
}
