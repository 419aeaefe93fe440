#pragma once

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>
#include <functional>

/** Points the program's temp audio folder and its data folder (XDG_DATA_HOME:
    recovery files, logs) at folders of the benchmarks' own in the system temp
    folder, runs `body` and deletes the folders afterwards, so the stores and
    recovery files a benchmark writes never mix with a user's. The folders
    are this process's alone (their names end in the process id): two runs of
    one benchmark side by side would otherwise share them, and the first to
    finish would delete the other's stores and work folders under them. */
inline int inOwnTempFolder (const char* folderName, const std::function<void()>& body)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (juce::String (folderName) + "-" + juce::String ((int) getpid()));
    const auto data = folder.getSiblingFile (folder.getFileName() + "-data");
    setenv ("WAVELOT_TEMP_DIR", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    body();
    folder.deleteRecursively();
    data.deleteRecursively();
    return 0;
}

/** Runs the benchmarks the command line selects. */
inline void runBenchmarks (int& argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
