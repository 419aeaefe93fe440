#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Asks the system to start writing [offset, offset + bytes) of a file's
    cached contents to the disk, without waiting for it. A long write that
    ends in a sync (an export) calls it behind itself, so that the disk works
    while the rest is still being made and the sync finds little left to do.
    Harmless when it fails: the sync writes whatever it did not. */
void startWriteback (const juce::File& file, juce::int64 offset, juce::int64 bytes) noexcept;
} // namespace platform
