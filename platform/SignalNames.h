#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The name of a signal ("SIGSEGV"), or nullptr for a number without one.
    Safe to call inside a signal handler: it only reads a constant table. */
const char* signalNameOrNull (int signalNumber) noexcept;

/** The name of a signal, or "signal " and its number for one without a name. */
juce::String signalName (int signalNumber);
} // namespace platform
