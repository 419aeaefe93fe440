#pragma once

#include <juce_core/juce_core.h>

namespace wavelot::test
{
/** Makes damaged copies of a file the way real damage and hostile files look:
    flipped bits, odd values in size and count fields, cut ends, garbled,
    missing or repeated stretches. Half of the changes land in the first 512
    bytes, where the headers are. The same seed gives the same copy. */
class Mutator
{
public:
    explicit Mutator (juce::int64 seed) : random (seed) {}

    juce::MemoryBlock mutate (const juce::MemoryBlock& source);

private:
    size_t position (size_t size);
    juce::uint32 interestingValue (size_t size);

    juce::Random random;
};
} // namespace wavelot::test
