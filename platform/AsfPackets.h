#pragma once

#include <juce_core/juce_core.h>

/** What the header and packets of a Windows Media (ASF) file show about its
    data, which FFmpeg's demuxer does not tell: its data packets all have the
    one size the header gives, the header counts how many there are, and each
    packet says when it is to be sent. A file cut at a packet's edge, or whose
    packets were lost, added or moved, demuxes and decodes without an error;
    only these show it.
*/
namespace AsfPackets
{
struct Check
{
    /** The file holds fewer data packets than its header counts. */
    bool cutShort = false;

    /** The packets do not line up: sizes that differ where the format
        wants one, bytes after the data that are no object, a packet whose
        header cannot be read, or send times that go back. */
    bool misaligned = false;
};

/** Checks the file; finds nothing in files whose header cannot tell (a
    broadcast stream, no header found). */
Check check (const juce::File& file);
} // namespace AsfPackets
