/*
 * Moves samples between two threads with two positions: write() fills slots and then advances the
 * write position, and reset() catches the read position up with it. Equal positions mean an empty
 * ring, which is why one slot is kept free.
 */
#include "recording/InputRing.h"

void InputRing::prepare (int numChannels, int numSamples)
{
    const int channels = juce::jmax (0, numChannels);
    const int samples = juce::jmax (2, numSamples);
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
    buffer.clear();
    data = buffer.getArrayOfWritePointers();
    size = samples;
    readPosition.store (0);
    writePosition.store (0);
}

void InputRing::reset() noexcept
{
    // Moves only the reader's position, so the writer may go on meanwhile.
    readPosition.store (writePosition.load (std::memory_order_acquire), std::memory_order_release);
    droppedSamples.store (0);
}

int InputRing::getNumReady() const noexcept
{
    return size > 0 ? readyFrom (readPosition.load(), writePosition.load()) : 0;
}

int InputRing::write (const float* const* inputs, int numInputs, int numSamples, int start) noexcept
{
    if (numSamples <= 0)
        return 0;

    const int write = writePosition.load (std::memory_order_relaxed);
    // With size 8, read 6 and write 2, 4 samples are ready and 3 more fit; before prepare()
    // nothing fits.
    const int space = size > 0 ? size - 1 - readyFrom (readPosition.load (std::memory_order_acquire), write) : 0;
    const int n = juce::jmin (numSamples, space);

    // The reader fell behind and the ring is full: what does not fit is lost,
    // and counted so the owner can say so.
    if (n < numSamples)
        droppedSamples.fetch_add (numSamples - juce::jmax (0, n));
    if (n <= 0)
        return 0;

    // With size 8 and 4 samples to write at 6, 2 go to the end and 2 to the start.
    const int first = juce::jmin (n, size - write);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* source = c < numInputs && inputs != nullptr && inputs[c] != nullptr ? inputs[c] + start : nullptr;
        float* ring = data[c];
        if (source != nullptr)
        {
            juce::FloatVectorOperations::copy (ring + write, source, first);
            if (n > first)
                juce::FloatVectorOperations::copy (ring, source + first, n - first);
        }
        else
        {
            juce::FloatVectorOperations::clear (ring + write, first);
            if (n > first)
                juce::FloatVectorOperations::clear (ring, n - first);
        }
    }

    // Stored last, with release order, so a reader that sees the new position also sees the
    // samples behind it.
    writePosition.store ((write + n) % size, std::memory_order_release);
    return n;
}
