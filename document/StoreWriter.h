#pragma once

#include "document/CheckedFileStream.h"
#include "document/SampleStore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Streams audio into a new SampleStore in the temp audio folder.

    One writer makes one store: append audio, then call finish(). The
    per-block min/max summary is built while writing, so finish() never reads
    the audio back. Any open, write or flush failure (a full disk) sets
    `failed`: later appends return false, finish() returns nullptr, and no
    files are left behind. A writer destroyed without a successful finish()
    deletes its files. Used by one thread at a time.
*/
class StoreWriter
{
public:
    /** Opens the channel files; 0 or fewer channels give 1, more than 2 give 2. */
    explicit StoreWriter (int channels);
    ~StoreWriter();

    /** Appends count samples to every channel (one array per channel). */
    bool append (const float* const* channelData, int count);

    /** Appends a range of a buffer; a mono buffer feeds both channels of a stereo writer. */
    bool appendBuffer (const juce::AudioBuffer<float>& buffer, int start, int count);

    /** Finishes the store: returns it (entered in the store cache) or nullptr on failure. */
    std::shared_ptr<SampleStore> finish();

    /** As finish(), except that a writer that has failed (a full disk) keeps
        the audio that reached every channel's file before the failure: the
        files are cut to that length and become the store. nullptr when
        nothing was kept. A recording uses this so a full disk never costs
        what was already recorded. */
    std::shared_ptr<SampleStore> finishWhatWasWritten();

    int getNumChannels() const noexcept { return (int) files.size(); }

    /** The running summary while writing, for drawing a take as it is
        recorded: one block per 256 frames appended, the last one covering
        the frames of a block still being filled. */
    juce::int64 getNumSummaryBlocks() const noexcept;

    /** One block of a channel's running summary (the channel clamped to the
        writer's); (0, 0) outside the blocks written so far. */
    MinMaxPair getSummaryBlock (int channel, juce::int64 block) const noexcept;

    const juce::String id;
    const juce::File dir;
    juce::int64 total = 0;
    bool failed = false;

private:
    void foldIntoSummary (int channel, const float* data, int count);
    void deleteFiles();

    std::vector<juce::File> files;
    std::vector<std::unique_ptr<CheckedFileStream>> streams;
    std::vector<std::vector<MinMaxPair>> summary;
    std::vector<MinMaxPair> blockMinMax;
    int blockFill = 0;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (StoreWriter)
};

/** A new store holding all samples of a buffer (1 or 2 channels), or nullptr
    when it could not be written. An empty buffer gives an empty store. */
std::shared_ptr<SampleStore> storeFromBuffer (const juce::AudioBuffer<float>& buffer);

/** Appends the per-channel vectors a resampler produced (the count taken from
    channel 0) and empties them; true when there was nothing to write or the
    write succeeded. */
bool flushResamplerToWriter (std::vector<std::vector<float>>& pending, int channels, StoreWriter& writer);

/** Makes every store write in this process fail, as on a full disk, once the
    given number of bytes has been written in total, for as long as this
    object lives. Lets tests of callers check their disk-full paths. */
class ScopedStoreWriteLimit
{
public:
    explicit ScopedStoreWriteLimit (juce::int64 bytesAllowed);
    ~ScopedStoreWriteLimit();

    /** Takes bytes from the budget; false when they do not fit (no limit set: always true). */
    static bool consume (juce::int64 bytes) noexcept;

private:
    juce::int64 previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedStoreWriteLimit)
};
