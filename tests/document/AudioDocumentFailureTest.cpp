/*
 * Checks that an edit which can't be carried out returns false with the right message and leaves
 * the document untouched. Three causes are forced: a store that can't be written, a range too long
 * for one buffer, and an allocation that fails. The in-process tests follow one pattern: take a
 * DocumentState, run the edit under the forced condition, then compare the states. The disk tests
 * also count raw files, since a failed edit must not leave a store behind. The allocation test
 * runs in a child process and reports through its exit code.
 */
#include "DocumentFixtures.h"

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wavelot::test;

namespace
{
using Edit = std::function<bool (AudioDocument&, juce::String&)>;

juce::AudioBuffer<float> halfScale (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, length);
    return buffer;
}

/** A stereo document of a few thousand samples with cues, a selection on the
    left channel only, a pending undo name and an undo step already made. */
void prepare (AudioDocument& doc)
{
    loadTagged (doc, 2, 6000);
    doc.addCue (1000);
    doc.addCue (4000);
    doc.setSelectionStart (500);
    doc.setSelectionEnd (2500);
    doc.setCursor (700);
    // With one channel being edited, deleteSelection can't simply drop a stretch of both channels,
    // which is why it is listed among the edits that write a store.
    doc.setEditChannels (1);
    doc.setViewStart (100);
    doc.setViewEnd (3000);
    // Comes last, so that a modified mark left by the calls above doesn't end up in the state the
    // tests compare.
    doc.setModified (false);
}

/** The layout of count pieces that each hold the whole store: far more
    audio than could ever be read into memory, at no cost in disk space. */
LayoutPtr repeatedLayout (const SampleStorePtr& store, int count)
{
    // Each piece points at the same store, so memory grows by one small entry per piece: 128
    // pieces of a store of 2^20 samples make a layout of 2^27.
    Layout::SegmentList pieces;
    for (int i = 0; i < count; ++i)
        pieces.push_back ({ store, 0, store->length });
    return makeLayout (std::move (pieces));
}

// Each edit has to write new samples, so a full disk can stop it. The ranges fit the document made
// by prepare(): 6000 samples with 500 to 2500 selected.
const std::pair<const char*, Edit> storeWritingEdits[] = {
    { "replaceChannels", [] (AudioDocument& d, juce::String& e) { return d.replaceChannels (500, 2500, 2, halfScale (1, 2000), e); } },
    { "processSelection", [] (AudioDocument& d, juce::String& e) {
          return d.processSelection ([] (juce::AudioBuffer<float>& b, double) { b.applyGain (0.5f); return true; }, e); } },
    { "deleteSelection on one channel", [] (AudioDocument& d, juce::String& e) { return d.deleteSelection (e); } },
    { "insertBuffer", [] (AudioDocument& d, juce::String& e) { return d.insertBuffer (halfScale (2, 3000), 100, e); } },
    { "applyAutoEdit", [] (AudioDocument& d, juce::String& e) {
          return d.applyAutoEdit ({ { 100, 900, -100.0f, false } }, { { 3000, 3500 } }, e); } },
};
} // namespace

TEST (AudioDocumentFailure, AFullDiskLeavesTheDocumentExactlyAsItWas)
{
    for (auto& [what, edit] : storeWritingEdits)
    {
        SCOPED_TRACE (what);
        AudioDocument doc;
        prepare (doc);
        const auto before = DocumentState::of (doc);
        const int files = rawFileCount();

        juce::String error;
        {
            // The limit of zero bytes ends with this block, so the same edit can be tried again
            // below with room to write.
            ScopedStoreWriteLimit full (0);
            EXPECT_FALSE (edit (doc, error));
        }

        EXPECT_EQ (error, AudioDocument::diskFullMessage);
        expectSameState (DocumentState::of (doc), before);
        EXPECT_EQ (rawFileCount(), files) << "no half-written store is left";

        // The same edit works once there is room again.
        EXPECT_TRUE (edit (doc, error)) << error;
        // Exactly one step more than before: the failed attempt added none and the second added
        // its own.
        EXPECT_EQ (doc.getUndoNames().size(), before.undoNames.size() + 1);
    }
}

TEST (AudioDocumentFailure, AFullDiskNeverLoadsAnEmptyDocument)
{
    AudioDocument doc;
    const auto before = DocumentState::of (doc);
    juce::String error;
    {
        ScopedStoreWriteLimit full (0);
        // Inserting into an empty document would load it, so a failed write must leave it
        // unloaded, not loaded with no audio.
        EXPECT_FALSE (doc.insertBuffer (halfScale (2, 1000), 0, error));
    }
    EXPECT_EQ (error, AudioDocument::diskFullMessage);
    expectSameState (DocumentState::of (doc), before);
    EXPECT_FALSE (doc.isLoaded());
}

TEST (AudioDocumentFailure, AutoEditAppliesNothingWhenAnyLevelEditCannotBeWritten)
{
    // The disk fills up after the first edit is written: the bleep that
    // follows must not be dropped while the step claims the edit was applied.
    AudioDocument doc;
    prepare (doc);
    const auto before = DocumentState::of (doc);
    const int files = rawFileCount();

    juce::String error;
    {
        // The first edit covers samples 100 to 900: 800 samples of 2 channels at 4 bytes are 6400
        // bytes, the whole allowance. The bleep's 400 samples would need another 3200, so the
        // second write fails.
        ScopedStoreWriteLimit roomForOne (800 * 2 * 4);
        EXPECT_FALSE (doc.applyAutoEdit ({ { 100, 900, -12.0f, false }, { 2000, 2400, 0.0f, true } }, { { 3000, 3500 } }, error));
    }

    EXPECT_EQ (error, AudioDocument::diskFullMessage);
    expectSameState (DocumentState::of (doc), before);
    EXPECT_EQ (rawFileCount(), files) << "the first edit's store went with the failed edit";
}

TEST (AudioDocumentFailure, RangesTooLongForOneBufferAreRefused)
{
    // 2049 pieces of 2^20 samples: just over 2^31 - 1 samples.
    AudioDocument doc;
    prepare (doc);
    const auto store = makeTaggedStore (1, 2, 1 << 20);
    // 2049 times 2^20 is 2148532224 samples, while a 32-bit int ends at 2147483647. The selection
    // is set afterwards because it has to span the new length.
    doc.setLayout (repeatedLayout (store, 2049));
    ASSERT_GT (doc.getLength(), AudioDocument::maxBufferLength);
    doc.setSelectionStart (0);
    doc.setSelectionEnd (doc.getLength());

    const auto before = DocumentState::of (doc, false);
    // Set by the callback below if it is ever called, which would mean that some shortened range
    // had been processed.
    bool processed = false;

    const std::pair<const char*, Edit> edits[] = {
        { "replaceChannels", [] (AudioDocument& d, juce::String& e) { return d.replaceChannels (0, d.getLength(), 3, halfScale (2, 10), e); } },
        { "processSelection", [&processed] (AudioDocument& d, juce::String& e) {
              return d.processSelection ([&processed] (juce::AudioBuffer<float>&, double) { processed = true; return true; }, e); } },
        { "deleteSelection on one channel", [] (AudioDocument& d, juce::String& e) { return d.deleteSelection (e); } },
        { "applyAutoEdit", [] (AudioDocument& d, juce::String& e) { return d.applyAutoEdit ({ { 0, d.getLength(), 0.0f, true } }, {}, e); } },
    };

    // One document serves all the edits, because each refusal must leave it as it was; a change
    // made by one would show up in the comparison.
    for (auto& [what, edit] : edits)
    {
        SCOPED_TRACE (what);
        juce::String error;
        EXPECT_FALSE (edit (doc, error));
        EXPECT_EQ (error, AudioDocument::rangeTooLongMessage);
        expectSameState (DocumentState::of (doc, false), before);
    }

    EXPECT_FALSE (processed) << "the function never ran on a cut-down range";
}

TEST (AudioDocumentFailure, AFailedAllocationBecomesAMessage)
{
    // A gigabyte of work buffer under an address-space limit: the allocation
    // fails for certain. Run in a child so the limit stays there.
    const auto store = makeTaggedStore (1, 2, 1 << 20);
    // The child inherits the finished store. Lowering the hard limit can't normally be undone, so
    // doing it in this process would affect the tests that follow.
    const pid_t pid = fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        // A failed check in the child wouldn't reach the parent's test results, so the outcomes
        // are gathered here and handed over as the exit code.
        bool ok = true;
        {
            AudioDocument doc;
            doc.loadStore (store, 44100.0, 16, {}, false);
            doc.setLayout (repeatedLayout (store, 128)); // 2^27 samples per channel
            const auto layout = doc.getLayout();

            // The first number in statm is the process's whole address space in pages, which is
            // what RLIMIT_AS limits. If it can't be read, pages stays 0 and the limit is just the
            // 256 MiB.
            long pages = 0;
            if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
            {
                if (std::fscanf (statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose (statm);
            }
            const auto used = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE);
            // Leaves 256 MiB above current use. Two channels of 2^27 floats need 1 GiB and even
            // one channel needs 512 MiB, so neither edit can get its buffer.
            rlimit limit { used + (256u << 20), used + (256u << 20) };
            setrlimit (RLIMIT_AS, &limit);

            juce::String error;
            ok &= ! doc.processSelection ([] (juce::AudioBuffer<float>&, double) { return true; }, error);
            ok &= error == AudioDocument::outOfMemoryMessage;
            ok &= ! doc.replaceChannels (0, doc.getLength(), 1, juce::AudioBuffer<float> (1, 16), error);
            ok &= error == AudioDocument::outOfMemoryMessage;
            // The very same layout object and no undo step: the failed edits didn't even swap in
            // an equal copy.
            ok &= doc.getLayout() == layout && ! doc.canUndo();
        }
        // _exit ends the child at once, without running the exit handlers and static destructors
        // it shares with the parent's test run.
        _exit (ok ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    // The exit code means something only after a normal exit; a child ended by a signal, as after
    // an abort, fails here.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
}
