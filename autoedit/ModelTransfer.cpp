/*
 * Fetches one model into a ".part" file beside its target, carrying on from what an earlier try
 * left, and gives it its final name only once size and SHA-256 digest match. While connected, the
 * stream is published under streamLock so that cancel() can break it from another thread; it is
 * withdrawn before it is deleted. A stop or a broken connection keeps the part for the next try,
 * while content that turns out wrong is discarded.
 */
#include "autoedit/ModelTransfer.h"

namespace autoedit
{
namespace
{
    constexpr int connectTimeoutMs = 20000;
    constexpr int readBufferBytes = 1024 * 1024;
    constexpr size_t writeBufferBytes = 16384;

    // What a response says about its length beyond the bytes it starts at:
    // Content-Length, and the end and total of Content-Range ("bytes a-b/t").
    bool announcesMoreThan (const juce::StringPairArray& headers, juce::int64 have, juce::int64 total)
    {
        for (const auto& key : headers.getAllKeys())
        {
            const auto value = headers[key].trim();
            // With 1000 bytes in total and 400 on disk, a length of 600 passes and 601 does not. A
            // missing header proves nothing and passes.
            if (key.equalsIgnoreCase ("Content-Length") && value.containsOnly ("0123456789")
                && value.getLargeIntValue() > total - have)
                return true;

            if (key.equalsIgnoreCase ("Content-Range"))
            {
                const auto range = value.fromFirstOccurrenceOf ("bytes", false, true).trim();
                // The end of a range is inclusive: for 1000 bytes the last allowed value is 999,
                // so 1000 already means too much. A total given as "*" isn't a number and is
                // passed over.
                const auto end = range.fromFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("/", false, false);
                const auto size = range.fromFirstOccurrenceOf ("/", false, false).trim();
                if (end.containsOnly ("0123456789") && end.isNotEmpty() && end.getLargeIntValue() >= total)
                    return true;
                if (size.containsOnly ("0123456789") && size.isNotEmpty() && size.getLargeIntValue() > total)
                    return true;
            }
        }
        return false;
    }
} // namespace

juce::String ModelTransfer::rangeHeader (juce::int64 have)
{
    // 400 bytes on disk give "Range: bytes=400-", everything from the 401st byte on; with nothing
    // on disk no range is asked for.
    return have >= 1 ? "Range: bytes=" + juce::String (have) + "-" : juce::String();
}

bool ModelTransfer::stopRequested() const
{
    // Two ways to stop: cancel() from another thread, or the exit signal of the thread that runs
    // the download.
    return cancelled || juce::Thread::currentThreadShouldExit();
}

void ModelTransfer::setStatus (const juce::String& text)
{
    if (onStatus != nullptr)
        onStatus (text);
}

void ModelTransfer::setProgress (double value)
{
    if (onProgress != nullptr)
        onProgress (value);
}

void ModelTransfer::cancel()
{
    // Set before the lock is taken. open() tests it under that lock before publishing its stream,
    // so a cancel either prevents the connection or finds the stream to break.
    cancelled = true;
    const std::lock_guard<std::mutex> lock (streamLock);
    if (stream != nullptr)
        stream->cancel();
}

void ModelTransfer::release()
{
    // Waits for a cancel() that is using the stream; after this the stream may be deleted.
    const std::lock_guard<std::mutex> lock (streamLock);
    stream = nullptr;
}

// Gives null when cancelled or when no usable answer came. status then holds whatever code was
// received, or 0, for the caller's message. A returned stream stays published until release().
std::unique_ptr<juce::InputStream> ModelTransfer::open (const SpeechModel& model, juce::int64 have, int& status,
                                                        juce::StringPairArray& headers)
{
    status = 0;
    auto web = std::make_unique<juce::WebInputStream> (juce::URL (modelsBaseUrl() + model.fileName), false);
    web->withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (5);
    if (have >= 1)
        web->withExtraHeaders (rangeHeader (have));

    {
        // From here on cancel() can break the connection, even while it connects.
        const std::lock_guard<std::mutex> lock (streamLock);
        if (cancelled)
            return nullptr;
        stream = web.get();
    }

    // Called without the lock, as it can block for the whole timeout and cancel() needs the lock
    // to interrupt it.
    const bool connected = web->connect (nullptr);
    status = web->getStatusCode();
    // A connection that broke after the answer began still gives what came
    // before the break; the size check after the transfer tells it apart.
    if (! connected || status == 0)
    {
        // Comes before the return, which deletes the stream.
        release();
        return nullptr;
    }
    headers = web->getResponseHeaders();
    return web;
}

// Answers true only when the checked file is in place. A failure fills error; a stop answers false
// with error untouched, so callers must tell the two apart themselves.
bool ModelTransfer::download (const SpeechModel& model, const juce::File& target, juce::String& error)
{
    // Without a known digest no download can be accepted, so none is made.
    if (model.sha256.isEmpty())
    {
        error = model.title + " can't be verified: no checksum is known for it, so it is not downloaded.";
        return false;
    }

    target.getParentDirectory().createDirectory();
    const auto part = target.getSiblingFile (target.getFileName() + ".part");
    juce::int64 have = part.existsAsFile() ? part.getSize() : 0;

    // A part longer than the model can't be its beginning. One of exactly the right length skips
    // the connection below and goes straight to the check.
    if (have > model.bytes)
    {
        part.deleteFile();
        have = 0;
    }

    if (have < model.bytes)
    {
        setStatus ("Connecting");
        int status = 0;
        juce::StringPairArray headers;
        auto input = open (model, have, status, headers);

        // 416 means the server refuses the starting point. The part is dropped and the whole file
        // asked for, once.
        if (input != nullptr && status == 416 && have >= 1)
        {
            release();
            input.reset();
            part.deleteFile();
            have = 0;
            input = open (model, have, status, headers);
        }

        // Held under the lock from its connect on; released before it is deleted.
        struct Release
        {
            // Locals are destroyed in reverse order, so this one, declared after input, withdraws
            // the stream first on every return.
            ModelTransfer& owner;
            ~Release() { owner.release(); }
        } const releaseOnReturn { *this };

        // Tested before the connection's result, because a cancelled connection also gives null
        // and would otherwise be reported as a server error.
        if (stopRequested())
        {
            setStatus ("Paused");
            return false;
        }

        if (input == nullptr || status >= 400)
        {
            error = "Couldn't download " + model.title + " (server said " + juce::String (status)
                    + "). Check the connection and try again.";
            return false;
        }

        // Only 206 continues at the requested byte. A plain 200 sends the file from its start, and
        // appending that to 400 existing bytes would spoil it.
        if (have > 0 && status != 206)
        {
            part.deleteFile();
            have = 0;
        }

        const auto oversize = [&]
        {
            part.deleteFile();
            error = model.title + " didn't download correctly (the server sent more than the file; server said "
                    + juce::String (status) + "). Try again.";
            return false;
        };

        if (announcesMoreThan (headers, have, model.bytes))
            return oversize();

        {
            // Opens an existing file at its end, so a resumed transfer appends; that is why the
            // part is deleted wherever have goes back to 0.
            juce::FileOutputStream out (part, writeBufferBytes);
            if (! out.openedOk())
            {
                error = "Can't write to " + part.getParentDirectory().getFullPathName();
                return false;
            }

            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto startBytes = have;
            auto done = have;
            juce::HeapBlock<char> buffer (readBufferBytes);

            while (! stopRequested())
            {
                // Never more than the model: one byte past its end is enough to
                // tell that the server sends something else.
                const auto wanted = (int) juce::jmin<juce::int64> (readBufferBytes, model.bytes - done + 1);
                const int read = input->read (buffer.get(), wanted);
                // End of data and a read error both end the loop; the size check below tells a
                // complete file from a cut one.
                if (read < 1)
                    break;
                if (done + read > model.bytes)
                {
                    out.flush();
                    return oversize();
                }
                if (! out.write (buffer.get(), (size_t) read))
                {
                    error = "Couldn't save " + model.title + " (disk full?)";
                    return false;
                }
                done += read;
                setProgress ((double) done / (double) model.bytes);

                const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
                if (elapsed > 0.5)
                {
                    // The average over this connection only: from 250 to 750 bytes in 2 seconds is
                    // 250 a second, whatever earlier tries fetched.
                    const auto speed = (juce::int64) ((double) (done - startBytes) / elapsed);
                    setStatus (juce::String (juce::roundToInt ((double) done * 100.0 / (double) model.bytes)) + " %  "
                               + juce::File::descriptionOfSizeInBytes (speed) + "/s");
                }
            }

            if (stopRequested())
            {
                setStatus ("Paused");
                return false;
            }

            // Writes are buffered, so a full disk may show only here. The stream then closes at
            // the end of this block, before the file is measured and hashed.
            out.flush();
            if (out.getStatus().failed())
            {
                error = "Couldn't save " + model.title + " (disk full?)";
                return false;
            }
        }
    }

    if (part.getSize() != model.bytes)
    {
        error = model.title + " stopped before the end. Try again: it carries on from where it got to.";
        return false;
    }

    setStatus ("Checking");
    const auto digest = sha256OfFile (part);
    // Comes before the comparison, so that a stop during hashing doesn't cost the user a complete
    // part.
    if (stopRequested())
    {
        setStatus ("Paused");
        return false;
    }

    if (digest != model.sha256)
    {
        // Has to go: a part of full length would skip the download next time and fail the same
        // check again.
        part.deleteFile();
        error = model.title + " didn't download correctly (the checksum is wrong). Try again.";
        return false;
    }

    target.deleteFile();
    // If the move fails the part stays at full length, so the next try needs only the check and
    // the move.
    if (! part.moveFileTo (target))
    {
        error = "Couldn't put " + model.title + " in place in " + target.getParentDirectory().getFullPathName()
                + " (is something else using it?). Try again.";
        return false;
    }
    return true;
}
} // namespace autoedit
