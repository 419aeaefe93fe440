// Takes of a recording onto armed tracks becoming clips of the session.
#include "recording/SessionTakes.h"

#include "document/StoreWriter.h"
#include "tests/multitrack/SessionFixtures.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
/** Takes at 48 kHz from a 224-sample latency onto the given tracks. */
SessionTakes takesOf (std::vector<SampleStorePtr> stores, std::vector<int> tracks, juce::int64 recordStart = 0)
{
    // The stores, failed flags and tracks are parallel lists: index i in each describes the same
    // take, so callers must pass as many tracks as stores. Failed flags start out false, and a
    // test that needs a failure overwrites them.
    SessionTakes takes;
    takes.stores = std::move (stores);
    takes.failed.assign (takes.stores.size(), false);
    takes.tracks = std::move (tracks);
    takes.takeRate = 48000.0;
    takes.latency = 224;
    // Counted at the rate the session has before the takes are kept, not at the rate of the takes.
    takes.recordStart = recordStart;
    return takes;
}

/** The session's clips as "track: name start offset length". */
std::vector<std::string> clipsOf (const Session& session)
{
    // Tracks without clips add no line, so a comparison with the full list also shows which tracks
    // stayed empty.
    std::vector<std::string> lines;
    for (size_t t = 0; t < session.getTracks().size(); ++t)
        for (const auto& clip : session.getTracks()[t].clips)
            lines.push_back ((juce::String ((int) t) + ": " + clip.source->name + " " + juce::String (clip.start) + " "
                              + juce::String (clip.offset) + " " + juce::String (clip.length)).toStdString());
    return lines;
}
} // namespace

TEST (SessionTakes, AnEmptySessionTakesTheDeviceRateAndEveryTakeLandsAtTheConvertedStart)
{
    Session session; // 44100 Hz
    keepTracks (session, 3);

    // The record start was a second in at 44100 Hz: a second in at 48000 Hz.
    auto takes = takesOf ({ stereoStore (9600, 0.5f, 0.25f), constantStore (9600, 0.1f) }, { 0, 2 }, 44100);
    takes.takeNumber = 3;
    const auto result = keepSessionTakes (session, takes);

    EXPECT_EQ (result.kept, 2);
    EXPECT_EQ (result.trim, 224);
    // The length without the trim, as the clips have it: 9600 - 224 = 9376.
    EXPECT_EQ (result.keptLength, 9600 - 224);
    EXPECT_TRUE (result.problems.isEmpty());
    EXPECT_EQ (session.getSampleRate(), 48000.0);
    EXPECT_EQ (clipsOf (session), (std::vector<std::string> { "0: Track 1 take 3 48000 224 9376",
                                                               "2: Track 3 take 3 48000 224 9376" }));

    // One undo step takes the whole recording away.
    ASSERT_EQ (session.getNumUndoSteps(), 1u);
    session.undo();
    EXPECT_TRUE (session.isEmpty());
}

TEST (SessionTakes, TakesNoLongerThanTheLatencyAndTheMinimumLength)
{
    // The minimum at 48 kHz is 2400 samples (50 ms).
    struct Case
    {
        int length, latency;
        int kept;
        juce::int64 trim, clipLength;
    };
    // The minimum applies to the recorded length before the trim: 2400 samples pass although only
    // 2176 remain. The trim is then held to one sample less than the take, so 2400 samples with a
    // latency of 4000 lose 2399 and a clip is never empty.
    const Case cases[] = {
        { 2400, 224, 1, 224, 2176 },   // exactly the minimum is kept
        { 2399, 0, 0, 0, 0 },          // one sample less is not
        { 2400, 4000, 1, 2399, 1 },    // shorter than the latency: a one-sample clip
        { 2401, 2400, 1, 2400, 1 },
    };

    for (const auto& c : cases)
    {
        // A new session for each case, so that clips and undo steps from one case can't count in
        // the next.
        Session session;
        keepTracks (session, 1);
        auto takes = takesOf ({ constantStore (c.length, 0.5f) }, { 0 });
        takes.latency = c.latency;
        const auto result = keepSessionTakes (session, takes);

        EXPECT_EQ (result.kept, c.kept) << c.length << " " << c.latency;
        // With nothing kept there is no clip to look at, so the trim and clip length in that row
        // are not compared.
        if (c.kept == 0)
        {
            EXPECT_TRUE (session.isEmpty());
            EXPECT_TRUE ((session.getNumUndoSteps() == 0)) << "nothing added, no undo step";
            continue;
        }
        EXPECT_EQ (result.trim, c.trim) << c.length << " " << c.latency;
        EXPECT_EQ (session.getTracks()[0].clips.front().length, c.clipLength) << c.length << " " << c.latency;
        EXPECT_EQ (session.getTracks()[0].clips.front().offset, c.trim);
    }
}

TEST (SessionTakes, AFailedFirstTakeLeavesTheOthersKept)
{
    Session session;
    keepTracks (session, 3);

    // Take 0 lost everything, take 1 is whole, take 2 kept what it wrote
    // before the disk filled.
    auto takes = takesOf ({ nullptr, constantStore (48000, 0.5f), constantStore (24000, 0.25f) }, { 0, 1, 2 });
    // A failed flag alone does not drop a take. Take 0 is lost because it has no store, while take
    // 2 has one and is kept for as far as it goes.
    takes.failed = { true, false, true };
    const auto result = keepSessionTakes (session, takes);

    EXPECT_EQ (result.kept, 2);
    EXPECT_EQ (result.trim, 224) << "trim from the first kept take";
    // The reported length is that of the first kept take, 47776, and not that of the shorter one
    // after it.
    EXPECT_EQ (result.keptLength, 48000 - 224);
    // Both failures are reported, and the second also tells what was saved: (24000 - 224) / 48000
    // = 0.495 s.
    EXPECT_EQ (result.problems, juce::StringArray ({ "Recording failed on Track 1: could not write to disk",
                                                     "Recording failed on Track 3: could not write to disk - kept the "
                                                     "0:00.495 recorded before it" }));
    EXPECT_EQ (clipsOf (session), (std::vector<std::string> { "1: Track 2 take 1 0 224 47776",
                                                               "2: Track 3 take 1 0 224 23776" }));
    EXPECT_EQ (session.getNumUndoSteps(), 1u);
}

TEST (SessionTakes, ASessionWithClipsAtAnotherRateGetsConvertedCopies)
{
    Session session;
    keepTracks (session, 2);
    addStoreClip (session, constantStore (44100, 0.1f), 0, 0);
    // Forgets the steps that set up the session, so the single step counted at the end belongs to
    // the takes.
    session.clearHistory();

    // The extra 224 samples are the latency, so exactly one second is left to convert, about 44100
    // samples in the session.
    const auto take = constantStore (48000 + 224, 0.5f);
    const auto result = keepSessionTakes (session, takesOf ({ take }, { 1 }, 22050));

    ASSERT_EQ (result.kept, 1);
    EXPECT_EQ (session.getSampleRate(), 44100.0) << "the session keeps its rate";
    ASSERT_EQ (session.getTracks()[1].clips.size(), 1u);
    const auto& clip = session.getTracks()[1].clips.front();
    // The session's rate does not change, so the record start is used as it is.
    EXPECT_EQ (clip.start, 22050);
    EXPECT_EQ (clip.offset, 0) << "the trim is in the copy";
    EXPECT_NE (clip.source->store, take);
    EXPECT_NEAR ((double) clip.length, 48000.0 * 44100.0 / 48000.0, 2.0);
    float sample = 0.0f;
    // Read well inside the copy, away from its ends, where a resampler may not have settled on the
    // constant level.
    clip.source->store->read (0, 20000, 1, &sample);
    EXPECT_NEAR (sample, 0.5f, 0.001f) << "the copy holds the take";
    EXPECT_EQ (session.getNumUndoSteps(), 1u);
}

TEST (SessionTakes, AConversionThatCannotBeWrittenLeavesTheTakeWholeForTheCaller)
{
    Session session;
    keepTracks (session, 2);
    addStoreClip (session, constantStore (44100, 0.1f), 0, 0);
    session.clearHistory();

    // Made before the write limit is in force, so that only the converted copy fails to be
    // written.
    const auto take = constantStore (9600, 0.5f);
    SessionTakesResult result;
    {
        // Store writes are limited only inside this block; the result is declared outside it so
        // that the checks run with the limit lifted.
        ScopedStoreWriteLimit full (0);
        result = keepSessionTakes (session, takesOf ({ take }, { 1 }));
    }

    EXPECT_EQ (result.kept, 0);
    ASSERT_EQ (result.unconverted.size(), 1u);
    // The very same store comes back, not a copy, so the caller still holds the recording at the
    // device's rate.
    EXPECT_EQ (result.unconverted.front(), take);
    EXPECT_EQ (take->length, 9600) << "the take itself is untouched";
    ASSERT_EQ (result.problems.size(), 1);
    // Only the start is compared, since the reason in the brackets comes from the failed write.
    EXPECT_TRUE (result.problems[0].startsWith ("The take on Track 2 couldn't be converted to the session's rate ("))
        << result.problems[0];
    EXPECT_TRUE (session.getTracks()[1].clips.empty());
    // A take that could not be placed must not leave an empty step in the history.
    EXPECT_TRUE ((session.getNumUndoSteps() == 0));
}
