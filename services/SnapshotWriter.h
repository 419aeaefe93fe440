#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

/** Writes a small JSON file on a thread of its own, so a slow disk never
    stalls the caller: each snapshot replaces the file whole (see
    replaceFileContent), a void snapshot deletes it. Snapshots are numbered;
    one not yet started when a newer one comes is dropped. The caller can ask
    which snapshot the file on disk holds and wait until every snapshot given
    so far has been dealt with.

    submit, wait and the queries are for one owner thread; the content given
    must not be touched by anyone else afterwards. */
class SnapshotWriter : private juce::Thread
{
public:
    explicit SnapshotWriter (const juce::File& target);

    /** Lets a write in progress finish; a queued one is dropped. */
    ~SnapshotWriter() override;

    /** Queues the content to replace the file (void: delete it); returns its number, from 1. */
    juce::int64 submit (juce::var content);

    /** The number of the snapshot the file holds now: the last one written or
        deleted, 0 before any. A failed write leaves the number as it was. */
    juce::int64 onDiskSnapshot() const noexcept     { return onDisk.load(); }

    /** The system's words for why the last write or delete failed; empty
        when the last one went through (or before any). */
    juce::String getFailure() const;

    /** Waits until every submitted snapshot was written, dropped or failed. */
    bool waitUntilDone (int timeoutMs);

    /** Drops what is queued and waits for a write in progress; no more writes follow. */
    void stop();

private:
    void run() override;

    const juce::File target;
    mutable std::mutex lock;
    juce::var pending;
    juce::String failure;
    juce::int64 pendingNumber = 0;
    juce::int64 submitted = 0;
    std::atomic<juce::int64> finished { 0 };
    std::atomic<juce::int64> onDisk { 0 };
    juce::WaitableEvent wake, done;
};
