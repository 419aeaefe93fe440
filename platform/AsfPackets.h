#pragma once

#include <juce_core/juce_core.h>

/** What the header of a Windows Media (ASF) file says about its data: how
    many data packets of what fixed size follow it. A file cut at a packet's
    edge holds only whole packets, which demux and decode without an error;
    only the count in the header shows what is missing.
*/
namespace AsfPackets
{
/** False when the file's header counts more data packets than the file
    holds. True when they are all there, and for files whose header cannot
    tell (a broadcast stream, packets of varying size, no header found). */
bool allPresent (const juce::File& file);
} // namespace AsfPackets
