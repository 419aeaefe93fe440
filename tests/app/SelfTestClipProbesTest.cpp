// The self test's instruments for clips: the level probes on a session and
// the mouse event it hands to the Multitrack View. A probe that measured the
// wrong thing would let a clip row pass on a broken editor.
#include "tests/multitrack/SessionFixtures.h"

#include "app/SelfTestProbes.h"
#include "multitrack/MultitrackView.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

TEST (SelfTestClipProbes, SourcePeakAndMixPeak)
{
    Session session;
    keepTracks (session, 1);

    // Channel 0 peaks at 0.6 early, channel 1 is louder everywhere.
    const auto store = generatedStore (2000, 2, [] (int c, int i) { return c == 1 ? 0.9f : (i == 100 ? -0.6f : 0.1f); });
    const int id = addStoreClip (session, store, 0, 0);

    // The clip plays only a part without the peak: the probe reads the whole source.
    session.trimClip (id, 0, 500, 1000);
    EXPECT_FLOAT_EQ (SelfTestProbes::clipSourcePeak (session, id), 0.6f);
    EXPECT_EQ (SelfTestProbes::clipSourcePeak (session, id + 1), 0.0f) << "no such clip";

    // The mix takes every channel and the clip's gain.
    EXPECT_NEAR (SelfTestProbes::sessionMixPeak (session), 0.9f, 1e-6f);
    session.setClipGainDb (id, -6.0f);
    EXPECT_NEAR (SelfTestProbes::sessionMixPeak (session), 0.9f * juce::Decibels::decibelsToGain (-6.0f), 1e-5f);
    EXPECT_NEAR (SelfTestProbes::clipSourcePeak (session, id), 0.6f, 1e-6f) << "the source keeps its level";
}

TEST (SelfTestClipProbes, ClipGainInDecibels)
{
    Session session;
    keepTracks (session, 1);
    const int id = addStoreClip (session, constantStore (100, 0.5f), 0, 0);

    const struct { float gain; double db; } cases[] = {
        { 1.0f, 0.0 }, { 2.0f, 6.0206 }, { 0.5f, -6.0206 }, { 0.0f, -100.0 }, { 1.0e-6f, -100.0 },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.gain);
        rebuildModel (session, [id, &row] (auto& tracks) { clipIn (tracks, id).gain = row.gain; });
        EXPECT_NEAR (SelfTestProbes::clipGainDb (session, id), row.db, 1e-3);
    }
    EXPECT_EQ (SelfTestProbes::clipGainDb (session, id + 1), -100.0) << "no such clip";
}

TEST (SelfTestClipProbes, TheMouseEventDrivesTheViewsGestures)
{
    Session session;
    keepTracks (session, 1);
    const int id = addStoreClip (session, constantStore (44100, 0.5f), 0, 0);
    MultitrackView view (session);
    view.setSize (1000, 400);
    view.zoomOutFull();

    const auto badge = view.gainBadgeBounds (0, *session.findClip (id));
    ASSERT_FALSE (badge.isEmpty());
    const auto c = badge.getCentre().toFloat();
    const auto up = c + juce::Point<float> (0.0f, -24.0f);

    // A press on the badge and a drag 24 pixels up: +6 dB, with the press point kept.
    view.mouseDown (SelfTestProbes::makeMultitrackMouseEvent (view, c, c, false, 1));
    view.mouseDrag (SelfTestProbes::makeMultitrackMouseEvent (view, up, c, true, 1));
    view.mouseUp (SelfTestProbes::makeMultitrackMouseEvent (view, up, c, true, 1));
    EXPECT_NEAR (SelfTestProbes::clipGainDb (session, id), 6.0, 0.01);

    // A double-click on the badge puts it back at 0 dB.
    const auto e = SelfTestProbes::makeMultitrackMouseEvent (view, c, c, false, 2);
    EXPECT_EQ (e.getNumberOfClicks(), 2);
    EXPECT_EQ (e.eventComponent, &view);
    EXPECT_EQ (e.originalComponent, &view);
    view.mouseDoubleClick (e);
    EXPECT_NEAR (SelfTestProbes::clipGainDb (session, id), 0.0, 0.01);
}
