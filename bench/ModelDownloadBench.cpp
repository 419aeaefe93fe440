// The speech-model download's own work: the SHA-256 of a large file, and one
// model's whole transfer (fetch, write and check) from an HTTP server on the
// loopback address. bench/compare_download.sh runs both next to sha256sum and
// curl on the same files and the same server.
//
//   bench_ModelDownloadBench --serve <file>   serves the file over HTTP on
//                                             127.0.0.1, prints the port, and
//                                             runs until stdin closes
//   bench_ModelDownloadBench [benchmark flags] with the environment below
//
// WAVELOT_BENCH_HASH_FILE: the file to hash. WAVELOT_MODELS_URL: the server's
// address ending in "/"; WAVELOT_BENCH_MODEL: the served file's name, size and
// SHA-256, separated by spaces.
#include "autoedit/ModelTransfer.h"
#include "autoedit/SpeechModels.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

void BM_Sha256OfFile (benchmark::State& state)
{
    const juce::File file (environment ("WAVELOT_BENCH_HASH_FILE"));
    if (! file.existsAsFile())
    {
        state.SkipWithError ("WAVELOT_BENCH_HASH_FILE names no file");
        return;
    }
    for (auto _ : state)
    {
        const auto digest = autoedit::sha256OfFile (file);
        if (digest.length() != 64)
            state.SkipWithError ("no digest");
        benchmark::DoNotOptimize (digest);
    }
    state.counters["GB/s"] = benchmark::Counter ((double) file.getSize() * (double) state.iterations() / 1e9,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK (BM_Sha256OfFile)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

void BM_ModelTransfer (benchmark::State& state)
{
    const auto fields = juce::StringArray::fromTokens (environment ("WAVELOT_BENCH_MODEL"), " ", "");
    if (fields.size() != 3 || environment ("WAVELOT_MODELS_URL").isEmpty())
    {
        state.SkipWithError ("set WAVELOT_MODELS_URL and WAVELOT_BENCH_MODEL");
        return;
    }
    const autoedit::SpeechModel model { fields[0], "Benchmark model", fields[1].getLargeIntValue(), fields[2], "whisper-cli" };
    const auto folder = juce::File::createTempFile ("models");
    folder.createDirectory();
    const auto target = folder.getChildFile (model.fileName);

    for (auto _ : state)
    {
        autoedit::ModelTransfer transfer;
        juce::String error;
        if (! transfer.download (model, target, error))
            state.SkipWithError (error.toRawUTF8());
        state.PauseTiming();
        target.deleteFile();
        state.ResumeTiming();
    }
    folder.deleteRecursively();
    state.counters["GB/s"] = benchmark::Counter ((double) model.bytes * (double) state.iterations() / 1e9,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ModelTransfer)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

// Answers every request with the whole file (200, Content-Length), sent with
// sendfile, one connection at a time.
void serveConnection (int client, int file, off_t size)
{
    std::string request;
    char c = 0;
    while (request.size() < 65536 && request.find ("\r\n\r\n") == std::string::npos && ::read (client, &c, 1) == 1)
        request += c;

    const auto head = "HTTP/1.1 200 OK\r\nServer: bench\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                    + std::to_string (size) + "\r\nConnection: close\r\n\r\n";
    if (::write (client, head.data(), head.size()) == (ssize_t) head.size())
    {
        off_t offset = 0;
        while (offset < size)
            if (::sendfile (client, file, &offset, (size_t) (size - offset)) <= 0)
                break;
    }
    ::shutdown (client, SHUT_RDWR);
    ::close (client);
}

int serve (const char* path)
{
    const int file = ::open (path, O_RDONLY);
    struct stat info {};
    if (file < 0 || ::fstat (file, &info) != 0)
    {
        std::perror (path);
        return 1;
    }

    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof (address);
    if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener, 8) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        std::perror ("listen");
        return 1;
    }
    std::printf ("%d\n", (int) ntohs (address.sin_port));
    std::fflush (stdout);

    // Ends the process when the script closes our standard input.
    std::thread ([] {
        char c;
        while (::read (0, &c, 1) > 0) {}
        std::_Exit (0);
    }).detach();

    for (;;)
    {
        const int client = ::accept (listener, nullptr, nullptr);
        if (client >= 0)
            serveConnection (client, file, info.st_size);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "--serve")
        return serve (argv[2]);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
