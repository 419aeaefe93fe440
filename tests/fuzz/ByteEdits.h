#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace wavelot::test
{
/** The byte-level edits the format-aware mutators make: reading and writing
    numbers of either byte order, and removing, repeating or swapping spans. */
using Bytes = std::vector<juce::uint8>;

struct Span
{
    size_t start = 0, size = 0;
    size_t end() const noexcept { return start + size; }
};

inline juce::uint32 readBig (const Bytes& b, size_t at, int count)
{
    juce::uint32 v = 0;
    for (int i = 0; i < count && at + (size_t) i < b.size(); ++i)
        v = (v << 8) | b[at + (size_t) i];
    return v;
}

inline juce::uint32 readLittle (const Bytes& b, size_t at, int count)
{
    juce::uint32 v = 0;
    for (int i = count; --i >= 0;)
        v = (v << 8) | (at + (size_t) i < b.size() ? b[at + (size_t) i] : 0);
    return v;
}

inline void writeBig (Bytes& b, size_t at, juce::uint64 v, int count)
{
    for (int i = 0; i < count && at + (size_t) i < b.size(); ++i)
        b[at + (size_t) i] = (juce::uint8) (v >> (8 * (count - 1 - i)));
}

inline void writeLittle (Bytes& b, size_t at, juce::uint64 v, int count)
{
    for (int i = 0; i < count && at + (size_t) i < b.size(); ++i)
        b[at + (size_t) i] = (juce::uint8) (v >> (8 * i));
}

inline Bytes without (const Bytes& b, Span s)
{
    Bytes out (b.begin(), b.begin() + (std::ptrdiff_t) s.start);
    out.insert (out.end(), b.begin() + (std::ptrdiff_t) s.end(), b.end());
    return out;
}

inline Bytes repeated (const Bytes& b, Span s)
{
    Bytes out (b.begin(), b.begin() + (std::ptrdiff_t) s.end());
    out.insert (out.end(), b.begin() + (std::ptrdiff_t) s.start, b.end());
    return out;
}

/** Swaps two adjacent spans (a before b, touching). */
inline Bytes swapped (const Bytes& bytes, Span a, Span b)
{
    Bytes out (bytes.begin(), bytes.begin() + (std::ptrdiff_t) a.start);
    out.insert (out.end(), bytes.begin() + (std::ptrdiff_t) b.start, bytes.begin() + (std::ptrdiff_t) b.end());
    out.insert (out.end(), bytes.begin() + (std::ptrdiff_t) a.start, bytes.begin() + (std::ptrdiff_t) a.end());
    out.insert (out.end(), bytes.begin() + (std::ptrdiff_t) b.end(), bytes.end());
    return out;
}

/** A value a lying size or count field might hold instead of the truth. */
inline juce::uint32 lieAbout (juce::uint32 truth, juce::Random& r)
{
    switch (r.nextInt (8))
    {
        case 0: return 0;
        case 1: return 1;
        case 2: return 0xffffffffu;
        case 3: return 0x7fffffffu;
        case 4: return truth * 2;
        case 5: return truth / 2;
        case 6: return truth + 1 + (juce::uint32) r.nextInt (64);
        default: return truth - std::min (truth, 1 + (juce::uint32) r.nextInt (64));
    }
}

/** Damaged copies of MPEG-4 files (box sizes, time scales, durations, edit
    lists and sample tables that lie; the media data cut, garbled or short of
    bytes), ADTS AAC streams (frames removed, repeated, swapped, cut, with
    lengths, rates or channels that lie) and Windows Media files (header
    counts and durations that lie; data packets removed, repeated, swapped,
    cut or garbled; a packet's flags, lengths, send time or duration, or its
    first payload's lengths, that lie). Each returns what it did, or "none". */
juce::String mutateMp4 (Bytes& b, juce::Random& r);
juce::String mutateAdts (Bytes& b, juce::Random& r);
juce::String mutateAsf (Bytes& b, juce::Random& r);

/** The data packets of a Windows Media file, all of one size, in file order. */
std::vector<Span> asfPackets (const Bytes& b);
} // namespace wavelot::test
