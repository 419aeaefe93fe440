/*
 * Checks what a BufferPlayer writes, block by block, into a simulated device's buffer, using
 * documents whose sample values tell which position they came from. playRange and startScrub set
 * the player's fields, Device::block() asks for one block, and the test then compares output,
 * position, finished flag and peak meters. Fields are set and blocks rendered on the same thread,
 * so a change takes effect between two blocks. The replaced allocation functions count during that
 * one call, and TearDown expects a count of zero.
 */
#include "DocumentFixtures.h"

#include "document/BufferPlayer.h"

#include <cmath>
#include <cstdlib>

using namespace wavelot::test;

//==============================================================================
// Every heap allocation of the test program goes through these, so a block
// rendered with counting on shows whether the audio path allocated anything
// (operator new comes here as well).
namespace
{
// Per thread, so allocations made meanwhile by another thread, such as the background file
// deleter, are not blamed on the player.
thread_local bool countAllocations = false;
thread_local int allocationsSeen = 0;
} // namespace

extern "C"
{
// glibc's own entry points. Forwarding to malloc by its usual name would recurse without end, and
// free needs no replacement because the blocks still come from glibc's heap.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    if (countAllocations)
        ++allocationsSeen;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (countAllocations)
        ++allocationsSeen;
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size)
{
    if (countAllocations)
        ++allocationsSeen;
    return __libc_realloc (block, size);
}
}

namespace
{
/** Renders blocks as the audio device would: into the middle of a larger
    buffer whose other samples must never be touched. */
struct Device
{
    // The 8 spare samples become 3 before the region and 5 after it, since block() renders at
    // offset 3.
    Device (BufferPlayer& p, int outputs, int blockSize)
        : player (p), buffer (outputs, blockSize + 8), size (blockSize)
    {
    }

    /** One block; gives its samples per output channel. */
    std::vector<std::vector<float>> block()
    {
        // 9.0 lies outside the range of the tagged samples, so a stray write shows. The region is
        // filled too, so output left unwritten cannot pass for silence.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 9.0f, buffer.getNumSamples());

        // Counting covers the player's call alone, because the vectors built below allocate on
        // this same thread.
        countAllocations = true;
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 3, size));
        countAllocations = false;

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

// Puts the player at the start of [start, end) in normal playback. An end before the start is
// raised to it, giving an empty range; a test that wants loopStart behind the end must set it
// afterwards.
void playRange (BufferPlayer& player, juce::int64 start, juce::int64 end, bool loop)
{
    player.scrubbing = false;
    player.loopStart = start;
    player.endPosition = std::max (start, end);
    player.looping = loop;
    player.finished = false;
    player.position = start;
}

// Starts a scrub at rest: target and position are equal, so a test sets it moving by changing
// scrubTarget. The tests pass 44100, the documents' own rate.
void startScrub (BufferPlayer& player, juce::int64 at, double rate)
{
    player.scrubRate = rate;
    player.scrubTarget = at;
    player.position = at;
    player.looping = false;
    player.finished = false;
    player.scrubRestart = true;
    player.scrubbing = true;
}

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
    // Resets the counter after checking it, so one test's allocations are not reported again by
    // the next.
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
    // 2000 samples in blocks of 512 take four blocks: three full ones, then 464 samples and 48 of
    // silence. The fourth must set finished itself.
    playRange (player, 1000, 3000, false);

    std::vector<float> heardLeft, heardRight;
    for (int b = 0; b < 4; ++b)
    {
        auto out = device.block();
        heardLeft.insert (heardLeft.end(), out[0].begin(), out[0].end());
        heardRight.insert (heardRight.end(), out[1].begin(), out[1].end());
        EXPECT_EQ (player.finished.load(), b == 3);
    }

    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_EQ (heardLeft[(size_t) i], i < 2000 ? left[(size_t) (1000 + i)] : 0.0f) << i;
        ASSERT_EQ (heardRight[(size_t) i], i < 2000 ? right[(size_t) (1000 + i)] : 0.0f) << i;
    }

    EXPECT_EQ (player.getNextReadPosition(), 3000);
    // Values rise with the index, so the peak is the last sample, 2999. The right channel is
    // stored negated, so its positive reading shows that the meter takes magnitudes.
    EXPECT_EQ (player.peakLeft.load(), uniqueSample (1, 2999));
    EXPECT_EQ (player.peakRight.load(), uniqueSample (2, 2999));
    EXPECT_EQ (player.getTotalLength(), 5000);

    // Played out: silence, and the meters are left alone.
    player.peakLeft = 0.0f;
    EXPECT_EQ (peakOf (device.block()[0]), 0.0f);
    EXPECT_EQ (player.peakLeft.load(), 0.0f);
}

TEST_F (BufferPlayerTest, LoopsRestartExactlyAtTheLoopStartWithinABlock)
{
    loadTagged (doc, 1, 5000);
    const auto samples = channelSamples (doc, 0);
    Device device (player, 2, 512);
    playRange (player, 1000, 1300, true);
    // Moves the position but not the loop start. The first block plays 100 samples, a full pass of
    // 300 and 112 more, so it wraps twice. After 1536 samples (100 + 4 * 300 + 236) the position
    // is 1236.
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
    EXPECT_FALSE (player.finished.load());
    EXPECT_EQ (player.getNextReadPosition(), p);
    EXPECT_TRUE (player.isLooping());
}

TEST_F (BufferPlayerTest, EmptyRangesAndBadLoopsFinishAtOnce)
{
    loadTagged (doc, 2, 5000);
    Device device (player, 2, 256);

    playRange (player, 1000, 1000, false);
    EXPECT_EQ (peakOf (device.block()[0]), 0.0f);
    EXPECT_TRUE (player.finished.load());

    playRange (player, 1000, 1000, true);
    device.block();
    EXPECT_TRUE (player.finished.load()) << "a loop with nothing in it finishes";

    playRange (player, 4900, 5000, true);
    player.loopStart = 6000; // a loop start behind the end cannot loop
    auto out = device.block();
    EXPECT_TRUE (player.finished.load());
    // Output 99 holds document sample 4999, the last before the end; output 100 must already be
    // silent instead of wrapping.
    EXPECT_NE (out[0][99], 0.0f);
    EXPECT_EQ (out[0][100], 0.0f);
}

TEST_F (BufferPlayerTest, AnEmptyDocumentReportsNothingToPlay)
{
    Device device (player, 2, 512);
    playRange (player, 0, 44100, false);
    player.peakLeft = 0.25f;

    auto out = device.block();
    EXPECT_EQ (peakOf (out[0]), 0.0f);
    EXPECT_TRUE (player.finished.load()) << "else the transport would run on in silence";
    EXPECT_EQ (player.peakLeft.load(), 0.25f);
}

TEST_F (BufferPlayerTest, MonoPlaysOnBothOutputsAndOneOutputFeedsBothMeters)
{
    loadTagged (doc, 1, 2000);
    Device stereoOut (player, 2, 512);
    playRange (player, 0, 2000, false);
    auto out = stereoOut.block();
    EXPECT_EQ (out[0], out[1]);
    EXPECT_EQ (player.peakLeft.load(), player.peakRight.load());

    loadTagged (doc, 2, 2000);
    Device monoOut (player, 1, 512);
    playRange (player, 0, 2000, false);
    // The mono block above left uniqueSample (1, 511) in both meters, the very value expected
    // below, so stale meters would pass without this reset.
    player.peakLeft = player.peakRight = 0.0f;
    monoOut.block();
    EXPECT_EQ (player.peakRight.load(), uniqueSample (1, 511));
    EXPECT_EQ (player.peakLeft.load(), player.peakRight.load());
}

TEST_F (BufferPlayerTest, ANewRangeAndANewLayoutTakeEffectAtTheNextBlock)
{
    loadTagged (doc, 1, 5000);
    Device device (player, 1, 128);
    playRange (player, 0, 5000, false);
    device.block();

    playRange (player, 3000, 5000, false);
    EXPECT_EQ (device.block()[0][0], uniqueSample (1, 3000));

    // An edit installs a new layout; the old one is released on this thread.
    doc.deleteRange (0, 3000);
    // Old sample 3000 now sits at index 0, so the expected value stays the same while the position
    // has to be set for the new layout.
    player.position = 0;
    EXPECT_EQ (device.block()[0][0], uniqueSample (1, 3000));
}

TEST_F (BufferPlayerTest, ScrubGlidesToTheTargetAtUpToFourTimesSpeed)
{
    // Sample i holds i / 2^24, so the output tells where the scrub read.
    AudioDocument ramp;
    ramp.loadStore (makeTaggedStore (0, 1, 60000), 44100.0, 16, {}, false);
    BufferPlayer scrubber (ramp);
    Device device (scrubber, 2, 512);
    startScrub (scrubber, 1000, 44100.0);

    // At rest on the target: silence.
    auto still = device.block();
    EXPECT_EQ (peakOf (still[0]), 0.0f);
    EXPECT_EQ (scrubber.getNextReadPosition(), 1000);

    scrubber.scrubTarget = 50000;
    juce::int64 last = 1000, fastest = 0, previous = 0;
    bool slowedDown = false;

    for (int b = 0; b < 120; ++b)
    {
        auto out = device.block();
        const auto now = scrubber.getNextReadPosition();
        const auto advance = now - last;
        // Four times the block size is 2048; the extra 1 allows for rounding of a fractional read
        // position.
        EXPECT_LE (advance, 4 * 512 + 1) << "block " << b;
        EXPECT_GE (advance, 0) << "block " << b;

        // Smooth: the speed rises to its top, then falls, and only near the target.
        if (! slowedDown && advance < fastest - 8)
        {
            // A drop of more than 8 below the fastest block counts as slowing down, so rounding
            // jitter at top speed does not. From here on the advance may grow by at most 2 per
            // block.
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
        EXPECT_FALSE (scrubber.finished.load());

        // At full speed the output is the read position itself: rising by
        // about four samples' worth per output sample.
        if (advance > 2000)
            for (size_t k = 1; k < out[0].size(); ++k)
            {
                // Multiplying by 2^24 turns the difference back into document samples per output
                // sample, ideally 4. The bound of 3.5 leaves room for a block that is still
                // changing speed.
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
    // Sample 50000 is about 0.003, far above this limit, so a player that kept repeating it at
    // rest would fail.
    EXPECT_LT (peakOf (device.block()[0]), 1.0e-6f);
}

TEST_F (BufferPlayerTest, AScrubTargetBeyondTheEndStopsAtTheLastSample)
{
    loadTagged (doc, 2, 8000);
    Device device (player, 2, 512);
    startScrub (player, 7000, 44100.0);
    player.scrubTarget = 1000000;

    for (int b = 0; b < 60; ++b)
    {
        device.block();
        // 7999 is the last index of 8000 samples. A scrub stops on it, whereas a played-out range
        // leaves the position one past its last sample.
        EXPECT_LE (player.getNextReadPosition(), 7999);
    }
    EXPECT_GE (player.getNextReadPosition(), 7998);

    // The stop leaves the position where the scrub was.
    player.scrubbing = false;
    player.finished = true;
    EXPECT_EQ (peakOf (device.block()[0]), 0.0f);
}
