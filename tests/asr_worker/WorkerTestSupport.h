#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace asr::test
{
/** What one run of the worker program printed, each stream on its own. */
struct WorkerRun
{
    std::string standardOutput;
    std::string standardError;
    int exitCode = -1;
};

/** Runs the built wavelot-asr with arguments, standard input from /dev/null,
    and waits for it. */
WorkerRun runWorkerProgram (const std::vector<std::string>& arguments);

/** A fresh folder inside this test process's scratch folder. */
std::string makeFolder (const std::string& prefix);

/** Writes text to path; returns path. */
std::string writeTextFile (const std::string& path, const std::string& text);

/** How a test WAV file is laid out. */
struct WavLayout
{
    int sampleRate = 16000;
    int channels = 1;
    int bitsPerSample = 16; // 8 and 16 are PCM, 32 is float
    bool junkBeforeFormat = false;
    bool extensible = false;
};

/** Writes samples (interleaved when channels > 1) to a WAV file laid out as
    asked; returns path. */
std::string writeWav (const std::string& path, const std::vector<float>& samples, const WavLayout& layout = {});

/** seconds of digital silence at 16 kHz. */
std::vector<float> silence (double seconds);

/** The stage lines of a successful run over k chunks, all of which have words. */
std::string progressLines (int chunks);
} // namespace asr::test
