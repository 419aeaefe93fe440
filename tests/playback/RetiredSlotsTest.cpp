/*
 * Checks a fixed-size store in which one thread leaves objects it is done with and from which
 * another thread destroys them. Every object is a shared_ptr to a Counted, whose destructor notes
 * its number and thread in a Releases record, and the tests read the order and place of
 * destruction from that record. The first test runs the two sides in turns, joining the writer
 * before it looks; the second runs them at once. In both, the writer asks canRetire before retire,
 * and the test's own thread calls releaseAll.
 */
#include "playback/RetiredSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
/** Which objects were destroyed, in order, and on which thread. */
struct Releases
{
    // Held while both vectors grow, so the same index in each belongs to the same object. The
    // tests read them without it, after joining the writer.
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;

    void clear()
    {
        order.clear();
        threads.clear();
    }
};

/** An object that records its own destruction. */
struct Counted
{
    Counted (Releases& whereTo, int number) : releases (whereTo), id (number) {}

    ~Counted()
    {
        const std::lock_guard<std::mutex> hold (releases.lock);
        releases.order.push_back (id);
        releases.threads.push_back (std::this_thread::get_id());
    }

    // A reference, so the record must outlive every Counted. The tests declare it before the
    // slots, which are therefore destroyed first.
    Releases& releases;
    int id;
};

using Held = std::shared_ptr<Counted>;
constexpr int capacity = 4;

std::vector<int> numbers (int from, int count)
{
    std::vector<int> result ((size_t) count);
    std::iota (result.begin(), result.end(), from);
    return result;
}
} // namespace

TEST (RetiredSlots, HoldsUpToItsCapacityAndReleasesInOrderOnTheReadingThread)
{
    // Each round a writing thread retires that many objects, each the last
    // reference to it, and this thread then releases them all.
    struct Case
    {
        const char* name;
        std::vector<int> rounds;
    };
    const Case cases[] = {
        { "nothing retired", { 0 } },
        { "one", { 1 } },
        { "one short of full", { capacity - 1 } },
        { "full", { capacity } },
        { "full again after a release", { capacity, capacity } },
        { "rounds wrapping around the ring", { 3, 3, 3, 1, capacity } },
    };

    for (const auto& c : cases)
    {
        Releases releases;
        RetiredSlots<Held, capacity> slots;
        int next = 0;

        for (const int count : c.rounds)
        {
            // Plain bools written by the writer thread; the join below makes them safe to read
            // here.
            bool roomForEach = true, fullAfter = false;
            std::thread writer ([&] {
                for (int i = 0; i < count; ++i)
                {
                    roomForEach = roomForEach && slots.canRetire();
                    // The only reference to the object: if the writing thread dropped it, the
                    // destructor would run there and put a number in the order before releaseAll.
                    auto held = std::make_shared<Counted> (releases, next + i);
                    slots.retire (std::move (held));
                }
                fullAfter = ! slots.canRetire();
            });
            writer.join();

            EXPECT_TRUE (roomForEach) << c.name;
            EXPECT_EQ (fullAfter, count == capacity) << c.name << ", round of " << count;
            EXPECT_TRUE (releases.order.empty()) << c.name << ": the writing thread released an object";

            slots.releaseAll();
            // Numbers run on across rounds: 3, 3, 3, 1, 4 expects 0-2, 3-5, 6-8, 9 and then 10-13.
            EXPECT_EQ (releases.order, numbers (next, count)) << c.name << ": released out of order";
            for (const auto& thread : releases.threads)
                EXPECT_EQ (thread, std::this_thread::get_id()) << c.name << ": released off the reading thread";
            EXPECT_TRUE (slots.canRetire()) << c.name;

            releases.clear();
            next += count;
        }
    }
}

TEST (RetiredSlots, AWriterAndAReaderAtOnceLoseNothingAndReleaseOnlyOnTheReader)
{
    // The writer retires as fast as room allows while this thread releases
    // as it goes: every object is released once, in order, and only here.
    constexpr int total = 5000;
    Releases releases;
    RetiredSlots<Held, capacity> slots;
    // Still alive at the final checks, so a reference left behind in it would show as a number
    // missing from the order.
    std::vector<Held> made;
    for (int i = 0; i < total; ++i)
        made.push_back (std::make_shared<Counted> (releases, i));

    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (auto& held : made)
        {
            while (! slots.canRetire())
                std::this_thread::yield();
            slots.retire (std::move (held));
        }
        done = true;
    });

    while (! done.load())
    {
        slots.releaseAll();
        std::this_thread::yield();
    }
    writer.join();
    // The loop can see done before it has released the last objects retired, so one more pass
    // after the join collects them.
    slots.releaseAll();

    EXPECT_EQ (releases.order, numbers (0, total));
    int elsewhere = 0;
    for (const auto& thread : releases.threads)
        elsewhere += thread != std::this_thread::get_id() ? 1 : 0;
    EXPECT_EQ (elsewhere, 0) << "objects released on the writing thread";
}
