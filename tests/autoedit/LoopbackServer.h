#pragma once

// An HTTP server on the loopback address for the model download tests.
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>

namespace loopback
{
// What the loopback server answers to one request.
struct Response
{
    int status = 200;
    juce::String extraHeaders;   // each ending in CR LF
    juce::MemoryBlock body;
    bool announceLength = true;  // send Content-Length
    int dropAfter = -1;          // close after this many body bytes
    bool stallAfterBody = false; // then hold the connection open, silent
};

// An HTTP server on 127.0.0.1 with an ephemeral port that records each
// request's text and answers through the handler.
class LoopbackServer : private juce::Thread
{
public:
    explicit LoopbackServer (std::function<Response (const juce::String& request)> h)
        : juce::Thread ("loopback server"), handler (std::move (h))
    {
        listener.createListener (0, "127.0.0.1");
        port = listener.getBoundPort();
        startThread();
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        listener.close();
        waitForThreadToExit (10000);
    }

    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (port) + "/models/"; }

    juce::StringArray requests()
    {
        const std::lock_guard<std::mutex> lock (requestLock);
        return recorded;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;
            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::String request;
        char c = 0;
        while (! request.endsWith ("\r\n\r\n") && client.waitUntilReady (true, 5000) == 1 && client.read (&c, 1, true) == 1)
            request += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
        {
            const std::lock_guard<std::mutex> lock (requestLock);
            recorded.add (request);
        }

        const auto response = handler (request);
        // JUCE 7's curl reader drops the first header after the status line,
        // so a harmless one goes first, as real servers' Date or Server does.
        juce::String head = "HTTP/1.1 " + juce::String (response.status) + " Status\r\nServer: loopback\r\n" + response.extraHeaders;
        if (response.announceLength)
            head << "Content-Length: " << (int) response.body.getSize() << "\r\n";
        head << "Connection: close\r\n\r\n";
        client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

        auto bytes = (int) response.body.getSize();
        if (response.dropAfter >= 0)
            bytes = juce::jmin (bytes, response.dropAfter);
        client.write (response.body.getData(), bytes);

        if (response.stallAfterBody)
            while (! threadShouldExit())
                wait (20);
    }

    std::function<Response (const juce::String&)> handler;
    juce::StreamingSocket listener;
    int port = 0;
    std::mutex requestLock;
    juce::StringArray recorded;
};

inline juce::MemoryBlock makeData (int bytes, int seed)
{
    juce::MemoryBlock data ((size_t) bytes);
    juce::Random random (seed);
    for (int i = 0; i < bytes; ++i)
        data[(size_t) i] = (char) random.nextInt (256);
    return data;
}

inline juce::MemoryBlock slice (const juce::MemoryBlock& data, int from)
{
    return juce::MemoryBlock (static_cast<const char*> (data.getData()) + from, data.getSize() - (size_t) from);
}

// A server that serves the file, honouring a byte range with 206.
inline Response serveFile (const juce::MemoryBlock& data, const juce::String& request)
{
    const auto range = request.fromFirstOccurrenceOf ("Range: bytes=", false, true).upToFirstOccurrenceOf ("-", false, false);
    if (range.isEmpty())
        return { 200, {}, data };
    const int from = range.getIntValue();
    return { 206, "Content-Range: bytes " + range + "-" + juce::String ((int) data.getSize() - 1) + "/" + juce::String ((int) data.getSize()) + "\r\n",
             slice (data, from) };
}
} // namespace loopback
