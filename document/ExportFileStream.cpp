/*
 * Gathers small writes in its own buffer before they reach the file, while one flag, never
 * cleared, records a failure and makes later writes and seeks return false. The position counts
 * buffered bytes too, so it can run ahead of the file. finishAndSync() comes last, because the
 * destructor does not write out the buffer.
 */
#include "document/ExportFileStream.h"

#include <cstring>

ExportFileStream::ExportFileStream (const juce::File& target, size_t sizeOfBuffer)
    : file (std::make_unique<juce::FileOutputStream> (target, 0)), // unbuffered: the buffering is ours
      buffer (std::max<size_t> (sizeOfBuffer, 1)),
      bufferSize (std::max<size_t> (sizeOfBuffer, 1))
{
    if (! file->openedOk())
        failed = true;
    else
        position = file->getPosition();
}

ExportFileStream::~ExportFileStream() = default;

bool ExportFileStream::writeOutBuffer()
{
    if (used == 0)
        return ! failed;

    const bool ok = ! failed && file != nullptr && file->write (buffer.getData(), used);
    used = 0;
    if (! ok)
        failed = true;
    return ok;
}

bool ExportFileStream::write (const void* data, size_t numBytes)
{
    if (failed || file == nullptr)
        return false;

    // With a buffer of 8 holding 6, a write of 4 empties it and is then buffered; a write of 8
    // goes straight to the file.
    if (used + numBytes > bufferSize)
    {
        if (! writeOutBuffer())
            return false;

        if (numBytes >= bufferSize)
        {
            if (! file->write (data, numBytes))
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

bool ExportFileStream::setPosition (juce::int64 newPosition)
{
    // Buffered bytes belong at the old position, so they go out before the seek.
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

void ExportFileStream::flush()
{
    writeOutBuffer();
}

bool ExportFileStream::finishAndSync()
{
    if (file == nullptr)
        return ! failed;

    writeOutBuffer();
    file->flush(); // syncs the file to disk

    if (file->getStatus().failed())
        failed = true;

    // Once closed, writes and seeks return false, and a second call repeats the result.
    file.reset();
    return ! failed;
}
