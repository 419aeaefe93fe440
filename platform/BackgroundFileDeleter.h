#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform
{
/** Deletes files on a thread of its own, in the order they were given.

    Deleting a long file of freshly written audio makes the file system drop
    its cached pages and free its blocks, which can take as long as writing
    it did; the thread that lets go of the file (closing a document,
    undoing an edit) only queues it and goes on. The destructor deletes
    everything still queued before it returns, so a program that ends
    leaves none of the files behind. */
class BackgroundFileDeleter
{
public:
    BackgroundFileDeleter();

    /** Deletes what is still queued, then stops the thread. */
    ~BackgroundFileDeleter();

    /** Queues the files; never waits for the file system. */
    void deleteLater (std::vector<std::string> paths);

    /** Returns once every file queued before the call is deleted. */
    void drain();

    /** While held, the thread deletes nothing (a test's way to see the
        files still there after the caller has gone on). */
    void setHeld (bool shouldHold);

    BackgroundFileDeleter (const BackgroundFileDeleter&) = delete;
    BackgroundFileDeleter& operator= (const BackgroundFileDeleter&) = delete;

private:
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> queue;
    std::uint64_t queued = 0, deleted = 0;
    bool held = false, stopping = false;
    std::thread thread;
};

/** The process-wide deleter's deleteLater: made on first use, drained at
    exit. After it has stopped (late in the process's exit), and in a child
    forked from the process that made it (which has no copy of its thread),
    the files are deleted at once on the calling thread. */
void deleteFilesLater (std::vector<std::string> paths);

/** Returns once every file given to deleteFilesLater before the call is deleted. */
void drainFileDeletions();
} // namespace platform
