#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Reads a file at given byte positions with pread into the caller's memory,
    for long passes that go through a file once from front to back (an effect
    over an hour of audio, an export). Nothing of the file is mapped, so the
    process's resident memory stays the caller's buffer however much is read;
    the kernel is told the reads are sequential so it reads ahead.
    One thread at a time. */
class SequentialFileReader
{
public:
    explicit SequentialFileReader (const juce::File& file);
    ~SequentialFileReader();

    bool isOpen() const noexcept { return fd >= 0; }

    /** Reads exactly bytes from position into dest; false on an error or
        when the file ends first (dest is then partly written). */
    bool read (juce::int64 position, void* dest, size_t bytes) noexcept;

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (SequentialFileReader)
};
} // namespace platform
