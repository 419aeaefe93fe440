// Auto Edit in the real main window, as a user runs it: command 578 on a call
// espeak-ng speaks with a planted two-second pause, listened to by the built
// worker with Debian's PocketSphinx model, reviewed and applied.
// First: the listening run's headers name the Overlap record, which the cut
// kind of the same name hides once the cut headers are in.
#include "tests/autoedit/ListeningSetup.h"

#include "app/MainCommands.h"
#include "app/MainComponent.h"
#include "app/FilesController.h"
#include "app/AutoEditController.h"
#include "app/WavelotApplication.h"
#include "autoedit/AutoEditPanel.h"
#include "autoedit/ModelDownloadPanel.h"
#include "ui/Palette.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/Scratch.h"
#include "support/TestDisplay.h"
#include "tests/autoedit/SpokenCall.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

using wavelot::test::pumpUntil;

namespace
{
constexpr double rate = 44100.0;
constexpr double pauseSeconds = 2.0;

/** Two sentences with two seconds of silence between them, as a 16-bit
    stereo WAV; where the pause starts, in seconds. */
double writeCallWithPause (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const std::vector<autoedit::test::SpokenTurn> first { { true, 0.0, 10.0, "Good morning and welcome to the show, today we talk about the weather" } };
    const std::vector<autoedit::test::SpokenTurn> second { { true, 0.0, 10.0, "It has been very cold all week and my garden is frozen solid" } };
    const auto a = autoedit::test::makeSpokenCall (first, folder);
    const auto b = autoedit::test::makeSpokenCall (second, folder);

    // Each sentence without the silence the turn left after it.
    const auto spokenLength = [] (const juce::AudioBuffer<float>& buffer)
    {
        // Finds the last sample on the left channel louder than 0.01 and keeps 0.05 s more, 2205
        // samples at 44.1 kHz, so that the fading end of the last word isn't clipped. The copies
        // below need the buffer to reach that far.
        int last = 0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (0, i)) > 0.01f)
                last = i;
        return last + (int) (0.05 * rate);
    };
    const int lengthA = spokenLength (a), lengthB = spokenLength (b), gap = (int) (pauseSeconds * rate);

    // A new AudioBuffer holds undefined samples, so the clear is what makes the gap between the
    // sentences true silence: 2.0 s at 44.1 kHz is 88200 samples that neither copy touches.
    juce::AudioBuffer<float> call (2, lengthA + gap + lengthB);
    call.clear();
    for (int c = 0; c < 2; ++c)
    {
        call.copyFrom (c, 0, a, c, 0, lengthA);
        call.copyFrom (c, lengthA + gap, b, c, 0, lengthB);
    }

    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    // A fatal assertion can't be used in a function that returns a value, so this records the
    // failure and returns; the test checks HasFailure() straight after the call.
    EXPECT_NE (writer, nullptr);
    if (writer == nullptr)
        return 0.0;
    // The writer owns the stream once it has been created, so the unique_ptr must let go or the
    // stream would be deleted twice. Releasing before the null check would leak it when no writer
    // was made.
    stream.release();
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (call, 0, call.getNumSamples()));
    // The pause starts after the 0.05 s tail kept behind the first sentence. The writer is
    // destroyed on return, which finishes the file before the caller opens it.
    return lengthA / rate;
}

// Copies one whole channel out of the document, so the result stays as it was when later edits
// change the layout.
std::vector<float> samplesOf (const AudioDocument& doc, int channel)
{
    std::vector<float> s ((size_t) doc.getLength());
    doc.getLayout()->read (channel, 0, (int) s.size(), s.data());
    return s;
}

/** Three seconds of 44.1 kHz stereo silence: a call Auto Edit can open. */
bool writeSilentCall (const juce::File& file)
{
    // Three seconds are 132300 samples per channel. There is no speech in it, so the tests that
    // use it give the recogniser's words through a scenario.
    juce::AudioBuffer<float> silence (2, 44100 * 3);
    silence.clear();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
}
} // namespace

// Follows one call through the whole feature: open the file, invoke the command, wait for the
// review, check its cuts, apply them, then undo. The steps share one window and document, so each
// relies on the state the step before it left.
TEST (AutoEditWindow, AutoEditCommandListensReviewsAndAppliesThroughTheRealWorker)
{
    wavelot::test::prepareTestDisplay();
    WavelotLook look;
    setPalette (true);
    look.applyColours();
    // JUCE keeps a plain pointer to the default look, so it must be reset before look goes out of
    // scope. The window lives in an inner block so that it is gone before that reset.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    const auto folder = wavelot::test::makeScratchSubfolder ("window-call");
    const auto file = folder.getChildFile ("call.wav");
    const auto pauseStart = writeCallWithPause (file);
    // Turns a failure recorded while the call was being written into a stop, since the rest would
    // run on a broken file.
    ASSERT_FALSE (HasFailure());

    // The built worker, Debian's recogniser model, no whisper-cli, no diarizer.
    autoedit::test::ListeningSetup setup (autoedit::test::WorkerKind::real, false, false);

    {
        WavelotApplication::MainWindow window ("Wavelot");
        auto& mc = *window.mainComponent;
        auto& doc = mc.getDocument();
        mc.getFiles().openFile (file, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return doc.isLoaded(); }));
        // Kept from before the edit, to measure how much shorter the document becomes and to
        // compare sample by sample after the undo.
        const auto left = samplesOf (doc, 0), right = samplesOf (doc, 1);

        // The false asks for a synchronous call, so the command has been handled when this
        // returns. The review comes later, through the message loop, which is why the next line
        // has to pump.
        ASSERT_TRUE (mc.getCommands().getCommandManager().invokeDirectly (CommandIds::autoEdit, false));
        ASSERT_TRUE (pumpUntil ([&] { return mc.getAutoEdit().getPanel() != nullptr; }, 180000)) << mc.getLastWarning();
        auto* panel = mc.getAutoEdit().getPanel();
        ASSERT_TRUE (mc.getAutoEdit().getWindow()->isVisible());
        EXPECT_TRUE (mc.getAutoEdit().getWindow()->isAlwaysOnTop());

        // The cuts with their words; a pause over the planted one.
        const auto cuts = panel->getCuts();
        ASSERT_FALSE (cuts.empty());
        // ticked counts the cuts that are both switched on and applicable; the Apply button's text
        // and the undo step's name must show the same number.
        int ticked = 0, pausesOverThePlantedOne = 0;
        for (const auto& cut : cuts)
        {
            EXPECT_TRUE (cut.detail.contains ("[ ]")) << cut.label;
            // The brackets take three characters, so a detail longer than six must also hold some
            // words around the cut.
            EXPECT_GT (cut.detail.length(), 6) << cut.label;
            if (cut.on && cut.applicable)
                ++ticked;
            // Allows half a second of error at either end. With the pause at 5.0 to 7.0 s, a cut
            // has to start before 5.5 and end after 6.5, so it covers at least the middle second.
            if (cut.kind == autoedit::Pause && cut.on && cut.start < pauseStart + 0.5 && cut.end > pauseStart + pauseSeconds - 0.5)
                ++pausesOverThePlantedOne;
        }
        EXPECT_EQ (pausesOverThePlantedOne, 1);
        // The waveform marks every cut, not just the ticked ones.
        EXPECT_EQ (mc.getWaveformView().getMarkers().size(), cuts.size());
        // Lets waiting messages run before the review is drawn into the picture.
        wavelot::test::pumpFor (200);
        const auto shots = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
        shots.createDirectory();
        auto* review = mc.getAutoEdit().getWindow();
        const auto picture = wavelot::test::writePng (review->createComponentSnapshot (review->getLocalBounds()),
                                                      shots.getChildFile ("autoedit-review.png"));
        EXPECT_TRUE (picture.existsAsFile());

        // Apply with no clean-up: one step, named by the panel's count.
        dynamic_cast<juce::ComboBox*> (panel->findChildWithID ("cleanUp"))->setSelectedId (4, juce::sendNotificationSync);
        auto* apply = dynamic_cast<juce::Button*> (panel->findChildWithID ("apply"));
        ASSERT_NE (apply, nullptr);
        EXPECT_EQ (apply->getButtonText(), "Apply " + juce::String (ticked) + (ticked == 1 ? " cut" : " cuts"));
        // The old size doubles as the index of the step to come: names are listed oldest first, so
        // the new one lands at position steps.
        const auto steps = doc.getUndoNames().size();
        // triggerClick() posts the click instead of running it at once, so the new undo step can't
        // be expected until messages have been pumped.
        apply->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return doc.getUndoNames().size() > steps; }));
        EXPECT_EQ (doc.getUndoNames().size(), steps + 1);
        EXPECT_EQ (doc.getUndoNames()[steps], "Auto Edit (" + juce::String (ticked) + " cuts)");
        // More than one second must be gone, not the full two, which leaves room for a cut that
        // shortens the planted pause without removing it whole.
        EXPECT_LT (doc.getLength(), (juce::int64) left.size() - (juce::int64) (1.0 * rate));
        EXPECT_TRUE (pumpUntil ([&] { return mc.getAutoEdit().getWindow() == nullptr; }));
        EXPECT_TRUE (mc.getWaveformView().getMarkers().empty());

        // Undo gives back every sample.
        doc.undo();
        // Compared for exact equality, with no tolerance: undo has to bring back the original
        // audio, not a close copy of it.
        EXPECT_TRUE (samplesOf (doc, 0) == left);
        EXPECT_TRUE (samplesOf (doc, 1) == right);
        wavelot::test::pumpFor (100);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (AutoEditWindow, MissingModelsOpenTheDownloadOnceAndADownloadRunsAutoEditAgain)
{
    wavelot::test::prepareTestDisplay();
    setPalette (true);

    const auto folder = wavelot::test::makeScratchSubfolder ("download-call");
    const auto file = folder.getChildFile ("call.wav");
    ASSERT_TRUE (writeSilentCall (file));

    // whisper-cli is there, its model is not; the recogniser's is a scenario.
    autoedit::test::ListeningSetup setup (autoedit::test::WorkerKind::real, true, false);
    setup.useScenario ("word 1.00 1.40 hello\n");
    for (const auto& model : autoedit::neededSpeechModels())
        autoedit::modelFile (model).deleteFile();

    {
        WavelotApplication::MainWindow window ("Wavelot");
        auto& mc = *window.mainComponent;
        mc.getFiles().openFile (file, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return mc.getDocument().isLoaded(); }));

        // The dialog is fetched without pumping, so run() must have opened it by the time it
        // returns.
        mc.getAutoEdit().run();
        auto* dialog = mc.getAutoEdit().getModelDownloadDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Auto Edit");
        EXPECT_NE (dynamic_cast<ModelDownloadPanel*> (dialog->getContentComponent()), nullptr);
        mc.getAutoEdit().run();
        // The same pointer shows that the second run made no new dialog.
        EXPECT_EQ (mc.getAutoEdit().getModelDownloadDialog(), dialog) << "a second run brings the open dialog to the front";

        // The models arrive: the dialog closes and Auto Edit listens again,
        // which now opens the review instead of the dialog.
        for (const auto& model : autoedit::neededSpeechModels())
            std::filesystem::resize_file (autoedit::test::ListeningSetup::makeFile (autoedit::modelFile (model)), (std::uintmax_t) model.bytes);
        // Nothing is fetched here: the loop above creates the model files and stretches each to
        // its listed byte size, and this call reports the download as finished.
        mc.getAutoEdit().modelsDownloaded();
        EXPECT_TRUE (pumpUntil ([&] { return mc.getAutoEdit().getModelDownloadDialog() == nullptr; }));
        // Waiting for a warning as well ends the wait early when listening fails; the next check
        // then tells the two outcomes apart and prints the warning.
        EXPECT_TRUE (pumpUntil ([&] { return mc.getAutoEdit().getPanel() != nullptr || mc.getLastWarning().isNotEmpty(); }, 60000));
        EXPECT_NE (mc.getAutoEdit().getPanel(), nullptr) << mc.getLastWarning();
        // Closes the review while its main window still exists, and the pumping after it lets the
        // closing finish.
        mc.getAutoEdit().closeReview();
        wavelot::test::pumpFor (100);
    }
}

// Turning the download down must not stop Auto Edit: it goes on without whisper-cli, and the
// review says so. Cancel and the dialog's close button are tried in turn, each in a window of its
// own, and have to end the same way.
TEST (AutoEditWindow, ACancelledDownloadStillListensAndTheReviewSaysWhatWasLeftOut)
{
    wavelot::test::prepareTestDisplay();
    setPalette (true);

    const auto folder = wavelot::test::makeScratchSubfolder ("declined-call");
    const auto file = folder.getChildFile ("call.wav");
    ASSERT_TRUE (writeSilentCall (file));

    // whisper-cli is found on PATH, as a user who installed it has it; no
    // model is downloaded and the machine has no way to fetch one.
    autoedit::test::ListeningSetup setup (autoedit::test::WorkerKind::real, false, false);
    setup.useScenario ("word 1.00 1.40 hello\n");
    autoedit::test::ListeningSetup::link (WAVELOT_STANDIN_PROGRAM, setup.emptyPath.getChildFile ("whisper-cli"));
    // Clears every known model, not just the needed ones, so that the count below depends on the
    // programs found and not on files left in place.
    for (const auto& model : autoedit::speechModels())
        autoedit::modelFile (model).deleteFile();
    ASSERT_EQ (autoedit::neededSpeechModels().size(), 1u);

    const char* const ending[] = { "Cancel", "close button" };
    // No model arrives in either round, so the second one is offered the download again.
    for (const auto* how : ending)
    {
        SCOPED_TRACE (how);
        WavelotApplication::MainWindow window ("Wavelot");
        auto& mc = *window.mainComponent;
        mc.getFiles().openFile (file, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return mc.getDocument().isLoaded(); }));

        mc.getAutoEdit().run();
        auto* dialog = mc.getAutoEdit().getModelDownloadDialog();
        ASSERT_NE (dialog, nullptr);
        auto* downloadPanel = dynamic_cast<ModelDownloadPanel*> (dialog->getContentComponent());
        ASSERT_NE (downloadPanel, nullptr);
        EXPECT_EQ (mc.getAutoEdit().getPanel(), nullptr) << "nothing runs while the offer is open";

        if (juce::String (how) == "Cancel")
            dynamic_cast<juce::Button*> (downloadPanel->findChildWithID ("cancel"))->triggerClick();
        else
            dialog->closeButtonPressed();

        // Both ways of ending the dialog lead here without another call to run(): closing it is
        // what starts the listening.
        ASSERT_TRUE (pumpUntil ([&] { return mc.getAutoEdit().getPanel() != nullptr || mc.getLastWarning().isNotEmpty(); }, 60000));
        ASSERT_NE (mc.getAutoEdit().getPanel(), nullptr) << mc.getLastWarning();
        EXPECT_EQ (mc.getAutoEdit().getModelDownloadDialog(), nullptr);
        auto* listened = dynamic_cast<juce::Label*> (mc.getAutoEdit().getPanel()->findChildWithID ("listened"));
        ASSERT_NE (listened, nullptr);
        EXPECT_TRUE (listened->getText().contains (
            "The speech recogniser listened for held ums and ers itself: whisper-cli is installed but its model isn't downloaded."))
            << listened->getText();
        EXPECT_TRUE (setup.helpersThatRan().isEmpty()) << "whisper-cli never ran without its model";
        mc.getAutoEdit().closeReview();
        wavelot::test::pumpFor (100);
    }
}
