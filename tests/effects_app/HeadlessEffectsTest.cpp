// The effect commands as the editor runs them: through the command
// dispatcher, over the services of a test run, whose jobs run at once.
#include "EffectsOverFakes.h"

#include "document/StoreWriter.h"
#include "support/MessagePump.h"
#include "support/TestDisplay.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

namespace
{
// Values run from 0.001 to 0.5 in size, positive on channel 0 and negative on the others, so no
// sample is zero and an inversion shows at every position. The pattern repeats after 500 samples:
// on channel 0, i = 0 and i = 1500 both give 0.001 and i = 2999 gives 0.5.
float ramp (int channel, int i)
{
    return (channel == 0 ? 1.0f : -1.0f) * (float) (i % 500 + 1) / 1000.0f;
}

void load (AudioDocument& doc, int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, ramp (c, i));
    doc.loadStore (storeFromBuffer (buffer), 44100.0, 16, juce::File(), false);
}

float sampleAt (const AudioDocument& doc, int channel, juce::int64 p)
{
    float v = 0.0f;
    doc.read (channel, p, 1, &v);
    return v;
}

// One row of the invert test. The name, channel count, selection and editChannels set the document
// up; invertedMask, cursor and mask are what is expected afterwards. In the masks bit 0 is the
// left or only channel and bit 1 the right.
struct Case
{
    const char* name;
    int channels;
    juce::int64 selStart, selEnd;
    int editChannels;
    int invertedMask;
    juce::int64 cursor;
    int mask;
};
} // namespace

TEST (HeadlessEffects, InvertThroughTheCommandsIsOneStepOnTheEditedChannels)
{
    wavelot::test::prepareTestDisplay();
    // With an empty selection the command takes the whole file on all its channels: the second row
    // edits only the left (1), yet expects both inverted (3) and the edit mask back at 3. With a
    // selection the mask holds, so the third row changes the right channel alone and keeps 2.
    const Case cases[] = {
        { "mono, whole file", 1, 0, 0, 3, 1, 0, 3 },
        { "stereo, whole file with the left edited", 2, 0, 0, 1, 3, 0, 3 },
        { "stereo selection, right only", 2, 1000, 3000, 2, 2, 1000, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        effects_test::EffectsOverFakes editor;
        auto& doc = editor.document();
        load (doc, c.channels, 4000);
        doc.setSelection (c.selStart, c.selEnd);
        // No row expects 2000 afterwards, so the check on the cursor proves that the command moved
        // it to the start of the range.
        doc.setCursor (2000);
        doc.setEditChannels (c.editChannels);

        editor.dispatcher.perform (CommandIds::invert);

        ASSERT_EQ (doc.getUndoNames().size(), 1);
        EXPECT_EQ (doc.getUndoNames()[0], "Inverted");
        EXPECT_EQ (editor.status(), "Inverted");
        EXPECT_EQ (doc.getCursor(), c.cursor);
        EXPECT_EQ (doc.getSelectionStart(), c.selStart);
        EXPECT_EQ (doc.getSelectionEnd(), c.selEnd);
        EXPECT_EQ (doc.getEditChannels(), c.mask);

        // An empty selection stands for the whole file, so the range then ends at its 4000
        // samples.
        const auto end = c.selStart < c.selEnd ? c.selEnd : 4000;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const bool inverted = (c.invertedMask & (1 << ch)) != 0;
            EXPECT_EQ (sampleAt (doc, ch, c.selStart), ramp (ch, (int) c.selStart) * (inverted ? -1.0f : 1.0f)) << ch;
            EXPECT_EQ (sampleAt (doc, ch, end - 1), ramp (ch, (int) end - 1) * (inverted ? -1.0f : 1.0f)) << ch;
            // The first sample past the selection must be untouched: in the third row sample 3000
            // stays at -0.001. A range that reaches the end of the file has no such sample to
            // read.
            if (end < 4000)
            {
                EXPECT_EQ (sampleAt (doc, ch, end), ramp (ch, (int) end)) << ch;
            }
        }

        // F3 repeats it: back to the original.
        editor.dispatcher.perform (CommandIds::repeatLast);
        EXPECT_EQ (doc.getUndoNames().size(), 2);
        EXPECT_EQ (sampleAt (doc, 0, 1500), ramp (0, 1500));
    }
}

TEST (HeadlessEffects, AFullDiskReportsTheDocumentsErrorAndNamesNoStep)
{
    wavelot::test::prepareTestDisplay();
    effects_test::EffectsOverFakes editor;
    auto& doc = editor.document();
    load (doc, 2, 4000);
    doc.setSelection (1000, 2000);
    // The cursor sits inside the selection, not at its start, because a successful invert would
    // move it to 1000. Finding it still at 1500 shows that the failed command changed nothing.
    doc.setCursor (1500);
    doc.setEditChannels (2);

    {
        // The limit holds only within this block, so the reverse further down can write again and
        // shows that the document is still usable after the failure.
        const ScopedStoreWriteLimit full (0);
        editor.dispatcher.perform (CommandIds::invert);
    }

    EXPECT_EQ (doc.getUndoNames().size(), 0);
    EXPECT_EQ (editor.status(), AudioDocument::diskFullMessage);
    EXPECT_EQ (doc.getSelectionStart(), 1000);
    EXPECT_EQ (doc.getCursor(), 1500);
    EXPECT_EQ (doc.getEditChannels(), 2);

    editor.dispatcher.perform (CommandIds::reverse);
    ASSERT_EQ (doc.getUndoNames().size(), 1);
    EXPECT_EQ (doc.getUndoNames()[0], "Reversed");
}

TEST (HeadlessEffects, TheMenusEnableTheEffectsAndCleanUp)
{
    wavelot::test::prepareTestDisplay();
    effects_test::EffectsOverFakes editor;
    load (editor.document(), 2, 4000);
    const auto enabled = [&editor] (int id) { return editor.enabled (id); };

    for (int id : { CommandIds::amplify, CommandIds::normalize, CommandIds::fadeIn, CommandIds::fadeOut,
                    CommandIds::silenceEffect, CommandIds::invert, CommandIds::reverse, CommandIds::removeDcOffset,
                    CommandIds::highPassFilter, CommandIds::lowPassFilter, CommandIds::hardLimiter,
                    CommandIds::dynamicsProcessing, CommandIds::normalizeToLoudness, CommandIds::deleteSilence,
                    CommandIds::graphicEqualizer, CommandIds::stretch, CommandIds::deClip, CommandIds::cleanUpSpeech,
                    CommandIds::batchProcess, CommandIds::loudnessStatistics, CommandIds::generateSilence,
                    CommandIds::generateTones, CommandIds::generateNoise, CommandIds::convertSampleType })
        EXPECT_TRUE (enabled (id)) << id;
    // These four need more than a loaded document: a selection, a noise profile, a cue or an
    // earlier effect. The steps below supply each in turn and check that its command becomes
    // available.
    for (int id : { CommandIds::captureNoiseProfile, CommandIds::noiseReduction, CommandIds::exportBetweenCues,
                    CommandIds::repeatLast })
        EXPECT_FALSE (enabled (id)) << id;

    editor.document().addCue (1000);
    EXPECT_TRUE (enabled (CommandIds::exportBetweenCues)) << "a cue to export between";

    editor.document().setSelection (0, 2000);
    EXPECT_TRUE (enabled (CommandIds::captureNoiseProfile)) << "a selection to capture from";
    editor.effects.runEffect (CommandIds::captureNoiseProfile, false);
    EXPECT_TRUE (enabled (CommandIds::noiseReduction)) << "a profile to reduce with";
    EXPECT_TRUE (enabled (CommandIds::repeatLast)) << "something to repeat";
}

TEST (WindowedEffects, SaveAsGivesUpWhileAnEffectDialogIsOpen)
{
    wavelot::test::prepareTestDisplay();
    effects_test::EffectsOverFakes editor (false);
    load (editor.document(), 1, 4000);

    auto& effects = editor.effects.getEffects();
    effects.runEffect (CommandIds::amplify, false);
    ASSERT_NE (effects.getOpenEffectDialog(), nullptr);

    // The counter catches an answer given twice, and saved starts as true so that only a callback
    // passing false can clear it.
    int answers = 0;
    bool saved = true;
    editor.files.saving().saveAs (false, [&] (bool ok) { ++answers; saved = ok; });
    wavelot::test::pumpFor (200);
    EXPECT_EQ (answers, 1);
    EXPECT_FALSE (saved) << "the Save As dialog gave up";

    bool saveAsShown = false;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        saveAsShown = saveAsShown || desktop.getComponent (i)->getName() == "Save As";
    EXPECT_FALSE (saveAsShown);

    // The dialog goes away through the message loop, so the test pumps until it is gone before the
    // editor is destroyed.
    effects.getOpenEffectDialog()->exitModalState (0);
    wavelot::test::pumpUntil ([&] { return effects.getOpenEffectDialog() == nullptr; });
}
