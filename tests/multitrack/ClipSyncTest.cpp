/*
 * Tests how changed audio in a document reaches the session clips that play it. Jobs go through
 * three steps in order: collect finds the sources whose document has changed or was just saved,
 * render gives each job a store at the session's rate, and apply puts those stores into the
 * sources and refits the clips. Clips can share one source, so a single job may change several of
 * them. A source also remembers which document and layout it last took, which is how a repeated
 * pass finds nothing to do. A cancelled or failed render must leave neither a result nor temp
 * files.
 */
#include "tests/multitrack/SessionFixtures.h"

#include "multitrack/ClipSync.h"

#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "dsp/SincResampler.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
constexpr int docLength = 40000;

/** A stereo ramp store: sample i of channel c is (i + 1 + c) / 2^20. */
SampleStorePtr rampStore (int length)
{
    // A float holds these steps of 2^-20 exactly, so within one channel a value tells its
    // position: 25,001 / 2^20 in channel 0 is sample 25,000. No sample is zero, so silence can't
    // pass for the ramp.
    return generatedStore (length, 2, [] (int c, int i) { return (float) (i + 1 + c) / 1048576.0f; });
}

/** A document holding one whole store, saved as path (not modified). */
std::unique_ptr<AudioDocument> savedDocument (SampleStorePtr store, double rate, const juce::String& path)
{
    auto doc = std::make_unique<AudioDocument>();
    doc->loadStore (std::move (store), rate, 24, juce::File (path), false);
    return doc;
}

/** Cuts [from, to) out of the document, as an edit does: a new layout, modified. */
void cutOut (AudioDocument& doc, juce::int64 from, juce::int64 to)
{
    const auto layout = doc.getLayout();
    // Only the list of segments changes; the store keeps all its samples. Cutting 5000 to 15000
    // out of 40,000 joins [0, 5000) and [15000, 40000), which leaves 30,000. Cutting the whole
    // length joins two empty slices.
    doc.setLayout (makeLayout (concatSegments (layout->slice (0, from), layout->slice (to, layout->totalLength), {}),
                               layout->numChannels));
    doc.setModified (true);
}

float sampleAt (const SampleStorePtr& store, int channel, juce::int64 position)
{
    const auto layout = makeLayout ({ { store, 0, store->length } }, 2);
    float v = 0.0f;
    layout->read (channel, position, 1, &v);
    return v;
}

int rawFilesInTempFolder()
{
    // A released store's files go on the background deleter's thread.
    platform::drainFileDeletions();
    return tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
}

/** A session of two clips from one document's file: one whole, one trimmed. */
struct LinkedSession
{
    LinkedSession()
    {
        keepTracks (session, 2);
        whole = session.addClip (store, 44100.0, "call", "/tmp/call.wav", 0, 0);
        // The second clip takes the first one's source object, so both must follow when that
        // source gets new audio.
        trimmed = session.insertClip (1, session.findClip (whole)->source, 1000);
        session.changed();
        // Offset 30000 and length 8000: the clip plays source samples 30,000 to 37,999, so a cut
        // that leaves 30,000 samples or fewer puts its offset past the end.
        session.trimClip (trimmed, 1000, 30000, 8000);
    }

    // Members are initialised in this order and before the constructor's body: the document is
    // made from the store, and the body adds the same store as a clip.
    SampleStorePtr store = rampStore (docLength);
    std::unique_ptr<AudioDocument> doc = savedDocument (store, 44100.0, "/tmp/call.wav");
    Session session;
    int whole = -1, trimmed = -1;
};

ClipSync::JobList collectLive (LinkedSession& s, const juce::File* saved = nullptr)
{
    return ClipSync::collect (s.session, { s.doc.get() }, 0, saved);
}
} // namespace

TEST (ClipSync, RenderForSessionTable)
{
    // Rates need not be equal to count as the same: 44100.0 against 44100.2 must still give back
    // the store itself, with no copy.
    const auto store = rampStore (docLength);
    const auto whole = makeLayout ({ { store, 0, docLength } }, 2);
    // The halves are swapped, so output sample 0 comes from 20,000 and output sample 20,000 from
    // 0. The length alone would not show a wrong order.
    const auto twoPieces = makeLayout ({ { store, 20000, 20000 }, { store, 0, 20000 } }, 2);

    // Same rate, one whole store: that very store.
    EXPECT_EQ (renderForSession (*whole, 2, 44100.0, 44100.2, {}), store);

    // Same rate, pieces: a copy with the pieces' samples in order.
    const auto copy = renderForSession (*twoPieces, 2, 44100.0, 44100.0, {});
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy, store);
    ASSERT_EQ (copy->length, docLength);
    EXPECT_FLOAT_EQ (sampleAt (copy, 1, 0), sampleAt (store, 1, 20000));
    EXPECT_FLOAT_EQ (sampleAt (copy, 0, 20000), sampleAt (store, 0, 0));

    // Another rate: converted to the session's length, a click kept in place.
    auto click = generatedStore (48000, 1, [] (int, int i) { return i == 24000 ? 1.0f : 0.0f; });
    // The click sits at 24,000 / 48,000 = 0.5 s, which is sample 22,050 at 44.1 kHz. The peak is
    // searched for around that point and may be one sample off.
    const auto clickLayout = makeLayout ({ { click, 0, 48000 } }, 1);
    const auto converted = renderForSession (*clickLayout, 1, 48000.0, 44100.0, {});
    ASSERT_NE (converted, nullptr);
    EXPECT_EQ (converted->length, SincResampler::importLength (48000, 48000.0, 44100.0));
    juce::int64 peak = 0;
    float best = 0.0f;
    for (juce::int64 i = 21000; i < 23000; ++i)
        if (const auto v = std::abs (sampleAt (converted, 0, i)); v > best)
            best = v, peak = i;
    EXPECT_NEAR ((double) peak, 24000.0 * 44100.0 / 48000.0, 1.0);
}

TEST (ClipSync, RenderForSessionCancelAndDiskFullLeaveNothing)
{
    const auto store = rampStore (200000);
    // Two swapped pieces force a write even at the same rate; one whole store would come back as
    // it is and never meet the cancel or the limit.
    const auto pieces = makeLayout ({ { store, 100000, 100000 }, { store, 0, 100000 } }, 2);

    for (const bool cancel : { true, false })
    {
        SCOPED_TRACE (cancel ? "cancel" : "disk full");
        // Counted after the ramp store is made, so any file of its own is in both counts and only
        // what a failed render leaves behind can make a difference.
        const int before = rawFilesInTempFolder();
        std::unique_ptr<ScopedStoreWriteLimit> limit;
        if (! cancel)
            limit = std::make_unique<ScopedStoreWriteLimit> (300000);

        // 44100 takes the copying way and 48000 the converting way; both must clean up after
        // themselves.
        for (const double sessionRate : { 44100.0, 48000.0 })
            EXPECT_EQ (renderForSession (*pieces, 2, 44100.0, sessionRate, [cancel] (float) { return ! cancel; }), nullptr);

        EXPECT_EQ (rawFilesInTempFolder(), before);
    }
}

TEST (ClipSync, CollectsOnlyWhatChanged)
{
    {
        SCOPED_TRACE ("an unmodified document has nothing to give");
        LinkedSession s;
        EXPECT_TRUE (collectLive (s).empty());
    }
    {
        SCOPED_TRACE ("an edited document reaches its clips by file path, once");
        LinkedSession s;
        cutOut (*s.doc, 5000, 15000);
        auto jobs = collectLive (s);
        ASSERT_EQ (jobs.size(), 1u);
        // Two clips, but one shared source, so the job lists it once.
        EXPECT_EQ (jobs[0].sources.size(), 1u);
        EXPECT_EQ (jobs[0].name, "call.wav");
        EXPECT_TRUE (jobs[0].path.isEmpty());
        EXPECT_FALSE (ClipSync::needsProgressWindow (jobs));

        ASSERT_TRUE (ClipSync::render (jobs, s.session.getSampleRate(), {}));
        EXPECT_EQ (ClipSync::apply (s.session, jobs), juce::StringArray ("call.wav"));
        // Apply has noted the document's current layout in the source, so the document gives no
        // job although it is still modified.
        EXPECT_TRUE (collectLive (s).empty()) << "a second switch renders nothing";
    }
    {
        SCOPED_TRACE ("a document edited down to nothing is skipped");
        LinkedSession s;
        cutOut (*s.doc, 0, docLength);
        EXPECT_TRUE (collectLive (s).empty());
    }
    {
        SCOPED_TRACE ("a session without clips has no jobs");
        LinkedSession s;
        s.session.deleteClip (s.whole);
        s.session.deleteClip (s.trimmed);
        cutOut (*s.doc, 0, 100);
        EXPECT_TRUE (collectLive (s).empty());
    }
    {
        SCOPED_TRACE ("a just saved document re-points its sources even in step");
        LinkedSession s;
        const juce::File saved ("/tmp/call.wav");
        // The document is unmodified, so without the saved file this list would be empty, as in
        // the first block. The job's path is what later re-points the source.
        auto jobs = collectLive (s, &saved);
        ASSERT_EQ (jobs.size(), 1u);
        EXPECT_EQ (jobs[0].path, saved.getFullPathName());
    }
}

TEST (ClipSync, ApplyFitsClipsAndLinksSources)
{
    LinkedSession s;
    const auto source = s.session.findClip (s.whole)->source;
    cutOut (*s.doc, 0, 25000); // 15,000 samples remain

    auto jobs = collectLive (s);
    ASSERT_TRUE (ClipSync::render (jobs, s.session.getSampleRate(), {}));
    ClipSync::apply (s.session, jobs);

    // The clips are looked up by id after apply, not held across it; the source is held, to show
    // that the same object was updated.
    const auto* whole = s.session.findClip (s.whole);
    const auto* trimmed = s.session.findClip (s.trimmed);
    EXPECT_EQ (whole->length, 15000) << "the whole clip takes the new length";
    EXPECT_EQ (whole->offset, 0);
    // Offset 30000 lies past the 15,000 samples left, so it moves to the last one, 14,999, where
    // only one sample remains to play.
    EXPECT_EQ (trimmed->offset, 14999) << "clamped into the shorter source";
    EXPECT_EQ (trimmed->length, 1);
    EXPECT_FLOAT_EQ (sampleAt (source->store, 0, 0), sampleAt (s.store, 0, 25000));
    EXPECT_EQ (source->docId, s.doc->getId());
    // Compares the layout object, not its contents: a new layout from a later edit will no longer
    // match.
    EXPECT_EQ (source->layoutSeen.lock(), s.doc->getLayout());
    EXPECT_TRUE (source->edited) << "its audio differs from its file now";

    // Saving the document as a whole re-points the source and clears the flag.
    const juce::File saved ("/tmp/call-new.wav");
    // The name differs from the path the source already has, so the new value can only come from
    // the saved file passed here.
    auto saveJobs = ClipSync::collect (s.session, { s.doc.get() }, 0, &saved);
    ASSERT_EQ (saveJobs.size(), 1u);
    ASSERT_TRUE (ClipSync::render (saveJobs, s.session.getSampleRate(), {}));
    ClipSync::apply (s.session, saveJobs);
    EXPECT_EQ (source->file, saved.getFullPathName());
    EXPECT_FALSE (source->edited);
}

TEST (ClipSync, AnUndoBackToTheSavedAudioReachesTheClips)
{
    // Runs one whole pass and returns its number of jobs. Render must also succeed on an empty
    // list, since some passes below have nothing to do.
    const auto sync = [] (LinkedSession& s, const std::vector<const AudioDocument*>& documents) {
        auto jobs = ClipSync::collect (s.session, documents, 0, nullptr);
        EXPECT_TRUE (ClipSync::render (jobs, s.session.getSampleRate(), {}));
        ClipSync::apply (s.session, jobs);
        return jobs.size();
    };

    {
        SCOPED_TRACE ("the document's own clips follow the undo");
        LinkedSession s;
        const auto source = s.session.findClip (s.whole)->source;
        // Uses the document's own edit instead of cutOut, because the test needs an undo step to
        // go back through.
        s.doc->deleteRange (0, 25000);
        ASSERT_EQ (sync (s, { s.doc.get() }), 1u);
        ASSERT_EQ (source->store->length, 15000);
        ASSERT_TRUE (source->edited);

        s.doc->undo();
        ASSERT_FALSE (s.doc->isModified()) << "back at the saved audio";
        // An unmodified document still gives a job here: the source last took the shortened
        // layout, so the modified flag alone can't decide what to collect.
        EXPECT_EQ (sync (s, { s.doc.get() }), 1u);
        EXPECT_EQ (source->store.get(), s.store.get()) << "the file's audio again";
        EXPECT_EQ (s.session.findClip (s.whole)->length, docLength);
        EXPECT_FALSE (source->edited) << "in step with its file: a session save needs no copy";
        EXPECT_EQ (sync (s, { s.doc.get() }), 0u) << "nothing more to do";
    }
    {
        SCOPED_TRACE ("another unmodified copy of the file leaves the edited clips alone");
        LinkedSession s;
        const auto source = s.session.findClip (s.whole)->source;
        s.doc->deleteRange (0, 25000);
        ASSERT_EQ (sync (s, { s.doc.get() }), 1u);

        // Same path and audio but another document, while the source is linked to the first one.
        // Matching by path alone would overwrite the edited clips with the file's audio.
        const auto reopened = savedDocument (s.store, 44100.0, "/tmp/call.wav");
        EXPECT_EQ (sync (s, { reopened.get() }), 0u);
        EXPECT_EQ (source->store->length, 15000);
        EXPECT_TRUE (source->edited);
    }
}

TEST (ClipSync, AFailedJobStopsTheRest)
{
    LinkedSession first, second;
    cutOut (*first.doc, 0, 100);
    cutOut (*second.doc, 0, 200);
    auto jobs = collectLive (first);
    auto more = collectLive (second);
    jobs.insert (jobs.end(), more.begin(), more.end());
    ASSERT_EQ (jobs.size(), 2u);

    int calls = 0;
    // The first report makes calls 1, and 1 < 1 is false, so the render is cancelled within the
    // first job.
    EXPECT_FALSE (ClipSync::render (jobs, 44100.0, [&calls] (float) { return ++calls < 1; }));
    EXPECT_EQ (jobs[0].result, nullptr);
    EXPECT_EQ (jobs[1].result, nullptr) << "later jobs are not rendered";
}
