#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The minimum and maximum of one 256-sample block of a channel. */
struct MinMaxPair
{
    float min = 0.0f;
    float max = 0.0f;
};

/** Immutable audio of one or two channels, kept as one headerless file of
    little-endian 32-bit floats per channel ("<id>.ch<N>.raw") and read
    through read-only memory mappings.

    Every holder keeps a store through a shared pointer; the files are deleted
    when the last holder lets go, on the background deleter's thread
    (platform::deleteFilesLater), so letting go never waits on the disk. Stores are made by StoreWriter::finish or
    reopened from their files by SampleStore::open / openStoreById, and are
    read from any thread without locking.
*/
class SampleStore
{
public:
    /** Samples per summary block. */
    static constexpr int blockSize = 256;

    /** Summary blocks per group of the coarse summary that long ranges use. */
    static constexpr int blocksPerGroup = 16;

    ~SampleStore();

    /** The bytes on disk of a store of this many samples per channel. */
    static constexpr juce::int64 bytesOnDisk (juce::int64 samples, int channels) noexcept
    {
        return samples * channels * (juce::int64) sizeof (float);
    }

    /** Copies count samples of one channel from sample start into dest;
        positions outside the store give 0. Never allocates. */
    void read (int channel, juce::int64 start, int count, float* dest) const noexcept;

    /** The minimum and maximum of one channel over [start, end). Ranges of
        512 samples or more use the whole 256-sample blocks they touch. */
    void getMinMax (int channel, juce::int64 start, juce::int64 end, float& min, float& max) const noexcept;

    /** Reads one sample of every memory page under [start, start + count) of
        every channel (clamped to the store), which brings the pages into RAM
        and maps them; gives the sum of what it read. */
    float touchPages (juce::int64 start, juce::int64 count) const noexcept;

    /** Lets the mapped pages of every channel wholly inside [start, end)
        (clamped to the store) leave this process's resident memory; they stay
        in the page cache and are mapped again when read. A long pass calls
        it behind itself so that its memory does not grow with the length. */
    void releasePages (juce::int64 start, juce::int64 end) const noexcept;

    /** The channel files, in channel order. */
    juce::Array<juce::File> getFiles() const;

    /** The per-block summary of a channel (clamped like read()). */
    const std::vector<MinMaxPair>& getSummary (int channel) const noexcept;

    /** A direct pointer to a channel's mapped samples, or nullptr for an empty store. */
    const float* getChannelData (int channel) const noexcept;

    /** Reopens a store from its files: dir first, then the temp audio folder,
        then the default temp folder. Returns nullptr when the files are
        missing or cannot be mapped; never deletes files in that case. The
        reopened store deletes its files on release only when they are in
        the current temp audio folder. */
    static std::shared_ptr<SampleStore> open (const juce::String& id, int channels, const juce::File& dir);

    const juce::String id;
    const juce::File dir;
    const juce::int64 length;
    const int numChannels;

private:
    friend class StoreWriter;
    friend std::shared_ptr<SampleStore> openStoreById (const juce::String&, int, const juce::File&);

    SampleStore (const juce::String& id, const juce::File& dir, juce::int64 length, int numChannels);

    int clampChannel (int channel) const noexcept;
    bool mapFiles();
    void buildSummaryFromMaps();
    void buildGroupSummary();

    std::vector<std::unique_ptr<juce::MemoryMappedFile>> maps;
    std::vector<std::vector<MinMaxPair>> summary;
    std::vector<std::vector<MinMaxPair>> groupSummary; // one pair per blocksPerGroup blocks
    bool ownsFiles = false;

    JUCE_DECLARE_NON_COPYABLE (SampleStore)
};

using SampleStorePtr = std::shared_ptr<SampleStore>;

/** The file of one channel of a store: "<id>.ch<channel>.raw" in dir. */
juce::File storeChannelFile (const juce::File& dir, const juce::String& id, int channel);

/** True when the text has the exact form of a store id: 8, 4 and 4 lower-case
    hex digits joined by dashes, the 15th character being the UUID version 4.
    Ids read from outside (recovery data, file names) are only ever used as
    part of a path after passing this test. */
bool isValidStoreId (const juce::String& id);

/** A new random store id. */
juce::String makeStoreId();

/** Reopens a store through the process-wide cache: while a store with that
    id is alive, the same object is returned, so one file always has one
    owner. Refuses ids that are not of the exact store-id form. */
std::shared_ptr<SampleStore> openStoreById (const juce::String& id, int channels, const juce::File& dir);

/** Enters a live store in the cache (StoreWriter::finish does this). */
void addStoreToCache (const std::shared_ptr<SampleStore>& store);

/** The registry of ids made or opened in this run, which the start-up
    clean-up never deletes. */
void registerStoreId (const juce::String& id);
bool isStoreIdLive (const juce::String& id);
