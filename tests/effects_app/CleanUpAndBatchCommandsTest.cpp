// Clean Up Speech, Export Between Cues and Batch Process as the editor runs
// them, over the services of a test run, whose jobs run at once; the Clean
// Up button in the tool row of a headless main component.
#include "EffectsOverFakes.h"

#include "app/MainComponent.h"
#include "app/FilesController.h"
#include "app/MainLayout.h"
#include "app/SaveOptions.h"
#include "document/AudioFileWriter.h"
#include "document/StoreWriter.h"
#include "support/CapturedLog.h"
#include "support/MessagePump.h"
#include "support/TestDisplay.h"
#include "support/DeepFilterStandIn.h"
#include "support/PeakyCall.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Runs the speech clean-up, the export between cues and the batch process through the
// EffectsOverFakes fixture, then reads the status line, undo names, log and written files. Jobs
// finish within the call that starts them, so most checks follow at once; only the button and the
// save dialog need the message loop pumped. The audio comes from generated tones, and the expected
// lengths follow from the fixture's 4-second document. Remembered values stand in for the choices
// a user would make in the effect's dialog.
juce::AudioBuffer<float> tone (int channels, double seconds, double rate)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    // Each second is 0.7 s of a 220 Hz sine at 0.3, then 0.3 s at a hundredth of that. At 2.8 s
    // the remainder is 0.8, so the sample is in the quiet part. The audio thus has both loud
    // stretches and near-silent gaps.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate)
                                        * (std::fmod (i / rate, 1.0) < 0.7 ? 1.0f : 0.01f));
    return buffer;
}

ExportFormat sameAsSource()
{
    auto format = wavFormat (16, 0.0, 2);
    // Overwrites the 2 channels given just above: with 0 the format names no count of its own, so
    // one format serves the mono and the stereo sources below.
    format.channels = 0;
    return format;
}

juce::int64 lengthOf (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream; the true has the format delete it when no reader can be made.
    // That case returns -1, which no real length can match.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

void loadTone (AudioDocument& document)
{
    // 4 s at 16000 Hz makes 64000 samples in each channel. The cue positions, selections and file
    // lengths in the tests below are worked out from that number.
    document.loadStore (storeFromBuffer (tone (2, 4.0, 16000.0)), 16000.0, 16, juce::File(), false);
}

// Gives each test a new editor with the tone loaded and an empty undo list, so the undo names a
// test reads are its own.
class CleanUpCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The display is prepared before the editor, which builds on JUCE's components, comes into
        // being.
        wavelot::test::prepareTestDisplay();
        editor = std::make_unique<effects_test::EffectsOverFakes>();
        loadTone (editor->document());
    }

    juce::String status() { return editor->status(); }
    juce::StringArray undoNames() { return editor->document().getUndoNames(); }

    std::unique_ptr<effects_test::EffectsOverFakes> editor;
};
} // namespace

TEST_F (CleanUpCommands, CleanUpSpeechRunsDeepFilterThenStudioVoice)
{
    DeepFilterStandIn standIn;
    auto& effects = editor->effects;
    // Makes runEffect go ahead with the remembered values instead of waiting for a dialog.
    effects.setRepeatWithoutDialog (true);
    effects.runEffect (CommandIds::cleanUpSpeech, false);
    EXPECT_EQ (undoNames(), juce::StringArray { "Speech cleaned up (studio voice)" });
    EXPECT_EQ (status(), "Speech cleaned up (studio voice)");

    // Value 3 selects the noise-only clean-up, as the undo name without the studio voice shows.
    // The second run adds its own undo step and leaves the first in place.
    effects.rememberValue ("Clean Up Speech/tone", 3);
    effects.runEffect (CommandIds::cleanUpSpeech, false);
    EXPECT_EQ (undoNames(), (juce::StringArray { "Speech cleaned up (studio voice)", "Speech cleaned up" }));
}

TEST_F (CleanUpCommands, CleanUpSpeechWithoutDeepFilter)
{
    NoDeepFilter none;
    auto& effects = editor->effects;
    effects.setRepeatWithoutDialog (true);

    effects.runEffect (CommandIds::cleanUpSpeech, false);
    EXPECT_EQ (undoNames(), juce::StringArray { "Speech cleaned up (studio voice)" });
    // The studio voice still runs without the tool, so the effect counts as done and the status
    // says which half was left out.
    EXPECT_EQ (status(), "Speech cleaned up (studio voice) - no noise taken out (deep-filter is missing)");

    wavelot::test::CapturedLog log;
    // Noise only depends wholly on the missing tool, so this run must add no undo step and give
    // its reason in the log.
    effects.rememberValue ("Clean Up Speech/tone", 3);
    effects.runEffect (CommandIds::cleanUpSpeech, false);
    EXPECT_EQ (undoNames().size(), 1) << "noise only has nothing to run";
    EXPECT_TRUE (log.lines.contains ("Clean Up Speech: The noise remover deep-filter is missing: put it in the helpers folder or on PATH."))
        << log.lines.joinIntoString ("\n");
}

TEST_F (CleanUpCommands, AFailingCleanUpShowsItsMessageAndChangesNothing)
{
    DeepFilterStandIn standIn ("short");
    wavelot::test::CapturedLog log;
    auto& effects = editor->effects;
    effects.setRepeatWithoutDialog (true);
    effects.runEffect (CommandIds::cleanUpSpeech, false);
    EXPECT_TRUE (undoNames().isEmpty());
    // The status names the effect that did nothing, while the explanation goes to the log. With no
    // undo name added, the document counts as unedited.
    EXPECT_EQ (status(), "Speech cleaned up (studio voice) did nothing");
    EXPECT_TRUE (log.lines.contains ("Clean Up Speech: The speech clean-up didn't work. Help > Show Log Folder has the details."))
        << log.lines.joinIntoString ("\n");
}

// The button and where it sits are the main component's own: this case
// builds one.
TEST_F (CleanUpCommands, TheCleanUpButtonSitsInTheToolRowAndNeedsAFile)
{
    // The fixture's editor has no tool row, so a headless main component is built with its own
    // document.
    const auto mc = std::make_unique<MainComponent> (true);
    loadTone (mc->getDocument());
    const auto status = [&mc] { return mc->getTransportPanel().getStatus(); };
    mc->setSize (1000, 700);
    // The button is found by its text among the direct children. If none matches, the lambda gives
    // nullptr, the cast passes it on and the assertion below stops the test before it is used.
    auto* button = dynamic_cast<juce::TextButton*> ([&]() -> juce::Component*
    {
        for (auto* child : mc->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Clean Up")
                return b;
        return nullptr;
    }());
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getBounds(), MainLayout::compute (1000, 700, false).cleanUpButton);
    // Taking no keyboard focus means a click on the button doesn't draw the keys away from the
    // editor.
    EXPECT_FALSE (button->getWantsKeyboardFocus());

    mc->getFiles().closeCurrentFile();
    ASSERT_FALSE (mc->getDocument().isLoaded());
    // Emptied after the file is closed, so any text found at the end must come from the click.
    mc->setStatus ({});
    // triggerClick only posts the click as a message; without the pump after it the status would
    // be read before the button had acted.
    button->triggerClick();
    wavelot::test::pumpFor (50);
    EXPECT_EQ (status(), "");
}

TEST_F (CleanUpCommands, ExportBetweenCuesWritesTheAudioItTookAtTheStart)
{
    auto& doc = editor->document();
    doc.addCue (16000);
    // One cue at 16000 splits the 64000 samples into two stretches, 0 to 16000 and 16000 to 64000.
    // They are captured before the edit below.
    const auto source = BatchCommands::captureCueExport (doc);
    ASSERT_EQ (source.stretches.size(), 2u);

    // An edit while the dialogs are up: half the file goes.
    doc.setSelection (0, 32000);
    juce::String error;
    ASSERT_TRUE (doc.deleteSelection (error)) << error;
    // 64000 less the 32000 deleted. The cue's own position lay inside the deleted half, so an
    // export from the document as it is now could not give the lengths checked below.
    ASSERT_EQ (doc.getLength(), 32000);

    const auto folder = wavelot::test::makeScratchSubfolder ("cues");
    wavelot::test::CapturedLog log;
    // The empty steps mean the stretches are written without processing, which the log line
    // confirms.
    editor->batch.startExportBetweenCues (source, {}, folder.getChildFile ("Show.wav"), sameAsSource());
    EXPECT_EQ (status(), "Export Between Cues: 2 files saved in " + folder.getFileName());
    auto files = folder.findChildFiles (juce::File::findFiles, false);
    // The order in which a folder lists its files isn't fixed. Sorting by name puts them in cue
    // order, because the number comes before the label.
    files.sort();
    ASSERT_EQ (files.size(), 2);
    EXPECT_EQ (files[0].getFileName(), "Show 01 - Start.wav");
    EXPECT_EQ (lengthOf (files[0]), 16000);
    // 64000 - 16000 = 48000, longer than the whole document by now, so the samples must come from
    // the capture.
    EXPECT_EQ (lengthOf (files[1]), 48000);
    EXPECT_TRUE (log.lines.contains ("Export Between Cues: 2 files to " + folder.getFullPathName() + " (no processing)"))
        << log.lines.joinIntoString ("\n");
}

TEST_F (CleanUpCommands, BatchProcessReportsWhatItSavedAndWhatFailed)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("batch");
    const auto a = folder.getChildFile ("a.wav"), c = folder.getChildFile ("c.wav");
    juce::String error;
    const auto audio = tone (1, 1.0, 8000.0);
    ASSERT_TRUE (writeBufferToFile (a, audio, audio.getNumSamples(), 8000.0, sameAsSource(), error)) << error;
    // The name ends in .wav but the content is text, so opening it as audio fails. The good file
    // must be saved all the same.
    c.replaceWithText ("not audio");

    wavelot::test::CapturedLog log;
    BatchSteps level;
    level.lufs = -16.0;
    // The output file given is named after the first source only, yet it sets the folder for the
    // whole batch.
    editor->batch.startBatchProcess ({ a.getFullPathName(), c.getFullPathName() }, level,
                                      folder.getChildFile ("a (processed).wav"), sameAsSource());
    EXPECT_EQ (status(), "Batch Process: 1 of 2 files saved in " + folder.getFileName());
    EXPECT_TRUE (folder.getChildFile ("a (processed).wav").existsAsFile());
    // The status gives just the count; the log also gives the steps and, for the file that failed,
    // its name and reason.
    EXPECT_TRUE (log.lines.contains ("Batch Process: 1/2 files to " + folder.getFullPathName()
                                     + " (-16 LUFS); failed: c.wav: Unsupported or unreadable file"))
        << log.lines.joinIntoString ("\n");
}

TEST_F (CleanUpCommands, BatchProcessSaysWhatLoudnessAFileReachedWhenTheCeilingHeldItBack)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("batch-loudness");
    const auto peaky = folder.getChildFile ("peaky.wav"), tame = folder.getChildFile ("tame.wav");
    juce::String error;
    const auto call = wavelot::test::peakyCall (16000.0);
    ASSERT_TRUE (writeBufferToFile (peaky, call, call.getNumSamples(), 16000.0, sameAsSource(), error)) << error;
    // A steady low tone that can reach the target below the ceiling, so it has no shortfall to
    // report.
    const auto quiet = tone (1, 2.0, 16000.0);
    ASSERT_TRUE (writeBufferToFile (tame, quiet, quiet.getNumSamples(), 16000.0, sameAsSource(), error)) << error;

    BatchSteps level;
    level.lufs = -16.0;
    // The first round has the peaky file alone, the second adds the tame one, to show that the
    // note on loudness names only the file that fell short.
    for (const bool both : { false, true })
    {
        SCOPED_TRACE (both ? "both files" : "the peaky one");
        // A folder for each round keeps the second from meeting the first one's peaky.wav, and its
        // name tells the two statuses apart.
        const auto out = wavelot::test::makeScratchSubfolder (both ? "levelled-both" : "levelled-one");
        juce::StringArray files { peaky.getFullPathName() };
        if (both)
            files.add (tame.getFullPathName());
        wavelot::test::CapturedLog log;
        editor->batch.startBatchProcess (files, level, out.getChildFile ("peaky.wav"), sameAsSource());

        const auto saved = "Batch Process: " + juce::String (files.size()) + " of " + juce::String (files.size())
                         + " files saved in " + out.getFileName() + "; peaky.wav: reached -";
        // The text is matched up to the minus sign and again after the figure, so the test doesn't
        // depend on the exact loudness reached.
        EXPECT_TRUE (status().startsWith (saved)) << status();
        EXPECT_TRUE (status().endsWith (" LUFS, not -16.0 (the true-peak ceiling of -1.0 dBTP held the gain back)")) << status();
        const auto logged = log.lines.joinIntoString ("\n");
        EXPECT_TRUE (logged.contains ("(-16 LUFS); loudness: peaky.wav: reached -")) << logged;
        EXPECT_FALSE (logged.contains ("tame.wav: reached")) << logged;
    }
}

TEST_F (CleanUpCommands, ExportBetweenCuesEstimatesTheSizeOfAllItsFilesAndShowsItsWholeMessage)
{
    auto& doc = editor->document();
    // Two cues give three stretches of 16000, 24000 and 24000 samples, 64000 together.
    doc.addCue (16000);
    doc.addCue (40000);
    editor->effects.setRepeatWithoutDialog (true);
    editor->batch.exportBetweenCues();

    SaveOptions* panel = nullptr;
    // The dialog opens through the message loop, so the desktop's windows are searched again on
    // each turn until one holds a SaveOptions panel, for at most 5 seconds.
    ASSERT_TRUE (wavelot::test::pumpUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents() && panel == nullptr; ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                panel = dynamic_cast<SaveOptions*> (window->getContentComponent());
        return panel != nullptr;
    }, 5000));

    // Three files that together hold the whole 4-second file.
    const auto message = juce::String ("3 files, one for each stretch between the cues. Choose the format, then the folder and the start of their names:");
    // A panel built for the full document length gives the expected estimate. One based on a
    // single stretch, say 24000 samples, would come out smaller.
    SaveOptions whole (panel->getFormat(), 16000.0, 2, doc.getLength(), message);
    EXPECT_EQ (panel->getEstimateText(), whole.getEstimateText());

    // The message wraps onto a second line instead of being cut.
    SaveOptions oneLine (panel->getFormat(), 16000.0, 2, doc.getLength(), "Save the file as:");
    // Everything but the message is the same in both panels, so the extra height can only come
    // from the text.
    EXPECT_GT (panel->getHeight(), oneLine.getHeight());

    // Closes the dialog and lets the loop deal with it before the fixture takes down the editor it
    // was opened from.
    if (auto* window = panel->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
    wavelot::test::pumpFor (100);
}
