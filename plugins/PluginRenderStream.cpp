#include "plugins/PluginRenderStream.h"

PluginRenderStream::PluginRenderStream (juce::AudioProcessor& p, int channels, juce::int64 len)
    : plugin (p),
      numChannels (juce::jmax (1, channels)),
      inputs (p.getTotalNumInputChannels()),
      outputs (juce::jmax (1, p.getTotalNumOutputChannels())),
      latency (juce::jmax (0, p.getLatencySamples())),
      length (juce::jmax ((juce::int64) 0, len)),
      work (juce::jmax (inputs, outputs, 1), blockSize),
      carry (numChannels, blockSize)
{
}

bool PluginRenderStream::process (float* const* channels, int count, int available,
                                  const std::function<bool (juce::int64)>& progress)
{
    const auto pieceStart = written;
    const auto pieceEnd = pieceStart + count;

    // Output held from the last piece goes in first (its input was fed
    // already); what the piece cannot take moves to the front of the carry.
    const int fromCarry = juce::jmin (carried, count);
    for (int j = 0; j < numChannels; ++j)
    {
        auto* held = carry.getWritePointer (j);
        juce::FloatVectorOperations::copy (channels[j], held, fromCarry);
        std::memmove (held, held + fromCarry, (size_t) (carried - fromCarry) * sizeof (float));
    }
    carried -= fromCarry;

    // Output i belongs at i - latency, so the piece is complete once the
    // plug-in has run latency samples past its end.
    const auto target = juce::jmin (pieceEnd + latency, getTotalLength());

    while (fed < target)
    {
        if (progress && ! progress (fed))
            return false;

        const int n = (int) juce::jmin ((juce::int64) blockSize, getTotalLength() - fed);
        // Every channel is zeroed each time: the plug-in wrote its output into
        // them, and past the audio's end its input is silence.
        for (int c = 0; c < work.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (work.getWritePointer (c), blockSize);

        if (fed < length)
        {
            const int from = (int) (fed - pieceStart);
            const int real = (int) juce::jmin ((juce::int64) n, length - fed);
            jassert (from + real <= available);
            juce::ignoreUnused (available);

            for (int c = 0; c < inputs; ++c)
                juce::FloatVectorOperations::copy (work.getWritePointer (c), channels[juce::jmin (c, numChannels - 1)] + from, real);
        }

        juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), work.getNumChannels(), n);
        plugin.processBlock (view, midi);
        midi.clear();

        // What falls before the start or past the end is the plug-in's delay, dropped.
        const auto first = juce::jmax ((juce::int64) 0, fed - latency);
        const auto last = juce::jmin (length, fed + n - latency);
        const int from = (int) (first - (fed - latency));
        fed += n;

        if (first >= last)
            continue;

        // Into the piece, then past its end into the carry.
        const auto split = juce::jlimit (first, last, pieceEnd);
        if (first < split)
            writeOutput (channels, (int) (first - pieceStart), from, (int) (split - first));
        if (split < last)
        {
            writeOutput (carry.getArrayOfWritePointers(), (int) (split - pieceEnd), from + (int) (split - first),
                         (int) (last - split));
            carried = juce::jmax (carried, (int) (last - pieceEnd));
        }
    }

    written = pieceEnd;
    return true;
}

void PluginRenderStream::writeOutput (float* const* destination, int at, int from, int count)
{
    for (int j = 0; j < numChannels; ++j)
    {
        float* dst = destination[j] + at;

        if (numChannels == 1 && outputs > 1)
        {
            juce::FloatVectorOperations::add (dst, work.getReadPointer (0, from), work.getReadPointer (1, from), count);
            juce::FloatVectorOperations::multiply (dst, 0.5f, count);
        }
        else
        {
            juce::FloatVectorOperations::copy (dst, work.getReadPointer (juce::jmin (j, outputs - 1), from), count);
        }
    }
}
