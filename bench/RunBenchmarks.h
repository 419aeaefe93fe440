#pragma once

#include <benchmark/benchmark.h>

/** Runs the benchmarks that argv names, for a main that first handles its
    own modes; an argument the library does not know is an error (1). */
inline int runBenchmarks (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
