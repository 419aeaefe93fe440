#pragma once

#include <string>

namespace platform
{
/** Loads FFmpeg's libraries if that has not happened yet. Answers false, with
    the loader's reason in error, when they cannot be loaded; the reader's calls
    then fail as FFmpeg's own failures do. */
bool loadFfmpegLibraries (std::string& error);

/** True when FFmpeg's libraries are mapped into this process. They are loaded
    on the first use of the M4A/AAC reader, never at start-up. */
bool ffmpegLibrariesLoaded();
} // namespace platform
