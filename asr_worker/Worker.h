#pragma once

#include <string>
#include <vector>

namespace asr
{
/** The whole worker: reads the command line (without the program name),
    writes progress and the device line to standard error and one JSON line to
    standard output, and returns the exit code (0 or 1). */
int runWorker (const std::vector<std::string>& arguments);
} // namespace asr
