#pragma once

#include "document/LayoutReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Reads short windows of a layout that move from front to back (the frames
    of an analysis pass), from the store files: a LayoutReader fills one
    block of every channel at a time and the windows are copied out of it,
    so a pass over hours of audio keeps one block resident rather than the
    whole of the stores' mappings, with one file read per block rather than
    one per window. The same samples as Layout::read; a window that does
    not fit the block is read straight from the files. One thread at a time. */
class LayoutWindowReader
{
public:
    /** blockSize: how many samples of each channel one fill reads (at least 1). */
    explicit LayoutWindowReader (LayoutPtr layout, int blockSize = 65536);

    void read (int channel, juce::int64 start, int count, float* dest);

private:
    LayoutReader reader;
    juce::AudioBuffer<float> block;
    juce::int64 blockStart = 0;
    int blockLength = 0;

    JUCE_DECLARE_NON_COPYABLE (LayoutWindowReader)
};
