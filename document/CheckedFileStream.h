#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A buffered file output stream for files whose every byte must land: an
    export's temporary file and the raw files of sample stores.

    Unlike the framework's file stream it remembers every failed or short
    write, including those of buffer flushes that happen inside a seek or
    during a writer's clean-up, where nobody looks at a result. flush() only
    writes out the buffer (the framework's also syncs the file to disk, which
    temp audio has no need of); finishAndSync() syncs it before an export
    replaces its target. */
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, size_t bufferSize);
    ~CheckedFileStream() override;

    bool openedOk() const noexcept { return file != nullptr && file->openedOk(); }

    /** True once any write, flush or seek has failed. */
    bool hasFailed() const noexcept { return failed; }

    /** Writes out the buffer, syncs the file to disk and closes it; false when
        anything written to this stream failed. */
    bool finishAndSync();

    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    void flush() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeOutBuffer();
    bool writeToFile (const void* data, size_t numBytes);

    std::unique_ptr<juce::FileOutputStream> file;
    juce::HeapBlock<char> buffer;
    size_t bufferSize = 0, used = 0;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileStream)
};

/** Hands a checked stream to a framework writer, which deletes the stream
    it is given, while the real stream stays with its owner to be checked
    after the writer has finished the file in its destructor.

    A seek is always answered yes: when it fails, the checked stream has
    recorded the failure and the file is thrown away, whereas the framework's
    writers take a failed seek back to their header for a stream that cannot
    seek, and stop a debug build at an assertion on every full disk. */
class ForwardingOutputStream : public juce::OutputStream
{
public:
    explicit ForwardingOutputStream (CheckedFileStream& destination) : target (destination) {}

    juce::int64 getPosition() override { return target.getPosition(); }
    bool setPosition (juce::int64 newPosition) override
    {
        target.setPosition (newPosition);
        return true;
    }
    void flush() override { target.flush(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    CheckedFileStream& target;
};
