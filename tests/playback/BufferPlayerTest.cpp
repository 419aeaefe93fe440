#include "tests/document/DocumentFixtures.h"

#include "playback/BufferPlayer.h"
#include "support/AllocationWatch.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace wavelot::test;

namespace
{
int allocationsSeen = 0;
} // namespace

namespace
{
/** Renders blocks as the audio device would: into the middle of a larger
    buffer whose other samples must never be touched. */
struct Device
{
    Device (BufferPlayer& p, int outputs, int blockSize)
        : player (p), buffer (outputs, blockSize + 8), size (blockSize)
    {
    }

    /** One block; gives its samples per output channel. */
    std::vector<std::vector<float>> block()
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 9.0f, buffer.getNumSamples());

        allocationsSeen += allocationsDuring ([this]
        {
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 3, size));
        });

        std::vector<std::vector<float>> out;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            EXPECT_EQ (buffer.getSample (c, 2), 9.0f) << "wrote before the region";
            EXPECT_EQ (buffer.getSample (c, 3 + size), 9.0f) << "wrote after the region";
            out.emplace_back (buffer.getReadPointer (c, 3), buffer.getReadPointer (c, 3) + size);
        }
        return out;
    }

    BufferPlayer& player;
    juce::AudioBuffer<float> buffer;
    int size;
};

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}

class BufferPlayerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_EQ (allocationsSeen, 0) << "the audio path allocated";
        allocationsSeen = 0;
    }

    AudioDocument doc;
    BufferPlayer player { doc };
};
} // namespace

TEST_F (BufferPlayerTest, PlaysARangeOnceBlockByBlock)
{
    loadTagged (doc, 2, 5000);
    const auto left = channelSamples (doc, 0), right = channelSamples (doc, 1);
    Device device (player, 2, 512);
    player.playRange (1000, 3000, false);

    std::vector<float> heardLeft, heardRight;
    for (int b = 0; b < 4; ++b)
    {
        auto out = device.block();
        heardLeft.insert (heardLeft.end(), out[0].begin(), out[0].end());
        heardRight.insert (heardRight.end(), out[1].begin(), out[1].end());
        EXPECT_EQ (player.isFinished(), b == 3);
    }

    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_EQ (heardLeft[(size_t) i], i < 2000 ? left[(size_t) (1000 + i)] : 0.0f) << i;
        ASSERT_EQ (heardRight[(size_t) i], i < 2000 ? right[(size_t) (1000 + i)] : 0.0f) << i;
    }

    EXPECT_EQ (player.getNextReadPosition(), 3000);
    EXPECT_EQ (player.getPeak (0), uniqueSample (1, 2999));
    EXPECT_EQ (player.getPeak (1), uniqueSample (2, 2999));
    EXPECT_EQ (player.getTotalLength(), 5000);

    // Played out: silence, and the meters are left alone.
    player.takePeaks();
    EXPECT_EQ (peakOf (device.block()[0]), 0.0f);
    EXPECT_EQ (player.getPeak (0), 0.0f);
}

TEST_F (BufferPlayerTest, LoopsRestartExactlyAtTheLoopStartWithinABlock)
{
    loadTagged (doc, 1, 5000);
    const auto samples = channelSamples (doc, 0);
    Device device (player, 2, 512);
    player.playRange (1000, 1300, true);
    player.setNextReadPosition (1200); // e.g. resumed part-way

    std::vector<float> heard;
    for (int b = 0; b < 3; ++b)
    {
        const auto out = device.block();
        heard.insert (heard.end(), out[0].begin(), out[0].end());
    }

    juce::int64 p = 1200;
    for (size_t i = 0; i < heard.size(); ++i)
    {
        ASSERT_EQ (heard[i], samples[(size_t) p]) << i;
        p = p + 1 == 1300 ? 1000 : p + 1;
    }
    EXPECT_FALSE (player.isFinished());
    EXPECT_EQ (player.getNextReadPosition(), p);
    EXPECT_TRUE (player.isLooping());
}

TEST_F (BufferPlayerTest, EmptyRangesAndBadLoopsFinishAtOnce)
{
    loadTagged (doc, 2, 5000);
    Device device (player, 2, 256);

    player.playRange (1000, 1000, false);
    EXPECT_EQ (peakOf (device.block()[0]), 0.0f);
    EXPECT_TRUE (player.isFinished());

    player.playRange (1000, 1000, true);
    device.block();
    EXPECT_TRUE (player.isFinished()) << "a loop with nothing in it finishes";

    player.playRange (3000, 1000, true);
    device.block();
    EXPECT_TRUE (player.isFinished()) << "a reversed range is empty";

    player.playRange (4900, 5000, false);
    auto out = device.block();
    EXPECT_TRUE (player.isFinished());
    EXPECT_NE (out[0][99], 0.0f);
    EXPECT_EQ (out[0][100], 0.0f);
}

TEST_F (BufferPlayerTest, AnEmptyDocumentReportsNothingToPlay)
{
    // A block of real audio first, so the meters hold a peak to leave alone.
    loadTagged (doc, 2, 1000);
    Device device (player, 2, 512);
    player.playRange (0, 1000, false);
    device.block();
    const float peak = player.getPeak (0);
    ASSERT_GT (peak, 0.0f);

    doc.clear();
    player.playRange (0, 44100, false);
    EXPECT_FALSE (player.isFinished());
    auto out = device.block();
    EXPECT_EQ (peakOf (out[0]), 0.0f);
    EXPECT_TRUE (player.isFinished()) << "else the transport would run on in silence";
    EXPECT_EQ (player.getPeak (0), peak);
}

TEST_F (BufferPlayerTest, MonoPlaysOnBothOutputsAndOneOutputFeedsBothMeters)
{
    loadTagged (doc, 1, 2000);
    Device stereoOut (player, 2, 512);
    player.playRange (0, 2000, false);
    auto out = stereoOut.block();
    EXPECT_EQ (out[0], out[1]);
    EXPECT_EQ (player.getPeak (0), player.getPeak (1));

    loadTagged (doc, 2, 2000);
    Device monoOut (player, 1, 512);
    player.playRange (0, 2000, false);
    player.takePeaks();
    monoOut.block();
    EXPECT_EQ (player.getPeak (1), uniqueSample (1, 511));
    EXPECT_EQ (player.getPeak (0), player.getPeak (1));
}

TEST_F (BufferPlayerTest, ANewRangeAndANewLayoutTakeEffectAtTheNextBlock)
{
    loadTagged (doc, 1, 5000);
    Device device (player, 1, 128);
    player.playRange (0, 5000, false);
    device.block();

    player.playRange (3000, 5000, false);
    EXPECT_EQ (device.block()[0][0], uniqueSample (1, 3000));

    // An edit installs a new layout; the player follows it at the next block.
    doc.deleteRange (0, 3000);
    player.seek (0);
    EXPECT_EQ (device.block()[0][0], uniqueSample (1, 3000));
}

TEST_F (BufferPlayerTest, ScrubGlidesToTheTargetAtUpToFourTimesSpeed)
{
    // Sample i holds i / 2^24, so the output tells where the scrub read.
    AudioDocument ramp;
    ramp.loadStore (makeTaggedStore (0, 1, 60000), 44100.0, 16, {}, false);
    BufferPlayer scrubber (ramp);
    Device device (scrubber, 2, 512);
    scrubber.startScrub (1000, 44100.0);

    // At rest on the target: silence.
    auto still = device.block();
    EXPECT_EQ (peakOf (still[0]), 0.0f);
    EXPECT_EQ (scrubber.getNextReadPosition(), 1000);

    scrubber.setScrubTarget (50000);
    juce::int64 last = 1000, fastest = 0, previous = 0;
    bool slowedDown = false;

    for (int b = 0; b < 120; ++b)
    {
        auto out = device.block();
        const auto now = scrubber.getNextReadPosition();
        const auto advance = now - last;
        EXPECT_LE (advance, 4 * 512 + 1) << "block " << b;
        EXPECT_GE (advance, 0) << "block " << b;

        // Smooth: the speed rises to its top, then falls, and only near the target.
        if (! slowedDown && advance < fastest - 8)
        {
            slowedDown = true;
            EXPECT_GT (now, 40000) << "slowed down far from the target";
        }
        if (slowedDown)
        {
            EXPECT_LE (advance, previous + 2) << "block " << b;
        }

        fastest = std::max (fastest, advance);
        previous = advance;
        last = now;

        EXPECT_EQ (out[0], out[1]) << "a mono document scrubs on both outputs";
        EXPECT_FALSE (scrubber.isFinished());

        // At full speed the output is the read position itself: rising by
        // about four samples' worth per output sample.
        if (advance > 2000)
            for (size_t k = 1; k < out[0].size(); ++k)
            {
                const float step = (out[0][k] - out[0][k - 1]) * 16777216.0f;
                ASSERT_GT (step, 3.5f) << "block " << b << " sample " << k;
                ASSERT_LT (step, 4.05f) << "block " << b << " sample " << k;
            }
    }

    EXPECT_GE (fastest, 4 * 512 - 2) << "reached four times speed";
    EXPECT_TRUE (slowedDown);
    EXPECT_NEAR ((double) last, 50000.0, 2.0);

    // Resting at the target fades to silence.
    for (int b = 0; b < 40; ++b)
        device.block();
    EXPECT_LT (peakOf (device.block()[0]), 1.0e-6f);
}

TEST_F (BufferPlayerTest, AScrubTargetBeyondTheEndStopsAtTheLastSample)
{
    loadTagged (doc, 2, 8000);
    Device device (player, 2, 512);
    player.startScrub (7000, 44100.0);
    player.setScrubTarget (1000000);

    for (int b = 0; b < 60; ++b)
    {
        device.block();
        EXPECT_LE (player.getNextReadPosition(), 7999);
    }
    EXPECT_GE (player.getNextReadPosition(), 7998);

    // The stop leaves the position where the scrub was, and silence.
    const auto where = player.getNextReadPosition();
    EXPECT_TRUE (player.stopScrub());
    EXPECT_TRUE (player.isFinished());
    EXPECT_FALSE (player.isScrubbing());
    EXPECT_EQ (peakOf (device.block()[0]), 0.0f);
    EXPECT_EQ (player.getNextReadPosition(), where);
    EXPECT_FALSE (player.stopScrub()) << "nothing left to stop";
}

TEST_F (BufferPlayerTest, SeeksAndSkipsAreTakenWholeAtTheNextBlock)
{
    loadTagged (doc, 1, 20000);
    Device device (player, 1, 256);
    player.playRange (0, 20000, false);
    device.block();
    EXPECT_EQ (player.getNextReadPosition(), 256);

    // Skips made between two blocks add up to where playback had got to.
    player.skip (1000);
    player.skip (500);
    EXPECT_EQ (player.getNextReadPosition(), 1756) << "the position reads back at once";
    EXPECT_EQ (device.block()[0][0], uniqueSample (1, 1756));
    EXPECT_EQ (player.getNextReadPosition(), 2012);

    // A seek replaces skips made before it; a skip after it moves from it.
    player.skip (5000);
    player.seek (10000);
    player.skip (-100);
    EXPECT_EQ (device.block()[0][0], uniqueSample (1, 9900));

    // Skips stay inside the audio.
    player.skip (-1000000);
    EXPECT_EQ (device.block()[0][0], uniqueSample (1, 0));
    player.skip (1000000);
    device.block();
    EXPECT_TRUE (player.isFinished());

    // A new range drops a seek made for the old one.
    player.seek (15000);
    player.playRange (100, 20000, false);
    EXPECT_EQ (device.block()[0][0], uniqueSample (1, 100));

    // A scrub seeks too: it glides on from the new place.
    player.startScrub (5000, 44100.0);
    device.block();
    player.seek (12000);
    player.setScrubTarget (12000);
    device.block();
    EXPECT_EQ (player.getNextReadPosition(), 12000);
}

TEST_F (BufferPlayerTest, TheLastReferenceToAStoreIsNeverReleasedOnTheAudioThread)
{
    // A store whose release records the thread it happened on.
    std::atomic<bool> released { false };
    std::thread::id releasedOn;
    std::weak_ptr<SampleStore> watch;

    {
        auto real = makeTaggedStore (3, 2, 50000);
        SampleStorePtr tracked (real.get(), [keep = real, &released, &releasedOn] (SampleStore*) mutable
        {
            releasedOn = std::this_thread::get_id();
            keep = nullptr;
            released = true;
        });
        watch = tracked;
        doc.loadStore (tracked, 44100.0, 16, {}, false);
    }

    Device device (player, 2, 512);
    player.playRange (0, 50000, false);
    device.block(); // the player now holds the layout as well

    // The document lets go of that audio: only the player holds it now.
    doc.loadStore (makeTaggedStore (9, 2, 4000), 44100.0, 16, {}, false);
    ASSERT_FALSE (watch.expired());

    // The audio thread moves on to the new layout and hands the old one back.
    std::thread audioThread ([&device] { device.block(); });
    audioThread.join();
    EXPECT_FALSE (released.load()) << "the store went on the audio thread";

    // The message thread lets it go (the read-ahead may hold it a little longer).
    for (int i = 0; i < 500 && ! released.load(); ++i)
    {
        player.releaseRetired();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    ASSERT_TRUE (released.load());
    EXPECT_EQ (releasedOn, std::this_thread::get_id());
}

/** Holds a document's layout-pointer lock as an edit installing a layout,
    a paint or a job copying the layout would. */
struct LayoutLockProbe
{
    static juce::SpinLock& lock (AudioDocument& document) noexcept { return document.layoutPointerLock; }
};

TEST_F (BufferPlayerTest, ABlockNeverWaitsForTheLayoutLock)
{
    // A new layout was installed, and another thread holds the document's
    // layout lock when the next block comes: the block neither waits nor
    // goes silent. It plays the layout it has and takes the new one at a
    // later block, once the lock is free. Another document's lock is no
    // concern of this one.
    loadTagged (doc, 1, 5000);
    Device device (player, 1, 128);
    player.playRange (0, 5000, false);
    // The player takes the document's first layout at a block when the lock
    // is free; the read-ahead may hold it for a moment, as in the end below.
    bool playsTheLayout = false;
    for (int i = 0; i < 1000 && ! playsTheLayout; ++i)
    {
        player.seek (0);
        playsTheLayout = device.block()[0][0] == uniqueSample (1, 0);
    }
    ASSERT_TRUE (playsTheLayout);
    doc.deleteRange (0, 3000);

    AudioDocument other;
    LayoutLockProbe::lock (other).enter();
    LayoutLockProbe::lock (doc).enter();
    std::atomic<bool> done { false };
    std::vector<float> whileLocked;
    std::thread audioThread ([&] {
        whileLocked = device.block()[0];
        done = true;
    });
    for (int i = 0; i < 1000 && ! done.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const bool finishedWhileLocked = done.load();
    LayoutLockProbe::lock (doc).exit();
    audioThread.join();
    LayoutLockProbe::lock (other).exit();

    EXPECT_TRUE (finishedWhileLocked) << "the block waited for the layout lock";
    ASSERT_EQ (whileLocked.size(), 128u);
    EXPECT_EQ (whileLocked[0], uniqueSample (1, 128)) << "the block played the layout it had";

    // The lock is free again: a following block takes the new layout.
    bool tookTheNewLayout = false;
    for (int i = 0; i < 1000 && ! tookTheNewLayout; ++i)
    {
        player.seek (0);
        tookTheNewLayout = device.block()[0][0] == uniqueSample (1, 3000);
    }
    EXPECT_TRUE (tookTheNewLayout) << "the new layout was never taken once the lock was free";
}

TEST_F (BufferPlayerTest, TheTransportAsksTheLengthWithoutTakingTheLayout)
{
    // The framework's transport asks the source's length every block; the
    // answer must come without the layout lock and without a layout copy
    // the audio thread might end up releasing last.
    loadTagged (doc, 2, 5000);
    std::atomic<juce::int64> length { -1 };

    LayoutLockProbe::lock (doc).enter();
    std::thread audioThread ([&] { length = player.getTotalLength(); });
    for (int i = 0; i < 1000 && length.load() < 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const auto seenWhileLocked = length.load();
    LayoutLockProbe::lock (doc).exit();
    audioThread.join();

    EXPECT_EQ (seenWhileLocked, 5000) << "the length waited for the layout lock";

    // The length follows every installed layout.
    loadTagged (doc, 1, 1234);
    EXPECT_EQ (player.getTotalLength(), 1234);
    EXPECT_EQ (doc.getNumChannels(), 1);
}

TEST_F (BufferPlayerTest, PlaybackKeepsTheNextSecondInMemory)
{
    // A cold store: its pages unmapped and dropped from the page cache.
    constexpr int length = 44100 * 8;
    loadTagged (doc, 1, length);
    const auto layout = doc.getLayout();
    const auto& store = *layout->segments[0].store;
    const auto bytes = (size_t) length * sizeof (float);
    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    auto* data = const_cast<float*> (store.getChannelData (0));

    // Whether the pages are mapped in this process (so a read cannot fault),
    // from the present bit of /proc/self/pagemap; works on any file system.
    auto residentFrom = [&] (juce::int64 from, juce::int64 to)
    {
        const auto base = reinterpret_cast<uintptr_t> (data);
        const auto first = (base + (size_t) from * sizeof (float)) / pageSize;
        const auto last = (base + (size_t) to * sizeof (float) + pageSize - 1) / pageSize;
        const int fd = open ("/proc/self/pagemap", O_RDONLY);
        EXPECT_GE (fd, 0);
        int resident = 0;

        for (auto page = first; page < last; ++page)
        {
            uint64_t entry = 0;
            EXPECT_EQ (pread (fd, &entry, sizeof (entry), (off_t) (page * sizeof (entry))), (ssize_t) sizeof (entry));
            resident += (int) ((entry >> 63) & 1u);
        }

        close (fd);
        return (double) resident / (double) (last - first);
    };

    auto makeCold = [&]
    {
        ASSERT_EQ (madvise (data, bytes, MADV_DONTNEED), 0);
        const int fd = open (store.getFiles()[0].getFullPathName().toRawUTF8(), O_RDONLY);
        ASSERT_GE (fd, 0);
        fdatasync (fd);
        posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
        close (fd);
    };

    makeCold();
    const double coldStart = residentFrom (44100, 88200);
    ASSERT_EQ (coldStart, 0.0) << "the pages stayed mapped";

    // Starting playback brings in the first second before the audio thread reads it.
    player.prepareToPlay (512, 44100.0);
    player.playRange (44100, length, false);
    EXPECT_EQ (residentFrom (44100, 88200), 1.0);

    // While playing, the read-ahead keeps a second ahead of the position.
    makeCold();
    Device device (player, 1, 512);
    device.block();
    const auto at = player.getNextReadPosition();

    for (int i = 0; i < 1000 && residentFrom (at, at + 44100) < 1.0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    EXPECT_EQ (residentFrom (at, at + 44100), 1.0);
}
