#pragma once

#include <juce_core/juce_core.h>

class SelfTestTarget;

/** The self-test checks of Punch and Roll on a 10 s tone put in place of the
    open document: a take fitted from the punch point, its one undo step, a
    take that stopped within the run-up, and a take at another rate. Each
    prints one check line and counts its failures. */
namespace SelfTestsPunchAndRoll
{
/** Runs the checks, then clears the modified flag, closes the file and
    deletes the run's scratch folder (the export checks' files). */
void checkPunchAndRoll (const SelfTestTarget& mc, const juce::File& scratchFolder, int& failures);
} // namespace SelfTestsPunchAndRoll
