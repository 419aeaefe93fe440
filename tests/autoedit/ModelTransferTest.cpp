/*
 * Checks how ModelTransfer fetches one model into a ".part" file, resumes it, verifies it and puts
 * it in place, against a local server that answers in chosen ways. A fixture holds 1000 known
 * bytes, the matching model entry and the paths of the target and its part. Tests prepare the
 * part, start a download, then compare the error text, the files left behind and the requests the
 * server recorded. What carries over from one attempt to the next is the part file on disk. The
 * last test runs the transfer on a second thread so that it can be cancelled while it waits for
 * data.
 */
#include "autoedit/ModelTransfer.h"
#include "support/Scratch.h"
#include "tests/autoedit/LoopbackServer.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <mutex>

using wavelot::test::ScopedEnv;
using namespace loopback;

namespace
{
struct Fixture
{
    Fixture()
        : folder (wavelot::test::makeScratchSubfolder ("models")),
          data (makeData (1000, 7)),
          model { "model.bin", "Test model", 1000, juce::SHA256 (data.getData(), data.getSize()).toHexString(), "whisper-cli" },
          target (folder.getChildFile ("model.bin")),
          part (folder.getChildFile ("model.bin.part"))
    {
    }

    // Each call makes a new ModelTransfer, so a second call can resume only from what the first
    // left on disk. The statuses of all calls collect in one list.
    bool download (const juce::String& baseUrl, juce::String& error)
    {
        ScopedEnv url ("WAVELOT_MODELS_URL", baseUrl);
        autoedit::ModelTransfer transfer;
        transfer.onStatus = [this] (const juce::String& s) { statuses.add (s); };
        return transfer.download (model, target, error);
    }

    // A failed ASSERT leaves only this method, not the test that called it; the test is still
    // marked as failed.
    void writePart (const juce::MemoryBlock& bytes) { ASSERT_TRUE (part.replaceWithData (bytes.getData(), bytes.getSize())); }

    bool targetIsTheModel() const
    {
        juce::MemoryBlock written;
        return target.loadFileAsData (written) && written == data;
    }

    // Members are initialised in this order, and the later ones use the earlier: model hashes
    // data, and target and part lie in folder.
    juce::File folder;
    juce::MemoryBlock data;
    autoedit::SpeechModel model;
    juce::File target, part;
    juce::StringArray statuses;
};

// The line end right after the dash makes this match only an open range, such as "bytes=100-",
// which asks for everything from that byte on.
bool asksForRange (const juce::String& request, const juce::String& from)
{
    return request.contains ("Range: bytes=" + from + "-\r\n");
}
} // namespace

TEST (ModelTransfer, DownloadsResumesAndRestartsAsTheServerAnswers)
{
    struct Case
    {
        const char* name;
        int partBytes;         // -1: none
        bool serverHonoursRange;
        bool refusesRange;     // 416 for a range
        int requests;
    };
    // A part of 100 bytes is resumed. If the server answers 200 with the whole file, those 100
    // bytes must be replaced, since appending would give 1100. A refused range leads to a second
    // request without one. A part of 1200 bytes is longer than the model, so it is dropped and the
    // whole file requested. A part of exactly 1000 bytes needs no request, only the check.
    const Case cases[] = {
        { "fresh", -1, true, false, 1 },
        { "resumed with 206", 100, true, false, 1 },
        { "200 while resuming", 100, false, false, 1 },
        { "416, then the whole file", 100, true, true, 2 },
        { "larger part", 1200, true, false, 1 },
        { "complete part", 1000, true, false, 0 },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        if (c.partBytes >= 0)
            f.writePart (c.partBytes <= 1000 ? juce::MemoryBlock (f.data.getData(), (size_t) c.partBytes) : makeData (c.partBytes, 3));

        LoopbackServer server ([&] (const juce::String& request)
        {
            const bool ranged = request.contains ("Range:");
            // Only a request with a range is refused, so the one that follows without it gets the
            // whole file.
            if (ranged && c.refusesRange)
                return Response { 416, {}, {} };
            return c.serverHonoursRange ? serveFile (f.data, request) : Response { 200, {}, f.data };
        });

        juce::String error;
        EXPECT_TRUE (f.download (server.baseUrl(), error)) << c.name << ": " << error;
        EXPECT_TRUE (f.targetIsTheModel()) << c.name;
        EXPECT_FALSE (f.part.exists()) << c.name;

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), c.requests) << c.name;
        if (c.requests > 0)
        {
            EXPECT_TRUE (requests[0].startsWith ("GET /models/model.bin ")) << c.name;
            // Only a part that has some bytes but not all can be resumed: 100 qualifies, while -1,
            // 1000 and 1200 do not.
            const bool resumes = c.partBytes > 0 && c.partBytes < 1000;
            EXPECT_EQ (asksForRange (requests[0], juce::String (c.partBytes)), resumes) << c.name << "\n" << requests[0];
            EXPECT_EQ (requests[0].contains ("Range:"), resumes) << c.name;
            EXPECT_FALSE (requests[requests.size() - 1].contains ("Range:") && c.refusesRange) << c.name;
        }
        // The checksum is the last step in every case, even when the part was complete and nothing
        // was fetched.
        EXPECT_EQ (f.statuses[f.statuses.size() - 1], "Checking") << c.name;
    }
}

TEST (ModelTransfer, ADroppedTransferKeepsItsPartAndTheNextAttemptCarriesOn)
{
    Fixture f;
    std::atomic<bool> drop { true };
    LoopbackServer server ([&] (const juce::String& request)
    {
        auto response = serveFile (f.data, request);
        // exchange() returns true just once, so the first answer is cut at 400 of its announced
        // 1000 bytes and the next is sent whole. The flag is atomic because the handler runs on
        // the server's thread.
        if (drop.exchange (false))
            response.dropAfter = 400;
        return response;
    });

    juce::String error;
    EXPECT_FALSE (f.download (server.baseUrl(), error));
    EXPECT_EQ (error, "Test model stopped before the end. Try again: it carries on from where it got to.");
    EXPECT_EQ (f.part.getSize(), 400);
    EXPECT_FALSE (f.target.exists());

    error = {};
    EXPECT_TRUE (f.download (server.baseUrl(), error)) << error;
    EXPECT_TRUE (f.targetIsTheModel());
    ASSERT_EQ (server.requests().size(), 2);
    // The second request starts at byte 400, and the 600 bytes of its answer complete the 1000.
    EXPECT_TRUE (asksForRange (server.requests()[1], "400"));
}

TEST (ModelTransfer, FailuresSayWhatHappenedAndKeepOnlyWhatCanBeResumed)
{
    struct Case
    {
        const char* name;
        std::function<Response (const juce::MemoryBlock& data)> answer;
        const char* error;
        bool partKept;
    };
    // A part survives when the server merely refuses, and goes when its content can't lead to the
    // right file. The unannounced case has no Content-Length, so the excess shows only in the
    // body. In the last case 900 bytes after a part of 100 would make exactly 1000; only the
    // Content-Range header, with its total of 2000, shows that the file is too large.
    const Case cases[] = {
        { "404", [] (const juce::MemoryBlock&) { return Response { 404, {}, juce::MemoryBlock ("gone", 4) }; },
          "Couldn't download Test model (server said 404). Check the connection and try again.", true },
        { "wrong content", [] (const juce::MemoryBlock&) { return Response { 200, {}, makeData (1000, 99) }; },
          "Test model didn't download correctly (the checksum is wrong). Try again.", false },
        { "oversize, announced", [] (const juce::MemoryBlock& d) { auto more = d; more.append ("x", 1); return Response { 200, {}, more }; },
          "Test model didn't download correctly (the server sent more than the file; server said 200). Try again.", false },
        { "oversize, unannounced",
          [] (const juce::MemoryBlock& d) { auto more = d; more.append ("xyz", 3); Response r { 200, {}, more }; r.announceLength = false; return r; },
          "Test model didn't download correctly (the server sent more than the file; server said 200). Try again.", false },
        { "oversize range", [] (const juce::MemoryBlock& d) { return Response { 206, "Content-Range: bytes 100-1999/2000\r\n", slice (d, 100) }; },
          "Test model didn't download correctly (the server sent more than the file; server said 206). Try again.", false },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        // Each case starts with 100 correct bytes, so there is a part whose keeping or removal can
        // be seen.
        f.writePart (juce::MemoryBlock (f.data.getData(), 100));
        LoopbackServer server ([&] (const juce::String&) { return c.answer (f.data); });
        juce::String error;
        EXPECT_FALSE (f.download (server.baseUrl(), error)) << c.name;
        EXPECT_EQ (error, c.error) << c.name;
        EXPECT_EQ (f.part.exists(), c.partKept) << c.name;
        EXPECT_FALSE (f.target.exists()) << c.name;
    }
}

TEST (ModelTransfer, NoServerIsStatusZero)
{
    Fixture f;
    int port = 0;
    {
        // Listening on port 0 gets a free port from the system. Leaving the block closes the
        // socket, so that nothing is listening on that port when the download tries it.
        juce::StreamingSocket closed;
        closed.createListener (0, "127.0.0.1");
        port = closed.getBoundPort();
    }
    juce::String error;
    EXPECT_FALSE (f.download ("http://127.0.0.1:" + juce::String (port) + "/", error));
    EXPECT_EQ (error, "Couldn't download Test model (server said 0). Check the connection and try again.");
}

TEST (ModelTransfer, AModelWithoutAKnownDigestIsNeverAccepted)
{
    Fixture f;
    // Without a digest the transfer is refused before any request. A complete part, which is
    // installed without a request when the digest is known, doesn't help either.
    f.model.sha256 = {};
    LoopbackServer server ([&] (const juce::String& request) { return serveFile (f.data, request); });
    // Not even a complete part is accepted, and nothing is fetched.
    f.writePart (f.data);
    juce::String error;
    EXPECT_FALSE (f.download (server.baseUrl(), error));
    EXPECT_EQ (error, "Test model can't be verified: no checksum is known for it, so it is not downloaded.");
    EXPECT_FALSE (f.target.exists());
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST (ModelTransfer, AFileWithAShippedModelsNameButOtherContentIsRefused)
{
    // The shipped entry with its published digest, its size cut to the test
    // file's so that the loopback server can serve it whole.
    for (const auto& shipped : autoedit::speechModels())
    {
        Fixture f;
        f.model = shipped;
        // With the size matching the 1000 bytes served, the length gives no reason to refuse, and
        // the digest alone decides.
        f.model.bytes = (juce::int64) f.data.getSize();
        // The part's name is the target's with ".part" added, so both paths have to change
        // together.
        f.target = f.folder.getChildFile (shipped.fileName);
        f.part = f.folder.getChildFile (shipped.fileName + ".part");
        LoopbackServer server ([&] (const juce::String& request) { return serveFile (f.data, request); });

        juce::String error;
        EXPECT_FALSE (f.download (server.baseUrl(), error)) << shipped.fileName;
        EXPECT_EQ (error, shipped.title + " didn't download correctly (the checksum is wrong). Try again.");
        EXPECT_FALSE (f.target.exists()) << shipped.fileName;
        EXPECT_FALSE (f.part.exists()) << shipped.fileName;
        // A wrong checksum is not followed by an automatic second try.
        ASSERT_EQ (server.requests().size(), 1) << shipped.fileName;
        EXPECT_TRUE (server.requests()[0].startsWith ("GET /models/" + shipped.fileName + " ")) << shipped.fileName;
    }
}

TEST (ModelTransfer, CancelBreaksAStalledTransferAndKeepsThePart)
{
    Fixture f;
    LoopbackServer server ([&] (const juce::String&)
    {
        Response r { 200, {}, f.data };
        r.dropAfter = 300;
        r.stallAfterBody = true;
        return r;
    });
    // Set here for the whole test, because the thread calls ModelTransfer directly and not through
    // the fixture's download().
    ScopedEnv url ("WAVELOT_MODELS_URL", server.baseUrl());

    // download() blocks until it ends, so it runs on this thread while the test cancels it from
    // its own. The status list has a lock and the progress and end flags are atomic; ok and error
    // are plain members, to be read only after the thread has exited.
    struct Downloader : juce::Thread
    {
        Downloader (Fixture& fx) : juce::Thread ("model download"), f (fx) {}
        void run() override
        {
            transfer.onStatus = [this] (const juce::String& s) { const std::lock_guard<std::mutex> l (lock); statuses.add (s); };
            transfer.onProgress = [this] (double p) { progress = p; };
            ok = transfer.download (f.model, f.target, error);
            ended = true;
        }
        Fixture& f;
        autoedit::ModelTransfer transfer;
        std::mutex lock;
        juce::StringArray statuses;
        std::atomic<double> progress { 0.0 };
        std::atomic<bool> ended { false };
        // Starts as true, so that finding it false later proves that download() returned false.
        bool ok = true;
        juce::String error;
    };

    Downloader downloader (f);
    downloader.startThread();
    // The server has sent 300 bytes and gone silent; the reader waits for more.
    for (int i = 0; i < 1000 && server.requests().isEmpty(); ++i)
        juce::Thread::sleep (10);
    ASSERT_EQ (server.requests().size(), 1);
    // The request is recorded before the answer is written, so the 300 bytes get time to arrive.
    // The check that follows shows that the transfer is still waiting and has not given up by
    // itself.
    juce::Thread::sleep (300);
    EXPECT_FALSE (downloader.ended);

    downloader.transfer.cancel();
    downloader.signalThreadShouldExit();
    ASSERT_TRUE (downloader.waitForThreadToExit (15000));
    EXPECT_TRUE (downloader.ended);
    EXPECT_FALSE (downloader.ok);
    // A cancelled download returns false with an empty error, which sets it apart from a failure.
    // The 300 bytes stay in the part file for a later attempt.
    EXPECT_EQ (downloader.error, "");
    EXPECT_EQ (downloader.statuses[downloader.statuses.size() - 1], "Paused");
    EXPECT_EQ (f.part.getSize(), 300);
    EXPECT_FALSE (f.target.exists());
}
