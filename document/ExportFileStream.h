#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The output stream of an export's temporary file.

    Unlike the framework's file stream it remembers every failed or short
    write, including those of buffer flushes that happen inside a seek or
    during a writer's clean-up, where nobody looks at a result; and it can
    sync the file to disk before the file replaces its target. */
class ExportFileStream : public juce::OutputStream
{
public:
    ExportFileStream (const juce::File& file, size_t bufferSize);
    ~ExportFileStream() override;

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

    std::unique_ptr<juce::FileOutputStream> file;
    juce::HeapBlock<char> buffer;
    size_t bufferSize = 0, used = 0;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (ExportFileStream)
};

/** Hands a stream to a framework writer, which deletes the stream it is
    given, while the real stream stays with its owner to be checked after the
    writer has finished the file in its destructor. */
class ForwardingOutputStream : public juce::OutputStream
{
public:
    explicit ForwardingOutputStream (juce::OutputStream& destination) : target (destination) {}

    juce::int64 getPosition() override { return target.getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return target.setPosition (newPosition); }
    void flush() override { target.flush(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::OutputStream& target;
};
