#include "platform/OggPages.h"

extern "C"
{
#include <libavutil/common.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>

// Pages are at most 65,307 bytes long.
bool OggPages::endsWithItsLastPage (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    const auto size = in.getTotalLength();
    const auto from = std::max<juce::int64> (0, size - 2 * 65536);
    juce::MemoryBlock tail;
    if (! in.setPosition (from) || in.readIntoMemoryBlock (tail, (ssize_t) (size - from)) != (size_t) (size - from))
        return false;

    const auto* b = static_cast<const juce::uint8*> (tail.getData());
    const auto length = (juce::int64) tail.getSize();

    // "OggS" may also occur inside a page's data: every candidate is tried.
    for (juce::int64 i = length - 27; i >= 0; --i)
    {
        if (b[i] != 'O' || b[i + 1] != 'g' || b[i + 2] != 'g' || b[i + 3] != 'S')
            continue;

        const int segments = b[i + 26];
        if (i + 27 + segments > length)
            continue;

        juce::int64 body = 0;
        for (int k = 0; k < segments; ++k)
            body += b[i + 27 + k];

        if (i + 27 + segments + body == length && (b[i + 5] & 0x04) != 0)
            return true;
    }
    return false;
}

juce::int64 OggPages::firstAudioPageEnd (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock head;
    if (! in.openedOk())
        return -1;
    in.readIntoMemoryBlock (head, 1 << 20);

    const auto* b = static_cast<const uint8_t*> (head.getData());
    const auto size = (juce::int64) head.getSize();
    for (juce::int64 i = 0; i + 27 <= size;)
    {
        if (AV_RB32 (b + i) != MKBETAG ('O', 'g', 'g', 'S'))
            return -1;
        const int segments = b[i + 26];
        juce::int64 length = 27 + segments;
        if (i + length > size)
            return -1;
        for (int k = 0; k < segments; ++k)
            length += b[i + 27 + k];

        const auto granule = (juce::int64) AV_RL64 (b + i + 6);
        if (granule != 0 && granule != -1)
            return i + length;
        i += length;
    }
    return -1;
}
