/*
 * Feeds made-up takes straight to finishPunchAndRoll, so no sound is recorded, and judges each by
 * the length, samples and undo steps it leaves in the document. The checks share one document and
 * one punch point, set once at the start, so their order matters. The first take shortens the
 * file, the undo restores the full length that the second check compares with, and the last check
 * leaves its result in place until the file is closed.
 */
#include "app/SelfTestsPunchAndRoll.h"

#include "app/MainCommands.h"
#include "app/SelfTestTarget.h"
#include "app/SelfTestProbes.h"
#include "document/StoreWriter.h"
#include "ui/TimeRuler.h"
#include "services/CheckLine.h"
#include "ui/CommandIds.h"

#include <cmath>

namespace SelfTestsPunchAndRoll
{
namespace
{
constexpr double rate = 44100.0;
constexpr juce::int64 punchPoint = 176400; // 4 s into the tone
constexpr juce::int64 runUp = 132300;      // 3 s of run-up before it

// Reads one sample of channel 0; value starts at 0, so a read that writes nothing counts as
// silence.
float sampleAt (const AudioDocument& d, juce::int64 position)
{
    float value = 0.0f;
    d.read (0, position, 1, &value);
    return value;
}
} // namespace

void checkPunchAndRoll (const SelfTestTarget& mc, const juce::File& scratchFolder, int& failures)
{
    using SelfTestProbes::testToneBuffer;

    auto& d = mc.getDocument();
    const auto tone = testToneBuffer (2, 10.0, 440.0, rate, 0.3f);
    d.loadStore (storeFromBuffer (tone), rate, 16, {}, false);
    mc.getRecording().setPunchPoint (punchPoint, runUp);

    {
        // What was recorded during the run-up is silent, so only a take
        // fitted past the run-up puts the tone's sound at the punch point.
        auto take = testToneBuffer (2, 5.0, 1000.0, rate, 0.5f);
        take.clear (0, (int) runUp);
        const auto k0 = d.getUndoNames().size();
        const bool ok = mc.getRecording().finishPunchAndRoll (storeFromBuffer (take), rate, 0);
        // The 5 s take has 220500 samples; less the 132300 of run-up, 88200 remain, and 176400 +
        // 88200 = 264600. The samples 100 to either side of the punch point show the take after it
        // and the untouched tone before it.
        printCheck (failures,
                    ok && d.getLength() == 264600
                        && std::abs (sampleAt (d, punchPoint + 100) - take.getSample (0, (int) runUp + 100)) < 1e-4f
                        && std::abs (sampleAt (d, punchPoint - 100) - tone.getSample (0, (int) punchPoint - 100)) < 1e-4f
                        && d.getUndoNames().size() == k0 + 1,
                    "Punch and Roll: the take replaces the file from the punch point", formatTime (d.getLength(), rate));
    }

    d.undo();
    printCheck (failures, d.getLength() == 441000, "...and one undo puts it back", {});

    {
        // 2 s is 88200 samples, short of the 132300 of run-up, so no sound is left to put at the
        // punch point.
        const auto take = testToneBuffer (2, 2.0, 1000.0, rate, 0.5f);
        const bool ok = mc.getRecording().finishPunchAndRoll (storeFromBuffer (take), rate, 0);
        printCheck (failures, ! ok && d.getLength() == 441000, "Punch and Roll: stopped in the run-up changes nothing", {});
    }

    {
        const auto take = testToneBuffer (2, 5.0, 1000.0, 48000.0, 0.5f);
        const bool ok = mc.getRecording().finishPunchAndRoll (storeFromBuffer (take), 48000.0, 0);
        // Of 5 s, 3 s are run-up, so 2 s must follow the punch point at the file's own rate. The
        // length may be off by 0.01 s, or 441 samples, which leaves room for rounding in the
        // conversion.
        printCheck (failures, ok && std::abs ((double) (d.getLength() - punchPoint) / rate - 2.0) < 0.01,
                    "Punch and Roll: a 48 kHz take fits a 44.1 kHz file", formatTime (d.getLength(), rate));
    }

    d.setModified (false);
    // The false makes the command run before this call returns, so the close comes before the
    // folder is deleted.
    mc.getCommands().getCommandManager().invokeDirectly (CommandIds::closeFile, false);
    scratchFolder.deleteRecursively();
}
} // namespace SelfTestsPunchAndRoll
