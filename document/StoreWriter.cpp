/*
 * Audio is appended to one new file per channel while its block summary is built in memory, and
 * the result becomes a SampleStore. The order is construct, append as often as needed, then
 * finish, or finishWhatWasWritten to save what reached the disk after a failed write. A failure
 * sticks, so later appends return false. The writer's destructor deletes the files unless they
 * have been handed to a store, which then owns them.
 */
#include "document/StoreWriter.h"

#include "document/TempFolder.h"
#include "platform/FolderLock.h"
#include "platform/PrivateFiles.h"

#include <algorithm>

namespace
{
constexpr size_t streamBufferBytes = 262144;
constexpr int chunkSamples = 65536;

// -1 means no limit; otherwise the bytes still allowed before writes fail.
std::atomic<juce::int64> writeBudget { -1 };

int clampChannelCount (int channels) noexcept
{
    // The two-entry pointer arrays further down rely on this upper bound.
    return channels <= 0 ? 1 : juce::jmin (channels, 2);
}
} // namespace

//==============================================================================
ScopedStoreWriteLimit::ScopedStoreWriteLimit (juce::int64 bytesAllowed)
    : previous (writeBudget.exchange (juce::jmax<juce::int64> (0, bytesAllowed)))
{
}

ScopedStoreWriteLimit::~ScopedStoreWriteLimit()
{
    writeBudget.store (previous);
}

bool ScopedStoreWriteLimit::consume (juce::int64 bytes) noexcept
{
    auto budget = writeBudget.load();
    for (;;)
    {
        if (budget < 0)
            return true;
        if (bytes > budget)
        {
            // One refused write uses up the budget: of 1000 bytes, a first 600 pass, a second 600
            // fail, and then even 100 fail although 400 were left.
            writeBudget.store (0);
            return false;
        }
        // A failed exchange loads the current value into budget, so the next turn tests against
        // what other threads left.
        if (writeBudget.compare_exchange_weak (budget, budget - bytes))
            return true;
    }
}

//==============================================================================
StoreWriter::StoreWriter (int channels)
    : id (makeStoreId()), dir (tempAudioFolder())
{
    // The id is registered before its files exist, so the start-up clean-up never meets them under
    // an unknown id.
    registerStoreId (id);
    platform::holdFolderShared (dir);

    const int n = clampChannelCount (channels);
    summary.resize ((size_t) n);
    blockMinMax.assign ((size_t) n, { 1.0f, -1.0f });

    for (int c = 0; c < n; ++c)
    {
        auto file = storeChannelFile (dir, id, c);
        file.deleteFile(); // a leftover of the same name is replaced, never appended to
        files.push_back (file);

        // Recorded calls are private: the store is the user's alone from its
        // first byte, and made new, so nothing planted in its place is written through.
        if (! platform::createNewPrivateFile (file))
            failed = true;

        auto stream = std::make_unique<CheckedFileStream> (file, streamBufferBytes);
        if (! stream->openedOk())
            failed = true;
        streams.push_back (std::move (stream));
    }
}

StoreWriter::~StoreWriter()
{
    if (! finished)
        deleteFiles();
}

void StoreWriter::deleteFiles()
{
    streams.clear();
    for (auto& file : files)
        file.deleteFile();
}

void StoreWriter::foldIntoSummary (int channel, const float* data, int count)
{
    auto& pair = blockMinMax[(size_t) channel];
    auto& pairs = summary[(size_t) channel];
    // A local copy, because every channel must start from the same fill; append moves blockFill on
    // once, after the last channel. With 200 samples in the block, 400 more complete it with 56,
    // fill another with 256 and leave 88, which is also (200 + 400) % 256.
    int fill = blockFill;

    while (count > 0)
    {
        const int n = juce::jmin (count, SampleStore::blockSize - fill);
        const auto range = juce::FloatVectorOperations::findMinAndMax (data, n);
        pair.min = std::min (pair.min, range.getStart());
        pair.max = std::max (pair.max, range.getEnd());
        fill += n;
        data += n;
        count -= n;

        if (fill == SampleStore::blockSize)
        {
            pairs.push_back (pair);
            pair = { 1.0f, -1.0f };
            fill = 0;
        }
    }
}

juce::int64 StoreWriter::getNumSummaryBlocks() const noexcept
{
    return (total + SampleStore::blockSize - 1) / SampleStore::blockSize;
}

MinMaxPair StoreWriter::getSummaryBlock (int channel, juce::int64 block) const noexcept
{
    if (summary.empty() || block < 0)
        return {};

    const auto c = (size_t) juce::jlimit (0, (int) summary.size() - 1, channel);
    const auto& pairs = summary[c];
    if (block < (juce::int64) pairs.size())
        return pairs[(size_t) block];
    if (block == (juce::int64) pairs.size() && blockFill > 0 && ! finished)
        return blockMinMax[c];
    return {};
}

bool StoreWriter::append (const float* const* channelData, int count)
{
    if (failed || finished)
        return false;
    if (count <= 0)
        return true;

    const auto bytes = (size_t) count * sizeof (float);
    for (size_t c = 0; c < streams.size(); ++c)
    {
        // If the second channel fails, the first already has these samples. total then stays as it
        // was, so finishWhatWasWritten can cut both files to a common length.
        if (! ScopedStoreWriteLimit::consume ((juce::int64) bytes) || ! streams[c]->write (channelData[c], bytes))
        {
            failed = true;
            return false;
        }
        foldIntoSummary ((int) c, channelData[c], count);
    }

    blockFill = (int) ((blockFill + count) % SampleStore::blockSize);
    total += count;
    return true;
}

bool StoreWriter::appendBuffer (const juce::AudioBuffer<float>& buffer, int start, int count)
{
    if (buffer.getNumChannels() <= 0)
        return count <= 0 ? ! failed : false;

    const float* channels[2];
    // A mono buffer is repeated into both channels of a stereo store; surplus buffer channels are
    // dropped.
    for (int c = 0; c < getNumChannels(); ++c)
        channels[c] = buffer.getReadPointer (juce::jmin (c, buffer.getNumChannels() - 1), start);
    return append (channels, count);
}

std::shared_ptr<SampleStore> StoreWriter::finish()
{
    // After a failed append the files are left as they are, so finishWhatWasWritten can still save
    // them.
    if (failed || finished)
        return nullptr;

    for (size_t c = 0; c < streams.size(); ++c)
    {
        if (blockFill > 0)
            summary[c].push_back (blockMinMax[c]);
        streams[c]->flush();
        if (streams[c]->hasFailed())
            failed = true;
    }
    streams.clear(); // closes the files

    if (failed)
    {
        deleteFiles();
        return nullptr;
    }

    // Set before the store exists, so that the writer's destructor leaves the files to it on every
    // way out from here.
    finished = true;
    std::shared_ptr<SampleStore> store (new SampleStore (id, dir, total, getNumChannels()));
    store->ownsFiles = true;

    if (total > 0 && ! store->mapFiles())
    {
        failed = true;
        return nullptr; // the store owns the files and deletes them
    }

    store->summary = std::move (summary);
    store->buildGroupSummary();
    addStoreToCache (store);
    return store;
}

std::shared_ptr<SampleStore> StoreWriter::finishWhatWasWritten()
{
    if (! failed)
        return finish();
    if (finished)
        return nullptr;

    for (auto& stream : streams)
        stream->flush(); // what still fits lands; the rest is cut off below
    streams.clear();

    // The length every channel holds in full.
    juce::int64 length = total;
    // The buffered streams may not have landed in full: with total at 100000 and files of 400000
    // and 393216 bytes, the length becomes 98304.
    for (auto& file : files)
        length = std::min (length, file.getSize() / (juce::int64) sizeof (float));

    bool cut = length > 0;
    for (auto& file : files)
    {
        if (! cut)
            break;
        juce::FileOutputStream out (file);
        cut = out.openedOk() && out.setPosition (length * (juce::int64) sizeof (float)) && out.truncate().wasOk();
    }

    if (! cut)
    {
        deleteFiles();
        return nullptr;
    }

    finished = true;
    std::shared_ptr<SampleStore> store (new SampleStore (id, dir, length, getNumChannels()));
    store->ownsFiles = true;
    if (! store->mapFiles())
        return nullptr; // the store owns the files and deletes them

    // The summary gathered by append may cover samples that were cut off, so it is computed anew
    // from the files.
    store->buildSummaryFromMaps();
    addStoreToCache (store);
    return store;
}

//==============================================================================
std::shared_ptr<SampleStore> storeFromBuffer (const juce::AudioBuffer<float>& buffer)
{
    StoreWriter writer (buffer.getNumChannels());
    const int length = buffer.getNumChannels() > 0 ? buffer.getNumSamples() : 0;

    // 150000 samples go out as 65536, 65536 and 18928. On a failed chunk the writer's destructor
    // deletes the files.
    for (int start = 0; start < length; start += chunkSamples)
        if (! writer.appendBuffer (buffer, start, juce::jmin (chunkSamples, length - start)))
            return nullptr;

    return writer.finish();
}

bool flushResamplerToWriter (std::vector<std::vector<float>>& pending, int channels, StoreWriter& writer)
{
    if (pending.empty() || pending[0].empty())
        return true;

    const auto count = pending[0].size();
    const float* data[2];
    for (int c = 0; c < writer.getNumChannels(); ++c)
    {
        // With one source channel and a stereo writer, both outputs take pending[0]. The second
        // resize then asks for the same size, so the pointer stored for the first output stays
        // valid.
        const auto source = (size_t) juce::jlimit (0, juce::jmax (0, juce::jmin (channels, (int) pending.size()) - 1), c);
        pending[source].resize (count); // a short channel is padded rather than read past its end
        data[c] = pending[source].data();
    }

    bool ok = true;
    for (size_t done = 0; done < count && ok; done += (size_t) chunkSamples)
    {
        const int n = (int) std::min<size_t> ((size_t) chunkSamples, count - done);
        const float* chunk[2] = { data[0] + done, writer.getNumChannels() > 1 ? data[1] + done : nullptr };
        ok = writer.append (chunk, n);
    }

    // The pending samples are dropped after a failed write too, so a later call does not write
    // them again.
    for (auto& channel : pending)
        channel.clear();
    return ok;
}
