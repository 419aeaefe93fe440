#include "tests/multitrack/SessionFixtures.h"

#include "support/GainDelayPlugin.h"

#include "multitrack/MixDown.h"

#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
/** Two tracks over three chunks of mix: a ramp with a delaying insert, and a
    faded, ducking clip, so that chunk and piece edges would show. */
struct TwoTracks
{
    TwoTracks()
    {
        keepTracks (session, 2);
        addStoreClip (session, generatedStore (length, 2, [] (int c, int i) { return (float) ((i * (c + 3)) % 1000) / 1000.0f; }), 0, 0);
        const int faded = addStoreClip (session, constantStore (length - 30000, 0.25f), 1, 30000);
        session.setClipFades (faded, 5000, 7000);
        session.setTrackDuck (1, true);

        auto fx = std::make_shared<TrackFx>();
        fx->instance = std::make_unique<GainDelayPlugin> (true, -3.0f, 700);
        session.addInsert (0, fx);
    }

    static constexpr int length = 150000;
    Session session;
};

int rawFilesInTempFolder()
{
    // A released store's files go on the background deleter's thread.
    platform::drainFileDeletions();
    return tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
}

juce::AudioBuffer<float> readStore (const SampleStorePtr& store)
{
    const auto layout = makeLayout ({ { store, 0, store->length } }, 2);
    juce::AudioBuffer<float> out (2, (int) store->length);
    for (int c = 0; c < 2; ++c)
        layout->read (c, 0, (int) store->length, out.getWritePointer (c));
    return out;
}
} // namespace

TEST (MixDown, RendersTheRangeAsTheEngineDoesInOneGo)
{
    struct Case { const char* name; juce::int64 start, end; };
    const Case cases[] = {
        { "whole session", 0, TwoTracks::length },
        { "range across chunk edges", 40001, 140003 },
        { "range shorter than a piece", 65000, 66000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TwoTracks reference, mixed;
        const auto expected = render (reference.session, c.start, (int) (c.end - c.start));

        MixJob job;
        job.start = c.start;
        job.end = c.end;
        std::vector<float> reports;
        // An edit made while the job runs (here from its progress report)
        // does not reach the mix: it renders the plan it started with.
        ASSERT_TRUE (MixDown::render (mixed.session, job, [&] (float p) {
            reports.push_back (p);
            mixed.session.setMasterVolumeDb (-20.0f);
            return true;
        }));
        ASSERT_NE (job.result, nullptr);
        ASSERT_EQ (job.result->length, c.end - c.start);
        EXPECT_EQ (job.result->numChannels, 2);
        ASSERT_FALSE (reports.empty());
        EXPECT_FLOAT_EQ (reports.back(), 1.0f);

        // Chunk by chunk, the mix is the engine's render of the range in one go.
        const auto got = readStore (job.result);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < (int) (c.end - c.start); ++i)
                ASSERT_NEAR (got.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << "at " << i;
    }
}

TEST (MixDown, CancelAndWriteFailureLeaveNoStore)
{
    struct Case { const char* name; bool cancel; juce::int64 bytesAllowed; };
    const Case cases[] = {
        { "cancelled after the first chunk", true, -1 },
        { "disk full after the first chunk", false, 65536 * 4 * 2 + 100 },
        { "disk full at once", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TwoTracks t;
        const int filesBefore = rawFilesInTempFolder();
        std::unique_ptr<ScopedStoreWriteLimit> limit;
        if (c.bytesAllowed >= 0)
            limit = std::make_unique<ScopedStoreWriteLimit> (c.bytesAllowed);

        MixJob job;
        job.end = TwoTracks::length;
        int calls = 0;
        EXPECT_FALSE (MixDown::render (t.session, job, [&] (float) { return ! c.cancel || ++calls < 1; }));
        EXPECT_EQ (job.result, nullptr);
        EXPECT_EQ (rawFilesInTempFolder(), filesBefore);
    }
}

TEST (MixDown, MixNames)
{
    struct Case { const char* file; const char* name; };
    const Case cases[] = {
        { "", "Session mix" },
        { "/home/u/Interview.wavelot", "Interview mix" },
        { "/home/u/show.final.wavelot", "show.final mix" },
        { "/home/u/noextension", "noextension mix" },
        { "/home/u/.wavelot", ".wavelot mix" },
        { "/home/u/dir.d/Take", "Take mix" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MixDown::mixName (c.file), juce::String (c.name)) << c.file;
}
