/*
 * Applies one to four random edits to a byte copy of the source, each working on the result of the
 * one before. Offsets, lengths and values are drawn from one generator, so adding, dropping or
 * reordering a draw changes the copy every seed gives.
 */
#include "Mutator.h"

#include <vector>

namespace wavelot::test
{
size_t Mutator::position (size_t size)
{
    // Leaves early because the remainder below cannot be taken with a range of zero.
    if (size == 0)
        return 0;
    const auto range = random.nextBool() ? std::min<size_t> (size, 512) : size;
    // The cast to unsigned comes before the remainder, so a negative draw still gives an offset
    // below the range.
    return (size_t) random.nextInt64() % range;
}

juce::uint32 Mutator::interestingValue (size_t size)
{
    switch (random.nextInt (8))
    {
        case 0: return 0;
        // Lands from 32 below to 31 above the current size, wrapping for small files.
        case 1: return 1;
        case 2: return 0x7fffffffu;
        case 3: return 0x80000000u;
        case 4: return 0xffffffffu;
        case 5: return 0xfffffffeu;
        case 6: return (juce::uint32) size + (juce::uint32) random.nextInt (64) - 32;
        default: return (juce::uint32) random.nextInt (1 << 16);
    }
}

juce::MemoryBlock Mutator::mutate (const juce::MemoryBlock& source)
{
    std::vector<juce::uint8> bytes (static_cast<const juce::uint8*> (source.getData()),
                                    static_cast<const juce::uint8*> (source.getData()) + source.getSize());

    const int changes = 1 + random.nextInt (4);
    for (int n = 0; n < changes && ! bytes.empty(); ++n)
    {
        const auto at = position (bytes.size());
        // Clipped to the bytes left after the offset, so the overwrite, erase and copy below stay
        // in bounds.
        const auto span = std::min<size_t> ((size_t) (1 + random.nextInt (64)), bytes.size() - at);

        switch (random.nextInt (7))
        {
            case 0: bytes[at] ^= (juce::uint8) (1 << random.nextInt (8)); break;
            case 1:
            {
                static const juce::uint8 values[] = { 0, 1, 0x7f, 0x80, 0xff };
                bytes[at] = values[random.nextInt (5)];
                break;
            }
            case 2:
            {
                const auto value = interestingValue (bytes.size());
                // Written low byte first, and cut short at the end instead of growing the data.
                for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
                    bytes[at + i] = (juce::uint8) (value >> (8 * i));
                break;
            }
            // A cut keeps at least one byte; only the erase below can empty the data and end the
            // loop.
            case 3: bytes.resize (std::max<size_t> (at, 1)); break;
            case 4:
                for (size_t i = 0; i < span; ++i)
                    bytes[at + i] = (juce::uint8) random.nextInt (256);
                break;
            case 5: bytes.erase (bytes.begin() + (std::ptrdiff_t) at, bytes.begin() + (std::ptrdiff_t) (at + span)); break;
            default:
            {
                // Copied out first, since a vector cannot insert a range of its own elements.
                const std::vector<juce::uint8> copy (bytes.begin() + (std::ptrdiff_t) at, bytes.begin() + (std::ptrdiff_t) (at + span));
                const auto to = position (bytes.size());
                bytes.insert (bytes.begin() + (std::ptrdiff_t) to, copy.begin(), copy.end());
                break;
            }
        }
    }

    return juce::MemoryBlock (bytes.data(), bytes.size());
}
} // namespace wavelot::test
