/*
 * Runs the worker as a child process with its output streams sent to two files, waits for it to
 * end and only then reads them back. It also makes what the tests feed it and compare with: text
 * files, WAV files put together byte by byte in whatever layout a test asks for, and the progress
 * text of a successful run. A child that cannot be started or is ended by a signal fails the
 * current test, and its exit code stays -1.
 */
#include "WorkerTestSupport.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace asr::test
{
namespace
{
// Binary, so bytes are compared as written. A file that cannot be opened reads as an empty string.
std::string readWholeFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

void put16 (std::string& out, uint32_t value)
{
    out += static_cast<char> (value & 0xff);
    out += static_cast<char> ((value >> 8) & 0xff);
}

// Little-endian, low half first, as WAV needs: 16000 (0x3E80) becomes 80 3E 00 00.
void put32 (std::string& out, uint32_t value)
{
    put16 (out, value & 0xffff);
    put16 (out, value >> 16);
}
} // namespace

std::string makeFolder (const std::string& prefix)
{
    return wavelot::test::makeScratchSubfolder (prefix).getFullPathName().toStdString();
}

WorkerRun runWorkerProgram (const std::vector<std::string>& arguments)
{
    const auto folder = makeFolder ("run");
    const auto outPath = folder + "/stdout", errPath = folder + "/stderr";

    std::vector<std::string> argv { WAVELOT_ASR_PROGRAM };
    argv.insert (argv.end(), arguments.begin(), arguments.end());
    // These point into argv's strings, so they are taken only once argv is complete: growing it
    // could move the strings. posix_spawn needs the null entry at the end.
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back (argument.data());
    pointers.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    WorkerRun run;
    pid_t pid = 0;
    // The path is used as it stands, without a PATH search. The error comes back as the result and
    // not in errno, hence strerror (spawned) below.
    const int spawned = posix_spawn (&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        ADD_FAILURE() << "could not start " << pointers[0] << ": " << std::strerror (spawned);
        return run;
    }

    int status = 0;
    // A signal to the test process can interrupt the wait, which then has to be taken up again.
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED (status))
        run.exitCode = WEXITSTATUS (status);
    else
        ADD_FAILURE() << "the worker ended by signal " << WTERMSIG (status);

    run.standardOutput = readWholeFile (outPath);
    run.standardError = readWholeFile (errPath);
    return run;
}

std::string writeTextFile (const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before a caller gives the path to the worker.
    std::ofstream (path, std::ios::binary) << text;
    return path;
}

std::string writeWav (const std::string& path, const std::vector<float>& samples, const WavLayout& layout)
{
    const uint32_t bytesPerSample = static_cast<uint32_t> (layout.bitsPerSample / 8);
    const uint16_t tag = layout.bitsPerSample == 32 ? 3 : 1;

    std::string data;
    for (const float sample : samples)
    {
        if (layout.bitsPerSample == 8)
        {
            // 8-bit WAV samples are unsigned around 128: -1.0 gives 1, 0.0 gives 128 and 1.0 gives
            // 255.
            data += static_cast<char> (std::lrint (std::clamp (sample, -1.0f, 1.0f) * 127.0f) + 128);
        }
        else if (layout.bitsPerSample == 16)
        {
            // The upper limit is one step below 1.0, as 1.0 * 32768 does not fit in 16 signed
            // bits; -1.0 gives -32768, which does.
            put16 (data, static_cast<uint16_t> (static_cast<int16_t> (std::lrint (std::clamp (sample, -1.0f, 32767.0f / 32768.0f) * 32768.0f))));
        }
        else
        {
            uint32_t bits = 0;
            std::memcpy (&bits, &sample, 4);
            put32 (data, bits);
        }
    }

    std::string format;
    put16 (format, layout.extensible ? 0xFFFE : tag);
    put16 (format, static_cast<uint32_t> (layout.channels));
    put32 (format, static_cast<uint32_t> (layout.sampleRate));
    put32 (format, static_cast<uint32_t> (layout.sampleRate * layout.channels) * bytesPerSample);
    put16 (format, static_cast<uint32_t> (layout.channels) * bytesPerSample);
    put16 (format, static_cast<uint32_t> (layout.bitsPerSample));
    if (layout.extensible)
    {
        // The bytes that follow in the extension: 2 for the valid bits, 4 for the speaker mask and
        // 16 for the sub-format, which begins with the real tag.
        put16 (format, 22);
        put16 (format, static_cast<uint32_t> (layout.bitsPerSample));
        put32 (format, layout.channels == 1 ? 4 : 3);
        put16 (format, tag);
        // The length is given because the text holds zero bytes, at the first of which a plain C
        // string would end.
        format += std::string ("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
    }

    std::string body = "WAVE";
    if (layout.junkBeforeFormat)
    {
        body += "JUNK";
        put32 (body, 28);
        body += std::string (28, '\0');
    }
    body += "fmt ";
    put32 (body, static_cast<uint32_t> (format.size()));
    body += format;
    body += "data";
    put32 (body, static_cast<uint32_t> (data.size()));
    body += data;
    // RIFF chunks start at even offsets. The pad byte counts in the RIFF size but not in the data
    // size written above.
    if ((data.size() & 1) != 0)
        body += '\0';

    std::string file = "RIFF";
    put32 (file, static_cast<uint32_t> (body.size()));
    file += body;
    return writeTextFile (path, file);
}

std::vector<float> silence (double seconds)
{
    return std::vector<float> (static_cast<size_t> (std::lround (seconds * 16000)), 0.0f);
}

std::string progressLines (int chunks)
{
    std::string text = "progress 0.000 loading\nusing CPU\n";
    char line[64];
    for (int k = 0; k < chunks; ++k)
    {
        // A chunk's aligning line comes at 0.6 of its share: two chunks give 0.000, 0.300, 0.500
        // and 0.800.
        std::snprintf (line, sizeof (line), "progress %.3f transcribing\n", static_cast<double> (k) / chunks);
        text += line;
        std::snprintf (line, sizeof (line), "progress %.3f aligning\n", (k + 0.6) / chunks);
        text += line;
    }
    return text + "progress 1.000 done\n";
}
} // namespace asr::test
