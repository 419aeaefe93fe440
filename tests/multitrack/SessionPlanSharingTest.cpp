/*
 * Checks that a session's plan after an edit reuses the pieces of the plan before it where nothing
 * changed, and still equals a plan built from nothing. Contents are compared by expectSamePlan,
 * with makePlan as the reference for getPlan; sharing is seen by comparing the pointers to tracks
 * and, within a track, to runs of clips. The tests go from a table of edits, each with the tracks
 * it may touch, over a long random mix to edits inside one long track.
 */
#include "tests/multitrack/SessionFixtures.h"

#include "support/GainDelayPlugin.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
TrackFxPtr makeInsert()
{
    auto fx = std::make_shared<TrackFx>();
    fx->instance = std::make_unique<GainDelayPlugin> (true, -3.0f, 0);
    fx->description = GainDelayPlugin::makeDescription (true);
    return fx;
}

void expectSameEnvelope (const Envelope& a, const Envelope& b, const std::string& where)
{
    // The loop reads b by a's count, so unequal sizes have to stop here. ASSERT leaves only this
    // function: the caller goes on to its next field.
    ASSERT_EQ (a.size(), b.size()) << where;
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].pos, b[i].pos) << where;
        EXPECT_EQ (a[i].value, b[i].value) << where;
    }
}

/** Every field the engine reads, compared. */
void expectSamePlan (const SessionPlan& a, const SessionPlan& b, const std::string& name)
{
    EXPECT_EQ (a.sampleRate, b.sampleRate) << name;
    EXPECT_EQ (a.masterVolumeDb, b.masterVolumeDb) << name;
    EXPECT_EQ (a.anySolo, b.anySolo) << name;
    EXPECT_EQ (a.length, b.length) << name;
    ASSERT_EQ (a.tracks.size(), b.tracks.size()) << name;

    for (size_t t = 0; t < a.tracks.size(); ++t)
    {
        const auto& x = *a.tracks[t];
        const auto& y = *b.tracks[t];
        const auto where = name + ", track " + std::to_string (t);
        EXPECT_EQ (x.volumeDb, y.volumeDb) << where;
        EXPECT_EQ (x.pan, y.pan) << where;
        EXPECT_EQ (x.mute, y.mute) << where;
        EXPECT_EQ (x.solo, y.solo) << where;
        EXPECT_EQ (x.duck, y.duck) << where;
        EXPECT_EQ (x.length, y.length) << where;
        EXPECT_EQ (x.fx, y.fx) << where;
        ASSERT_EQ (x.numClips, y.numClips) << where;
        ASSERT_EQ (x.runs.size(), y.runs.size()) << where;

        for (size_t r = 0; r < x.runs.size(); ++r)
        {
            // The cut into runs is compared as well, since the clips below are read by their
            // number in the track, which would hide a difference in it.
            EXPECT_EQ (x.runs[r]->clips.size(), y.runs[r]->clips.size()) << where << ", run " << r;
            EXPECT_EQ (x.runs[r]->start, y.runs[r]->start) << where << ", run " << r;
            EXPECT_EQ (x.runs[r]->end, y.runs[r]->end) << where << ", run " << r;
        }

        for (size_t c = 0; c < x.numClips; ++c)
        {
            const auto& p = x.clip (c);
            const auto& q = y.clip (c);
            const auto at = where + ", clip " + std::to_string (c);
            EXPECT_EQ (p.id, q.id) << at;
            EXPECT_EQ (p.source, q.source) << at;
            // A source can be given a new store by updateSources while staying the same object, so
            // a piece left over from before may agree in source and give itself away here.
            EXPECT_EQ (p.store, q.store) << at;
            EXPECT_EQ (p.start, q.start) << at;
            EXPECT_EQ (p.offset, q.offset) << at;
            EXPECT_EQ (p.length, q.length) << at;
            EXPECT_EQ (p.fadeIn, q.fadeIn) << at;
            EXPECT_EQ (p.fadeOut, q.fadeOut) << at;
            EXPECT_EQ (p.gain, q.gain) << at;
            expectSameEnvelope (p.volumeEnv, q.volumeEnv, at + ", volume");
            expectSameEnvelope (p.panEnv, q.panEnv, at + ", pan");
        }
    }
}

/** Four tracks of two clips each (0 .. 1000 and 2000 .. 3000), an envelope
    on one, fades on another and an insert on the last track. */
struct FourTracks
{
    FourTracks()
    {
        keepTracks (session, 4);
        for (int t = 0; t < 4; ++t)
        {
            // The ids are kept by track: first[t] is the clip at 0 on track t and second[t] the
            // one at 2000, which is how the cases below name them.
            first.push_back (addStoreClip (session, constantStore (1000, 0.1f * (float) (t + 1)), t, 0));
            second.push_back (addStoreClip (session, constantStore (1000, 0.05f), t, 2000));
        }
        session.setClipEnvelope (first[1], false, { { 0, 1.0f }, { 1000, 0.5f } });
        session.setClipFades (second[2], 100, 200);
        insert = makeInsert();
        session.addInsert (3, insert);
        // The setup's own undo steps go, so undo in a case can't reach behind the state built
        // here.
        session.clearHistory();
    }

    Session session;
    std::vector<int> first, second;
    TrackFxPtr insert;
};
} // namespace

TEST (SessionPlanSharing, AnEditRebuildsOnlyTheTracksItChanged)
{
    constexpr int fresh = -1;

    struct Case
    {
        const char* name;
        std::function<void (FourTracks&)> edit;
        // For each track of the plan after the edit, the track of the plan
        // before whose piece it shares, or fresh; empty: no sharing asked for.
        std::vector<int> sharedFrom;
    };

    // The index in each list is the track's place after the edit, the value its place before.
    // Removing track 1 gives { 0, 2, 3 }: later tracks move up and take their pieces along. A clip
    // for track 5, where only 0 to 3 exist, brings in tracks 4 and 5, hence two fresh pieces. The
    // master volume is a field of the plan itself, so all four pieces stay.
    const Case cases[] = {
        { "move a clip along its track", [] (FourTracks& f) { f.session.moveClip (f.first[1], 1, 500); }, { 0, fresh, 2, 3 } },
        { "move a clip to another track", [] (FourTracks& f) { f.session.moveClip (f.first[1], 2, 500); }, { 0, fresh, fresh, 3 } },
        { "ride a fader", [] (FourTracks& f) { f.session.setTrackVolumeDb (2, -6.0f); }, { 0, 1, fresh, 3 } },
        { "pan a track", [] (FourTracks& f) { f.session.setTrackPan (0, 0.5f); }, { fresh, 1, 2, 3 } },
        { "mute a track", [] (FourTracks& f) { f.session.setTrackMute (3, true); }, { 0, 1, 2, fresh } },
        { "solo a track", [] (FourTracks& f) { f.session.setTrackSolo (1, true); }, { 0, fresh, 2, 3 } },
        { "duck a track", [] (FourTracks& f) { f.session.setTrackDuck (0, true); }, { fresh, 1, 2, 3 } },
        { "draw a pan envelope", [] (FourTracks& f) { f.session.setClipEnvelope (f.first[1], true, { { 0, -0.5f } }); }, { 0, fresh, 2, 3 } },
        { "set fades", [] (FourTracks& f) { f.session.setClipFades (f.second[2], 10, 10); }, { 0, 1, fresh, 3 } },
        { "set a clip's gain", [] (FourTracks& f) { f.session.setClipGainDb (f.first[0], -6.0f); }, { fresh, 1, 2, 3 } },
        { "trim a clip", [] (FourTracks& f) { f.session.trimClip (f.second[3], 2100, 100, 500); }, { 0, 1, 2, fresh } },
        { "split a clip", [] (FourTracks& f) { f.session.splitClip (f.first[2], 500); }, { 0, 1, fresh, 3 } },
        { "split a track", [] (FourTracks& f) { f.session.splitTrackAt (1, 500); }, { 0, fresh, 2, 3 } },
        { "delete a clip", [] (FourTracks& f) { f.session.deleteClip (f.second[0]); }, { fresh, 1, 2, 3 } },
        { "crossfade overlaps", [] (FourTracks& f) {
              // Moved to 800, the clip overlaps the first one, which ends at 1000, by 200 samples,
              // so the crossfade has something to work on.
              f.session.moveClip (f.second[1], 1, 800);
              f.session.crossfadeOverlaps (1, -1); }, { 0, fresh, 2, 3 } },
        { "add an insert", [] (FourTracks& f) { f.session.addInsert (1, makeInsert()); }, { 0, fresh, 2, 3 } },
        { "remove an insert", [] (FourTracks& f) { f.session.removeInsert (3, f.insert.get()); }, { 0, 1, 2, fresh } },
        { "bypass an insert", [] (FourTracks& f) { f.session.setInsertBypass (f.insert.get(), true); }, { 0, 1, 2, 3 } },
        { "master volume", [] (FourTracks& f) { f.session.setMasterVolumeDb (-3.0f); }, { 0, 1, 2, 3 } },
        { "add a track", [] (FourTracks& f) { f.session.addTrack(); }, { 0, 1, 2, 3, fresh } },
        { "remove a track", [] (FourTracks& f) { f.session.removeTrack (1); }, { 0, 2, 3 } },
        { "add a clip", [] (FourTracks& f) { addStoreClip (f.session, constantStore (10, 0.2f), 2, 4000); }, { 0, 1, fresh, 3 } },
        { "add a clip on a new track", [] (FourTracks& f) { addStoreClip (f.session, constantStore (10, 0.2f), 5, 0); }, { 0, 1, 2, 3, fresh, fresh } },
        { "undo", [] (FourTracks& f) {
              f.session.splitClip (f.first[0], 300);
              f.session.undo(); }, {} },
        { "redo", [] (FourTracks& f) {
              f.session.splitClip (f.first[0], 300);
              f.session.undo();
              f.session.redo(); }, {} },
        { "undo a move", [] (FourTracks& f) {
              // The step is pushed right before the move, so undo goes back to just that state.
              // The move made track 1's piece again, yet after the undo all four pieces must be
              // the very ones of the plan before it; an equal copy isn't enough.
              f.session.pushUndo();
              f.session.moveClip (f.first[1], 1, 500);
              f.session.undo(); }, { 0, 1, 2, 3 } },
        { "undo a clip moved to another track", [] (FourTracks& f) {
              f.session.pushUndo();
              f.session.moveClip (f.first[1], 2, 500);
              f.session.undo(); }, { 0, 1, 2, 3 } },
        { "undo after a source was given a new store", [] (FourTracks& f) {
              // Muting leaves an undo step from before the store changed. After the undo the plan
              // has to carry the store the source has by then, not one kept in an earlier piece;
              // the comparison with makePlan shows which it is.
              f.session.setTrackMute (0, true);
              f.session.updateSources ({ f.session.findClip (f.second[2])->source }, constantStore (700, 0.3f));
              f.session.undo(); }, {} },
        { "a source given a new store", [] (FourTracks& f) {
              f.session.updateSources ({ f.session.findClip (f.second[2])->source }, constantStore (600, 0.3f)); }, {} },
        { "a whole new model", [] (FourTracks& f) {
              rebuildModel (f.session, [] (std::vector<Session::Track>& tracks) { tracks[2].clips.clear(); }); }, {} },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each case keeps edits from adding up, so sharedFrom can count from the
        // same four tracks.
        FourTracks f;
        // Held until the end of the case: were the old pieces freed, a new one could land at the
        // same address and pass for shared.
        const auto before = f.session.getPlan();
        // A second plan, made before the edit with pieces of its own. An edit that wrote into a
        // shared piece would change the plan handed out but not this one, and comparing the two
        // after the edit would show it.
        const auto beforeFromScratch = f.session.makePlan();
        expectSamePlan (*before, *beforeFromScratch, std::string (c.name) + " (before)");

        c.edit (f);
        const auto after = f.session.getPlan();

        expectSamePlan (*after, *f.session.makePlan(), c.name);
        expectSamePlan (*before, *beforeFromScratch, std::string (c.name) + ": the plan handed out before");

        if (c.sharedFrom.empty())
            continue;

        ASSERT_EQ (after->tracks.size(), c.sharedFrom.size()) << c.name;
        for (size_t t = 0; t < c.sharedFrom.size(); ++t)
        {
            const auto from = c.sharedFrom[t];
            if (from == fresh)
            {
                // Compared with all the old pieces, not just the one at the same index, since an
                // edit can shift tracks to other places.
                for (const auto& old : before->tracks)
                    EXPECT_NE (after->tracks[t], old) << c.name << ": track " << t << " is made again";
            }
            else
            {
                EXPECT_EQ (after->tracks[t], before->tracks[(size_t) from]) << c.name << ": track " << t << " is shared";
            }
        }
    }
}

TEST (SessionPlanSharing, ManyMixedEditsEndInThePlanAFreshBuildGives)
{
    // Edits of every kind in a seeded random order, each followed by a
    // check against a plan made from nothing: a track an edit reached but
    // whose piece was kept would show here.
    FourTracks f;
    auto& session = f.session;
    // The fixed seed gives the same edits on each run, so the step and kind in a failure message
    // can be played through again.
    juce::Random random (20261215);

    for (int step = 0; step < 400; ++step)
    {
        // Gathered anew at each step, since splits, deletes, undo and redo change which ids exist.
        // Without clips the id below is -1, and edits given it must still leave a plan equal to a
        // fresh one.
        std::vector<int> ids;
        for (const auto& track : session.getTracks())
            for (const auto& clip : track.clips)
                ids.push_back (clip.id);

        const int track = random.nextInt (session.getNumTracks());
        const int clip = ids.empty() ? -1 : ids[(size_t) random.nextInt ((int) ids.size())];
        const auto at = (juce::int64) random.nextInt (4000);
        const int kind = random.nextInt (15);

        switch (kind)
        {
            case 0: session.moveClip (clip, random.nextInt (session.getNumTracks()), at); break;
            case 1: session.setTrackVolumeDb (track, -(float) random.nextInt (20)); break;
            case 2: session.setTrackMute (track, random.nextBool()); break;
            case 3: session.setClipEnvelope (clip, random.nextBool(), { { 0, random.nextFloat() }, { 500, 0.5f } }); break;
            case 4: session.setClipFades (clip, random.nextInt (100), random.nextInt (100)); break;
            case 5: session.splitClip (clip, at); break;
            case 6: session.deleteClip (clip); break;
            case 7: addStoreClip (session, constantStore (200 + random.nextInt (800), 0.1f), track, at); break;
            case 8: session.undo(); break;
            case 9: session.redo(); break;
            // Tracks are added up to seven and only then removed, so the session never runs out of
            // them and nextInt above keeps a range over zero.
            case 10: if (session.getNumTracks() < 7) session.addTrack(); else session.removeTrack (track); break;
            case 11: session.setTrackSolo (track, random.nextBool()); break;
            case 12: session.crossfadeOverlaps (track, -1); break;
            case 13:
                if (const auto* found = session.findClip (clip))
                    session.updateSources ({ found->source }, constantStore (300 + random.nextInt (700), 0.2f));
                break;
            default: session.trimClip (clip, at, random.nextInt (100), 50 + random.nextInt (500)); break;
        }

        expectSamePlan (*session.getPlan(), *session.makePlan(), "step " + std::to_string (step) + ", edit " + std::to_string (kind));
        // An ASSERT in expectSamePlan ends only that call. Stopping here keeps the first failing
        // step from being buried under those that follow from it.
        if (testing::Test::HasFailure())
            return;
    }
}

TEST (SessionPlanSharing, AnEditOfOneClipRebuildsOnlyItsRunOfClips)
{
    // A track of three runs and a bit: editing a clip in place makes its run
    // again and shares the others; a change of the track's settings shares
    // them all; a clip added makes the track again.
    constexpr auto runSize = SessionPlan::Track::runSize;
    // Three full runs and one of ten clips make four, the number of entries in each runShared list
    // that isn't empty.
    const auto clipCount = 3 * runSize + 10;
    Session session;
    const auto store = constantStore (100, 0.1f);
    rebuildModel (session, [&] (std::vector<Session::Track>& tracks) {
        auto source = std::make_shared<SourceAudio>();
        source->store = store;
        for (size_t i = 0; i < clipCount; ++i)
        {
            Session::Clip clip;
            clip.id = session.takeNextClipId();
            clip.source = source;
            clip.start = (juce::int64) i * 100;
            clip.length = 100;
            tracks[0].clips.push_back (clip);
        }
    });
    // Runs are cut by place in the list, so this index falls in run 1, the one marked false below.
    const int idInSecondRun = session.getTrack (0).clips[runSize + 5].id;

    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::vector<bool> runShared; // empty: the whole track made again
    };
    // The cases run in this order on the one session, each starting from what the last left. The
    // move changes the clip's start but not its place in the list, so no other run is touched. The
    // trim leaves the clip 20 samples long, so the split at start + 1 still falls inside it.
    const Case cases[] = {
        { "move a clip along its track", [&] { session.moveClip (idInSecondRun, 0, 50000); }, { true, false, true, true } },
        { "fades on a clip", [&] { session.setClipFades (idInSecondRun, 10, 10); }, { true, false, true, true } },
        { "trim a clip", [&] { session.trimClip (idInSecondRun, 0, 10, 20); }, { true, false, true, true } },
        { "ride the fader", [&] { session.setTrackVolumeDb (0, -10.0f); }, { true, true, true, true } },
        { "rename the track", [&] { session.setTrackName (0, "Voice"); }, { true, true, true, true } },
        { "split a clip", [&] { session.splitClip (idInSecondRun, session.findClip (idInSecondRun)->start + 1); }, {} },
    };

    for (const auto& c : cases)
    {
        const auto before = session.getPlan();
        c.edit();
        const auto after = session.getPlan();
        expectSamePlan (*after, *session.makePlan(), c.name);

        const auto& was = *before->tracks[0];
        const auto& now = *after->tracks[0];
        for (size_t t = 1; t < after->tracks.size(); ++t)
            EXPECT_EQ (after->tracks[t], before->tracks[t]) << c.name << ": an untouched track is shared";

        if (c.runShared.empty())
        {
            // Even the runs before the split clip are made again, so each new run is held against
            // each old one.
            for (const auto& run : now.runs)
                for (const auto& old : was.runs)
                    EXPECT_NE (run, old) << c.name;
            continue;
        }

        ASSERT_EQ (now.runs.size(), c.runShared.size()) << c.name;
        // This checks both ways: a run made again for nothing fails just as one wrongly kept does.
        for (size_t r = 0; r < now.runs.size(); ++r)
            EXPECT_EQ (now.runs[r] == was.runs[r], (bool) c.runShared[r]) << c.name << ", run " << r;
    }
}
