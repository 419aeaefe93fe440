#include "document/CheckedFileStream.h"

#include <algorithm>
#include <cstring>

namespace
{
// The most one write call hands the kernel. Writes of 256 KB and more into
// new page-cache pages cost 5-20 times the system time of 64 KB ones on a
// busy machine (the kernel takes large folios for them), so bigger blocks
// go in 64 KB pieces.
constexpr size_t maxWriteBytes = 65536;
} // namespace

CheckedFileStream::CheckedFileStream (const juce::File& target, size_t sizeOfBuffer)
    : file (std::make_unique<juce::FileOutputStream> (target, 0)), // unbuffered: the buffering is ours
      buffer (std::max<size_t> (sizeOfBuffer, 1)),
      bufferSize (std::max<size_t> (sizeOfBuffer, 1))
{
    if (! file->openedOk())
        failed = true;
    else
        position = file->getPosition();
}

CheckedFileStream::~CheckedFileStream() = default;

bool CheckedFileStream::writeOutBuffer()
{
    if (used == 0)
        return ! failed;

    const bool ok = ! failed && file != nullptr && writeToFile (buffer.getData(), used);
    used = 0;
    if (! ok)
        failed = true;
    return ok;
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (failed || file == nullptr)
        return false;

    // A block as large as the buffer goes straight to the file, without a copy.
    if (used + numBytes > bufferSize || numBytes >= bufferSize)
    {
        if (! writeOutBuffer())
            return false;

        if (numBytes >= bufferSize)
        {
            if (! writeToFile (data, numBytes))
            {
                failed = true;
                return false;
            }

            position += (juce::int64) numBytes;
            return true;
        }
    }

    std::memcpy (buffer.getData() + used, data, numBytes);
    used += numBytes;
    position += (juce::int64) numBytes;
    return true;
}

bool CheckedFileStream::writeToFile (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    for (size_t done = 0; done < numBytes;)
    {
        const auto n = std::min (maxWriteBytes, numBytes - done);
        if (! file->write (bytes + done, n))
            return false;
        done += n;
    }
    return true;
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    if (failed || file == nullptr || ! writeOutBuffer())
        return false;

    // A writer that cannot return to its header would leave a broken file.
    if (! file->setPosition (newPosition))
    {
        failed = true;
        return false;
    }

    position = newPosition;
    return true;
}

void CheckedFileStream::flush()
{
    writeOutBuffer();
}

bool CheckedFileStream::finishAndSync()
{
    if (file == nullptr)
        return ! failed;

    writeOutBuffer();
    file->flush(); // syncs the file to disk

    if (file->getStatus().failed())
        failed = true;

    file.reset();
    return ! failed;
}
