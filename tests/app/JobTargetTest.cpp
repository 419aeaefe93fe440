// A job that changes a file puts its result into the file it began on,
// whatever file is current when it ends: another file opened by a second
// start's hand-over or by File > Open, or chosen in the file list, while the
// job's progress window showed. The headless runner holds each job's
// completion until the current file has changed, as the window's runner
// delivers it after the user (or a second start) changed it.
#include "tests/app/AppFixture.h"
#include "app/AutoEditController.h"
#include "app/CommandLineFiles.h"
#include "app/EffectsController.h"
#include "autoedit/AutoEditPanel.h"
#include "app/MainCommands.h"
#include "document/StoreWriter.h"
#include "support/AlertBoxes.h"
#include "support/HeardAnalysis.h"
#include "ui/CommandIds.h"

#include <cmath>

using app_test::MainComponentTest;
using app_test::openNow;

namespace
{
/** A 16-bit stereo WAV of 2 s of tone, 2 s of silence and 2 s of tone: every job below changes it. */
juce::File writeShow (const juce::File& file)
{
    constexpr double rate = 44100.0;
    const int second = (int) rate;
    juce::AudioBuffer<float> buffer (2, 6 * second);
    buffer.clear();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6 * second; ++i)
            if (i < 2 * second || i >= 4 * second)
                buffer.setSample (c, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * i / rate));

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer == nullptr)
        return file;
    stream.release();
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    return file;
}

/** The audio of a file on disk, as its samples. */
juce::AudioBuffer<float> readSamples (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}

/** How the current file changes while the job runs. */
enum class Switch { secondStart, fileList, fileOpen };

const char* nameOf (Switch s)
{
    return s == Switch::secondStart ? "a second start" : s == Switch::fileList ? "the file list" : "File > Open";
}

/** A job on the show: how it starts, and the word its undo step and status line name. */
struct Job
{
    const char* name;
    std::function<void (MainComponent&)> start;
    const char* undoWord;
};

void runEffect (MainComponent& mc, int id)
{
    mc.getEffects().runEffect (id, true);
}

const Job jobs[] = {
    { "Reverse", [] (MainComponent& mc) { runEffect (mc, CommandIds::reverse); }, "Reversed" },
    { "Normalize to Loudness", [] (MainComponent& mc) { runEffect (mc, CommandIds::normalizeToLoudness); }, "Loudness normalized" },
    { "Generate Tones", [] (MainComponent& mc)
      {
          mc.getEffects().setRepeatWithoutDialog (true);
          mc.getEffects().getEffects().showGenerateDialog (CommandIds::generateTones);
          mc.getEffects().setRepeatWithoutDialog (false);
      }, "Generate" },
    { "Stretch", [] (MainComponent& mc)
      {
          mc.getEffects().rememberValue ("Stretch/len", 50.0);
          runEffect (mc, CommandIds::stretch);
      }, "Stretched" },
    { "Delete Silence", [] (MainComponent& mc) { runEffect (mc, CommandIds::deleteSilence); }, "Silence" },
    { "Paste from a 48 kHz clipboard", [] (MainComponent& mc)
      {
          // The clip is converted to the show's rate on a job before it goes in.
          juce::AudioBuffer<float> tone (2, 48000);
          for (int c = 0; c < 2; ++c)
              for (int i = 0; i < tone.getNumSamples(); ++i)
                  tone.setSample (c, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 550.0 * i / 48000.0));
          AudioDocument source;
          source.loadStore (storeFromBuffer (tone), 48000.0, 16, juce::File(), false);
          juce::String error;
          source.setSelection (0, source.getLength());
          ASSERT_TRUE (mc.getCommands().getWindows().getClipboards().copyFrom (source, error)) << error;
          mc.getCommands().getDispatcher().perform (CommandIds::paste);
      }, "Paste" },
    { "Auto Edit Apply", [] (MainComponent& mc)
      {
          auto& autoEdit = mc.getAutoEdit();
          autoEdit.showReview (wavelot::test::heardAnalysis (mc.getDocument()));
          ASSERT_NE (autoEdit.getPanel(), nullptr);
          // Apply waits for the user: it is the job's end, pressed once another file is current.
          mc.getTasks().holdCompletion ([&autoEdit, cuts = autoEdit.getPanel()->getCuts()]
                                        { autoEdit.apply (cuts); });
      }, "Auto Edit" },
};

/** Opens openFirst (when given), then the show, selects all of it and
    starts the job, its end held, as a progress window holds it, while
    another file becomes current. */
void startHeld (MainComponent& mc, const juce::File& show, const juce::File& openFirst,
                const std::function<void (MainComponent&)>& start, std::vector<std::function<void()>>& held)
{
    if (openFirst != juce::File())
        openNow (mc, openFirst);
    openNow (mc, show);
    auto& live = mc.getDocument();
    live.setSelection (0, live.getLength());

    mc.getTasks().holdCompletion = [&held] (std::function<void()> completion) { held.push_back (std::move (completion)); };
    start (mc);
    mc.getTasks().holdCompletion = nullptr;
}

/** One case: the job starts on the show, the voice-over becomes current, then the job ends. */
void runWhileAnotherFileBecomesCurrent (const juce::File& folder, const Job& job, Switch change)
{
    const auto show = writeShow (folder.getChildFile ("show.wav"));
    const auto voiceOver = folder.getChildFile ("vo.wav");
    ASSERT_TRUE (app_test::writeTone (voiceOver, 1.0));
    const auto showBefore = readSamples (show);
    const auto voiceOverBefore = readSamples (voiceOver);

    MainComponent mc (true);
    auto& files = mc.getFiles();
    auto& live = mc.getDocument();

    // Through the file list the voice-over is open already; otherwise it opens while the job runs.
    std::vector<std::function<void()>> held;
    startHeld (mc, show, change == Switch::fileList ? voiceOver : juce::File(), job.start, held);
    ASSERT_EQ (held.size(), 1u) << "the job ran";
    ASSERT_EQ (live.getUndoNames().size(), 0) << "nothing changed before the job's end";

    if (change == Switch::secondStart)
    {
        const startup::NamedFiles named (startup::readHandOver (startup::handOverMessage ({ voiceOver.getFullPathName() })).names);
        bool opened = false;
        files.openFile (named.getFileToOpen(), [&opened] { opened = true; });
        ASSERT_TRUE (opened);
    }
    else if (change == Switch::fileList)
    {
        files.switchToFile (0);
    }
    else
    {
        files.openFilesInTurn ({ voiceOver.getFullPathName() });
    }
    ASSERT_EQ (live.getFile(), voiceOver) << "the voice-over is current";

    held.front()();

    // The voice-over is untouched, in the editor and on disk after a save.
    EXPECT_EQ (live.getFile(), voiceOver) << "the current file stays current";
    EXPECT_EQ (live.getUndoNames().size(), 0) << live.getUndoNames().joinIntoString (", ");
    EXPECT_FALSE (live.isModified());
    EXPECT_FALSE (mc.getTransportPanel().getStatus().isEmpty());
    EXPECT_FALSE (mc.getTransportPanel().getStatus().startsWith (job.undoWord)
                  && ! mc.getTransportPanel().getStatus().contains ("show.wav"))
        << "the status line claims the result for the voice-over: " << mc.getTransportPanel().getStatus();

    bool saved = false;
    files.save ([&saved] (bool ok) { saved = ok; });
    EXPECT_TRUE (sameAudio (readSamples (voiceOver), voiceOverBefore)) << "the voice-over on disk changed";

    // The show holds the result as its own undo step, and saves it.
    const int showIndex = files.getOpenFiles().indexOfFile (show);
    ASSERT_GE (showIndex, 0);
    files.switchToFile (showIndex);
    ASSERT_EQ (live.getFile(), show);
    const auto steps = live.getUndoNames();
    ASSERT_GE (steps.size(), 1);
    EXPECT_TRUE (steps[0].contains (job.undoWord)) << steps.joinIntoString (", ");
    EXPECT_TRUE (live.isModified());

    saved = false;
    files.save ([&saved] (bool ok) { saved = ok; });
    EXPECT_TRUE (saved);
    EXPECT_FALSE (sameAudio (readSamples (show), showBefore)) << "the show on disk lacks the result";
}
} // namespace

TEST_F (MainComponentTest, AJobsResultLandsInTheFileItBeganOnWhateverFileIsCurrentWhenItEnds)
{
    for (const auto& job : jobs)
        for (const auto change : { Switch::secondStart, Switch::fileList, Switch::fileOpen })
        {
            SCOPED_TRACE (juce::String (job.name) + ", the file changed by " + nameOf (change));
            runWhileAnotherFileBecomesCurrent (folder, job, change);
        }
}

TEST_F (MainComponentTest, AJobWhoseFileWasClosedMeanwhileChangesNoOtherFileAndSaysSo)
{
    const auto show = writeShow (folder.getChildFile ("show.wav"));
    const auto voiceOver = makeWav ("vo.wav", 1.0);

    MainComponent mc (true);
    auto& live = mc.getDocument();
    std::vector<std::function<void()>> held;
    startHeld (mc, show, voiceOver, jobs[0].start, held);   // Reverse
    ASSERT_EQ (held.size(), 1u);

    mc.getFiles().closeCurrentFile();
    ASSERT_EQ (live.getFile(), voiceOver);
    held.front()();

    EXPECT_EQ (live.getUndoNames().size(), 0);
    EXPECT_FALSE (live.isModified());
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "show.wav was closed before Reverse ended: nothing was changed.");
    EXPECT_TRUE (mc.getLastWarning().startsWith ("Reverse: show.wav was closed")) << mc.getLastWarning();
}

TEST_F (MainComponentTest, AnEffectDialogAnsweredOnceAnotherFileIsCurrentChangesTheFileItWasOpenedOn)
{
    const auto show = writeShow (folder.getChildFile ("show.wav"));
    const auto voiceOver = makeWav ("vo.wav", 1.0);
    MainComponent mc (false);
    mc.setSize (1100, 680);
    auto& effects = mc.getEffects().getEffects();
    auto& files = mc.getFiles();
    auto& live = mc.getDocument();

    const auto open = [&files] (const juce::File& file)
    {
        bool opened = false;
        files.openFile (file, [&opened] { opened = true; });
        return wavelot::test::pumpUntil ([&opened] { return opened; });
    };

    ASSERT_TRUE (open (show));
    live.setSelection (0, live.getLength());
    mc.getEffects().runEffect (CommandIds::normalize, false);
    ASSERT_TRUE (wavelot::test::pumpUntil ([&effects]
    {
        auto* dialog = effects.getOpenEffectDialog();
        return dialog != nullptr && dialog->isCurrentlyModal();
    }, 5000));

    // A second start hands the voice-over over while the dialog waits for its answer.
    ASSERT_TRUE (open (voiceOver));
    ASSERT_EQ (live.getFile(), voiceOver);
    wavelot::test::pressAlertButton (*effects.getOpenEffectDialog(), "OK");
    ASSERT_TRUE (wavelot::test::pumpUntil ([&files, &show]
    {
        const auto* doc = files.getOpenFiles().documentAt (files.getOpenFiles().indexOfFile (show));
        return doc != nullptr && doc->canUndo();
    }, 10000)) << "the show never got the result";

    EXPECT_EQ (live.getFile(), voiceOver);
    EXPECT_EQ (live.getUndoNames().size(), 0) << live.getUndoNames().joinIntoString (", ");
    EXPECT_FALSE (live.isModified());
    EXPECT_TRUE (mc.getTransportPanel().getStatus().endsWith (" in show.wav")) << mc.getTransportPanel().getStatus();

    files.switchToFile (files.getOpenFiles().indexOfFile (show));
    ASSERT_EQ (live.getFile(), show);
    ASSERT_EQ (live.getUndoNames().size(), 1);
    EXPECT_TRUE (live.getUndoNames()[0].startsWith ("Normalized")) << live.getUndoNames()[0];
}
