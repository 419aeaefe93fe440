#include "tests/multitrack/SessionFixtures.h"

#include "support/GainDelayPlugin.h"
#include "support/SameSamples.h"

#include "multitrack/ClipFileReader.h"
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

namespace
{
constexpr int chunk = MixDown::chunkSize;

/** Four tracks whose clips begin and end on and beside the edges of the
    mix-down's chunks, with gaps between them, fades, volume and pan
    envelopes, a trimmed clip, a mono source, one source played by two
    clips at once, a clip longer than its source, a ducking track and a
    delaying insert. */
struct EdgeSession
{
    EdgeSession()
    {
        keepTracks (session, 4);
        const auto ramp = generatedStore (3 * chunk, 2, [] (int c, int i) { return (float) ((i * (c + 7)) % 2000) / 2000.0f - 0.5f; });
        const auto mono = generatedStore (chunk + 10, 1, [] (int, int i) { return (float) (i % 331) / 331.0f; });
        const auto noise = generatedStore (2 * chunk, 2, [] (int c, int i) { return (float) (((i + c) * 7919) % 1009) / 1009.0f - 0.5f; });

        // Track 0: the ramp from 0 to one short of the first chunk edge, trimmed,
        // with fades and a volume envelope; then a gap; then the same source again
        // from just past the second edge.
        const int first = addStoreClip (session, ramp, 0, 0);
        const int again = addStoreClip (session, ramp, 0, 2 * chunk + 1);
        session.setClipFades (first, 1000, 3000);
        session.setClipEnvelope (first, false, { { 100, 0.2f }, { 40000, 1.3f }, { 60000, 0.5f } });
        session.setClipEnvelope (again, true, { { 0, -0.8f }, { 50000, 0.9f } });

        // Track 1: a mono clip starting exactly on the first edge, and the ramp
        // again on top of track 0's second clip, from before the second edge.
        const int monoClip = addStoreClip (session, mono, 1, chunk);
        const int overlap = addStoreClip (session, ramp, 1, 2 * chunk - 1);
        session.setClipGainDb (monoClip, -4.0f);
        session.setClipFades (overlap, 2, 70000);
        session.setTrackPan (1, -0.4f);

        // Track 2: noise that ducks under the rest, ending one past the first edge.
        addStoreClip (session, noise, 2, 1);
        session.setTrackDuck (2, true);

        // Track 3: noise through an insert that delays it, starting mid-chunk.
        const int delayed = addStoreClip (session, noise, 3, chunk / 2 + 3);
        auto fx = std::make_shared<TrackFx>();
        fx->instance = std::make_unique<GainDelayPlugin> (true, -2.0f, 1500);
        session.addInsert (3, fx);

        rebuildModel (session, [&] (std::vector<Session::Track>& tracks) {
            auto& a = clipIn (tracks, first);
            a.offset = 17;
            a.length = chunk - 1 - 17;
            clipIn (tracks, delayed).length = 2 * chunk + 5000; // past its source's end: silence there
        });
        session.setMasterVolumeDb (-1.5f);
    }

    Session session;
};

/** The mix of [start, end) of a plan as the mix-down renders it, chunk by
    chunk, with the clips read through reader (null: the stores' mappings). */
juce::AudioBuffer<float> renderInChunks (const SessionPlan& plan, juce::int64 start, juce::int64 end, ClipAudioReader* reader)
{
    SessionEngine engine;
    engine.readClipsThrough (reader);
    juce::AudioBuffer<float> out (2, (int) (end - start));
    out.clear();

    for (auto from = start; from < end; from += chunk)
    {
        const int n = (int) std::min<juce::int64> (end - from, chunk);
        for (int k = 0; k < n; k += SessionEngine::engineBlock)
            engine.render (plan, out, (int) (from - start) + k, std::min (SessionEngine::engineBlock, n - k), from + k);
    }
    return out;
}

} // namespace

TEST (MixDown, ReadingTheSourceFilesGivesTheMixOfTheMappingsBitForBit)
{
    struct Case { const char* name; juce::int64 start, end; };
    const Case cases[] = {
        { "whole session", 0, -1 },
        { "range from one before an edge to one past another", chunk - 1, 2 * chunk + 1 },
        { "range inside a gap and a clip's fade", 2 * chunk - 10, 2 * chunk + 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EdgeSession reference, mixed;
        ASSERT_GT (reference.session.length(), 3 * chunk);
        const auto end = c.end < 0 ? reference.session.length() : c.end;
        const auto expected = renderInChunks (*reference.session.getPlan(), c.start, end, nullptr);

        MixJob job;
        job.start = c.start;
        job.end = end;
        ASSERT_TRUE (MixDown::render (mixed.session, job, {}));
        ASSERT_NE (job.result, nullptr);
        EXPECT_TRUE (sameSamples (readStore (job.result), expected));
    }
}

TEST (MixDown, SmallAndFewFileWindowsGiveTheSameMix)
{
    // Windows shorter than the engine's pieces, fewer than the clips playing
    // at once, or both: every read refills or takes a window from another
    // clip, and the mix must not change by a bit.
    struct Case { const char* name; int windowSamples, windows; };
    const Case cases[] = {
        { "the mix-down's own", 65536, 32 },
        { "odd size, fewer than the clips", 1000, 2 },
        { "one window shared by every clip", 1500, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EdgeSession reference, windowed;
        const auto end = reference.session.length();
        const auto expected = renderInChunks (*reference.session.getPlan(), 0, end, nullptr);

        ClipFileReader reader (c.windowSamples, c.windows);
        EXPECT_TRUE (sameSamples (renderInChunks (*windowed.session.getPlan(), 0, end, &reader), expected));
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
