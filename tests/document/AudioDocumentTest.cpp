/*
 * Drives AudioDocument objects through loading, clearing, swapping, reading, inserting and rate
 * conversion, and checks what each operation keeps and what it resets. Expected audio is written
 * with uniqueSample: after a two-channel loadTagged, channel 0 holds uniqueSample (1, i) and
 * channel 1 the negative of uniqueSample (2, i), so swapped channels show up. Change messages are
 * counted by a listener that has to deliver the document's pending messages itself. The last test
 * replaces the layout on one thread while another thread reads it.
 */
#include "DocumentFixtures.h"

#include <atomic>
#include <thread>

using namespace wavelot::test;

namespace
{
// Listens for exactly as long as it lives. Declare it after the document it watches: its
// destructor still calls into that document, so it has to be destroyed first.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (AudioDocument& d) : doc (d) { doc.addChangeListener (this); }
    ~ChangeCounter() override { doc.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers what is pending and answers how many messages arrived. */
    int take()
    {
        // JUCE change messages arrive asynchronously, so without this call the count would still
        // be 0 right after an edit.
        doc.dispatchPendingMessages();
        return std::exchange (count, 0);
    }

    AudioDocument& doc;
    int count = 0;
};
} // namespace

TEST (AudioDocument, ANewDocumentIsEmptyAndNotLoaded)
{
    AudioDocument doc;
    EXPECT_EQ (doc.getId().length(), 32);
    EXPECT_TRUE (doc.getId().containsOnly ("0123456789abcdef"));
    EXPECT_NE (AudioDocument().getId(), doc.getId());
    EXPECT_FALSE (doc.isLoaded());
    EXPECT_EQ (doc.getLength(), 0);
    EXPECT_EQ (doc.getNumChannels(), 2);
    EXPECT_EQ (doc.getSampleRate(), 44100.0);
    EXPECT_EQ (doc.getSourceBits(), 16);
    // The edit channels form a bit mask: 1 is left, 2 is right, 3 is both.
    EXPECT_EQ (doc.getEditChannels(), 3);
    EXPECT_FALSE (doc.isModified());
    EXPECT_FALSE (doc.canUndo());
}

TEST (AudioDocument, LoadingAStoreStartsAFreshDocument)
{
    AudioDocument doc;
    loadTagged (doc, 2, 1000);
    doc.setCues ({ { 5, "x" } });
    // addCue records an undo step, which setCues does not, so the old document has a history for
    // loadStore to drop.
    doc.addCue (10);
    doc.setVerticalZoom (4);
    doc.setUntitledName ("Recording");
    const auto oldId = doc.getId();

    auto mono = makeTaggedStore (9, 1, 300);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("call.wav");
    doc.loadStore (mono, 8000.0, 24, file, true);

    EXPECT_TRUE (doc.isLoaded());
    EXPECT_TRUE (doc.isModified());
    EXPECT_EQ (doc.getNumChannels(), 1);
    EXPECT_EQ (doc.getLength(), 300);
    EXPECT_EQ (doc.getSampleRate(), 8000.0);
    EXPECT_EQ (doc.getSourceBits(), 24);
    EXPECT_EQ (doc.getFile(), file);
    EXPECT_NE (doc.getId(), oldId);
    EXPECT_TRUE (doc.getUntitledName().isEmpty());
    EXPECT_TRUE (doc.getCues().empty());
    EXPECT_FALSE (doc.canUndo());
    EXPECT_EQ (doc.getVerticalZoom(), 0);
    EXPECT_EQ (doc.getViewStart(), 0);
    EXPECT_EQ (doc.getViewEnd(), 300);

    // The channel count goes back to 2 here, although the document loaded just before was mono.
    doc.loadStore (nullptr, 44100.0, 16, {}, false);
    EXPECT_TRUE (doc.isLoaded()) << "no store gives a loaded document of length 0";
    EXPECT_EQ (doc.getLength(), 0);
    EXPECT_EQ (doc.getNumChannels(), 2);
}

TEST (AudioDocument, ClearKeepsRateAndChannelsButNothingElse)
{
    AudioDocument doc;
    // Rate, channel count and bits all differ from those of a new document (44100, 2 and 16), so a
    // clear() that reset them would be noticed.
    doc.loadStore (makeTaggedStore (1, 1, 500), 22050.0, 8, {}, true);
    doc.addCue (100);
    doc.setVerticalZoom (2);
    const auto oldId = doc.getId();

    doc.clear();
    EXPECT_FALSE (doc.isLoaded());
    EXPECT_FALSE (doc.isModified());
    EXPECT_EQ (doc.getLength(), 0);
    EXPECT_NE (doc.getId(), oldId);
    EXPECT_TRUE (doc.getCues().empty());
    EXPECT_FALSE (doc.canUndo());
    EXPECT_EQ (doc.getSampleRate(), 22050.0);
    EXPECT_EQ (doc.getNumChannels(), 1);
    EXPECT_EQ (doc.getSourceBits(), 8);
    // The zoom survives as well, whereas loadStore sets it back to 0.
    EXPECT_EQ (doc.getVerticalZoom(), 2);
}

TEST (AudioDocument, SwappingTwiceRestoresBothDocuments)
{
    AudioDocument a, b;
    loadTagged (a, 2, 1000, 1);
    a.deleteRange (0, 10);
    a.addCue (50);
    a.setVerticalZoom (3);
    a.setUntitledName ("Untitled 1");
    b.loadStore (makeTaggedStore (7, 1, 400), 48000.0, 24, {}, false);
    b.setSelection (10, 20);
    b.setEditChannels (1);

    const auto stateA = DocumentState::of (a), stateB = DocumentState::of (b);

    a.swapWith (b);
    // Compares the layout objects, not their audio: the swap has to hand over the very layout that
    // b held.
    EXPECT_EQ (a.getLayout(), stateB.layout);
    EXPECT_EQ (a.getNumChannels(), 1);
    EXPECT_EQ (a.getVerticalZoom(), 0);
    EXPECT_EQ (b.getUndoNames(), stateA.undoNames);

    a.swapWith (b);
    expectSameState (DocumentState::of (a), stateA);
    expectSameState (DocumentState::of (b), stateB);

    // Swapping a document with itself must not lose anything.
    a.swapWith (a);
    expectSameState (DocumentState::of (a), stateA);
}

TEST (AudioDocument, ReadingRangesAndCues)
{
    AudioDocument doc;
    loadTagged (doc, 2, 1000);

    // A range that starts behind the 1000 samples gives an empty buffer that still has the
    // document's channel count.
    auto tail = doc.readRange (2000, 3000);
    EXPECT_EQ (tail.getNumChannels(), 2);
    EXPECT_EQ (tail.getNumSamples(), 0);

    // The range is clipped to [0, 10), so the result has 10 samples rather than 60 and its index 0
    // is sample 0 of the document.
    auto part = doc.readRange (-50, 10);
    ASSERT_EQ (part.getNumSamples(), 10);
    EXPECT_EQ (part.getSample (0, 0), uniqueSample (1, 0));
    EXPECT_EQ (part.getSample (1, 9), -uniqueSample (2, 9));

    EXPECT_EQ (doc.copySelectionOrAll().getNumSamples(), 1000);
    doc.setSelectionStart (100);
    doc.setSelectionEnd (150);
    EXPECT_EQ (doc.copySelectionOrAll().getNumSamples(), 50);

    doc.setCues ({ { 100, "a" }, { 200, "b" }, { 300, "c" } });
    // Both searches skip a cue at the given position: from 200 the next is index 2 (at 300) and
    // the previous index 0 (at 100). -1 means there is none on that side.
    EXPECT_EQ (doc.nextCueIndex (200), 2);
    EXPECT_EQ (doc.previousCueIndex (200), 0);
    EXPECT_EQ (doc.nextCueIndex (300), -1);
    EXPECT_EQ (doc.previousCueIndex (100), -1);
    EXPECT_EQ (doc.nextCueIndex (-5), 0);
}

TEST (AudioDocument, InsertingABufferLoadsAnEmptyDocument)
{
    AudioDocument doc;
    doc.setSampleRate (48000.0);
    juce::AudioBuffer<float> take (1, 300);
    for (int i = 0; i < 300; ++i)
        take.setSample (0, i, uniqueSample (3, i));

    juce::String error;
    // The position 123 has no effect in an empty document: the 300 samples begin at 0, as the
    // check of sample 299 below shows.
    ASSERT_TRUE (doc.insertBuffer (take, 123, error)) << error;
    EXPECT_TRUE (doc.isLoaded());
    EXPECT_TRUE (doc.isModified());
    EXPECT_EQ (doc.getSourceBits(), 24);
    EXPECT_EQ (doc.getSampleRate(), 48000.0);
    // The first material counts as loading, not as an edit, so there is no step back to the empty
    // document.
    EXPECT_FALSE (doc.canUndo());
    EXPECT_EQ (doc.getNumChannels(), 2);
    EXPECT_EQ (channelSamples (doc, 1)[299], uniqueSample (3, 299)) << "a mono take fills both channels";
}

TEST (AudioDocument, InsertingStereoIntoMonoAveragesAndSilentBuffersGiveSilence)
{
    AudioDocument doc;
    loadTagged (doc, 1, 100);
    juce::AudioBuffer<float> take (2, 10);
    for (int i = 0; i < 10; ++i)
    {
        take.setSample (0, i, 0.5f);
        take.setSample (1, i, 0.25f);
    }

    juce::String error;
    // The 10 new samples occupy [50, 60), so sample 55 is one of them: (0.5 + 0.25) / 2 = 0.375,
    // which a float holds exactly.
    ASSERT_TRUE (doc.insertBuffer (take, 50, error));
    EXPECT_EQ (channelSamples (doc, 0)[55], 0.375f);

    take.clear(); // marked silent
    ASSERT_TRUE (doc.insertBuffer (take, 0, error));
    EXPECT_EQ (channelSamples (doc, 0)[0], 0.0f);
    EXPECT_EQ (doc.getLength(), 120);
}

TEST (AudioDocument, ConvertingTheRateRoundsCuesHalfAwayFromZero)
{
    AudioDocument doc;
    loadTagged (doc, 2, 5000);
    doc.setCues ({ { 3, "a" }, { 1001, "b" }, { 1002, "c" }, { 4001, "d" } });
    // Going from 44100 to 22050 Hz halves each position: 3 becomes 1.5 and then 2, 1001 becomes
    // 500.5 and then 501, 4001 becomes 2000.5 and then 2001. Rounding halves to even would give
    // 500 and 2000 instead. Cues b and c both land on 501 and both stay.
    doc.convertSampleType (makeTaggedStore (4, 2, 2500), 22050.0, 2);
    EXPECT_EQ (cuesOf (doc), (CueList { { 2, "a" }, { 501, "b" }, { 501, "c" }, { 2001, "d" } }));
    EXPECT_EQ (doc.getViewEnd(), 2500);
}

TEST (AudioDocument, EditsAnnounceThemselvesAndNoOpsStayQuiet)
{
    AudioDocument doc;
    loadTagged (doc, 2, 1000);
    ChangeCounter changes (doc);
    // Starts the count from 0 in case the set-up left a message pending.
    changes.take();

    doc.deleteRange (10, 20);
    EXPECT_EQ (changes.take(), 1);
    doc.addCue (5);
    EXPECT_EQ (changes.take(), 1);
    doc.undo();
    doc.undo();
    EXPECT_EQ (changes.take(), 1) << "messages in a row may arrive as one";

    // A backwards range, a cue index that does not exist and an empty undo history change nothing,
    // so they must not send a message either.
    doc.deleteRange (20, 10);
    doc.renameCue (7, "x");
    doc.undo(); // nothing left to undo
    EXPECT_EQ (changes.take(), 0);
}

TEST (AudioDocument, AnotherThreadAlwaysReadsAWholeLayout)
{
    // Two layouts whose every sample says which one it came from: a reader
    // that ever sees a mixture, or a freed layout, fails.
    AudioDocument doc;
    juce::AudioBuffer<float> ones (1, 4096), twos (1, 4096);
    juce::FloatVectorOperations::fill (ones.getWritePointer (0), 1.0f, 4096);
    juce::FloatVectorOperations::fill (twos.getWritePointer (0), 2.0f, 4096);
    auto first = makeLayout ({ { storeFromBuffer (ones), 0, 4096 } });
    // Shorter than the first layout, but still longer than the 512 samples the reader takes.
    auto second = makeLayout ({ { storeFromBuffer (twos), 0, 2048 } });
    doc.setLayout (first);

    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::thread reader ([&] {
        std::vector<float> block (512);
        while (! stop)
        {
            // Fetched once per round and kept for the whole read, so the block comes from a single
            // layout even if setLayout replaces the document's layout meanwhile.
            auto layout = doc.getLayout();
            layout->read (0, 0, 512, block.data());
            if (block.front() != block.back() || (block.front() != 1.0f && block.front() != 2.0f))
                ++bad;
        }
    });

    // Round 0 sets the second layout because the first is already in place, so every round really
    // exchanges them.
    for (int i = 0; i < 20000; ++i)
        doc.setLayout ((i & 1) != 0 ? first : second);

    // The reader loops until this is set, so it has to come before join(), and bad is final only
    // after join().
    stop = true;
    reader.join();
    EXPECT_EQ (bad, 0);
}
