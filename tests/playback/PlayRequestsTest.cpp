#include "playback/PlayRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>


namespace
{
/** The audio thread's side of the hand-over, run step by step on the test's
    thread in the order a player runs it at the top of a block: open the
    take window, take a new range, then a loop change, a seek and the
    skips, and publish the position they lead to. */
struct AudioSide
{
    explicit AudioSide (PlayRequests& requestsToTake) : requests (requestsToTake) {}

    void beginBlock()               { requests.beginTake(); }

    bool takeRange()
    {
        if (! requests.takeRange (start, end, loop))
            return false;
        position = start;
        return true;
    }

    /** The rest of the block's take: a loop change, a seek and the skips,
        the position not yet published. */
    void takeTheRest()
    {
        tookLoopChange = requests.takeLoopChange (loop);
        tookSeek = requests.takeSeek (seekTarget);
        if (tookSeek)
            position = seekTarget;
        juce::int64 delta = 0;
        if (requests.takeSkip (delta))
            position = juce::jlimit ((juce::int64) 0, std::max (position, end), position + delta);
    }

    /** The rest of the block's take: what it took, and the position published. */
    void finishBlock()
    {
        takeTheRest();
        requests.publishPosition (position);
    }

    /** One whole block with nothing in between. */
    void block()
    {
        beginBlock();
        takeRange();
        finishBlock();
    }

    PlayRequests& requests;
    juce::int64 start = 0, end = 0, position = 0, seekTarget = -1;
    bool loop = false, tookLoopChange = false, tookSeek = false;
};
} // namespace

TEST (PlayRequests, ARequestAskedRightAfterANewRangeIsTakenWithThatRange)
{
    // The message thread asks for a new range and at once for a seek (or a
    // loop change) in it, while the audio thread is part way through its
    // take: it tried the range before the new one was written, or while it
    // was being written. The seek belongs to the new range, so this block
    // must leave it alone; the next one takes the range and then the seek.
    // Taken now, it would be applied to the old range and then lost when the
    // new range is taken.
    enum class Ask { seek, loopChange };
    enum class TriedRange { before, whileWritten };
    struct Case
    {
        const char* name;
        Ask ask;
        TriedRange tried;
    };
    const Case cases[] = {
        { "seek, range tried before it was written", Ask::seek, TriedRange::before },
        { "seek, range tried while it was written", Ask::seek, TriedRange::whileWritten },
        { "loop change, range tried before it was written", Ask::loopChange, TriedRange::before },
        { "loop change, range tried while it was written", Ask::loopChange, TriedRange::whileWritten },
    };
    constexpr juce::int64 oldStart = 1000, oldEnd = 900000, newStart = 500000, newEnd = 800000, target = 700000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayRequests requests;
        AudioSide audio (requests);
        requests.publishRange (oldStart, oldEnd, false);
        audio.block();
        ASSERT_EQ (requests.getNextPosition (oldEnd), oldStart);

        // The block begins; its try at a range comes before or inside the publish.
        audio.beginBlock();
        if (c.tried == TriedRange::before)
        {
            EXPECT_FALSE (audio.takeRange());
            requests.publishRange (newStart, newEnd, false);
        }
        else
        {
            requests.publishRange (newStart, newEnd, false, [&] { EXPECT_FALSE (audio.takeRange()); });
        }

        if (c.ask == Ask::seek)
            requests.seek (target, [] (juce::int64) {});
        else
            requests.setLoop (true);

        audio.finishBlock();
        EXPECT_FALSE (audio.tookSeek) << "a seek taken with the range before the one it was asked for";
        EXPECT_FALSE (audio.tookLoopChange) << "a loop change taken with the range before the one it was asked for";
        EXPECT_EQ (audio.position, oldStart) << "the old range plays on untouched";
        EXPECT_EQ (requests.getNextPosition (newEnd), c.ask == Ask::seek ? target : newStart);

        // The next block takes the new range, then what was asked for it.
        audio.beginBlock();
        EXPECT_TRUE (audio.takeRange());
        audio.finishBlock();
        EXPECT_EQ (audio.start, newStart);
        if (c.ask == Ask::seek)
        {
            EXPECT_TRUE (audio.tookSeek);
            EXPECT_EQ (audio.position, target);
            EXPECT_FALSE (audio.loop);
        }
        else
        {
            EXPECT_TRUE (audio.tookLoopChange);
            EXPECT_EQ (audio.position, newStart);
            EXPECT_TRUE (audio.loop);
        }
        EXPECT_EQ (requests.getNextPosition (newEnd), audio.position);
        EXPECT_EQ (requests.getPosition(), audio.position);
        EXPECT_TRUE (requests.isLooping() == (c.ask == Ask::loopChange));
    }
}

TEST (PlayRequests, SkipsAddToWherePlaybackHasGotTo)
{
    // Skips pressed between the take and the position a block publishes
    // after its render, and while an earlier sum waits: each lands on where
    // playback goes on from, and the block after takes them all at once.
    PlayRequests requests;
    AudioSide audio (requests);
    requests.publishRange (0, 1000000, false);
    audio.block();

    requests.skip (5000, 1000000, [] (juce::int64) {});
    audio.block();                                   // takes the skip
    EXPECT_EQ (audio.position, 5000);

    audio.beginBlock();
    audio.takeRange();
    audio.finishBlock();
    requests.skip (-2000, 1000000, [] (juce::int64) {});   // pressed while the block renders
    audio.position += 512;
    requests.publishPosition (audio.position);       // the render's own publish
    EXPECT_EQ (requests.getNextPosition (1000000), 5000 + 512 - 2000);
    requests.skip (300, 1000000, [] (juce::int64) {});
    EXPECT_EQ (requests.getNextPosition (1000000), 5000 + 512 - 2000 + 300);

    audio.block();
    EXPECT_EQ (audio.position, 5000 + 512 - 2000 + 300);
    EXPECT_EQ (requests.getNextPosition (1000000), audio.position);
}

TEST (PlayRequests, ASkipTakenButNotYetPublishedIsReadWithThePositionItLeadsTo)
{
    // The audio thread has taken a skip and not yet published where it
    // leads, when another thread asks where playback goes on from (as a
    // press does to aim its skip, and the screen to show the play head).
    // That read must wait for the publish: made in between, it would find
    // the skip gone and the old position, so the play head would jump back
    // and a press aimed from there would land where the skip had left, as
    // if the skip was never pressed. Each round skips ahead, takes the
    // skip, has the other thread begin its read, and only then publishes.
    constexpr juce::int64 end = (juce::int64) 1 << 40, step = 100000;
    constexpr int rounds = 2000;
    PlayRequests requests;
    AudioSide audio (requests);
    requests.publishRange (0, end, false);
    audio.block();

    std::atomic<int> asked { 0 }, begun { 0 }, answered { 0 };
    std::atomic<juce::int64> answer { 0 };
    std::thread reader ([&] {
        for (int round = 1; round <= rounds; ++round)
        {
            while (asked.load() < round)
                std::this_thread::yield();
            begun = round;
            answer = requests.getNextPosition (end);
            answered = round;
        }
    });

    int behind = 0;
    for (int round = 1; round <= rounds; ++round)
    {
        requests.skip (step, end, [] (juce::int64) {});
        audio.beginBlock();
        audio.takeRange();
        audio.takeTheRest();

        asked = round;
        while (begun.load() < round)
            std::this_thread::yield();
        requests.publishPosition (audio.position);
        while (answered.load() < round)
            std::this_thread::yield();

        if (answer.load() != round * step)
            ++behind;
    }

    reader.join();
    EXPECT_EQ (behind, 0) << "reads that found a taken skip without the position it leads to";
    EXPECT_EQ (audio.position, rounds * step);
    EXPECT_EQ (requests.getNextPosition (end), rounds * step);
}
