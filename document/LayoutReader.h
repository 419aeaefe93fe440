#pragma once

#include "document/Layout.h"
#include "dsp/SampleSource.h"

#include <memory>
#include <vector>

namespace platform { class SequentialFileReader; }

/** Reads a layout front to back for passes over long ranges (effects,
    measurements, exports): the same samples as Layout::read, but taken from
    the store files with pread instead of through their memory mappings, so
    reading an hour of audio does not make an hour of it resident in this
    process. A piece whose file cannot be read that way (it is shorter than
    the store claims, or gone) is read through the store as Layout::read does.

    Holds the files of the piece it read last open; one thread at a time. */
class LayoutReader
{
public:
    explicit LayoutReader (LayoutPtr layout);
    ~LayoutReader();

    /** Writes count samples of one channel from document position start into
        dest; positions outside the audio give 0, a channel a piece does not
        have gives its last one. */
    void read (int channel, juce::int64 start, int count, float* dest);

    const LayoutPtr layout;

private:
    bool readPiece (const Layout::Segment& piece, int channel, juce::int64 offset, int count, float* dest);

    const SampleStore* openStore = nullptr;
    std::vector<std::unique_ptr<platform::SequentialFileReader>> files;

    JUCE_DECLARE_NON_COPYABLE (LayoutReader)
};

/** A sample source over a layout, position 0 being the layout's position
    `offset`, that reads through a LayoutReader of its own: for a long pass
    that one thread pulls front to back (an export, a measurement). */
SampleSource sequentialSource (LayoutPtr layout, juce::int64 offset = 0);
