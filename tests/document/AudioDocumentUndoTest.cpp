/*
 * Checks the undo history of AudioDocument: what each edit records, what undo and redo bring back,
 * and how the modified mark follows. The main test is a table of edits, each run on a freshly
 * prepared document and compared by DocumentState snapshots taken before and after it. A second
 * table holds edits that must leave the state and the history alone. The remaining tests cover the
 * limit of the history, the order of step names, the fitting of the view, the arithmetic of cue
 * positions and the saved state.
 */
#include "DocumentFixtures.h"

#include <functional>

using namespace wavelot::test;

namespace
{
using Cues = CueList;

/** What an undo step puts back (the view is fitted afterwards, not restored). */
void expectSameStep (const DocumentState& a, const DocumentState& b)
{
    EXPECT_EQ (a.samples, b.samples) << "samples";
    // The same layout object has to come back, not merely one with equal audio: a step keeps the
    // old layout instead of rebuilding it.
    EXPECT_EQ (a.layout, b.layout) << "layout object";
    EXPECT_EQ (a.cues, b.cues) << "cues";
    EXPECT_EQ (a.cursor, b.cursor) << "cursor";
    EXPECT_EQ (a.selStart, b.selStart) << "selStart";
    EXPECT_EQ (a.selEnd, b.selEnd) << "selEnd";
    EXPECT_EQ (a.editChannels, b.editChannels) << "editChannels";
    EXPECT_EQ (a.channels, b.channels) << "channels";
    EXPECT_EQ (a.rate, b.rate) << "rate";
}

/** 10,000 stereo samples at 44100 Hz with cues A, B, C at 1000, 5000 and
    8000, a selection [2000, 4000), the cursor at 3000, the view [2000, 6000). */
void prepare (AudioDocument& doc)
{
    loadTagged (doc, 2, 10000);
    // Neither setCues nor the setters below may record a step, since the table test expects
    // "Earlier step" to be the oldest name in the history.
    doc.setCues ({ { 1000, "A" }, { 5000, "B" }, { 8000, "C" } });
    doc.setSelectionStart (2000);
    doc.setSelectionEnd (4000);
    // The cursor lies inside the selection but on neither edge, so a test can tell whether an edit
    // moved it to the start, to the end or not at all.
    doc.setCursor (3000);
    doc.setViewStart (2000);
    doc.setViewEnd (6000);
}

juce::AudioBuffer<float> constantBuffer (int channels, int length, float value)
{
    // This constructor leaves the samples uninitialised, so every channel has to be filled before
    // the buffer is used.
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, length);
    return buffer;
}

using Step = std::function<void (AudioDocument&)>;

// One row of the edit table. The members after edit describe the document expected right after the
// edit. The rows are initialised by position, so a new member belongs at the end with a default
// value, or every row has to change.
struct EditCase
{
    const char* name;
    // Its effects are part of the state that undo has to return to, because the snapshot is taken
    // after it has run.
    Step setup; // changes made directly before the edit, not part of it
    Step edit;
    // Expected as the newest undo name after the edit and as the only redo name after undo.
    const char* stepName;
    juce::int64 length;
    Cues cues;
    juce::int64 selStart, selEnd, cursor;
    // The mask expected after the edit: 1 left, 2 right, 3 both. Edits that change the length of
    // the whole audio, such as trim and delete, end with 3.
    int editChannels;
    // May be left out of a row. The loop tests it first, because calling an empty std::function
    // throws.
    std::function<void (const AudioDocument&)> checkAudio = {};
};

// The callers write the edit and its error string as two arguments of one call. The order in which
// arguments are evaluated is not fixed, so error must stay a reference: a copy could be made
// before the edit has filled it.
bool mustSucceed (bool ok, const juce::String& error)
{
    EXPECT_TRUE (ok) << error;
    return ok;
}
} // namespace

TEST (AudioDocumentUndo, EveryEditIsOneStepThatUndoAndRedoMoveExactly)
{
    const auto other = makeTaggedStore (20, 2, 3000);
    const float left2500 = uniqueSample (1, 2500);
    const float right2500 = -uniqueSample (2, 2500);

    // Positions in the rows follow from half-open ranges. Trimming to [2000, 6000) moves B from
    // 5000 to 3000 and drops the cues outside. Deleting [4000, 5000) keeps B, which sits at the
    // end of the range, and moves it to 4000. Replacing [4000, 6000) by 500 samples would leave B
    // 1000 samples into material that is too short, so it goes to the last new sample, 4499, while
    // C moves back by 1500 to 6500. Converting to half the rate halves every position.
    const EditCase cases[] = {
        { "trim", nullptr, [] (AudioDocument& d) { d.trim (2000, 6000); },
          "Trim", 4000, { { 3000, "B" } }, 0, 0, 0, 3 },
        { "trim keeps a cue at from and drops one at to", nullptr, [] (AudioDocument& d) { d.trim (1000, 8000); },
          "Trim", 7000, { { 0, "A" }, { 4000, "B" } }, 0, 0, 0, 3 },
        { "delete moves a cue at the range end to its start", nullptr, [] (AudioDocument& d) { d.deleteRange (4000, 5000); },
          "Delete", 9000, { { 1000, "A" }, { 4000, "B" }, { 7000, "C" } }, 4000, 4000, 4000, 3 },
        { "delete drops a cue inside", nullptr, [] (AudioDocument& d) { d.deleteRange (900, 1100); },
          "Delete", 9800, { { 4800, "B" }, { 7800, "C" } }, 900, 900, 900, 3 },
        { "delete clamps to the audio", nullptr, [] (AudioDocument& d) { d.deleteRange (9000, 20000); },
          "Delete", 9000, { { 1000, "A" }, { 5000, "B" }, { 8000, "C" } }, 9000, 9000, 9000, 3 },
        { "delete selection", nullptr, [] (AudioDocument& d) { juce::String e; mustSucceed (d.deleteSelection (e), e); },
          "Delete", 8000, { { 1000, "A" }, { 3000, "B" }, { 6000, "C" } }, 2000, 2000, 2000, 3 },
        { "cut names its step", nullptr, [] (AudioDocument& d) { juce::String e; mustSucceed (d.deleteSelection (e, "Cut"), e); },
          "Cut", 8000, { { 1000, "A" }, { 3000, "B" }, { 6000, "C" } }, 2000, 2000, 2000, 3 },
        { "delete on the left channel only silences it", [] (AudioDocument& d) { d.setEditChannels (1); },
          [] (AudioDocument& d) { juce::String e; mustSucceed (d.deleteSelection (e), e); },
          "Replace", 10000, { { 1000, "A" }, { 5000, "B" }, { 8000, "C" } }, 2000, 4000, 2000, 1,
          [&] (const AudioDocument& d) {
              // With one channel selected, nothing can be cut out without shifting the channels
              // against each other, so the selection is silenced, the length stays at 10000 and
              // the step is called "Replace".
              auto left = channelSamples (d, 0), right = channelSamples (d, 1);
              // Samples 1999 and 4000 are the neighbours of the selection [2000, 4000) and have to
              // stay as they were.
              EXPECT_EQ (left[1999], uniqueSample (1, 1999));
              EXPECT_EQ (left[2000], 0.0f);
              EXPECT_EQ (left[3999], 0.0f);
              EXPECT_EQ (left[4000], uniqueSample (1, 4000));
              EXPECT_EQ (right[2500], right2500);
          } },
        { "replace by shorter material keeps an inside cue on the new audio", [] (AudioDocument& d) { d.setEditChannels (2); },
          [other] (AudioDocument& d) { d.replaceRange (4000, 6000, { { other, 0, 500 } }); },
          "Replace", 8500, { { 1000, "A" }, { 4499, "B" }, { 6500, "C" } }, 4000, 4500, 4000, 2 },
        { "paste over a selection of the same length", nullptr,
          [other] (AudioDocument& d) { d.replaceRange (2000, 4000, { { other, 100, 2000 } }, "Paste"); },
          "Paste", 10000, { { 1000, "A" }, { 5000, "B" }, { 8000, "C" } }, 2000, 4000, 2000, 3,
          [] (const AudioDocument& d) { EXPECT_EQ (channelSamples (d, 0)[2000], uniqueSample (20, 100)); } },
        { "insert at a cue moves it behind the material", nullptr,
          [other] (AudioDocument& d) { d.insertSegments (5000, { { other, 0, 300 } }); },
          "Insert", 10300, { { 1000, "A" }, { 5300, "B" }, { 8300, "C" } }, 5000, 5300, 5000, 3 },
        { "insert a recorded mono buffer into stereo", nullptr,
          [] (AudioDocument& d) { juce::String e; mustSucceed (d.insertBuffer (constantBuffer (1, 200, 0.25f), 8000, e), e); },
          "Insert", 10200, { { 1000, "A" }, { 5000, "B" }, { 8200, "C" } }, 8000, 8200, 8000, 3,
          [] (const AudioDocument& d) {
              // The 200 samples fill [8000, 8200) on both channels, and what used to be sample
              // 8000 follows at 8200, together with cue C.
              EXPECT_EQ (channelSamples (d, 0)[8100], 0.25f);
              EXPECT_EQ (channelSamples (d, 1)[8100], 0.25f);
              EXPECT_EQ (channelSamples (d, 0)[8200], uniqueSample (1, 8000));
          } },
        { "rewrite the right channel", nullptr,
          [] (AudioDocument& d) { juce::String e; mustSucceed (d.replaceChannels (1000, 3000, 2, constantBuffer (1, 2000, 0.5f), e), e); },
          "Replace", 10000, { { 1000, "A" }, { 5000, "B" }, { 8000, "C" } }, 1000, 3000, 1000, 3,
          [&] (const AudioDocument& d) {
              // The mask 2 passed to replaceChannels picks the right channel for this call alone;
              // the document's own edit channels stay at 3. The end is exclusive, so sample 3000
              // is untouched.
              EXPECT_EQ (channelSamples (d, 1)[2500], 0.5f);
              EXPECT_EQ (channelSamples (d, 0)[2500], left2500);
              EXPECT_EQ (channelSamples (d, 1)[3000], -uniqueSample (2, 3000));
          } },
        { "process the selection", nullptr,
          [] (AudioDocument& d) {
              juce::String e;
              mustSucceed (d.processSelection ([] (juce::AudioBuffer<float>& b, double) { b.applyGain (0.5f); return true; }, e), e);
          },
          "Replace", 10000, { { 1000, "A" }, { 5000, "B" }, { 8000, "C" } }, 2000, 4000, 2000, 3,
          [&] (const AudioDocument& d) {
              // Exact comparison works because multiplying a float by 0.5 changes only its
              // exponent.
              EXPECT_EQ (channelSamples (d, 0)[2500], left2500 * 0.5f);
              EXPECT_EQ (channelSamples (d, 1)[2500], right2500 * 0.5f);
              EXPECT_EQ (channelSamples (d, 0)[4000], uniqueSample (1, 4000));
          } },
        { "process the right channel of the selection", [] (AudioDocument& d) { d.setEditChannels (2); },
          [] (AudioDocument& d) {
              juce::String e;
              mustSucceed (d.processSelection ([] (juce::AudioBuffer<float>& b, double rate) {
                  // With only the right channel selected, the callback gets a buffer holding that
                  // channel alone, so channel 0 of the buffer is channel 1 of the document.
                  EXPECT_EQ (b.getNumChannels(), 1);
                  EXPECT_EQ (rate, 44100.0);
                  b.applyGain (2.0f);
                  return true;
              }, e), e);
          },
          "Replace", 10000, { { 1000, "A" }, { 5000, "B" }, { 8000, "C" } }, 2000, 4000, 2000, 2,
          [&] (const AudioDocument& d) {
              EXPECT_EQ (channelSamples (d, 0)[2500], left2500);
              EXPECT_EQ (channelSamples (d, 1)[2500], right2500 * 2.0f);
          } },
        { "process the whole file", [] (AudioDocument& d) { d.setSelectionEnd (d.getSelectionStart()); d.setEditChannels (1); },
          [] (AudioDocument& d) {
              juce::String e;
              // The setup collapses the selection and leaves the mask at 1. Without a selection
              // the whole file is processed, and afterwards selection and cursor are at 0 and the
              // mask is 3.
              mustSucceed (d.processSelection ([] (juce::AudioBuffer<float>& b, double) {
                  EXPECT_EQ (b.getNumChannels(), 2) << "a whole stereo file is processed on both channels";
                  b.applyGain (-1.0f);
                  return true;
              }, e), e);
          },
          "Replace", 10000, { { 1000, "A" }, { 5000, "B" }, { 8000, "C" } }, 0, 0, 0, 3,
          [&] (const AudioDocument& d) { EXPECT_EQ (channelSamples (d, 1)[2500], -right2500); } },
        { "convert the sample type", nullptr,
          [] (AudioDocument& d) { d.convertSampleType (makeTaggedStore (30, 1, 5000), 22050.0, 1); },
          "Convert Sample Type", 5000, { { 500, "A" }, { 2500, "B" }, { 4000, "C" } }, 0, 0, 0, 3,
          [] (const AudioDocument& d) { EXPECT_EQ (d.getSampleRate(), 22050.0); EXPECT_EQ (d.getNumChannels(), 1); } },
        { "add a cue", nullptr, [] (AudioDocument& d) { d.addCue (3000); },
          "Add Cue", 10000, { { 1000, "A" }, { 3000, "Cue 4" }, { 5000, "B" }, { 8000, "C" } }, 2000, 4000, 3000, 3 },
        { "rename a cue", nullptr, [] (AudioDocument& d) { d.renameCue (1, "Intro"); },
          "Rename Cue", 10000, { { 1000, "A" }, { 5000, "Intro" }, { 8000, "C" } }, 2000, 4000, 3000, 3 },
        { "remove a cue", nullptr, [] (AudioDocument& d) { d.removeCue (0); },
          "Remove Cue", 10000, { { 5000, "B" }, { 8000, "C" } }, 2000, 4000, 3000, 3 },
        { "delete silence", nullptr,
          [] (AudioDocument& d) { d.deleteRanges ({ { 7000, 7500 }, { 4000, 5000 } }); },
          "Delete Silence", 8500, { { 1000, "A" }, { 4000, "B" }, { 6500, "C" } }, 3000, 3000, 3000, 3 },
        { "auto edit with a level change and a cut", nullptr,
          [] (AudioDocument& d) {
              // The level edit [100, 600) is 500 samples long, too short for two full 10 ms fades,
              // so they meet near its middle, at sample 350. There the gain is close to -6 dB, a
              // factor of about 0.5, hence the bound of 0.6. The cut lies behind it and does not
              // shift that index. The cursor, being in front of the cut, stays at 3000 and the
              // selection collapses onto it.
              juce::String e;
              mustSucceed (d.applyAutoEdit ({ { 100, 600, -6.0f, false } }, { { 4000, 5000 } }, e, "Auto Edit (2 edits)"), e);
          },
          "Auto Edit (2 edits)", 9000, { { 1000, "A" }, { 4000, "B" }, { 7000, "C" } }, 3000, 3000, 3000, 3,
          [] (const AudioDocument& d) { EXPECT_LT (std::abs (channelSamples (d, 0)[350]), uniqueSample (1, 350) * 0.6f); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioDocument doc;
        prepare (doc);
        // Puts a known step below the one under test, so an undo that takes back too much, or an
        // edit that records two steps, shows in the names.
        doc.pushUndo ("Earlier step");
        if (c.setup)
            c.setup (doc);
        // Taken after the setup and directly before the edit, because this is the state the edit's
        // step has to restore.
        const auto before = DocumentState::of (doc);

        c.edit (doc);
        const auto after = DocumentState::of (doc);

        EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "Earlier step", c.stepName }));
        EXPECT_TRUE (doc.isModified());
        EXPECT_EQ (doc.getLength(), c.length);
        EXPECT_EQ (cuesOf (doc), c.cues);
        EXPECT_EQ (doc.getSelectionStart(), c.selStart);
        EXPECT_EQ (doc.getSelectionEnd(), c.selEnd);
        EXPECT_EQ (doc.getCursor(), c.cursor);
        EXPECT_EQ (doc.getEditChannels(), c.editChannels);
        // The table gives no exact view, but it must not reach past the audio: trimming to 4000
        // samples, for example, has to cut the prepared view that ends at 6000.
        EXPECT_LE (doc.getViewEnd(), doc.getLength());
        if (c.checkAudio)
            c.checkAudio (doc);

        doc.undo();
        expectSameStep (DocumentState::of (doc), before);
        EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "Earlier step" }));
        EXPECT_EQ (doc.getRedoNames(), juce::StringArray ({ c.stepName }));

        doc.redo();
        // This includes the layout object, so redo has to put back the stored result rather than
        // carry out the edit a second time.
        expectSameStep (DocumentState::of (doc), after);
        EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "Earlier step", c.stepName }));
        EXPECT_TRUE (doc.getRedoNames().isEmpty());
    }
}

TEST (AudioDocumentUndo, EditsThatHaveNothingToDoRecordNothing)
{
    struct Case { const char* what; Step setup, edit; };
    // The return values differ although none of these edits does anything. Inserting an empty
    // buffer and an auto edit without entries count as success. Deleting without a selection and
    // cancelled processing return false but leave the error empty, so a caller has to look at the
    // text before reporting a failure.
    const Case cases[] = {
        { "trim backwards", nullptr, [] (AudioDocument& d) { d.trim (500, 100); } },
        { "trim past the end", nullptr, [] (AudioDocument& d) { d.trim (20000, 30000); } },
        { "delete an empty range", nullptr, [] (AudioDocument& d) { d.deleteRange (300, 300); } },
        { "insert nothing", nullptr, [] (AudioDocument& d) { d.insertSegments (10, {}); } },
        { "insert only empty pieces", nullptr, [] (AudioDocument& d) { d.insertSegments (10, { { nullptr, 0, 0 } }); } },
        { "insert an empty buffer", nullptr, [] (AudioDocument& d) { juce::String e; EXPECT_TRUE (d.insertBuffer (juce::AudioBuffer<float> (2, 0), 10, e)); } },
        { "delete without a selection", [] (AudioDocument& d) { d.setSelectionEnd (d.getSelectionStart()); }, [] (AudioDocument& d) { juce::String e; EXPECT_FALSE (d.deleteSelection (e)); EXPECT_TRUE (e.isEmpty()); } },
        { "cancelled processing", nullptr, [] (AudioDocument& d) { juce::String e; EXPECT_FALSE (d.processSelection ([] (juce::AudioBuffer<float>&, double) { return false; }, e)); EXPECT_TRUE (e.isEmpty()); } },
        { "convert without a store", nullptr, [] (AudioDocument& d) { d.convertSampleType (nullptr, 8000.0, 1); } },
        { "a cue where one already is", nullptr, [] (AudioDocument& d) { d.addCue (5000); } },
        { "rename to the same name", nullptr, [] (AudioDocument& d) { d.renameCue (0, "A"); } },
        { "rename to an empty name", nullptr, [] (AudioDocument& d) { d.renameCue (0, {}); } },
        { "rename a cue that is not there", nullptr, [] (AudioDocument& d) { d.renameCue (3, "X"); } },
        { "remove a cue that is not there", nullptr, [] (AudioDocument& d) { d.removeCue (-1); } },
        { "delete no ranges", nullptr, [] (AudioDocument& d) { d.deleteRanges ({}); } },
        { "auto edit with nothing", nullptr, [] (AudioDocument& d) { juce::String e; EXPECT_TRUE (d.applyAutoEdit ({}, {}, e)); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AudioDocument doc;
        prepare (doc);
        if (c.setup)
            c.setup (doc);
        // Taken after the setup, so that collapsing the selection is not mistaken for an effect of
        // the edit.
        const auto before = DocumentState::of (doc);
        c.edit (doc);
        expectSameState (DocumentState::of (doc), before);
    }
}

TEST (AudioDocumentUndo, FiveHundredStepsAreKeptAndTheOldestGoesFirst)
{
    AudioDocument doc;
    loadTagged (doc, 1, 2000);

    // One step more than the history holds. Each cue needs a position of its own, because adding
    // one where a cue already is records nothing.
    for (int i = 0; i < 501; ++i)
    {
        doc.addCue (i, "Step " + juce::String (i));
    }

    const auto names = doc.getUndoNames();
    ASSERT_EQ (names.size(), AudioDocument::maxUndoSteps);
    // "Step 0" has been pushed out, and the list runs from oldest to newest.
    EXPECT_EQ (names[0], "Step 1");
    EXPECT_EQ (names[499], "Step 500");

    for (int i = 0; i < 500; ++i)
        doc.undo();

    EXPECT_FALSE (doc.canUndo());
    EXPECT_EQ (doc.getCues().size(), 1u) << "the first step's cue stays: that step is gone";
    EXPECT_EQ (doc.getRedoNames().size(), 500);
    // The step that redo would apply next comes first in the redo list.
    EXPECT_EQ (doc.getRedoNames()[0], "Step 1");
}

TEST (AudioDocumentUndo, NamesMoveBetweenTheStacksAndANewEditEndsRedo)
{
    AudioDocument doc;
    loadTagged (doc, 2, 5000);

    // Each pass removes 100 samples: 5000, 4900, 4800, 4700. After two undos only A is applied,
    // which gives the 4900 checked below.
    for (auto* name : { "A", "B", "C" })
    {
        doc.deleteRange (0, 100, name);
    }

    EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "A", "B", "C" }));
    doc.undo();
    doc.undo();
    EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "A" }));
    EXPECT_EQ (doc.getRedoNames(), juce::StringArray ({ "B", "C" }));
    EXPECT_EQ (doc.getLength(), 4900);

    doc.redo();
    EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (doc.getRedoNames(), juce::StringArray ({ "C" }));

    // C could still be redone here. It was made on audio without this cue, so the new edit has to
    // discard it.
    doc.addCue (10);
    EXPECT_TRUE (doc.getRedoNames().isEmpty());

    doc.undo();
    doc.undo();
    doc.undo();
    doc.undo();
    doc.undo(); // one more than there is: nothing happens
    EXPECT_EQ (doc.getLength(), 5000);
    EXPECT_FALSE (doc.canUndo());
}

TEST (AudioDocumentUndo, UndoKeepsTheViewWidthInsideTheRestoredAudio)
{
    AudioDocument doc;
    loadTagged (doc, 1, 10000);
    doc.setViewStart (1000);
    doc.setViewEnd (3000);
    // Only 1000 samples remain, fewer than the view's width of 2000, so the view becomes all of
    // the audio.
    doc.deleteRange (0, 9000);
    EXPECT_EQ (doc.getViewStart(), 0);
    EXPECT_EQ (doc.getViewEnd(), 1000) << "the view is cut to the audio";
    doc.setViewStart (200);
    doc.setViewEnd (700);

    doc.undo();
    EXPECT_EQ (doc.getViewStart(), 200);
    EXPECT_EQ (doc.getViewEnd(), 700) << "undo keeps the current view";

    // The view is 500 wide and lies far behind the 1000 samples that redo leaves. Keeping the
    // width and ending at the last sample gives [500, 1000).
    doc.setViewStart (9800);
    doc.setViewEnd (10300);
    doc.redo();
    EXPECT_EQ (doc.getViewStart(), 500);
    EXPECT_EQ (doc.getViewEnd(), 1000) << "slid back inside the audio, same width";
}

TEST (AudioDocumentUndo, ShiftCuesTable)
{
    // A cue before start stays. A cue inside [start, start + removed) keeps its position as far as
    // the new audio reaches, at most start + inserted - 1, and is dropped if nothing is inserted.
    // A cue at or behind the end of the range moves by inserted - removed. With 100, 150 and 20, b
    // stays at 100, c goes from 200 to 119, and d from 300 to 170.
    struct Case { juce::int64 start, removed, inserted; Cues expected; };
    const Case cases[] = {
        { 100, 0, 50, { { 50, "a" }, { 150, "b" }, { 250, "c" }, { 350, "d" } } },   // insertion at a cue moves it
        { 100, 100, 0, { { 50, "a" }, { 100, "c" }, { 200, "d" } } },                 // the cue at the end moves to the start
        { 100, 150, 20, { { 50, "a" }, { 100, "b" }, { 119, "c" }, { 170, "d" } } },  // inside cues stay on the new audio
        { 100, 150, 300, { { 50, "a" }, { 100, "b" }, { 200, "c" }, { 450, "d" } } }, // longer material keeps distances
        { 0, 400, 0, {} },
    };

    for (auto& c : cases)
    {
        AudioDocument doc;
        // No audio is loaded: shiftCues works on the cue positions alone and does not limit them
        // to the document's length.
        doc.setCues ({ { 50, "a" }, { 100, "b" }, { 200, "c" }, { 300, "d" } });
        doc.shiftCues (c.start, c.removed, c.inserted);
        EXPECT_EQ (cuesOf (doc), c.expected) << c.start << " " << c.removed << " " << c.inserted;
    }
}

// The modified mark follows the saved state through undo and redo: coming
// back to what the file holds clears it, leaving that state sets it.
TEST (AudioDocumentUndo, UndoBackToTheSavedStateClearsTheModifiedMark)
{
    AudioDocument doc;
    prepare (doc);
    // The saved state is the one before any recorded step, so two undos are needed to return to it
    // after the two edits below.
    doc.markSaved();
    ASSERT_FALSE (doc.isModified());

    doc.addCue (7000);
    doc.deleteRange (0, 100);
    EXPECT_TRUE (doc.isModified());

    doc.undo();
    EXPECT_TRUE (doc.isModified()) << "one step short of the saved state";
    doc.undo();
    EXPECT_FALSE (doc.isModified()) << "back at the saved state";
    doc.redo();
    EXPECT_TRUE (doc.isModified()) << "redo leaves the saved state again";

    // Saving in the middle of the history moves the saved state there.
    doc.markSaved();
    // This leads back to the state that was saved first, but only the latest markSaved counts, so
    // the document is modified.
    doc.undo();
    EXPECT_TRUE (doc.isModified());
    doc.redo();
    EXPECT_FALSE (doc.isModified());

    // A rename changes only the cues: the same audio with other cue names
    // is not the saved state.
    doc.renameCue (0, "renamed");
    EXPECT_TRUE (doc.isModified());
    doc.undo();
    EXPECT_FALSE (doc.isModified());
}

TEST (AudioDocumentUndo, ADocumentThatWasNeverSavedStaysModifiedThroughUndo)
{
    AudioDocument doc;
    prepare (doc);
    // Sets the mark without recording a step. Undoing the cue therefore empties the history
    // without reaching a saved state, and the mark has to stay.
    doc.setModified (true); // as a new recording or a paste into a new file
    doc.addCue (7000);
    doc.undo();
    EXPECT_TRUE (doc.isModified());
}
