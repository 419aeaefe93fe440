// The session's share of a snapshot and of its restore, on the model alone.
#include "app/SessionRecovery.h"
#include "tests/multitrack/SessionFixtures.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
// Fails each request with a null instance and an error text, so no test here can load a real
// plug-in. The sessions hold only tracks and clips.
const Session::PluginFactory noPlugins = [] (const juce::PluginDescription&, juce::String& error)
{
    error = "no plug-ins here";
    return std::unique_ptr<juce::AudioPluginInstance>();
};

// Wraps a session's state under the "session" key, the shape restoreSessionSnapshot is given. The
// returned var holds a counted reference to the object, so the raw new needs no delete.
juce::var withSession (const juce::var& state)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("session", state);
    return juce::var (object);
}
} // namespace

TEST (SessionRecovery, ASnapshotHoldsTheSessionOnlyWhenItIsUnsavedAndHasAClip)
{
    struct Case
    {
        const char* what;
        bool withClip, dirty;
        bool written;
    };
    const Case cases[] = {
        { "unsaved with a clip", true, true, true },
        { "saved with a clip", true, false, false },
        { "unsaved, every track empty", false, true, false },
    };

    for (const auto& c : cases)
    {
        Session session;
        keepTracks (session, 2);
        const auto store = constantStore (1000, 0.5f);
        if (c.withClip)
        {
            addStoreClip (session, store, 1, 10);
            addStoreClip (session, store, 0, 20); // the same store twice: named once
        }
        // Set after the clips are added, so the case's value stands whatever the earlier calls did
        // to the flag.
        session.setDirty (c.dirty);

        std::vector<SampleStorePtr> stores;
        const auto state = sessionSnapshot (session, stores);

        EXPECT_EQ (state.isObject(), c.written) << c.what;
        // Two clips share one store, so a written snapshot lists 1 store, not 2. When nothing is
        // written the list stays empty.
        EXPECT_EQ (stores.size(), c.written ? 1u : 0u) << c.what;
        if (c.written)
        {
            EXPECT_EQ (stores.front(), store) << c.what;
            // The state names the store by its id, while the live pointer travels separately in
            // the stores list.
            EXPECT_EQ (state["sources"][0]["store"].toString(), store->id) << c.what;
        }
    }
}

TEST (SessionRecovery, ASnapshotComesBackOnTheSameStoresAndUnsaved)
{
    Session written;
    keepTracks (written, 2);
    const auto store = stereoStore (4410, 0.5f, 0.25f);
    // The clip goes on track index 1 and starts at 4410, leaving track 0 empty, so a restore that
    // dropped empty tracks or shifted the clip would show below.
    written.addClip (store, 44100.0, "Track 2 take 1", {}, 1, 4410, false);
    written.setCursor (2205);
    written.setVisibleRange (written.getViewStart(), 88200);

    std::vector<SampleStorePtr> stores;
    const auto parsed = withSession (sessionSnapshot (written, stores));

    // The restore goes into a session that had nothing to do with it.
    Session session;
    // Starts clean, so the dirty flag checked below can only come from the restore.
    session.setDirty (false);
    bool restored = false;
    const auto problems = restoreSessionSnapshot (session, parsed, {}, noPlugins, restored);

    EXPECT_TRUE (restored);
    EXPECT_EQ (problems, "");
    EXPECT_TRUE (session.isDirty()) << "the restored session still needs saving";
    // Fatal on a mismatch, because the next lines index into track 1 and its first clip.
    ASSERT_EQ (session.getTracks().size(), 2u);
    ASSERT_EQ (session.getTracks()[1].clips.size(), 1u);
    EXPECT_EQ (session.getTracks()[1].clips[0].source->store, store) << "the store held by the snapshot, not a copy";
    EXPECT_EQ (session.getTracks()[1].clips[0].start, 4410);
    EXPECT_EQ (session.getCursor(), 2205);
    EXPECT_EQ (session.getViewEnd(), 88200);
}

TEST (SessionRecovery, WhatCannotComeBackIsSaidAndChangesNothing)
{
    struct Case
    {
        const char* what;
        juce::var parsed;
        bool restored;
        // Stays empty when there is no session to read at all; a session value that is there but
        // unusable gives the message, newline included.
        juce::String problems;
    };

    auto* emptyTracks = new juce::DynamicObject();
    emptyTracks->setProperty ("tracks", juce::Array<juce::var>());

    const Case cases[] = {
        { "no session key", juce::var (new juce::DynamicObject()), false, "" },
        { "not an object", juce::var ("docs"), false, "" },
        { "no tracks", withSession (juce::var (emptyTracks)), false, "The multitrack session could not be recovered.\n" },
        { "a session that is a number", withSession (7), false, "The multitrack session could not be recovered.\n" },
    };

    for (const auto& c : cases)
    {
        Session session;
        // Three tracks with a clip on the last one, so a failed restore that cleared or replaced
        // even part of the session would be noticed.
        keepTracks (session, 3);
        addStoreClip (session, constantStore (100, 0.1f), 2, 0);
        session.setDirty (false);

        // Starts as the opposite of the expected result, so the call has to write false itself.
        bool restored = true;
        EXPECT_EQ (restoreSessionSnapshot (session, c.parsed, {}, noPlugins, restored), c.problems) << c.what;
        EXPECT_EQ (restored, c.restored) << c.what;
        EXPECT_EQ (session.getTracks().size(), 3u) << c.what;
        EXPECT_EQ (session.getTracks()[2].clips.size(), 1u) << c.what;
        EXPECT_FALSE (session.isDirty()) << c.what;
    }
}
