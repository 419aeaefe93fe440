/*
 * Exercises the edit operations of Session and checks what each leaves behind: the edited values,
 * the undo step count, the dirty flag and the published plan. Many tests are tables whose rows
 * start from a new session, so no row depends on an earlier one; a few walk one session through a
 * sequence where order matters. Clips are built from constant stores with small round lengths, so
 * the expected positions can be worked out by hand. Setup edits leave undo steps of their own,
 * which is why tests that count steps call clearHistory() just before the edit under test. The
 * last test checks the plug-in double that the insert tests rely on.
 */
#include "tests/multitrack/SessionFixtures.h"

#include "support/AllocationWatch.h"
#include "support/GainDelayPlugin.h"
#include "support/Scratch.h"

#include "document/AudioImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace wavelot::test;

namespace
{
// Builds an insert whose description is made for the same channel layout as its instance. The
// result is shared, so a test can give it to a session and still read the plug-in's counters
// through its own pointer.
TrackFxPtr makeInsert (bool stereo, float gainDb, int delay)
{
    auto fx = std::make_shared<TrackFx>();
    fx->instance = std::make_unique<GainDelayPlugin> (stereo, gainDb, delay);
    fx->description = GainDelayPlugin::makeDescription (stereo);
    return fx;
}

// The cast is unchecked and the instance is dereferenced without a test, so this is only for
// inserts that came from makeInsert, not for a bare TrackFx with no instance.
GainDelayPlugin& pluginOf (const TrackFxPtr& fx)
{
    return static_cast<GainDelayPlugin&> (*fx->instance);
}
} // namespace

// Each row applies one edit to a session holding a single clip and states whether it adds an undo
// step and whether it marks the session dirty. The two are independent: pan, volume, fades, trims
// and moves change the session without adding a step, and arming a track does neither.
TEST (SessionEdits, UndoAndNotificationOfEachOperation)
{
    struct Case
    {
        const char* name;
        std::function<void (Session&, int clip)> edit;
        // True means exactly one step, so an edit that registered two would fail as well.
        bool undoable;
        bool marksDirty;
    };

    // Index 6 is the first invalid track, as a new session has six. Repeating the current value is
    // ignored for colour and duck, but setTrackSolo with the value already set still counts as an
    // edit. The same goes for removeInsert with an insert that is not on the track, as long as the
    // track index is valid. A new setter needs a row here for both its effective and its ignored
    // call.
    const Case cases[] = {
        { "setTrackName", [] (Session& s, int) { s.setTrackName (1, "Voice"); }, true, true },
        { "setTrackName empty", [] (Session& s, int) { s.setTrackName (1, ""); }, false, false },
        { "setTrackName bad index", [] (Session& s, int) { s.setTrackName (6, "x"); }, false, false },
        { "setTrackColour", [] (Session& s, int) { s.setTrackColour (1, 3); }, true, true },
        { "setTrackColour unchanged", [] (Session& s, int) { s.setTrackColour (1, 0); }, false, false },
        { "setTrackColour 8", [] (Session& s, int) { s.setTrackColour (1, 8); }, false, false },
        { "setTrackColour -1", [] (Session& s, int) { s.setTrackColour (1, -1); }, false, false },
        { "setTrackDuck", [] (Session& s, int) { s.setTrackDuck (1, true); }, true, true },
        { "setTrackDuck unchanged", [] (Session& s, int) { s.setTrackDuck (1, false); }, false, false },
        { "setTrackSolo unchanged", [] (Session& s, int) { s.setTrackSolo (1, false); }, true, true },
        { "setTrackMute", [] (Session& s, int) { s.setTrackMute (1, true); }, true, true },
        { "setTrackMute bad index", [] (Session& s, int) { s.setTrackMute (-1, true); }, false, false },
        { "setTrackPan", [] (Session& s, int) { s.setTrackPan (1, 0.5f); }, false, true },
        { "setTrackVolumeDb", [] (Session& s, int) { s.setTrackVolumeDb (1, -6.0f); }, false, true },
        { "setTrackInputs", [] (Session& s, int) { s.setTrackInputs (1, 2, 3); }, false, true },
        { "setArmed", [] (Session& s, int) { s.setArmed (1, true); }, false, false },
        { "setMasterVolumeDb", [] (Session& s, int) { s.setMasterVolumeDb (-3.0f); }, false, true },
        { "setClipEnvelope", [] (Session& s, int c) { s.setClipEnvelope (c, false, { { 0, 0.5f } }); }, false, true },
        { "setClipEnvelope unknown", [] (Session& s, int) { s.setClipEnvelope (999, false, {}); }, false, false },
        { "setClipFades", [] (Session& s, int c) { s.setClipFades (c, 10, 10); }, false, true },
        { "setClipGainDb", [] (Session& s, int c) { s.setClipGainDb (c, -6.0f); }, false, true },
        { "trimClip", [] (Session& s, int c) { s.trimClip (c, 5, 5, 50); }, false, true },
        { "moveClip", [] (Session& s, int c) { s.moveClip (c, 3, 500); }, false, true },
        { "moveClip unknown", [] (Session& s, int) { s.moveClip (999, 3, 500); }, false, false },
        { "splitClip", [] (Session& s, int c) { s.splitClip (c, 150); }, true, true },
        { "splitClip at edge", [] (Session& s, int c) { s.splitClip (c, 100); }, false, false },
        { "splitTrackAt", [] (Session& s, int) { s.splitTrackAt (0, 150); }, true, true },
        { "splitTrackAt nothing", [] (Session& s, int) { s.splitTrackAt (2, 150); }, false, false },
        { "deleteClip", [] (Session& s, int c) { s.deleteClip (c); }, true, true },
        { "deleteClip unknown", [] (Session& s, int) { s.deleteClip (999); }, false, false },
        { "crossfadeOverlaps none", [] (Session& s, int) { s.crossfadeOverlaps (0, -1); }, false, false },
        { "addTrack", [] (Session& s, int) { s.addTrack(); }, true, true },
        { "removeTrack", [] (Session& s, int) { s.removeTrack (2); }, true, true },
        { "removeTrack bad", [] (Session& s, int) { s.removeTrack (6); }, false, false },
        { "addInsert", [] (Session& s, int) { s.addInsert (1, makeInsert (true, 0.0f, 0)); }, true, true },
        { "addInsert without instance", [] (Session& s, int) { s.addInsert (1, std::make_shared<TrackFx>()); }, false, false },
        { "removeInsert not there", [] (Session& s, int) { TrackFx other; s.removeInsert (1, &other); }, true, true },
        { "removeInsert bad index", [] (Session& s, int) { TrackFx other; s.removeInsert (9, &other); }, false, false },
        { "setInsertBypass", [] (Session& s, int) { TrackFx other; s.setInsertBypass (&other, true); }, false, true },
        { "setInsertBypass null", [] (Session& s, int) { s.setInsertBypass (nullptr, true); }, false, false },
        { "addClip", [] (Session& s, int) { addStoreClip (s, constantStore (10, 0.1f), 2, 0); }, true, true },
        { "addClip null", [] (Session& s, int) { s.addClip (nullptr, 44100.0, "n", {}, 2, 0); }, false, false },
        { "addClip without undo", [] (Session& s, int) { s.addClip (constantStore (10, 0.1f), 44100.0, "n", {}, 2, 0, false); }, false, true },
    };

    for (const auto& c : cases)
    {
        Session session;
        const int clip = addStoreClip (session, constantStore (1000, 0.1f), 0, 100);
        // The clip now covers 100 to 199 on the timeline. That makes 150 a point inside it, while
        // 100 is its edge, where a split must do nothing.
        session.trimClip (clip, 100, 0, 100);
        // Adding the clip left an undo step and a dirty session. Both are reset so that the
        // expectations below see only the effect of the row's edit.
        session.clearHistory();
        session.setDirty (false);

        c.edit (session, clip);
        EXPECT_EQ (session.getNumUndoSteps(), c.undoable ? 1u : 0u) << c.name;
        EXPECT_EQ (session.isDirty(), c.marksDirty) << c.name;
    }
}

TEST (SessionEdits, EditsLeaveAPlanHandedOutAsItWas)
{
    // What a player or a mix-down holds is never written by an edit: each
    // edit publishes a new plan instead.
    Session session;
    const int id = addStoreClip (session, constantStore (1000, 0.5f), 0, 0);
    // Taken after the clip exists and before the edits, and held to the end, so the old values can
    // be compared with those of a plan fetched later.
    const auto held = session.getPlan();
    // This insert is never put on a track. setInsertBypass works through the pointer it is given
    // and sets the flag on that object.
    TrackFx insert;

    session.setTrackName (0, "Voice");
    session.setTrackColour (0, 5);
    session.setTrackInputs (0, 4, 5);
    session.setArmed (0, true);
    session.setMasterVolumeDb (-6.0f);
    session.setInsertBypass (&insert, true);
    session.setTrackVolumeDb (0, -3.0f);
    session.moveClip (id, 0, 500);

    EXPECT_EQ (session.getTracks()[0].name, "Voice");
    EXPECT_EQ (session.getTracks()[0].colour, 5);
    EXPECT_TRUE (session.getTracks()[0].arm);
    EXPECT_TRUE (insert.bypass.load());

    EXPECT_EQ (held->masterVolumeDb, 0.0f);
    EXPECT_EQ (held->tracks[0].volumeDb, 0.0f);
    EXPECT_EQ (held->tracks[0].clips[0].start, 0);
    // The plan has to be fetched again to see the edits, since the held one keeps its values. The
    // clip's 1000 frames now start at 500, which gives the length of 1500.
    const auto now = session.getPlan();
    EXPECT_EQ (now->masterVolumeDb, -6.0f);
    EXPECT_EQ (now->tracks[0].volumeDb, -3.0f);
    EXPECT_EQ (now->tracks[0].clips[0].start, 500);
    EXPECT_EQ (now->length, 1500);
}

// Volume and master gain are limited to -60 to 12 dB and pan to -1 to 1. One given value is fed to
// all three setters, so 5 stays 5 as a volume but becomes 1 as a pan. Values that are not finite
// read back as 0; infinity does not become the upper limit.
TEST (SessionEdits, ValueSettersClampTheirValues)
{
    struct Case { float given; float volume; float pan; float master; };
    const Case cases[] = {
        { 20.0f, 12.0f, 1.0f, 12.0f },
        { -90.0f, -60.0f, -1.0f, -60.0f },
        { 5.0f, 5.0f, 1.0f, 5.0f },
        { -0.25f, -0.25f, -0.25f, -0.25f },
        { std::nanf (""), 0.0f, 0.0f, 0.0f },
        { INFINITY, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        Session session;
        session.setTrackVolumeDb (0, c.given);
        session.setTrackPan (0, c.given);
        session.setMasterVolumeDb (c.given);
        EXPECT_EQ (session.getTracks()[0].volumeDb, c.volume) << c.given;
        EXPECT_EQ (session.getTracks()[0].pan, c.pan) << c.given;
        EXPECT_EQ (session.getMasterVolumeDb(), c.master) << c.given;
    }
}

TEST (SessionEdits, ClipGainFromDb)
{
    struct Case { float db; float gain; };
    const Case cases[] = {
        { -60.0f, 0.0f }, { -75.0f, 0.0f }, { 0.0f, 1.0f }, { -6.0f, std::pow (10.0f, -0.3f) },
        { 15.0f, std::pow (10.0f, 12.0f * 0.05f) }, { 12.0f, std::pow (10.0f, 12.0f * 0.05f) },
    };

    for (const auto& c : cases)
    {
        Session session;
        const int clip = addStoreClip (session, constantStore (10, 0.1f), 0, 0);
        session.setClipGainDb (clip, c.db);
        // The comparison is exact, so a change in how the factor is computed, even one that only
        // alters rounding, can fail here.
        EXPECT_EQ (session.findClip (clip)->gain, c.gain) << c.db;
    }
}

TEST (SessionEdits, FadesAndEnvelopesKeepTheirRules)
{
    Session session;
    const int clip = addStoreClip (session, constantStore (100, 0.1f), 0, 0);

    struct Case { juce::int64 in, out, wantIn, wantOut; };
    // The fade-in is limited to the clip length first and the fade-out gets what remains, so the
    // two never overlap. On 100 frames, 60/60 becomes 60/40, and 150/10 becomes 100/0. Negative
    // lengths become 0.
    for (const auto& c : { Case { 30, 40, 30, 40 }, Case { 150, 10, 100, 0 }, Case { 60, 60, 60, 40 },
                           Case { -5, -5, 0, 0 } })
    {
        session.setClipFades (clip, c.in, c.out);
        EXPECT_EQ (session.findClip (clip)->fadeIn, c.wantIn) << c.in << "/" << c.out;
        EXPECT_EQ (session.findClip (clip)->fadeOut, c.wantOut) << c.in << "/" << c.out;
    }

    // The flag selects the pan envelope, and the volume envelope must stay empty. The points are
    // given out of order and must be stored sorted by position: 10, 30, 50.
    session.setClipEnvelope (clip, true, { { 50, 0.5f }, { 10, -0.5f }, { 30, 0.0f } });
    const auto& pan = session.findClip (clip)->panEnv;
    ASSERT_EQ (pan.size(), 3u);
    EXPECT_EQ (pan[0].pos, 10);
    EXPECT_EQ (pan[2].pos, 50);
    EXPECT_TRUE (session.findClip (clip)->volumeEnv.empty());
}

// Both edges count as outside: a split at the start or at the end would leave an empty part, so it
// is refused without an undo step. The fade columns show that each outer fade stays with its own
// part and is cut to that part's length.
TEST (SessionEdits, SplitTable)
{
    struct Case { const char* name; juce::int64 at; juce::int64 fadeIn, fadeOut; bool splits;
                  juce::int64 leftFadeIn, rightFadeOut; };
    const Case cases[] = {
        { "at start", 100, 0, 0, false, 0, 0 },
        { "at end", 110, 0, 0, false, 0, 0 },
        { "before", 90, 0, 0, false, 0, 0 },
        { "inside", 104, 0, 0, true, 0, 0 },
        { "long fade-in", 104, 8, 0, true, 4, 0 },
        { "long fade-out", 104, 0, 8, true, 0, 6 },
    };

    for (const auto& c : cases)
    {
        Session session;
        const int id = addStoreClip (session, constantStore (1000, 0.1f), 0, 0);
        // The clip plays source frames 20 to 29 at timeline 100 to 109. Splitting at 104 therefore
        // gives 4 frames on the left and 6 on the right, the right one starting at source frame
        // 24.
        session.trimClip (id, 100, 20, 10);
        // The fades are set after the trim so that they are limited against the final length of
        // 10, where 8 frames still fit. After the split the 8-frame fade-in is cut to 4 on the
        // left, and the 8-frame fade-out to 6 on the right.
        session.setClipFades (id, c.fadeIn, c.fadeOut);
        // Envelope points count in source frames, so 22 lies in the left part's range. The right
        // part still keeps the point, since dropping it would change the envelope's value there.
        session.setClipEnvelope (id, false, { { 22, 0.5f } });
        session.clearHistory();

        EXPECT_EQ (session.splitClip (id, c.at), c.splits) << c.name;
        EXPECT_EQ (session.getNumUndoSteps(), c.splits ? 1u : 0u) << c.name;
        if (! c.splits)
        {
            EXPECT_EQ (session.getTracks()[0].clips.size(), 1u) << c.name;
            continue;
        }

        ASSERT_EQ (session.getTracks()[0].clips.size(), 2u) << c.name;
        // The left part keeps the original id, so whatever refers to the clip by id finds the left
        // part after a split.
        const auto& left = session.getTracks()[0].clips[0];
        const auto& right = session.getTracks()[0].clips[1];
        EXPECT_EQ (left.id, id);
        EXPECT_NE (right.id, id);
        EXPECT_EQ (left.length, 4);
        EXPECT_EQ (right.length, 6);
        EXPECT_EQ (right.start, 104);
        EXPECT_EQ (right.offset, 24);
        // The new inner edges get no fades, so the two parts play on across the split without a
        // dip.
        EXPECT_EQ (left.fadeOut, 0);
        EXPECT_EQ (right.fadeIn, 0);
        EXPECT_EQ (left.fadeIn, c.leftFadeIn) << c.name;
        EXPECT_EQ (right.fadeOut, c.rightFadeOut) << c.name;
        EXPECT_EQ (right.source, left.source);
        EXPECT_EQ (right.volumeEnv.size(), 1u) << "both parts keep the envelope at its source position";

        session.undo();
        // The clip list is read anew here because the undo has removed the right part, so the
        // references taken above must no longer be used.
        EXPECT_EQ (session.getTracks()[0].clips.size(), 1u);
        EXPECT_EQ (session.getTracks()[0].clips[0].length, 10);
    }
}

TEST (SessionEdits, SplitTrackAtSplitsEverySpanningClipInOneStep)
{
    Session session;
    addStoreClip (session, constantStore (100, 0.1f), 0, 0);
    addStoreClip (session, constantStore (100, 0.1f), 0, 30);
    addStoreClip (session, constantStore (100, 0.1f), 0, 50); // starts at the split: not spanning
    session.clearHistory();

    // The clips cover 0 to 99, 30 to 129 and 50 to 149. The first two are split at 50, which turns
    // three clips into five, and a single undo must reverse both splits.
    EXPECT_EQ (session.splitTrackAt (0, 50), 2);
    EXPECT_EQ (session.getNumUndoSteps(), 1u);
    EXPECT_EQ (session.getTracks()[0].clips.size(), 5u);
    // A track index out of range reports 0 splits.
    EXPECT_EQ (session.splitTrackAt (9, 50), 0);
}

// A covers 0 to 99. With B at 60 the overlap is 40 frames, and both A's fade-out and B's fade-in
// get that length. If A already fades in over 70 frames, only 30 are left for its fade-out. A clip
// that ends inside A, or that starts exactly where A ends, forms no pair.
TEST (SessionEdits, CrossfadeTable)
{
    // byClip restricts the work to pairs that include that clip, and -1 means no restriction. The
    // value 2 stands for B's real id, which is only known once the clip has been added; 99 matches
    // no clip.
    struct Case { const char* name; juce::int64 bStart, bLength, aFadeIn; int byClip;
                  int pairs; juce::int64 aFadeOut, bFadeIn; };
    const Case cases[] = {
        { "overlap", 60, 100, 0, -1, 1, 40, 40 },
        { "A has a long fade-in", 60, 100, 70, -1, 1, 30, 40 },
        { "B inside A", 20, 50, 0, -1, 0, 0, 0 },
        { "apart", 100, 50, 0, -1, 0, 0, 0 },
        { "filtered by B's id", 60, 100, 0, 2, 1, 40, 40 },
        { "filtered by another id", 60, 100, 0, 99, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        Session session;
        const int a = addStoreClip (session, constantStore (1000, 0.1f), 0, 0);
        session.trimClip (a, 0, 0, 100);
        const int b = addStoreClip (session, constantStore (1000, 0.1f), 0, c.bStart);
        session.trimClip (b, c.bStart, 0, c.bLength);
        session.setClipFades (a, c.aFadeIn, 0);
        session.clearHistory();

        const int byClip = c.byClip == 2 ? b : c.byClip;
        EXPECT_EQ (session.crossfadeOverlaps (0, byClip), c.pairs) << c.name;
        EXPECT_EQ (session.getNumUndoSteps(), c.pairs > 0 ? 1u : 0u) << c.name;
        EXPECT_EQ (session.findClip (a)->fadeOut, c.aFadeOut) << c.name;
        EXPECT_EQ (session.findClip (b)->fadeIn, c.bFadeIn) << c.name;
    }
}

// The first part moves one clip from track to track, each row starting where the previous one
// ended. The second trims the same clip, restoring its full length before each row.
TEST (SessionEdits, MoveAndTrimTable)
{
    Session session;
    const int other = addStoreClip (session, constantStore (1000, 0.1f), 0, 0);
    const int id = addStoreClip (session, constantStore (1000, 0.1f), 0, 2000);

    session.moveClip (id, 0, 300);
    // The index in the track's clip list is checked, not the time: the clip must stay second
    // although its start changes.
    EXPECT_EQ (session.getTracks()[0].clips[1].id, id) << "on its own track a clip keeps its place";
    EXPECT_EQ (session.findClip (id)->start, 300);

    struct MoveCase { int track; juce::int64 start; int wantTrack; juce::int64 wantStart; };
    // Out-of-range targets are limited instead of refused: track 99 becomes 5, the last one, track
    // -4 becomes 0, and a negative start becomes 0. The selected track follows the clip.
    for (const auto& c : { MoveCase { 99, 400, 5, 400 }, MoveCase { 2, -5, 2, 0 }, MoveCase { -4, 7, 0, 7 } })
    {
        session.moveClip (id, c.track, c.start);
        int track = -1;
        ASSERT_NE (session.findClip (id, &track), nullptr);
        EXPECT_EQ (track, c.wantTrack) << c.track;
        EXPECT_EQ (session.findClip (id)->start, c.wantStart) << c.track;
        EXPECT_EQ (session.getSelectedTrack(), c.wantTrack) << c.track;
        EXPECT_EQ (session.getTracks()[(size_t) track].clips.back().id, id) << "a moved clip goes to the end of its new track";
    }
    EXPECT_NE (session.findClip (other), nullptr);

    struct TrimCase { juce::int64 start, offset, length; juce::int64 wantStart, wantOffset, wantLength; };
    // The source has 1000 frames. The offset is limited to 999 so that at least one frame stays
    // playable, the length is never below 1, and it cannot run past the source: offset 100 with
    // length 5000 gives 900.
    const TrimCase trims[] = {
        { 10, 2000, 50, 10, 999, 1 },
        { -5, -3, 0, 0, 0, 1 },
        { 0, 100, 5000, 0, 100, 900 },
        { 50, 10, 20, 50, 10, 20 },
    };
    for (const auto& c : trims)
    {
        // Clears the fades of the previous row, then restores the full source and sets 600 frames
        // of fades. Each trim thus starts from the same state and has to shrink the fades whenever
        // the new length cannot hold them.
        session.setClipFades (id, 0, 0);
        session.trimClip (id, 0, 0, 1000);
        session.setClipFades (id, 300, 300);
        session.trimClip (id, c.start, c.offset, c.length);
        const auto* clip = session.findClip (id);
        EXPECT_EQ (clip->start, c.wantStart);
        EXPECT_EQ (clip->offset, c.wantOffset);
        EXPECT_EQ (clip->length, c.wantLength);
        EXPECT_LE (clip->fadeIn + clip->fadeOut, clip->length);
    }
}

TEST (SessionEdits, TracksAndInserts)
{
    Session session;
    keepTracks (session, 1);
    EXPECT_FALSE (session.removeTrack (0)) << "the only track stays";
    EXPECT_EQ (session.getTracks().size(), 1u);

    session.addTrack();
    // The name comes from the new track count, and the added track becomes the selected one.
    EXPECT_EQ (session.getTracks().back().name, "Track 2");
    EXPECT_EQ (session.getSelectedTrack(), 1);

    auto insert = makeInsert (true, -6.0f, 10);
    session.addInsert (1, insert);
    ASSERT_EQ (session.getTracks()[1].fx.size(), 1u);
    // Adding an insert prepares its plug-in exactly once, with the session's current rate and a
    // block size of 4096, so it is ready before it is first used for processing.
    EXPECT_EQ (pluginOf (insert).prepareCalls.load(), 1);
    EXPECT_EQ (pluginOf (insert).preparedRate, 44100.0);
    EXPECT_EQ (pluginOf (insert).preparedBlockSize, 4096);

    // A rate the empty session adopts reaches the plug-in.
    session.addClip (constantStore (100, 0.1f), 48000.0, "x", {}, 0, 0);
    EXPECT_EQ (pluginOf (insert).preparedRate, 48000.0);

    session.clearHistory();
    // The insert is found by its address, not by its position in the chain.
    session.removeInsert (1, insert.get());
    EXPECT_TRUE (session.getTracks()[1].fx.empty());
    session.undo();
    ASSERT_EQ (session.getTracks()[1].fx.size(), 1u);
    // The local pointer and the undo history refer to the same object, so the plug-in's settings
    // survive removal and undo without having to be saved and reloaded.
    EXPECT_EQ (session.getTracks()[1].fx[0], insert) << "undo brings back the same instance";
}

// An index past the last track is not refused here, unlike in the track setters. Index 8 needs
// nine tracks, so three are added to the default six and named by their number, counting from 1.
TEST (SessionEdits, InsertClipAddsTracksUpToTheIndex)
{
    Session session;
    const int id = addStoreClip (session, constantStore (100, 0.1f), 8, 0);
    ASSERT_EQ (session.getTracks().size(), 9u);
    EXPECT_EQ (session.getTracks()[6].name, "Track 7");
    EXPECT_EQ (session.getTracks()[8].name, "Track 9");
    int track = -1;
    ASSERT_NE (session.findClip (id, &track), nullptr);
    EXPECT_EQ (track, 8);
}

// The adopted rate is rounded to whole hertz, so 44100.4 gives 44100. The view end is then 60
// seconds at the new rate, such as 48000 * 60 = 2880000. The cursor and the requested clip start
// are scaled to keep their time: 1000 * 48000 / 44100 is 1088.4, stored as 1088.
TEST (SessionEdits, AddClipAdoptsTheRateOfAnEmptySession)
{
    struct Case { double rate; double sessionRate; juce::int64 viewEnd; juce::int64 cursor; juce::int64 start; };
    const Case cases[] = {
        { 48000.0, 48000.0, 2880000, 1088, 1088 },
        { 44100.4, 44100.0, 2646000, 1000, 1000 },
        { 22050.0, 22050.0, 1323000, 500, 500 },
    };

    for (const auto& c : cases)
    {
        Session session;
        session.setCursor (1000);
        session.setSelection (1000, session.getSelectionEnd());
        const int id = session.addClip (constantStore (100, 0.1f), c.rate, "x", {}, 0, 1000);
        EXPECT_EQ (session.getSampleRate(), c.sessionRate) << c.rate;
        EXPECT_EQ (session.getViewEnd(), c.viewEnd) << c.rate;
        EXPECT_EQ (session.getCursor(), c.cursor) << c.rate;
        EXPECT_EQ (session.findClip (id)->start, c.start) << c.rate;
        EXPECT_EQ (session.getSelectionStart(), 1000) << "the selection is left as it is";
    }

    // Once the session holds clips its rate stays.
    Session session;
    addStoreClip (session, constantStore (100, 0.1f), 0, 0);
    session.addClip (constantStore (100, 0.1f), 48000.0, "x", {}, 1, 0);
    EXPECT_EQ (session.getSampleRate(), 44100.0);
}

TEST (SessionEdits, AddClipWidensTheViewPastTheEnd)
{
    Session session;
    // The view is narrowed to end at 1000, well before the end of the clip to be added. The clip
    // has the session's default rate, so no rate change interferes with the view.
    session.setVisibleRange (session.getViewStart(), 1000);
    session.addClip (constantStore (2000, 0.1f), 44100.0, "x", {}, 0, 100);
    // The clip ends at 100 + 2000 = 2100, and a tenth of that is added as margin, which gives
    // 2310.
    EXPECT_EQ (session.getViewEnd(), 2100 + 2100 / 10);
}

TEST (SessionEdits, AddAudioConvertsToTheSessionRateInPlace)
{
    Session session;
    // This clip fixes the session at 44100 Hz. Without it the session would be empty and would
    // adopt 48000 Hz instead of converting the buffer.
    addStoreClip (session, constantStore (100, 0.1f), 0, 0);

    juce::AudioBuffer<float> buffer (1, 48000);
    buffer.clear();
    // Frame 24000 at 48000 Hz is 0.5 s, which is frame 22050 after conversion. Any delay of the
    // resampler that was not compensated would shift the peak.
    buffer.setSample (0, 24000, 1.0f);

    const int id = session.addAudio (buffer, 48000.0, "click", {}, 1, 0);
    const auto* clip = session.findClip (id);
    ASSERT_NE (clip, nullptr);
    ASSERT_EQ (clip->length, 44100);

    std::vector<float> samples (44100);
    clip->source->store->read (0, 0, 44100, samples.data());
    // The largest magnitude is searched because a band-limited click spreads over neighbouring
    // samples and may swing negative.
    const auto peak = std::max_element (samples.begin(), samples.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_NEAR ((double) (peak - samples.begin()), 22050.0, 1.0) << "the click stays at 0.5 s";

    // An empty session takes the buffer unchanged at its own rate.
    Session empty;
    const int kept = empty.addAudio (buffer, 48000.0, "click", {}, 0, 0);
    EXPECT_EQ (empty.getSampleRate(), 48000.0);
    EXPECT_EQ (empty.findClip (kept)->length, 48000);
}

TEST (SessionEdits, ResampleForSessionKeepsTheEndOfTheAudio)
{
    Session session;
    juce::AudioBuffer<float> buffer (2, 4800);
    // The channels get different constants so that a swapped or duplicated channel shows up below.
    for (int i = 0; i < 4800; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, -0.25f);
    }

    // Converts to the session's rate even though the session is empty: adopting a rate is left to
    // the calls that add clips. 4800 frames at 48000 Hz become 4410 at 44100 Hz.
    const auto source = session.resampleForSession (buffer, 48000.0, "n", "/f.wav");
    ASSERT_NE (source->store, nullptr);
    EXPECT_EQ (source->name, "n");
    EXPECT_EQ (source->file, "/f.wav");
    EXPECT_EQ (source->store->length, 4410);
    EXPECT_EQ (source->store->numChannels, 2);

    // Away from the edges a constant stays constant, up to the last samples.
    float tail[50];
    // Reads frames 4310 to 4359. If the resampler's delay were cut off the end of the audio
    // instead of being flushed, a drop could reach into this range.
    source->store->read (0, 4410 - 100, 50, tail);
    for (float v : tail)
        EXPECT_NEAR (v, 0.5f, 0.01f);
    source->store->read (1, 100, 50, tail);
    for (float v : tail)
        EXPECT_NEAR (v, -0.25f, 0.01f);

    const auto same = session.resampleForSession (buffer, 44100.3, "n", {});
    EXPECT_EQ (same->store->length, 4800) << "rates within 0.5 Hz are not converted";
}

TEST (SessionEdits, AddFileNamesTheClipAfterTheFile)
{
    const auto folder = makeScratchSubfolder ("addfile");
    const auto wav = folder.getChildFile ("Morning Show.take2.wav");
    {
        // The inner scope destroys the writer before the file is read again, which completes the
        // WAV header and closes the stream.
        juce::AudioBuffer<float> buffer (1, 2205);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.25f * std::sin ((float) i * 0.05f));

        juce::WavAudioFormat format;
        // On success the writer takes ownership of the output stream, so the stream is not deleted
        // here.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::FileOutputStream (wav), 22050.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);

    Session session;
    juce::String error;
    int id = -1;
    ASSERT_TRUE (session.addFile (wav.getFullPathName(), 2, 0, formats, error, &id)) << error;
    const auto* clip = session.findClip (id);
    ASSERT_NE (clip, nullptr);
    // Only the last extension is removed, so a dot inside the name survives.
    EXPECT_EQ (clip->source->name, "Morning Show.take2");
    EXPECT_EQ (clip->source->file, wav.getFullPathName());
    EXPECT_EQ (session.getSampleRate(), 22050.0);
    EXPECT_EQ (clip->length, 2205);

    // A second file is converted to the session's rate on import.
    rebuildModel (session, [] (auto&) {}, 44100.0);
    // The file's 2205 frames at 22050 Hz last 0.1 s, so at 44100 Hz the clip must have 4410
    // frames.
    ASSERT_TRUE (session.addFile (wav.getFullPathName(), 3, 0, formats, error, &id)) << error;
    EXPECT_EQ (session.findClip (id)->length, 4410);

    const auto before = session.getNumUndoSteps();
    EXPECT_FALSE (session.addFile (folder.getChildFile ("missing.wav").getFullPathName(), 0, 0, formats, error));
    EXPECT_EQ (error, "Unsupported or unreadable file");
    EXPECT_EQ (session.getNumUndoSteps(), before) << "a failed import changes nothing";
}

TEST (SessionEdits, UpdateSourcesFitsClipsToTheNewStore)
{
    Session session;
    const int whole = addStoreClip (session, constantStore (1000, 0.1f), 0, 0);
    const auto source = session.findClip (whole)->source;
    // The second clip shares the first one's source object, which lets one updateSources call
    // affect both. Its id is then read from the selection.
    session.insertClip (1, source, 0);
    session.changed();
    const int part = session.getSelectedClip();
    // This clip plays the last 100 frames of the source, 900 to 999, so a shorter store has to cut
    // it.
    session.trimClip (part, 0, 900, 100);
    session.setClipFades (part, 50, 50);

    // The store is replaced inside the shared source. The partial clip keeps its offset of 900 and
    // has 950 - 900 = 50 frames left. Its fades are refitted with the fade-in first, which leaves
    // 0 for the fade-out.
    session.updateSources ({ source }, constantStore (950, 0.2f));
    EXPECT_EQ (session.findClip (whole)->length, 950) << "a clip that played all of the source plays all of the new one";
    EXPECT_EQ (session.findClip (part)->offset, 900);
    EXPECT_EQ (session.findClip (part)->length, 50);
    EXPECT_EQ (session.findClip (part)->fadeIn, 50);
    EXPECT_EQ (session.findClip (part)->fadeOut, 0);
    EXPECT_EQ (source->store->length, 950);

    session.updateSources ({ source }, constantStore (0, 0.0f));
    EXPECT_EQ (source->store->length, 950) << "an empty store changes nothing";
}

// The copy starts with a different gain, delay and layout. Loading the state restores the gain and
// delay, along with the latency derived from the delay, but the channel layout stays as
// constructed: the copy remains stereo.
TEST (GainDelayPluginDouble, StateAndDescriptionRoundTrip)
{
    GainDelayPlugin original (false, -4.5f, 321);
    juce::MemoryBlock state;
    original.getStateInformation (state);

    GainDelayPlugin copy (true, 0.0f, 0);
    copy.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (copy.getGainDb(), -4.5f);
    EXPECT_EQ (copy.getDelay(), 321);
    EXPECT_EQ (copy.getLatencySamples(), 321);

    juce::PluginDescription description;
    original.fillInPluginDescription (description);
    EXPECT_EQ (description.numInputChannels, 1);
    EXPECT_EQ (description.fileOrIdentifier, "test:gain-delay-mono");
    EXPECT_EQ (original.getTotalNumInputChannels(), 1);
    EXPECT_EQ (copy.getTotalNumOutputChannels(), 2);

    // Gain, then the delay: an impulse comes out N samples later at the gain.
    juce::AudioBuffer<float> block (1, 400);
    block.clear();
    block.setSample (0, 10, 1.0f);
    juce::MidiBuffer midi;
    // The buffers are created before the measured call, so only processBlock is counted. It must
    // not allocate, as it stands in for code that runs on the audio thread.
    const int allocations = allocationsDuring ([&] { original.processBlock (block, midi); });
    EXPECT_EQ (allocations, 0);
    // The impulse at frame 10 leaves at 10 + 321 = 331, which still fits in the 400-frame block.
    // Frame 10 itself must be silent, since no undelayed signal is mixed in.
    EXPECT_FLOAT_EQ (block.getSample (0, 331), juce::Decibels::decibelsToGain (-4.5f));
    EXPECT_EQ (block.getSample (0, 10), 0.0f);
    EXPECT_EQ (original.processCalls.load(), 1);
    EXPECT_EQ (original.lastBlockSize.load(), 400);
}
