/*
 * Sample files are mapped read-only and answer reads, page touches and minimum/maximum queries,
 * with positions outside the store clamped or read as zeros. A store gets its maps first, then a
 * summary of 256-sample blocks, then a coarser one of 16 blocks each, and getMinMax picks the
 * level that suits the range. openStoreById looks in a table of weak references before it goes to
 * the files through SampleStore::open. The last release unmaps the files and, if the store owns
 * them, queues their deletion; open drains that queue before it looks for files.
 */
#include "document/SampleStore.h"

#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "platform/FolderLock.h"
#include "platform/MappedPages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
};

// Two process-wide tables, each behind its own lock; no code holds both.
struct StoreRegistry
{
    std::mutex lock;
    // Ids are only added, so an id still counts as live after its store is gone.
    std::unordered_set<juce::String, StringHash> ids;
};

struct StoreCache
{
    std::mutex lock;
    // Weak references never keep a store alive; an expired entry stays until the same id is
    // entered again.
    std::unordered_map<juce::String, std::weak_ptr<SampleStore>, StringHash> stores;
};

StoreRegistry& registry()
{
    static StoreRegistry instance;
    return instance;
}

StoreCache& cache()
{
    static StoreCache instance;
    return instance;
}

// Folds consecutive (min, max) pairs; the summaries of long stores hold
// millions of pairs, so this runs four pairs a step where SSE2 is there.
void foldPairs (const MinMaxPair* pairs, size_t count, float& min, float& max) noexcept
{
    size_t i = 0;
#if defined(__SSE2__)
    static_assert (sizeof (MinMaxPair) == 2 * sizeof (float));
    if (count >= 4)
    {
        const auto* data = reinterpret_cast<const float*> (pairs);
        // Lanes 0 and 2 carry minima, lanes 1 and 3 maxima. Both registers can start from the same
        // values because only the even lanes of lo and the odd lanes of hi are read at the end.
        // With 7 pairs this loop takes 6 and the plain loop below takes the last.
        __m128 lo = _mm_setr_ps (min, max, min, max);
        __m128 hi = lo;
        for (; i + 2 <= count; i += 2)
        {
            const __m128 v = _mm_loadu_ps (data + 2 * i); // min0 max0 min1 max1
            lo = _mm_min_ps (lo, v);
            hi = _mm_max_ps (hi, v);
        }
        alignas (16) float l[4], h[4];
        _mm_store_ps (l, lo);
        _mm_store_ps (h, hi);
        min = std::min ({ min, l[0], l[2] });
        max = std::max ({ max, h[1], h[3] });
    }
#endif
    for (; i < count; ++i)
    {
        min = std::min (min, pairs[i].min);
        max = std::max (max, pairs[i].max);
    }
}

bool isLowerHex (juce::juce_wchar c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
} // namespace

//==============================================================================
SampleStore::SampleStore (const juce::String& i, const juce::File& d, juce::int64 len, int channels)
    : id (i), dir (d), length (len), numChannels (channels)
{
}

SampleStore::~SampleStore()
{
    maps.clear(); // unmap before the files go
    // A store without ownership only unmaps: one that open could not map, one that lost the race
    // in openStoreById, or one opened outside the temp audio folder.
    if (! ownsFiles)
        return;

    // Deleting a long store's files waits on the file system: a thread of
    // their own does it, so closing a file or undoing an edit never waits.
    std::vector<std::string> paths;
    for (auto& file : getFiles())
        paths.push_back (file.getFullPathName().toStdString());
    platform::deleteFilesLater (std::move (paths));
}

int SampleStore::clampChannel (int channel) const noexcept
{
    // A channel past the end gives the last one, so a mono store answers for channel 1 with
    // channel 0.
    return juce::jlimit (0, juce::jmax (0, numChannels - 1), channel);
}

const float* SampleStore::getChannelData (int channel) const noexcept
{
    if (maps.empty())
        return nullptr;
    return static_cast<const float*> (maps[(size_t) clampChannel (channel)]->getData());
}

float SampleStore::touchPages (juce::int64 start, juce::int64 count) const noexcept
{
    // 1024 floats are one 4 KB page, the smallest page there is.
    constexpr juce::int64 floatsPerPage = 1024;
    const auto from = juce::jlimit ((juce::int64) 0, length, start);
    // A start of -500 with a count of 600 becomes [0, 100); a negative count becomes an empty
    // range.
    const auto to = juce::jlimit (from, length, start + count);
    float sum = 0.0f;

    if (from >= to)
        return sum;

    for (int c = 0; c < (int) maps.size(); ++c)
    {
        // volatile makes the compiler carry out each read even when the sum goes unused.
        const volatile float* data = getChannelData (c);

        for (auto i = from; i < to; i += floatsPerPage)
            sum += data[i];

        // The steps start at from, not at a page boundary, so they can miss the last page: for
        // [1000, 2050) they read 1000 and 2024, and only this read reaches the page that begins at
        // 2048.
        sum += data[to - 1];
    }

    return sum;
}

void SampleStore::releasePages (juce::int64 start, juce::int64 end) const noexcept
{
    start = juce::jlimit ((juce::int64) 0, length, start);
    end = juce::jlimit (start, length, end);
    if (end <= start)
        return;

    for (int c = 0; c < (int) maps.size(); ++c)
        platform::releaseMappedPages (getChannelData (c) + start, (size_t) (end - start) * sizeof (float));
}

void SampleStore::read (int channel, juce::int64 start, int count, float* dest) const noexcept
{
    if (count <= 0)
        return;

    const float* data = getChannelData (channel);
    if (data == nullptr || length <= 0)
    {
        std::fill (dest, dest + count, 0.0f);
        return;
    }

    // For start -3, count 10 and a store of 5 samples, dest gets 3 zeros, 5 samples and 2 zeros;
    // it is filled to count in every case.
    int done = 0;
    if (start < 0)
    {
        const int zeros = (int) std::min<juce::int64> (-start, count);
        std::fill (dest, dest + zeros, 0.0f);
        done = zeros;
        start = 0;
    }

    if (done < count && start < length)
    {
        const int available = (int) std::min<juce::int64> (length - start, count - done);
        std::copy (data + start, data + start + available, dest + done);
        done += available;
    }

    std::fill (dest + done, dest + count, 0.0f);
}

void SampleStore::getMinMax (int channel, juce::int64 start, juce::int64 end, float& min, float& max) const noexcept
{
    min = 1.0f;
    max = -1.0f;
    start = juce::jlimit<juce::int64> (0, length, start);
    end = juce::jlimit<juce::int64> (0, length, end);
    const float* data = getChannelData (channel);

    if (end <= start || data == nullptr)
    {
        min = max = 0.0f;
        return;
    }

    const auto& pairs = getSummary (channel);
    // The summary rounds outwards to whole blocks: [300, 900) is answered from blocks 1 to 3,
    // which are samples 256 to 1023. Shorter ranges are scanned exactly.
    if (end - start >= 2 * blockSize && ! pairs.empty())
    {
        auto first = (size_t) (start / blockSize);
        const auto last = std::min (pairs.size(), (size_t) ((end + blockSize - 1) / blockSize));
        if (last <= first)
            return;

        // Whole groups come from the coarse summary, so a three-hour range
        // reads a sixteenth of the pairs; the result is the
        // same fold over the same blocks.
        const auto& groups = groupSummary[(size_t) clampChannel (channel)];
        // The first group is rounded up and the last down, so only groups wholly inside the range
        // are used. With first 5 and last 40 the fold takes pairs 5 to 15, group 1, then pairs 32
        // to 39. With last 30 no whole group fits and all the pairs are folded one level down.
        const auto firstGroup = (first + blocksPerGroup - 1) / blocksPerGroup;
        const auto lastGroup = last / blocksPerGroup;
        if (lastGroup > firstGroup)
        {
            foldPairs (pairs.data() + first, firstGroup * blocksPerGroup - first, min, max);
            foldPairs (groups.data() + firstGroup, lastGroup - firstGroup, min, max);
            first = lastGroup * blocksPerGroup;
        }
        foldPairs (pairs.data() + first, last - first, min, max);
        return;
    }

    const auto range = juce::FloatVectorOperations::findMinAndMax (data + start, (int) (end - start));
    min = std::min (min, range.getStart());
    max = std::max (max, range.getEnd());
}

const std::vector<MinMaxPair>& SampleStore::getSummary (int channel) const noexcept
{
    static const std::vector<MinMaxPair> none;
    if (summary.empty())
        return none;
    return summary[(size_t) clampChannel (channel)];
}

void SampleStore::buildGroupSummary()
{
    // This must run after every change of summary: getMinMax indexes groupSummary without a check
    // of its own once a channel has pairs.
    groupSummary.assign (summary.size(), {});
    for (size_t c = 0; c < summary.size(); ++c)
    {
        const auto& pairs = summary[c];
        for (size_t from = 0; from < pairs.size(); from += blocksPerGroup)
        {
            MinMaxPair group { pairs[from].min, pairs[from].max };
            // 40 pairs give three groups, the last of only 8 pairs. getMinMax never reads such a
            // short group, because it rounds its last group down.
            foldPairs (pairs.data() + from, std::min<size_t> (blocksPerGroup, pairs.size() - from), group.min, group.max);
            groupSummary[c].push_back (group);
        }
    }
}

juce::Array<juce::File> SampleStore::getFiles() const
{
    juce::Array<juce::File> files;
    for (int c = 0; c < numChannels; ++c)
        files.add (storeChannelFile (dir, id, c));
    return files;
}

bool SampleStore::mapFiles()
{
    // maps ends up with one entry per channel or with none, which is why getChannelData need only
    // test for empty. Callers skip this step when the length is 0, as there is nothing to map.
    maps.clear();
    for (int c = 0; c < numChannels; ++c)
    {
        auto map = std::make_unique<juce::MemoryMappedFile> (storeChannelFile (dir, id, c),
                                                             juce::Range<juce::int64> (0, length * (juce::int64) sizeof (float)),
                                                             juce::MemoryMappedFile::readOnly);
        if (map->getData() == nullptr || map->getSize() < (size_t) length * sizeof (float))
        {
            maps.clear();
            return false;
        }
        maps.push_back (std::move (map));
    }
    return true;
}

void SampleStore::buildSummaryFromMaps()
{
    summary.assign ((size_t) juce::jmax (0, numChannels), {});
    if (maps.empty())
    {
        buildGroupSummary();
        return;
    }

    // Rounded up: 600 samples give 3 blocks, the last one of 88 samples.
    const auto blocks = (size_t) ((length + blockSize - 1) / blockSize);
    for (int c = 0; c < numChannels; ++c)
    {
        const float* data = getChannelData (c);
        auto& pairs = summary[(size_t) c];
        pairs.resize (blocks);
        for (size_t b = 0; b < blocks; ++b)
        {
            const auto from = (juce::int64) b * blockSize;
            const auto n = (int) std::min<juce::int64> (blockSize, length - from);
            auto range = juce::FloatVectorOperations::findMinAndMax (data + from, n);
            pairs[b] = MinMaxPair { range.getStart(), range.getEnd() };
        }
    }
    buildGroupSummary();
}

std::shared_ptr<SampleStore> SampleStore::open (const juce::String& id, int channels, const juce::File& dir)
{
    if (! isValidStoreId (id))
        return nullptr;

    // A store let go of a moment ago may still have its files queued for
    // deletion: they are gone first, so they are never mapped again.
    platform::drainFileDeletions();

    juce::Array<juce::File> candidates;
    for (const auto& folder : { dir, tempAudioFolder(), defaultTempFolder() })
        if (folder.getFullPathName().isNotEmpty() && ! candidates.contains (folder))
            candidates.add (folder);

    juce::File folder;
    for (const auto& candidate : candidates)
    {
        if (storeChannelFile (candidate, id, 0).existsAsFile())
        {
            folder = candidate;
            break;
        }
    }
    if (folder == juce::File())
        return nullptr;

    juce::int64 length = channels > 0 ? std::numeric_limits<juce::int64>::max() : 0;
    for (int c = 0; c < channels; ++c)
    {
        const auto file = storeChannelFile (folder, id, c);
        if (! file.existsAsFile())
            return nullptr;
        // The shortest channel sets the length: files of 4096 and 4000 bytes give 1000 samples,
        // and the tail of the longer one is left out.
        length = std::min (length, file.getSize() / (juce::int64) sizeof (float));
    }

    std::shared_ptr<SampleStore> store (new SampleStore (id, folder, length, juce::jmax (0, channels)));
    registerStoreId (id);
    platform::holdFolderShared (folder);

    if (length > 0 && ! store->mapFiles())
        return nullptr; // ownsFiles is still false: the files stay

    // A store named by recovery or JSON state is read wherever it is (the
    // temp audio folder may have been changed since), but its files are
    // deleted on release only when they lie in the current temp audio folder:
    // state from outside must never make us delete files elsewhere.
    store->ownsFiles = folder == tempAudioFolder();
    store->buildSummaryFromMaps();
    return store;
}

//==============================================================================
juce::File storeChannelFile (const juce::File& dir, const juce::String& id, int channel)
{
    return dir.getChildFile (id + ".ch" + juce::String (channel) + ".raw");
}

bool isValidStoreId (const juce::String& id)
{
    // The length is 8 + 1 + 4 + 1 + 4. As only hex digits and dashes pass, an id cannot bring a
    // path separator or a dot into a file name.
    if (id.length() != 18)
        return false;
    for (int i = 0; i < 18; ++i)
    {
        const auto c = id[i];
        if (i == 8 || i == 13)
        {
            if (c != '-')
                return false;
        }
        else if (! isLowerHex (c))
        {
            return false;
        }
    }
    return id[14] == '4';
}

juce::String makeStoreId()
{
    // The first three groups of the dashed form include the version digit 4 of a random UUID, so
    // the result passes isValidStoreId.
    return juce::Uuid().toDashedString().substring (0, 18);
}

void registerStoreId (const juce::String& id)
{
    auto& r = registry();
    std::lock_guard<std::mutex> guard (r.lock);
    r.ids.insert (id);
}

bool isStoreIdLive (const juce::String& id)
{
    auto& r = registry();
    std::lock_guard<std::mutex> guard (r.lock);
    return r.ids.count (id) > 0;
}

void addStoreToCache (const std::shared_ptr<SampleStore>& store)
{
    if (store == nullptr)
        return;
    auto& c = cache();
    std::lock_guard<std::mutex> guard (c.lock);
    c.stores[store->id] = store;
}

std::shared_ptr<SampleStore> openStoreById (const juce::String& id, int channels, const juce::File& dir)
{
    if (! isValidStoreId (id) || channels <= 0)
        return nullptr;

    auto& c = cache();
    {
        std::lock_guard<std::mutex> guard (c.lock);
        auto found = c.stores.find (id);
        if (found != c.stores.end())
            if (auto live = found->second.lock())
                return live;
    }

    // The lock is not held here: building the summary reads the whole store, and lookups of other
    // ids would have to wait for it.
    auto store = SampleStore::open (id, channels, dir);
    if (store == nullptr)
        return nullptr;

    std::lock_guard<std::mutex> guard (c.lock);
    auto& entry = c.stores[id];
    // Another thread may have opened the same id meanwhile: keep one owner.
    if (auto live = entry.lock())
    {
        // The files belong to the store that got in first; without this, dropping the second one
        // would delete them while the first is in use.
        store->ownsFiles = false;
        return live;
    }
    entry = store;
    return store;
}
