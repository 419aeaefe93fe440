/*
 * Tests how an open document becomes a clip in a session, and how a clip is traced back to its
 * document. An insert has three steps: plan decides what to take and under which name, makeStore
 * supplies the audio, sharing the document's store or writing a new one, and addTo places the clip
 * and links its source to the document. Only makeStore can run out of disk space, and the session
 * must then stay as it was. The last test covers the way back: which document a source belongs to,
 * and which part of it a clip plays.
 */
#include "tests/multitrack/SessionFixtures.h"

#include "multitrack/ClipDocument.h"
#include "multitrack/DocumentInsert.h"

#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "dsp/SincResampler.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
/** A document of one whole store: saved as path unless modified. */
std::unique_ptr<AudioDocument> documentOf (SampleStorePtr store, double rate, const juce::String& path, bool modified)
{
    auto doc = std::make_unique<AudioDocument>();
    // An empty path gives a document without a file, as the untitled recording in the table needs.
    doc->loadStore (std::move (store), rate, 24, path.isEmpty() ? juce::File() : juce::File (path), modified);
    return doc;
}

float sampleAt (const SampleStorePtr& store, juce::int64 position)
{
    const auto layout = makeLayout ({ { store, 0, store->length } }, 1);
    float v = 0.0f;
    layout->read (0, position, 1, &v);
    return v;
}

/** Inserts the plan's store on track 0 at position 0; gives the clip id. */
int insertPlan (Session& session, const DocumentInsert& plan)
{
    SampleStorePtr store;
    juce::String error;
    // A failed store gives -1, the same value addTo gives when it adds nothing, so callers need
    // only check that the id is not negative.
    if (! plan.makeStore (store, error, {}))
        return -1;
    return plan.addTo (session, store, 0, 0);
}
} // namespace

TEST (DocumentInsert, WhatIsInsertedAndHow)
{
    const auto store = constantStore (10000, 0.5f);

    struct Case
    {
        const char* name;
        const char* path;
        bool modified;
        juce::int64 selStart, selEnd;
        bool selectionAllowed;
        const char* clipName;
        // keepsFile: the source names the document's path. shares: the clip plays the very same
        // store object, not an equal copy. linked: the source carries the document's id and its
        // current layout.
        bool keepsFile, shares, linked;
        juce::int64 length;
    };
    // A selection is only part of the document, so its clip gets neither file nor link: 2000 to
    // 5000 gives a copy of 3,000 samples. A modified document drops the file, whose audio may
    // differ, but stays linked and can still share its one whole store.
    const Case cases[] = {
        { "saved and unedited: shares the store", "/tmp/call.wav", false, 0, 0, true, "call", true, true, true, 10000 },
        { "selection: a copy", "/tmp/call.wav", false, 2000, 5000, true, "call (selection)", false, false, false, 3000 },
        { "selection not allowed: the whole file", "/tmp/call.wav", false, 2000, 5000, false, "call", true, true, true, 10000 },
        { "modified: no file", "/tmp/call.wav", true, 0, 0, true, "call", false, true, true, 10000 },
        { "untitled recording", "", true, 0, 0, true, "Recording", false, true, true, 10000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session session;
        auto doc = documentOf (store, 44100.0, c.path, c.modified);
        // Equal ends, as in the rows with 0 and 0, mean no selection, so the whole document is
        // inserted.
        doc->setSelection (c.selStart, c.selEnd);

        const auto plan = DocumentInsert::plan (session, *doc, c.selectionAllowed);
        ASSERT_FALSE (plan.isEmpty());
        const int id = insertPlan (session, plan);
        ASSERT_GE (id, 0);

        const auto* clip = session.findClip (id);
        EXPECT_EQ (clip->source->name, juce::String (c.clipName));
        EXPECT_EQ (clip->source->file, c.keepsFile ? juce::String (c.path) : juce::String());
        EXPECT_EQ (clip->source->store == store, c.shares);
        EXPECT_EQ (clip->length, c.length);
        EXPECT_EQ (clip->source->docId, c.linked ? doc->getId() : juce::String());
        EXPECT_EQ (clip->source->layoutSeen.lock() == doc->getLayout(), c.linked);
    }
}

TEST (DocumentInsert, OtherRatesAreConvertedUnlessTheSessionIsEmpty)
{
    // The click is at 12,000 / 48,000 = 0.25 s, so after conversion it should peak at sample
    // 11,025.
    auto click = generatedStore (48000, 1, [] (int, int i) { return i == 12000 ? 1.0f : 0.0f; });
    auto doc = documentOf (click, 48000.0, "/tmp/click.wav", false);

    {
        SCOPED_TRACE ("a session with clips converts");
        Session session;
        keepTracks (session, 2);
        // One clip, however short, is enough to keep the session at its own rate, so the document
        // has to be converted.
        addStoreClip (session, constantStore (100, 0.1f), 0, 0);
        const auto plan = DocumentInsert::plan (session, *doc, true);
        EXPECT_FALSE (plan.ratesMatch);
        const auto* clip = session.findClip (plan.addTo (session, nullptr, 1, 0));
        EXPECT_EQ (clip, nullptr) << "a missing store adds nothing";

        // The result of makeStore is not checked here: if it failed, addTo would add no clip and
        // the null check below would catch it.
        const int id = [&] { SampleStorePtr s; juce::String e; plan.makeStore (s, e, {}); return plan.addTo (session, s, 1, 0); }();
        clip = session.findClip (id);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (session.getSampleRate(), 44100.0);
        EXPECT_EQ (clip->length, SincResampler::importLength (48000, 48000.0, 44100.0));
        juce::int64 peak = 0;
        float best = 0.0f;
        for (juce::int64 i = 10000; i < 12000; ++i)
            if (const auto v = std::abs (sampleAt (clip->source->store, i)); v > best)
                best = v, peak = i;
        EXPECT_NEAR ((double) peak, 12000.0 * 44100.0 / 48000.0, 1.0);
    }
    {
        SCOPED_TRACE ("an empty session takes the document's rate");
        Session session;
        // With no clips there is nothing to keep in step, so the plan converts nothing. The
        // session takes over 48000 when the clip is added, and the clip shares the document's
        // store.
        const auto plan = DocumentInsert::plan (session, *doc, true);
        EXPECT_TRUE (plan.ratesMatch);
        ASSERT_GE (insertPlan (session, plan), 0);
        EXPECT_EQ (session.getSampleRate(), 48000.0);
        EXPECT_EQ (session.findClip (session.getSelectedClip())->source->store, click);
    }
}

TEST (DocumentInsert, DiskFullAddsAndLinksNothing)
{
    Session session;
    keepTracks (session, 1);
    const int other = addStoreClip (session, constantStore (100, 0.1f), 0, 0);
    const auto pieces = constantStore (100000, 0.3f);

    AudioDocument doc;
    doc.loadStore (pieces, 44100.0, 24, juce::File ("/tmp/a.wav"), false);
    // Swapped halves can't be shared as one whole store, so makeStore has to write a copy and runs
    // into the limit.
    doc.setLayout (makeLayout ({ { pieces, 50000, 50000 }, { pieces, 0, 50000 } }, 1));
    doc.setModified (true);

    // Deletions still waiting from earlier stores would lower the second count and could hide a
    // leftover file, so they are finished first.
    platform::drainFileDeletions();
    const int files = tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
    // Set only after the fixtures have their stores, and far too small for a copy of 100,000
    // samples.
    const ScopedStoreWriteLimit full (1000);
    const auto plan = DocumentInsert::plan (session, doc, false);
    SampleStorePtr store;
    juce::String error;
    EXPECT_FALSE (plan.makeStore (store, error, {}));
    EXPECT_EQ (error, "Could not write to the temp folder (disk full?)");
    // Even a caller that goes on after the failure changes nothing: no clip is added and no source
    // is linked.
    EXPECT_EQ (plan.addTo (session, store, 0, 0), -1);
    EXPECT_EQ (session.getTracks()[0].clips.size(), 1u);
    EXPECT_TRUE (session.findClip (other)->source->docId.isEmpty()) << "no other clip is linked";
    platform::drainFileDeletions();
    EXPECT_EQ (tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw"), files);
}

TEST (ClipDocument, FindsTheDocumentAndThePart)
{
    Session session;
    const auto store = constantStore (44100, 0.2f);
    const int id = session.addClip (store, 44100.0, "call", "/tmp/Call.wav", 0, 0);
    auto* clip = session.findClip (id);
    EXPECT_FALSE (ClipDocument::isPartial (*clip));

    // A matching id decides by itself, whatever the path or the edited flag. Without it the path
    // must match exactly, including case, and the source must be unedited, since edited audio is
    // no longer that of the file.
    struct Case { const char* name; const char* docPath; bool sameId; bool edited; bool found; };
    const Case cases[] = {
        { "same path", "/tmp/Call.wav", false, false, true },
        { "path differing in case", "/tmp/call.wav", false, false, false },
        { "same path, source edited", "/tmp/Call.wav", false, true, false },
        { "same document id", "/tmp/other.wav", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto doc = documentOf (store, 48000.0, c.docPath, false);
        // Set in every round, so an id from the round before can't make the next case match.
        clip->source->docId = c.sameId ? doc->getId() : juce::String();
        clip->source->edited = c.edited;
        EXPECT_EQ (ClipDocument::isSourceOf (*doc, *clip->source), c.found);
    }

    session.trimClip (id, 0, 4410, 22050);
    clip = session.findClip (id);
    EXPECT_TRUE (ClipDocument::isPartial (*clip));
    // Converts from the session's rate to the document's: offset 4410 becomes 4410 * 48000 / 44100
    // = 4800, and the end, 4410 + 22050 = 26460, becomes 28800.
    const auto part = ClipDocument::partInDocument (*clip, 48000.0, 44100.0, 48000);
    EXPECT_EQ (part.first, 4800);
    EXPECT_EQ (part.second, 28800);
    // In a document of only 10,000 samples the end is cut from 28800 to 10000, while the start,
    // still inside, stays.
    const auto clamped = ClipDocument::partInDocument (*clip, 48000.0, 44100.0, 10000);
    EXPECT_EQ (clamped.first, 4800);
    EXPECT_EQ (clamped.second, 10000);
}
