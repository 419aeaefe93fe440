/*
 * Hands snapshots from the caller to a writer thread through a single pending slot guarded by the
 * mutex. Submitting overwrites the slot and wakes the thread, which empties it, writes without
 * holding the mutex and then publishes the result. With 1 being written, submitting 2 and then 3
 * leaves only 3 in the slot, so 2 is never written, and finished goes from 1 to 3.
 */
#include "services/SnapshotWriter.h"

#include "services/FileReplace.h"

#include <cerrno>
#include <cstring>

SnapshotWriter::SnapshotWriter (const juce::File& file)
    : juce::Thread ("Recovery writer"), target (file)
{
}

SnapshotWriter::~SnapshotWriter()
{
    // The thread must end before the members that run() uses are destroyed.
    stop();
}

juce::int64 SnapshotWriter::submit (juce::var content)
{
    const std::lock_guard<std::mutex> guard (lock);
    pending = std::move (content);
    pendingNumber = ++submitted;

    if (! isThreadRunning())
        startThread();
    // The event stays set until a wait consumes it, so a signal sent just before the thread starts
    // waiting is not lost.
    wake.signal();
    return pendingNumber;
}

juce::String SnapshotWriter::getFailure() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return failure;
}

bool SnapshotWriter::waitUntilDone (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (finished.load() >= submitted)
                return true;
        }
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end)
            return false;
        // Waits are capped at 50 ms, after which the numbers are compared again. A timeout of 0
        // checks once.
        done.wait ((int) juce::jmin ((juce::uint32) 50, end - now));
    }
}

void SnapshotWriter::stop()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        pending = juce::var();
        pendingNumber = 0;
    }
    // The exit flag must be set before the wake-up; otherwise the thread could find the slot empty
    // and sleep again, and the endless stopThread would not return.
    signalThreadShouldExit();
    wake.signal();
    stopThread (-1);

    const std::lock_guard<std::mutex> guard (lock);
    // Dropped snapshots count as dealt with, so waitUntilDone does not wait for them.
    finished.store (submitted);
    done.signal();
}

void SnapshotWriter::run()
{
    while (! threadShouldExit())
    {
        juce::var content;
        juce::int64 number = 0;
        {
            const std::lock_guard<std::mutex> guard (lock);
            number = pendingNumber;
            content = std::move (pending);
            pending = juce::var();
            pendingNumber = 0;
        }

        // The number, not the content, tells whether there is work, since void content is a
        // request to delete.
        if (number == 0)
        {
            wake.wait (-1);
            continue;
        }

        // The text is made here, not on the caller's thread: for large
        // documents it is the larger part of the work.
        errno = 0;
        const bool ok = content.isVoid() ? (target.deleteFile() || ! target.exists())
                                         : replaceFileText (target, jsonFileText (content));
        // Copied at once, before later calls can change errno.
        const int why = errno;
        // Stored before finished, so a caller released by waitUntilDone already sees this number.
        if (ok)
            onDisk.store (number);

        {
            const std::lock_guard<std::mutex> guard (lock);
            failure = ok ? juce::String()
                         : juce::String::fromUTF8 (why != 0 ? std::strerror (why) : "the file could not be replaced");
            // Snapshots dropped in favour of this one count as dealt with.
            finished.store (juce::jmax (finished.load(), number));
            if (pendingNumber == 0)
                finished.store (submitted);
        }
        done.signal();
    }
}
