#include "recording/InputRing.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** Input channel c of every offered block holds c * 1000 + 1 + the running
    index of the sample offered, so every sample read tells where it came
    from (and silence, 0, is told apart from the first sample). */
float valueOf (int channel, int index) { return (float) (channel * 1000 + 1 + index); }

struct Case
{
    const char* name;
    int channels, size;
    int numInputs;      // inputs handed to write()
    int nullInput;      // an input handed as a null pointer, or -1
    const char* script; // "w<n>" writes n samples, "r" reads all, "x" resets
    std::vector<std::pair<int, int>> readRanges;   // offered indices read back, in order: [from, to)
    int dropped;        // lost samples counted at the end
    int ready;          // samples left unread at the end
};

const std::vector<Case> cases {
    { "wrap-around",          2, 8, 2, -1, "w5 r w6 r",         { { 0, 11 } },            0, 0 },
    { "writes around the end wait for a read", 1, 8, 1, -1, "w6 r w5 w2", { { 0, 6 } },             0, 7 },
    { "full ring counts exactly the overflow", 2, 8, 2, -1, "w5 w5 w4 r w3 r",
                                                                { { 0, 7 }, { 14, 17 } }, 7, 0 },
    { "no room at all",        1, 4, 1, -1, "w3 w2 r",          { { 0, 3 } },             2, 0 },
    { "missing inputs are silence", 3, 16, 2, 1, "w4 r",        { { 0, 4 } },             0, 0 },
    { "reset drops what is held and the count", 2, 8, 2, -1, "w7 w2 x w3 r",
                                                                { { 9, 12 } },            0, 0 },
};
} // namespace

TEST (InputRing, WritesReadsAndCountsWhatDoesNotFit)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InputRing ring;
        ring.prepare (c.channels, c.size);
        ASSERT_EQ (ring.getSize(), c.size);
        ASSERT_EQ (ring.getNumChannels(), c.channels);

        juce::AudioBuffer<float> in (juce::jmax (1, c.numInputs), 64);
        std::vector<const float*> inputs ((size_t) juce::jmax (1, c.numInputs));
        std::vector<std::vector<float>> read ((size_t) c.channels);
        int offered = 0;

        std::istringstream script (c.script);
        for (std::string step; script >> step;)
        {
            if (step[0] == 'w')
            {
                const int n = std::stoi (step.substr (1));
                for (int ch = 0; ch < c.numInputs; ++ch)
                {
                    for (int i = 0; i < n; ++i)
                        in.setSample (ch, i, valueOf (ch, offered + i));
                    inputs[(size_t) ch] = ch == c.nullInput ? nullptr : in.getReadPointer (ch);
                }
                EXPECT_EQ (wavelot::test::allocationsDuring ([&] { ring.write (inputs.data(), c.numInputs, n); }), 0);
                offered += n;
            }
            else if (step == "r")
            {
                int spans = 0;
                const int got = ring.read ([&] (int start, int count)
                {
                    ++spans;
                    for (int ch = 0; ch < c.channels; ++ch)
                        read[(size_t) ch].insert (read[(size_t) ch].end(), ring.channel (ch) + start,
                                                  ring.channel (ch) + start + count);
                });
                EXPECT_LE (spans, 2);
                EXPECT_EQ (ring.getNumReady(), 0) << got;
            }
            else if (step == "x")
            {
                ring.reset();
                EXPECT_EQ (ring.getNumReady(), 0);
                EXPECT_EQ (ring.getDroppedSamples(), 0);
            }
        }

        for (int ch = 0; ch < c.channels; ++ch)
        {
            std::vector<float> expected;
            const bool silent = ch >= c.numInputs || ch == c.nullInput;
            for (const auto& [from, to] : c.readRanges)
                for (int i = from; i < to; ++i)
                    expected.push_back (silent ? 0.0f : valueOf (ch, i));
            EXPECT_EQ (read[(size_t) ch], expected) << "channel " << ch;
        }
        EXPECT_EQ (ring.getDroppedSamples(), c.dropped);
        EXPECT_EQ (ring.getNumReady(), c.ready);
    }
}

TEST (InputRing, PreparingAgainEmptiesTheRingAndKeepsTheLostCount)
{
    // A device restart re-sizes the ring while the owner still has to report
    // what the last recording lost.
    InputRing ring;
    ring.prepare (1, 4);
    const float samples[6] {};
    const float* inputs[] = { samples };
    ring.write (inputs, 1, 6);
    ASSERT_EQ (ring.getDroppedSamples(), 3);

    ring.prepare (2, 10);
    EXPECT_EQ (ring.getNumReady(), 0);
    EXPECT_EQ (ring.getSize(), 10);
    EXPECT_EQ (ring.getDroppedSamples(), 3);

    ring.reset();
    EXPECT_EQ (ring.getDroppedSamples(), 0);
}
