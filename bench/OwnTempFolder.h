#pragma once

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>
#include <functional>

/** Points the program's temp audio folder at a folder of the benchmarks' own
    in the system temp folder, runs `body` and deletes the folder afterwards,
    so the stores a benchmark writes never mix with a user's. The folder is
    this process's alone (its name ends in the process id): two runs of one
    benchmark side by side would otherwise share it, and the first to finish
    would delete the other's stores and work folders under it. */
inline int inOwnTempFolder (const char* folderName, const std::function<void()>& body)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (juce::String (folderName) + "-" + juce::String ((int) getpid()));
    setenv ("WAVELOT_TEMP_DIR", folder.getFullPathName().toRawUTF8(), 1);
    body();
    folder.deleteRecursively();
    return 0;
}

/** Runs the benchmarks the command line selects. */
inline void runBenchmarks (int& argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
