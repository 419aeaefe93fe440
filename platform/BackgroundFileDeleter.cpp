#include "platform/BackgroundFileDeleter.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace platform
{
namespace
{
void deleteNow (const std::vector<std::string>& paths)
{
    for (const auto& path : paths)
        std::remove (path.c_str());
}
} // namespace

BackgroundFileDeleter::BackgroundFileDeleter()
    : thread ([this] { run(); })
{
}

BackgroundFileDeleter::~BackgroundFileDeleter()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        held = false;
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void BackgroundFileDeleter::deleteLater (std::vector<std::string> paths)
{
    if (paths.empty())
        return;

    {
        std::lock_guard<std::mutex> guard (lock);
        for (auto& path : paths)
            queue.push_back (std::move (path));
        queued += paths.size();
    }
    changed.notify_all();
}

void BackgroundFileDeleter::drain()
{
    std::unique_lock<std::mutex> guard (lock);
    const auto target = queued;
    changed.wait (guard, [&] { return deleted >= target; });
}

void BackgroundFileDeleter::setHeld (bool shouldHold)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        held = shouldHold;
    }
    changed.notify_all();
}

void BackgroundFileDeleter::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [&] { return (! queue.empty() && ! held) || (stopping && queue.empty()); });

        if (queue.empty())
            return;

        const auto path = std::move (queue.front());
        queue.pop_front();
        guard.unlock();
        std::remove (path.c_str());
        guard.lock();
        ++deleted;
        changed.notify_all();
    }
}

//==============================================================================
namespace
{
// Trivially destructible, so it can still be read while the process's other
// objects are destroyed after the shared deleter.
std::atomic<bool> sharedStopped { false };

/** The shared deleter, stopped (its queue emptied) when static objects are destroyed at exit. */
struct SharedDeleter
{
    ~SharedDeleter()
    {
        // Files let go of from here on are deleted at once; those queued before go now.
        sharedStopped = true;
        if (getpid() == owner)
            deleter.reset();
        else
            (void) deleter.release(); // a forked child: the thread to join is the parent's
    }

    /** A child forked from this process has the deleter but not its thread. */
    bool usable() const noexcept    { return ! sharedStopped && getpid() == owner; }

    const pid_t owner = getpid();
    std::unique_ptr<BackgroundFileDeleter> deleter = std::make_unique<BackgroundFileDeleter>();
};

SharedDeleter& shared()
{
    static SharedDeleter instance;
    return instance;
}
} // namespace

void deleteFilesLater (std::vector<std::string> paths)
{
    if (! sharedStopped && shared().usable())
        shared().deleter->deleteLater (std::move (paths));
    else
        deleteNow (paths);
}

void drainFileDeletions()
{
    if (! sharedStopped && shared().usable())
        shared().deleter->drain();
}
} // namespace platform
