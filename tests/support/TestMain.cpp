// Entry point of every test program. Each process gets a scratch folder of
// its own for HOME, the XDG folders and the temp audio folder, so parallel
// tests never share stores, logs or recovery files and a developer's own
// settings never change a result. The folder is removed when the run ends;
// a run that leaves raw store files behind fails, since only a leaked store
// holder can leave them.
#include "platform/BackgroundFileDeleter.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace
{
fs::path makeScratchFolder()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/wavelot-test-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (2);
    }
    return fs::path (pattern);
}

int countRawFiles (const fs::path& folder)
{
    int count = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator (folder, ec); ! ec && it != fs::recursive_directory_iterator(); it.increment (ec))
        if (it->is_regular_file() && it->path().extension() == ".raw")
            ++count;
    return count;
}
} // namespace

int main (int argc, char** argv)
{
    const auto scratch = makeScratchFolder();
    const auto tempAudio = scratch / "data" / "Wavelot Temp";
    setenv ("HOME", (scratch / "home").c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (scratch / "share").c_str(), 1);
    setenv ("WAVELOT_TEMP_DIR", tempAudio.c_str(), 1);
    setenv ("WAVELOT_TEST_SCRATCH", scratch.c_str(), 1);
    // A windowed main component checks for updates six seconds after it
    // starts; in a test that check reads a feed that is not there, never the
    // network.
    setenv ("WAVELOT_UPDATE_URL", ("file://" + (scratch / "no-update-feed.json").string()).c_str(), 1);
    for (const char* sub : { "home", "config", "share", "data" })
        fs::create_directories (scratch / sub);

    // As the editor does at start-up: accented letters are letters to the
    // framework's character tests, numbers are written as before.
    std::setlocale (LC_CTYPE, "C.UTF-8");

    ::testing::InitGoogleTest (&argc, argv);

    // Under a bare X server (CI) windows need the window-manager atoms and a
    // lenient X error handler; every test program gets them, not only the
    // ones that open windows on purpose.
    if (std::getenv ("DISPLAY") != nullptr)
        wavelot::test::prepareTestDisplay();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    const bool listing = ::testing::GTEST_FLAG (list_tests);
    if (! listing && result == 0)
    {
        // Stores let go of during the tests have their files deleted on a
        // thread of their own; the count waits for it.
        platform::drainFileDeletions();
        const int leftover = countRawFiles (scratch);
        if (leftover > 0)
        {
            std::cerr << "FAILED: " << leftover << " raw store file(s) left behind in " << scratch << "\n";
            result = 1;
        }
    }

    std::error_code ec;
    fs::remove_all (scratch, ec);
    return result;
}
