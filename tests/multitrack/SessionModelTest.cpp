/*
 * Checks the session model through its public calls: colour lookups, new and reset sessions, undo,
 * selection, clip and source queries, and envelope values. Session tests each build their own
 * Session, so nothing carries over from one to the next. Within a test the order of calls matters,
 * since later expectations rest on the clips, ids and undo steps that earlier ones left. The
 * envelope tests build on each other: a table worked by hand pins envelopeValueAt, which is then
 * the reference for EnvelopeCursor.
 */
#include "tests/multitrack/SessionFixtures.h"

#include "multitrack/TrackColours.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

TEST (TrackColours, TableNamesAndLookups)
{
    const auto& table = trackColourNames();
    ASSERT_EQ (table.size(), 8u);
    EXPECT_STREQ (table[0].name, "Green");
    EXPECT_EQ (table[0].argb, 0xFF3CC83Cu);
    EXPECT_STREQ (table[7].name, "Teal");
    EXPECT_EQ (table[7].argb, 0xFF2ED1C2u);
    EXPECT_EQ (table[4].argb, 0xFFFF5A4Eu);

    struct NameCase { const char* name; int index; };
    // Names match whatever their case, and an unknown or empty name gives 0. That is also the
    // index of Green, so a caller can't tell a miss from a match by the result.
    for (const auto& c : { NameCase { "teal", 7 }, NameCase { "PURPLE", 2 }, NameCase { "Green", 0 },
                           NameCase { "Magenta", 0 }, NameCase { "", 0 } })
        EXPECT_EQ (trackColourIndexForName (c.name), c.index) << c.name;

    struct ClampCase { int index; int drawn; };
    for (const auto& c : { ClampCase { 9, 7 }, ClampCase { -1, 0 }, ClampCase { 3, 3 } })
        EXPECT_EQ (clampTrackColour (c.index), c.drawn) << c.index;
}

TEST (SessionModel, NewSessionHasSixEmptyTracks)
{
    Session session;
    ASSERT_EQ (session.getTracks().size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (session.getTracks()[(size_t) i].name, "Track " + juce::String (i + 1));

    EXPECT_EQ (session.getSampleRate(), 44100.0);
    EXPECT_EQ (session.getViewStart(), 0);
    // 60 seconds at 44100 samples a second, so an empty session still has a range to show.
    EXPECT_EQ (session.getViewEnd(), 2646000);
    EXPECT_FALSE (session.isDirty());
    EXPECT_EQ (session.getSelectedClip(), -1);
    EXPECT_TRUE (session.isEmpty());
    EXPECT_EQ (session.length(), 0);
    ASSERT_NE (session.getPlan(), nullptr) << "a new session has a plan to play";
    EXPECT_EQ (session.getPlan()->tracks.size(), 6u);
    EXPECT_EQ (session.getPlan()->length, 0);
}

TEST (SessionModel, ResetEmptiesEverythingButKeepsClipIdsGrowing)
{
    Session session;
    const int first = addStoreClip (session, constantStore (100, 0.5f), 0, 0);
    Session::Contents loaded;
    loaded.tracks = session.getTracks();
    loaded.masterVolumeDb = -6.0f;
    loaded.file = "/tmp/x.wavelot";
    loaded.leftOut = true;
    session.replaceModel (loaded);

    session.reset();
    EXPECT_TRUE (session.isEmpty());
    EXPECT_EQ (session.getTracks().size(), 6u);
    EXPECT_EQ (session.getMasterVolumeDb(), 0.0f);
    EXPECT_TRUE (session.getFile().isEmpty());
    EXPECT_FALSE (session.isDirty());
    EXPECT_FALSE (session.hasLeftOutParts());
    EXPECT_FALSE (session.canUndo());

    // An id from before the reset must not turn up on a new clip, or code still holding it would
    // reach the wrong one.
    const int second = addStoreClip (session, constantStore (100, 0.5f), 0, 0);
    EXPECT_GT (second, first);
}

TEST (SessionModel, UndoKeepsTwoHundredSteps)
{
    Session session;

    // One edit more than the 200 steps kept: the tracks go from 6 to 207, and undoing 200 steps
    // stops at 7.
    for (int i = 0; i < 201; ++i)
        session.addTrack();

    EXPECT_EQ (session.getNumUndoSteps(), 200u);
    while (session.canUndo())
        session.undo();

    // The state before the very first edit is gone; the one after it is the oldest left.
    EXPECT_EQ (session.getTracks().size(), 7u);
    EXPECT_EQ (session.getNumRedoSteps(), 200u);

    session.redo();
    EXPECT_EQ (session.getTracks().size(), 8u);
    session.addTrack();
    EXPECT_TRUE ((session.getNumRedoSteps() == 0)) << "an edit after undo empties the redo stack";
}

TEST (SessionModel, UndoRestoresAnAdoptedRate)
{
    Session session;
    // Adding and undoing leaves the session empty again, and an empty session takes the rate of
    // the next clip added, here 48000.
    addStoreClip (session, constantStore (480, 0.1f), 0, 0);
    session.undo();
    session.addClip (constantStore (480, 0.1f), 48000.0, "a", {}, 0, 0);
    ASSERT_EQ (session.getSampleRate(), 48000.0);

    session.undo();
    EXPECT_EQ (session.getSampleRate(), 44100.0);
    EXPECT_TRUE (session.isEmpty());

    session.redo();
    EXPECT_EQ (session.getSampleRate(), 48000.0);
    EXPECT_FALSE (session.isEmpty());
}

TEST (SessionModel, ChangedFixesUpTheSelection)
{
    Session session;
    const int id = addStoreClip (session, constantStore (100, 0.5f), 2, 0);
    EXPECT_EQ (session.getSelectedClip(), id);
    EXPECT_EQ (session.getSelectedTrack(), 2);

    session.deleteClip (id);
    EXPECT_EQ (session.getSelectedClip(), -1);

    // Six tracks have indexes 0 to 5; with the last gone, 5 is out of range and the selection has
    // to drop to 4.
    session.selectTrack (5);
    session.removeTrack (5);
    EXPECT_EQ (session.getSelectedTrack(), 4) << "removing the last track selects the new last one";

    session.selectTrack (-3);
    session.changed();
    EXPECT_EQ (session.getSelectedTrack(), 0);
}

TEST (SessionModel, Queries)
{
    Session session;
    const int a = addStoreClip (session, constantStore (100, 0.5f), 1, 0);
    const int b = addStoreClip (session, constantStore (100, 0.5f), 1, 50);

    struct ClipAtCase { int track; juce::int64 position; int expected; };
    // Clip a covers 0 to 99 and b 50 to 149. Where they overlap, at 75, the later one is found;
    // 150 is already past b because a clip's end is exclusive. Track numbers outside the session
    // give -1.
    for (const auto& c : { ClipAtCase { 1, 75, b }, ClipAtCase { 1, 10, a }, ClipAtCase { 1, 149, b },
                           ClipAtCase { 1, 150, -1 }, ClipAtCase { 0, 10, -1 }, ClipAtCase { 9, 10, -1 },
                           ClipAtCase { -1, 10, -1 } })
        EXPECT_EQ (session.clipAt (c.track, c.position), c.expected) << c.track << " @ " << c.position;

    int track = -1;
    ASSERT_NE (session.findClip (b, &track), nullptr);
    EXPECT_EQ (track, 1);
    EXPECT_EQ (session.findClip (999), nullptr);
    EXPECT_EQ (session.length(), 150);

    EXPECT_EQ (session.firstArmedTrack(), -1);
    session.setArmed (3, true);
    session.setArmed (4, true);
    EXPECT_EQ (session.firstArmedTrack(), 3);
}

TEST (SessionModel, LengthOfZeroLengthClipsIsZero)
{
    Session session;
    // A source without a store gives a clip of no length. isEmpty goes by whether there are clips,
    // length by where they end, so the two can disagree.
    session.insertClip (0, std::make_shared<SourceAudio>(), 0);
    session.insertClip (1, std::make_shared<SourceAudio>(), 0);
    EXPECT_FALSE (session.isEmpty());
    EXPECT_EQ (session.length(), 0);
}

TEST (SessionModel, SourcesForMatchesDocumentIdsAndExactPaths)
{
    Session session;
    const int a = session.addClip (constantStore (10, 0.1f), 44100.0, "a", "/audio/Call.wav", 0, 0);
    const int b = session.addClip (constantStore (10, 0.1f), 44100.0, "b", "/audio/Other.wav", 1, 0);
    session.findClip (b)->source->docId = "doc-1";
    session.splitClip (a, 5); // two clips, one source

    // An empty id or path matches nothing. Source a was given no document id here, and an empty
    // query must not find it on that account.
    EXPECT_TRUE (session.sourcesFor ({}, {}).empty());

    const auto byFile = session.sourcesFor ({}, "/audio/Call.wav");
    ASSERT_EQ (byFile.size(), 1u) << "a source shared by two clips is listed once";
    EXPECT_EQ (byFile[0]->name, "a");

    EXPECT_TRUE (session.sourcesFor ({}, "/audio/call.wav").empty()) << "paths compare exactly";

    const auto both = session.sourcesFor ("doc-1", "/audio/Call.wav");
    ASSERT_EQ (both.size(), 2u);
    EXPECT_EQ (both[0]->name, "a") << "in order of first use";
    EXPECT_EQ (both[1]->name, "b");
}

TEST (Envelope, ValueAtTable)
{
    const Envelope ramp { { 100, 0.0f }, { 200, 1.0f }, { 300, 0.5f } };
    // Two points at one position make the value jump. At a leading pair the first value still
    // holds at the position itself (0.25 at 50) and the second takes over after it; at an inner
    // pair the second holds at once (0.2 at 10).
    const Envelope twins { { 50, 0.25f }, { 50, 0.75f } };
    const Envelope innerTwins { { 0, 0.0f }, { 10, 1.0f }, { 10, 0.2f }, { 20, 0.4f } };

    struct Case { const Envelope* points; juce::int64 position; float fallback; float expected; };
    const Envelope none;
    // Between points the value runs in a straight line: ramp at 250 is half-way from 1.0 to 0.5,
    // so 0.75, and innerTwins at 15 is half-way from 0.2 to 0.4, so 0.3. Outside the points the
    // nearest end value holds; the fallback counts only for an envelope without points.
    const Case cases[] = {
        { &none, 5, 1.0f, 1.0f },
        { &none, 5, 0.0f, 0.0f },
        { &ramp, 0, 1.0f, 0.0f },
        { &ramp, 100, 1.0f, 0.0f },
        { &ramp, 150, 1.0f, 0.5f },
        { &ramp, 200, 1.0f, 1.0f },
        { &ramp, 250, 1.0f, 0.75f },
        { &ramp, 300, 1.0f, 0.5f },
        { &ramp, 9999, 1.0f, 0.5f },
        { &twins, 49, 1.0f, 0.25f },
        { &twins, 50, 1.0f, 0.25f },
        { &twins, 51, 1.0f, 0.75f },
        { &innerTwins, 5, 1.0f, 0.5f },
        { &innerTwins, 10, 1.0f, 0.2f },
        { &innerTwins, 15, 1.0f, 0.3f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (envelopeValueAt (*c.points, c.position, c.fallback), c.expected) << c.position;
}

TEST (Envelope, CursorGivesTheSameValuesAsTheLookup)
{
    const Envelope points { { -20, 0.3f }, { 0, 0.0f }, { 7, 1.0f }, { 7, 0.1f }, { 9, 0.9f }, { 1000, 0.6f },
                            { 1000, 0.2f }, { 1003, 0.0f } };
    EnvelopeCursor cursor (points, 1.0f);

    for (juce::int64 p = -40; p < 1100; ++p)
        ASSERT_EQ (cursor.valueAt (p), envelopeValueAt (points, p, 1.0f)) << p;

    // Starting again from an earlier position still gives the right value.
    EXPECT_EQ (cursor.valueAt (8), envelopeValueAt (points, 8, 1.0f));

    // Whole stretches at once, cut at every kind of place.
    for (const int length : { 1, 5, 64, 1200 })
    {
        EnvelopeCursor stretches (points, 1.0f);
        std::vector<float> values ((size_t) length);
        // One cursor serves all stretches of a length, so each fill goes on from where the last
        // one stopped. With 1200 a single fill from -40 runs over all the points.
        for (juce::int64 from = -40; from < 1100; from += length)
        {
            stretches.fill (from, length, values.data());
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (values[(size_t) i], envelopeValueAt (points, from + i, 1.0f)) << from + i;
        }
    }
}
