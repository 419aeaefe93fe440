/*
 * Checks that queued file deletions happen off the caller's path yet are finished once the queue
 * is drained or its owner destroyed. Small real files are created on disk, their paths queued, and
 * the survivors counted before and after. Holding the deleter first makes the "nothing deleted
 * yet" count certain instead of a race with the deletion.
 */
#include "platform/BackgroundFileDeleter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace
{
/** Count small files in a fresh folder of the test's scratch folder. */
std::vector<std::string> makeFiles (const std::string& name, int count)
{
    const auto folder = fs::path (std::getenv ("WAVELOT_TEST_SCRATCH")) / name;
    fs::create_directories (folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
    {
        const auto path = folder / ("file" + std::to_string (i) + ".raw");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream (path) << "audio";
        paths.push_back (path.string());
    }
    return paths;
}

int existing (const std::vector<std::string>& paths)
{
    int count = 0;
    for (const auto& path : paths)
        count += fs::exists (path) ? 1 : 0;
    return count;
}
} // namespace

TEST (BackgroundFileDeleter, TheCallerGoesOnAndTheFilesAreGoneOnceItDrains)
{
    platform::BackgroundFileDeleter deleter;
    const auto paths = makeFiles ("drain", 5);

    deleter.setHeld (true);
    deleter.deleteLater (paths);
    EXPECT_EQ (existing (paths), 5) << "queuing deletes nothing on the caller's thread";

    deleter.setHeld (false);
    deleter.drain();
    EXPECT_EQ (existing (paths), 0);

    // A file that is already gone, or never was, is skipped.
    deleter.deleteLater ({ paths[0], paths[0] + ".missing" });
    deleter.drain();
}

TEST (BackgroundFileDeleter, ShutdownWaitsForEveryQueuedFile)
{
    const auto paths = makeFiles ("shutdown", 50);
    {
        platform::BackgroundFileDeleter deleter;
        // Still held when the scope ends, so the destructor has to finish all 50 deletions without
        // a setHeld (false) call.
        deleter.setHeld (true);
        deleter.deleteLater (paths);
        EXPECT_EQ (existing (paths), 50);
    }
    EXPECT_EQ (existing (paths), 0) << "the destructor returns only when the queue is empty";

    // The process-wide deleter the stores use drains the same way.
    const auto shared = makeFiles ("shared", 3);
    platform::deleteFilesLater (shared);
    platform::drainFileDeletions();
    EXPECT_EQ (existing (shared), 0);
}
