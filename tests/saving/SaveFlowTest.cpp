// The save roads and the "Save changes?" chains, with the user played by the
// test: every question stays open until answered, so each step is seen to
// return without waiting, and a chain ends whenever an answer ends it.
#include "SavingTestSupport.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

using namespace saving_test;
using Answer = SaveUi::Answer;

namespace
{
// Google Test builds a new fixture for each test, so no file, answer or count carries over from
// one to the next. Host and ui record what the flow asks of them, and a test reads those records
// after each answer it gives.
struct Chains : ::testing::Test
{
    FakeHost host;
    FakeUi ui;
    // Held by pointer so that a test can destroy the flow while a question is still open. It is
    // declared after host and ui because members are built in that order and torn down in reverse,
    // so the flow is built on live objects and goes before them.
    std::unique_ptr<SaveFlow> flow = std::make_unique<SaveFlow> (host, host, host, host, ui);
    juce::File folder = wavelot::test::makeScratchSubfolder ("files");
    juce::AudioBuffer<float> audio = makeTones (2, 4410, 44100.0);
    int continued = 0;

    // What a chain runs when it goes on. Every continuation made here adds to the same count, so 0
    // means the chain ended or is still waiting, and 2 after one question would mean it went on
    // twice.
    SaveFlow::Continuation counter()
    {
        return [this] { ++continued; };
    }

    // Gives the document a path in the scratch folder but writes nothing there. Tests rely on
    // that: when the file exists afterwards, a save made it.
    AudioDocument& addFile (const char* name, bool modified)
    {
        return host.addFile (audio, 44100.0, 16, folder.getChildFile (name), modified);
    }
};
} // namespace

// A save with nothing to write must still answer its callback, once and with false, or a chain
// waiting on it would hang. Neither case gets as far as the options dialog or a status line.
TEST_F (Chains, NothingToSaveAnswersFalseAtOnce)
{
    Outcome outcome;
    flow->save (outcome.saver());
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.saved);

    addFile ("Take.wav", true);
    // Start and end both at 100 make an empty selection. The file itself has audio, so it is the
    // request for the selection alone that has nothing to save.
    host.document.setSelectionEnd (100);
    host.document.setSelectionStart (100);
    flow->saveAs (true, outcome.saver());
    // The same outcome serves both saves, so its count runs on from 1 to 2.
    EXPECT_EQ (outcome.calls, 2);
    EXPECT_FALSE (outcome.saved);

    EXPECT_TRUE (ui.optionsRequests.empty());
    EXPECT_TRUE (host.statuses.isEmpty());
}

// Having no file open counts the same as having an unchanged one: the continuation runs inside the
// call itself, which takes the count to 1 and then to 2.
TEST_F (Chains, CloseUnchangedFileGoesOnWithoutAPrompt)
{
    flow->askToSaveFile (counter());
    EXPECT_EQ (continued, 1);

    addFile ("Take.wav", false);
    flow->askToSaveFile (counter());
    EXPECT_EQ (continued, 2);
    EXPECT_TRUE (ui.prompts.isEmpty());
}

// Don't Save goes on without writing and without clearing the modified mark, so code that runs
// after the chain can't take an unmodified document as a sign that nothing was lost.
TEST_F (Chains, CloseChangedFileDontSaveGoesOn)
{
    addFile ("Take.wav", true);
    flow->askToSaveFile (counter());

    ASSERT_TRUE (ui.promptWaiting());
    EXPECT_EQ (ui.prompts[0], "Save changes to Take.wav before closing it?");
    EXPECT_EQ (continued, 0);

    ui.answerPrompt (Answer::dontSave);
    EXPECT_EQ (continued, 1);
    EXPECT_TRUE (host.document.isModified());
    EXPECT_FALSE (folder.getChildFile ("Take.wav").exists());
}

// Cancel drops the continuation rather than calling it with some result, so whoever started the
// chain hears nothing more. The document keeps its changes and its modified mark.
TEST_F (Chains, CloseChangedFileCancelEndsTheChain)
{
    addFile ("Take.wav", true);
    flow->askToSaveFile (counter());
    ui.answerPrompt (Answer::cancel);

    EXPECT_EQ (continued, 0);
    EXPECT_TRUE (host.document.isModified());
    EXPECT_FALSE (ui.optionsWaiting());
}

// A WAV file that already has a path can be saved where it is, so the whole chain of prompt, write
// and continuation finishes inside the one answer.
TEST_F (Chains, CloseChangedFileSaveWritesInPlaceThenGoesOn)
{
    auto& doc = addFile ("Take.wav", true);
    flow->askToSaveFile (counter());
    ui.answerPrompt (Answer::save);

    EXPECT_EQ (continued, 1);
    EXPECT_FALSE (doc.isModified());
    EXPECT_TRUE (folder.getChildFile ("Take.wav").existsAsFile());
    EXPECT_TRUE (ui.optionsRequests.empty()); // in place: nothing more was asked
    // Only the part before the bracket is compared, since the details of the save follow it. The
    // two spaces before the bracket belong to the text.
    EXPECT_EQ (host.statuses.getReference (host.statuses.size() - 1).upToFirstOccurrenceOf ("(", false, false),
               "Saved Take.wav  ");
    // Comparing with a list of one path shows that the written file was synced exactly once and
    // that no other file was.
    EXPECT_EQ (host.syncedFiles, juce::StringArray (folder.getChildFile ("Take.wav").getFullPathName()));
}

// An untitled document has an empty file, so Save has nowhere to write and turns into Save As. The
// continuation has to survive prompt, options, posted step, chooser and write, and runs only after
// the last of them.
TEST_F (Chains, SaveOfAnUntitledRecordingWaitsForSaveAs)
{
    auto& doc = host.addFile (audio, 44100.0, 16, juce::File(), true);
    doc.setUntitledName ("Phone-in 12");
    flow->askToSaveFile (counter());
    EXPECT_EQ (ui.prompts[0], "Save changes to Phone-in 12 before closing it?");

    ui.answerPrompt (Answer::save);
    ASSERT_TRUE (ui.optionsWaiting());
    EXPECT_EQ (ui.optionsRequests[0].title, "Save As");
    EXPECT_EQ (ui.optionsRequests[0].message, "Save the file as:");
    EXPECT_EQ (continued, 0);

    // The chooser comes up only after the dialog has gone: a posted step.
    ui.chooseFormat (exportPresets()[0]);
    EXPECT_FALSE (ui.chooserWaiting());
    // Runs the posted step that opens the chooser. Without it the chooser would never come up and
    // the next check would stop the test.
    pumpMessages();
    ASSERT_TRUE (ui.chooserWaiting());
    // The proposed name is the untitled name with the extension of the format just chosen, and the
    // chooser's pattern follows that format too.
    EXPECT_EQ (ui.lastInitialFile.getFileName(), "Phone-in 12.wav");
    EXPECT_EQ (ui.lastPattern, "*.wav");

    ui.chooseFile (folder.getChildFile ("Phone-in 12.wav"));
    EXPECT_EQ (continued, 1);
    EXPECT_EQ (doc.getFile(), folder.getChildFile ("Phone-in 12.wav"));
    EXPECT_FALSE (doc.isModified());
    EXPECT_EQ (doc.getUntitledName(), "Phone-in 12"); // saving never renames the untitled name
}

TEST_F (Chains, SameAsSourceIsRememberedAsEachSourcesOwnRateAndChannels)
{
    // The user leaves "Same as source" in the panel each time; the next file
    // is proposed at its own rate and channels, never converted to the last one's.
    struct Step
    {
        const char* name;
        double rate;
        int channels;
        bool exportBetweenCues; // through Export Between Cues rather than Save As
    };
    const Step steps[] = {
        { "48 kHz stereo, Save As", 48000.0, 2, false },
        { "44.1 kHz mono, Save As", 44100.0, 1, false },
        { "48 kHz stereo, Export Between Cues", 48000.0, 2, true },
        { "22.05 kHz mono, Export Between Cues", 22050.0, 1, true },
        { "48 kHz stereo, Save As again", 48000.0, 2, false },
    };

    int index = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const auto tones = makeTones (step.channels, 4410, step.rate);
        // The index is raised here, so it is already 1 in the first step. The check on the
        // remembered format below skips that step, as nothing has been remembered yet.
        const auto name = juce::String ("Take ") + juce::String (++index) + ".wav";
        host.addFile (tones, step.rate, 16, folder.getChildFile (name), true);

        Outcome outcome;
        juce::File chosenFile;
        ExportFormat chosenFormat;
        // Both roads go through the same options dialog and chooser and share one remembered
        // format, which is why the steps mix them: a format kept by one must also suit the other.
        if (step.exportBetweenCues)
            flow->chooseExportTarget ("Export Between Cues", "Cues:", folder.getChildFile (name), ExportTarget::nameStart,
                                      step.rate, step.channels, tones.getNumSamples(),
                                      [&] (const juce::File& f, const ExportFormat& format) { chosenFile = f; chosenFormat = format; },
                                      {});
        else
            flow->saveAs (false, outcome.saver());

        ASSERT_TRUE (ui.optionsWaiting());
        const auto request = ui.optionsRequests.back();
        EXPECT_EQ (request.sourceRate, step.rate);
        EXPECT_EQ (request.sourceChannels, step.channels);
        if (index > 1)
        {
            EXPECT_EQ (request.startFormat.sampleRate, 0.0) << "remembered as the source";
            EXPECT_EQ (request.startFormat.channels, 0) << "remembered as the source";
        }

        // What the panel proposes for this source, confirmed unchanged.
        const auto proposed = chosenInPanel (request.startFormat, request.sourceRate, request.sourceChannels, request.length);
        // Zero is resolved against the source: for the 22.05 kHz mono step the output is 22050 and
        // 1, equal to the source, so no conversion is needed.
        EXPECT_EQ (proposed.outputRate (step.rate), step.rate);
        EXPECT_EQ (proposed.outputChannels (step.channels), step.channels);
        EXPECT_FALSE (proposed.needsConversion (step.rate, step.channels));

        ui.chooseFormat (proposed);
        pumpMessages();
        ASSERT_TRUE (ui.chooserWaiting());
        ui.chooseFile (folder.getChildFile ("Saved " + name));
        // Checked after the chooser in every step, so the figures of this source can't slip into
        // the format that the next one starts from.
        EXPECT_EQ (flow->lastExportFormat.sampleRate, 0.0);
        EXPECT_EQ (flow->lastExportFormat.channels, 0);
        // For Export Between Cues the callback above only stores the target, so there is no file
        // to read back. Save As has written one, and its header must show the source's own rate
        // and channels.
        if (! step.exportBetweenCues)
        {
            EXPECT_TRUE (outcome.saved);
            const auto reader = readerFor (folder.getChildFile ("Saved " + name));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->sampleRate, step.rate);
            EXPECT_EQ ((int) reader->numChannels, step.channels);
        }
    }
}

// Rate and channels are judged separately, and each becomes zero only where it matches the source.
// Stereo chosen for a 48 kHz mono source thus keeps 2 channels but a rate of 0. A difference of
// 0.3 Hz still matches. A source rate and channel count of 0 match nothing, so 48000 and 2 are
// kept as chosen.
TEST (SaveRules, AFormatIsRememberedWithTheSourcesOwnRateAndChannelsAsZero)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        double sourceRate;
        int sourceChannels;
        double rememberedRate;
        int rememberedChannels;
    };
    const Case cases[] = {
        { "the source's own", 48000.0, 2, 48000.0, 2, 0.0, 0 },
        { "a rate within half a hertz", 44100.3, 1, 44100.0, 1, 0.0, 0 },
        { "a chosen rate and mono", 22050.0, 1, 48000.0, 2, 22050.0, 1 },
        { "stereo for a mono source", 48000.0, 2, 48000.0, 1, 0.0, 2 },
        { "already as the source", 0.0, 0, 44100.0, 2, 0.0, 0 },
        { "files of their own rates", 48000.0, 2, 0.0, 0, 48000.0, 2 },
        { "a source of more channels counts as stereo", 44100.0, 2, 44100.0, 6, 0.0, 0 },
    };
    for (const auto& c : cases)
    {
        // Dither is switched on so that the checks on it and on the bit depth show that the other
        // settings pass through untouched.
        auto chosen = exportPresets()[0];
        chosen.sampleRate = c.rate;
        chosen.channels = c.channels;
        chosen.dither = true;
        const auto kept = formatToRemember (chosen, c.sourceRate, c.sourceChannels);
        EXPECT_EQ (kept.sampleRate, c.rememberedRate) << c.name;
        EXPECT_EQ (kept.channels, c.rememberedChannels) << c.name;
        EXPECT_EQ (kept.bits, 16) << c.name;
        EXPECT_TRUE (kept.dither) << c.name;
    }
}

// An MP3 is not saved in place: Save opens the options, starting at an MP3 format. The two cancels
// differ in what they leave behind. Cancelling the options remembers nothing, while cancelling the
// chooser comes after the format was confirmed, so that is kept.
TEST_F (Chains, CancelledOptionsOrChooserEndTheChain)
{
    host.addFile (audio, 44100.0, 16, folder.getChildFile ("Call.mp3"), true);

    flow->askToSaveFile (counter());
    ui.answerPrompt (Answer::save);
    ASSERT_TRUE (ui.optionsWaiting());
    EXPECT_EQ (ui.optionsRequests[0].startFormat.label, "MP3 - 192 kbps CBR");
    ui.cancelOptions();
    EXPECT_EQ (continued, 0);
    EXPECT_FALSE (flow->hasLastExportFormat);

    flow->askToSaveFile (counter());
    ui.answerPrompt (Answer::save);
    ui.chooseFormat (exportPresets()[5]);
    pumpMessages();
    // An empty file is the chooser's way of saying it was cancelled.
    ui.chooseFile (juce::File());
    EXPECT_EQ (continued, 0);
    EXPECT_TRUE (host.document.isModified());

    // The format confirmed in the dialog is remembered even so.
    EXPECT_TRUE (flow->hasLastExportFormat);
    EXPECT_EQ (flow->lastExportFormat.label, "MP3 - 192 kbps CBR");
}

// A failed write is treated like a cancel by the chain: the continuation must not run, or the file
// would be closed with its changes unsaved. Unlike a cancel, it leaves a status and a single
// warning.
TEST_F (Chains, FailedSaveEndsTheChainAndTellsTheUser)
{
    // The file's folder is gone: the writer cannot make its temporary file.
    auto& doc = host.addFile (audio, 44100.0, 16, folder.getChildFile ("gone/Take.wav"), true);
    flow->askToSaveFile (counter());
    ui.answerPrompt (Answer::save);

    EXPECT_EQ (continued, 0);
    EXPECT_TRUE (doc.isModified());
    EXPECT_EQ (host.statuses[host.statuses.size() - 1], "Save failed");
    ASSERT_EQ (ui.warnings.size(), 1);
    // Only the start is compared, because the rest of the message depends on where the scratch
    // folder lies.
    EXPECT_TRUE (ui.warnings[0].startsWith ("Save failed | Take.wav: Can't write to ")) << ui.warnings[0];
}

// A file with no samples left is not the same as no file at all. Both answer false once, but here
// the user is warned, since there was a document to save.
TEST_F (Chains, SavingAFileCutToNothingFails)
{
    auto& doc = addFile ("Take.wav", true);
    doc.deleteRange (0, doc.getLength());
    ASSERT_EQ (doc.getLength(), 0);

    Outcome outcome;
    flow->save (outcome.saver());
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.saved);
    EXPECT_EQ (ui.warnings, juce::StringArray ("Save failed | Take.wav: Nothing to save"));
}

// The walk goes by index, passes over the unchanged file at 1, and turns to the session only after
// the last file has been answered. The continuation comes after that, once for the whole walk.
TEST_F (Chains, QuitWithTwoChangedFilesAsksTwiceThenTheSession)
{
    addFile ("First.wav", true);
    addFile ("Unchanged.wav", false);
    addFile ("Second.wav", true);
    host.recording = true;

    flow->askToSaveAll (counter());
    // The recording is stopped once for the whole walk, not once for each file asked about.
    EXPECT_EQ (host.transportStops, 1);

    ASSERT_TRUE (ui.promptWaiting());
    // The file being asked about is made the current one before its prompt, so the question
    // concerns the file on show. The walk leaves the last one asked about current.
    EXPECT_EQ (host.currentFileIndex(), 0);
    EXPECT_EQ (ui.prompts[0], "Save changes to First.wav before closing it?");

    ui.answerPrompt (Answer::dontSave);
    ASSERT_TRUE (ui.promptWaiting());
    EXPECT_EQ (host.currentFileIndex(), 2);
    EXPECT_EQ (ui.prompts[1], "Save changes to Second.wav before closing it?");
    EXPECT_EQ (host.sessionPrompts, 0);

    ui.answerPrompt (Answer::dontSave);
    EXPECT_EQ (host.sessionPrompts, 1);
    EXPECT_EQ (continued, 1);
    EXPECT_EQ (host.currentFileIndex(), 2);
    EXPECT_EQ (ui.prompts.size(), 2);
}

TEST_F (Chains, QuitCancelledAtEitherPromptKeepsRunning)
{
    // Each round has its own host, ui and flow, so prompts from the first can't count in the
    // second. With cancelAt 0 the first prompt is cancelled and one was shown; with 1 the first
    // gets Don't Save, the second is cancelled, and two were shown.
    for (int cancelAt = 0; cancelAt < 2; ++cancelAt)
    {
        FakeHost freshHost;
        FakeUi freshUi;
        SaveFlow freshFlow (freshHost, freshHost, freshHost, freshHost, freshUi);
        freshHost.addFile (audio, 44100.0, 16, folder.getChildFile ("First.wav"), true);
        freshHost.addFile (audio, 44100.0, 16, folder.getChildFile ("Second.wav"), true);

        int quits = 0;
        freshFlow.askToSaveAll ([&quits] { ++quits; });

        if (cancelAt == 1)
            freshUi.answerPrompt (Answer::dontSave);
        freshUi.answerPrompt (Answer::cancel);

        EXPECT_EQ (quits, 0) << cancelAt;
        // A cancel ends the walk before it reaches the session, so that question is never put.
        EXPECT_EQ (freshHost.sessionPrompts, 0);
        EXPECT_FALSE (freshUi.promptWaiting());
        EXPECT_EQ (freshUi.prompts.size(), cancelAt + 1);
    }
}

// The flow counts as asking from the first prompt until the chain ends, through the options, the
// posted step and the chooser. A quit that arrives meanwhile is dropped, not queued.
TEST_F (Chains, SecondQuitWhileAskingIsIgnored)
{
    host.addFile (audio, 44100.0, 16, folder.getChildFile ("Call.mp3"), true);
    addFile ("Second.wav", true);

    int quits = 0;
    auto quit = [&quits] { ++quits; };
    flow->askToSaveAll (quit);
    flow->askToSaveAll (quit); // the window's close button again
    EXPECT_EQ (ui.prompts.size(), 1);

    // Still asking while the Save As questions of the first file are up.
    ui.answerPrompt (Answer::save);
    flow->askToSaveAll (quit);
    EXPECT_FALSE (ui.promptWaiting());
    ui.chooseFormat (exportPresets()[5]);
    // The options have gone and the chooser is not up yet. Nothing is on screen, but the chain is
    // still running, so this quit must be ignored as well.
    flow->askToSaveAll (quit);
    pumpMessages();
    ASSERT_TRUE (ui.chooserWaiting());
    flow->askToSaveAll (quit);
    EXPECT_EQ (ui.prompts.size(), 1);

    // Cancelled: nothing is up any more, and a new quit asks again.
    ui.chooseFile (juce::File());
    EXPECT_FALSE (flow->isAsking());
    flow->askToSaveAll (quit);
    EXPECT_EQ (ui.prompts.size(), 2);
    ui.answerPrompt (Answer::dontSave);
    ui.answerPrompt (Answer::dontSave);
    // Six quits were requested and only the last chain reached its end. A queued or doubled
    // request would make this more than 1.
    EXPECT_EQ (quits, 1);
}

// Both files are WAV with a path, so each Save writes in place at once and two answers are enough
// to finish the walk.
TEST_F (Chains, QuitSavesEachThenQuits)
{
    auto& first = addFile ("First.wav", true);
    addFile ("Second.wav", true);

    flow->askToSaveAll (counter());
    ui.answerPrompt (Answer::save);
    ui.answerPrompt (Answer::save);

    EXPECT_EQ (continued, 1);
    EXPECT_TRUE (folder.getChildFile ("First.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Second.wav").existsAsFile());
    // The walk ended on the second file, so host.document is that one, and the first has to be
    // read by its index.
    EXPECT_FALSE (host.document.isModified());
    EXPECT_FALSE (host.documentAt (0).isModified());
    (void) first;
}

// A failed save stops the whole walk, not just the step for that file, so the program keeps
// running with both documents still open and changed.
TEST_F (Chains, QuitWithAFailedSaveKeepsRunning)
{
    host.addFile (audio, 44100.0, 16, folder.getChildFile ("gone/First.wav"), true);
    addFile ("Second.wav", true);

    flow->askToSaveAll (counter());
    ui.answerPrompt (Answer::save);

    EXPECT_EQ (continued, 0);
    EXPECT_FALSE (ui.promptWaiting()); // the second file is never asked about
    EXPECT_EQ (ui.prompts.size(), 1);
    EXPECT_EQ (ui.warnings.size(), 1);
}

// If the host won't switch to a file, the walk ends without running the continuation. Passing over
// that file instead would let the quit go through with its changes unasked about.
TEST_F (Chains, RefusedSwitchEndsTheWalk)
{
    addFile ("First.wav", true);
    addFile ("Second.wav", false);
    host.refuseSwitch = true;

    flow->askToSaveEach (0, counter());
    EXPECT_EQ (continued, 0);
    EXPECT_TRUE (ui.prompts.isEmpty());
}

// Asking about a single file stops the recording too, before the question goes up, so the prompt
// never waits over a recording that is still running.
TEST_F (Chains, RecordingIsStoppedBeforeThePrompt)
{
    addFile ("Take.wav", true);
    host.recording = true;
    flow->askToSaveFile (counter());
    EXPECT_EQ (host.transportStops, 1);
    EXPECT_FALSE (host.recording);
    EXPECT_TRUE (ui.promptWaiting());
}

// A save that needs the options while they are open, or while an effect dialog is, is answered
// false at once and opens nothing. The save already waiting is not disturbed: its callback comes
// only when its own dialog is answered.
TEST_F (Chains, OneOptionsDialogAtATime)
{
    addFile ("Take.mp3", true);

    Outcome first, second, third;
    flow->saveAs (false, first.saver());
    ASSERT_TRUE (ui.optionsWaiting());
    EXPECT_TRUE (flow->isOptionsDialogOpen());

    // A save prompt's Save (say, from a quit request) while the dialog is up.
    flow->save (second.saver());
    EXPECT_EQ (second.calls, 1);
    EXPECT_FALSE (second.saved);
    EXPECT_EQ (ui.optionsRequests.size(), 1u);

    ui.cancelOptions();
    EXPECT_EQ (first.calls, 1);
    EXPECT_FALSE (flow->isOptionsDialogOpen());

    host.effectDialogOpen = true;
    flow->saveAs (false, third.saver());
    EXPECT_EQ (third.calls, 1);
    EXPECT_FALSE (third.saved);
    EXPECT_EQ (ui.optionsRequests.size(), 1u);

    // A dialog that cannot come up counts as cancelled.
    host.effectDialogOpen = false;
    // The open mark has to be cleared here too. If it stayed set, each later save that needs the
    // options would be turned away as though a dialog were still up.
    ui.showOptions = false;
    flow->saveAs (false, third.saver());
    EXPECT_EQ (third.calls, 2);
    EXPECT_FALSE (flow->isOptionsDialogOpen());
}

// The questions come in a fixed order: options, chooser, the note on the changed name, then the
// replace question. Nothing is written until the last one needed has been answered.
TEST_F (Chains, CorrectedNameThatIsTakenIsAskedAboutAgain)
{
    addFile ("Take.wav", true);
    const auto existing = folder.getChildFile ("final.mp3");
    ASSERT_TRUE (existing.replaceWithText ("an older file"));

    // "final.wav" with MP3 becomes final.mp3 (the note says so first), which
    // exists: No keeps it.
    Outcome outcome;
    saveAsThrough (*flow, ui, exportPresets()[5], folder.getChildFile ("final.wav"), outcome);
    ui.answerChangedName (true);
    ASSERT_TRUE (ui.replaceWaiting());
    EXPECT_EQ (ui.replaceQuestions[0], existing.getFullPathName());
    ui.answerReplace (false);
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.saved);
    EXPECT_EQ (existing.loadFileAsString(), "an older file");
    // After No, neither the name typed nor the corrected one has been written.
    EXPECT_FALSE (folder.getChildFile ("final.wav").exists());

    // Yes replaces it.
    saveAsThrough (*flow, ui, exportPresets()[5], folder.getChildFile ("final.wav"), outcome);
    ui.answerChangedName (true);
    ui.answerReplace (true);
    EXPECT_TRUE (outcome.saved);
    EXPECT_NE (existing.loadFileAsString(), "an older file");

    // A name that needed no correction was already asked about by the chooser.
    saveAsThrough (*flow, ui, exportPresets()[5], existing, outcome);
    EXPECT_FALSE (ui.replaceWaiting());
    // The outcome is shared by the three saves so far, each of which answered once: the refused
    // one, the replacing one and this one.
    EXPECT_EQ (outcome.calls, 3);
    EXPECT_EQ (ui.replaceQuestions.size(), 2);

    // Nor does a corrected name that is free.
    saveAsThrough (*flow, ui, exportPresets()[9], folder.getChildFile ("final"), outcome);
    EXPECT_FALSE (ui.replaceWaiting());
    EXPECT_TRUE (folder.getChildFile ("final.flac").existsAsFile());
}

TEST_F (Chains, ANameForAnotherKindIsToldWhatIsWrittenBeforeItIsWritten)
{
    addFile ("Take.wav", true);
    // Each row gives the name typed, the preset, the name written and the note expected, or null
    // for none. A known audio extension is swapped, while an unknown one is kept and added to, as
    // in notes.txt.flac. The written names must all differ: files of earlier rows stay in the
    // folder, so a repeated name would fail the checks that nothing exists yet and bring up the
    // replace question.
    const struct { const char* typed; int preset; const char* written; const char* note; } cases[] = {
        { "final.m4a", 5, "final.mp3", "Save As | Wavelot can't write .m4a files: it writes WAV, FLAC and MP3. This is saved as final.mp3." },
        { "Show.OGG", 1, "Show.wav", "Save As | Wavelot can't write .ogg files: it writes WAV, FLAC and MP3. This is saved as Show.wav." },
        // A kind that is written under another format: the format chosen in
        // the panel wins, and says so.
        { "final.mp3", 0, "final.wav", "Save As | The format chosen is WAV, so this is saved as final.wav. "
                                       "To save it as MP3, choose MP3 in the save options." },
        { "mix.flac", 0, "mix.wav", "Save As | The format chosen is WAV, so this is saved as mix.wav. "
                                        "To save it as FLAC, choose FLAC in the save options." },
        { "other.wav", 5, "other.mp3", "Save As | The format chosen is MP3, so this is saved as other.mp3. "
                                       "To save it as WAV, choose WAV in the save options." },
        { "Promo.bwf", 1, "Promo.wav", "Save As | The format chosen is WAV, so this is saved as Promo.wav." },
        // The kind chosen, in any letter case, and a name that is no audio file name: nothing to say.
        { "loud.MP3", 5, "loud.MP3", nullptr },
        { "final", 9, "final.flac", nullptr },
        { "notes.txt", 9, "notes.txt.flac", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        ui.notes.clear();
        const auto written = folder.getChildFile (c.written);
        const auto chosen = folder.getChildFile (c.typed);

        if (c.note != nullptr)
        {
            // The note waits for its answer with nothing written; Cancel
            // writes nothing at all and ends the save.
            Outcome cancelled;
            saveAsThrough (*flow, ui, exportPresets()[(size_t) c.preset], chosen, cancelled);
            ASSERT_TRUE (ui.noteWaiting());
            EXPECT_EQ (ui.notes, juce::StringArray (c.note));
            EXPECT_EQ (cancelled.calls, 0);
            EXPECT_FALSE (written.exists());
            // The host's list of tasks shows more than the missing file does: it would catch a
            // save that had started but not yet produced anything.
            EXPECT_TRUE (host.taskTitles.isEmpty()) << "a save started before the answer";
            ui.answerChangedName (false);
            EXPECT_EQ (cancelled.calls, 1);
            EXPECT_FALSE (cancelled.saved);
            EXPECT_FALSE (written.exists());
            EXPECT_TRUE (host.taskTitles.isEmpty());
            // Emptied so that the second pass is compared with exactly one note, its own.
            ui.notes.clear();
        }

        // OK saves as the note said.
        Outcome outcome;
        saveAsThrough (*flow, ui, exportPresets()[(size_t) c.preset], chosen, outcome);
        if (c.note != nullptr)
        {
            EXPECT_EQ (ui.notes, juce::StringArray (c.note));
            ui.answerChangedName (true);
        }
        else
        {
            EXPECT_FALSE (ui.noteWaiting()) << ui.notes.joinIntoString ("\n");
        }
        EXPECT_TRUE (outcome.saved);
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_TRUE (ui.warnings.isEmpty()) << ui.warnings.joinIntoString ("\n");
        // The save just made added its task, which would otherwise fail the check of the next row
        // that no save has started.
        host.taskTitles.clear();
    }
}

TEST_F (Chains, OnlyANameThatIsTheFileWrittenIsToldAboutOrCorrected)
{
    // The name picked for Batch Process only picks the folder, and for
    // Export Between Cues it starts the names of the files: no note on its
    // kind and no question about a file of that name, which is never written.
    addFile ("Take.wav", true);
    ASSERT_TRUE (folder.getChildFile ("x.wav").replaceWithText ("another file"));
    const struct { ExportTarget target; const char* button; } targets[] = {
        { ExportTarget::file, "Choose File..." },
        { ExportTarget::folder, "Choose Folder..." },
        { ExportTarget::nameStart, "Choose File..." },
    };
    for (const auto& t : targets)
    {
        SCOPED_TRACE (t.button);
        int chosenCalls = 0, cancels = 0;
        juce::File picked;
        // Each target gets the same answers: a WAV format and the name x.mp3. Treated as the file
        // to write, that is corrected to x.wav, which exists, so both the note and the replace
        // question are due. The other two targets must bring up neither.
        flow->chooseExportTarget ("Batch Process", "Files:", folder.getChildFile ("Take (processed).wav"), t.target,
                                  0.0, 0, 0, [&] (const juce::File& f, const ExportFormat&) { ++chosenCalls; picked = f; },
                                  [&] { ++cancels; });
        ASSERT_TRUE (ui.optionsWaiting());
        EXPECT_EQ (ui.optionsRequests.back().chooseButtonText, t.button);
        ui.chooseFormat (exportPresets()[0]);
        pumpMessages();
        ui.chooseFile (folder.getChildFile ("x.mp3"));

        if (t.target == ExportTarget::file)
        {
            ASSERT_TRUE (ui.noteWaiting());
            ui.answerChangedName (true);
            ASSERT_TRUE (ui.replaceWaiting());
            ui.answerReplace (false);
            // Refusing to replace the file runs the cancel callback, once, and the chosen callback
            // not at all.
            EXPECT_EQ (cancels, 1);
            EXPECT_EQ (chosenCalls, 0);
            continue;
        }

        EXPECT_FALSE (ui.noteWaiting());
        EXPECT_FALSE (ui.replaceWaiting());
        EXPECT_EQ (chosenCalls, 1);
        EXPECT_EQ (picked.getParentDirectory(), folder);
        // The extension is left out of the comparison, since for these targets only the folder or
        // the start of the name matters.
        EXPECT_EQ (picked.getFileNameWithoutExtension(), "x");
        EXPECT_EQ (folder.getChildFile ("x.wav").loadFileAsString(), "another file");
    }
}

// Saving adopts the new path only when the whole file was written at its own rate and channels.
// Otherwise the document holds more than the file does, and adopting it would let the next Save
// overwrite or close the original as though nothing were missing.
TEST_F (Chains, SaveAsAdoptsTheNewFileUnlessConvertedOrASelection)
{
    auto& doc = addFile ("Take.mp3", true);
    Outcome outcome;

    // A converted copy (mono) leaves the document as it was.
    auto mono = exportPresets()[0];
    // One channel for a stereo document makes this a conversion, which alone is enough to keep the
    // document on Take.mp3 and still modified.
    mono.channels = 1;
    mono.label = describeExportFormat (mono, 44100.0, 2);
    saveAsThrough (*flow, ui, mono, folder.getChildFile ("mono.wav"), outcome);
    EXPECT_TRUE (outcome.saved);
    EXPECT_EQ (doc.getFile().getFileName(), "Take.mp3");
    EXPECT_TRUE (doc.isModified());
    EXPECT_TRUE (host.statuses[host.statuses.size() - 1].startsWith ("Saved a converted copy, mono.wav  (WAV 16-bit, 44.1 kHz, mono, "));
    EXPECT_TRUE (host.statuses[host.statuses.size() - 1].endsWith (") - the open file is unchanged"));

    // A selection neither.
    doc.setSelectionStart (100);
    doc.setSelectionEnd (900);
    saveAsThrough (*flow, ui, exportPresets()[1], folder.getChildFile ("part.wav"), outcome, true);
    EXPECT_TRUE (outcome.saved);
    EXPECT_EQ (ui.optionsRequests.back().title, "Save Selection As");
    EXPECT_EQ (ui.optionsRequests.back().message, "Save the selected audio as:");
    // The length offered to the dialog is that of the selection, 900 - 100 = 800 samples, not of
    // the whole file.
    EXPECT_EQ (ui.optionsRequests.back().length, 800);
    EXPECT_EQ (doc.getFile().getFileName(), "Take.mp3");
    EXPECT_TRUE (doc.isModified());

    // The whole file at its own rate and channels becomes the document's file.
    saveAsThrough (*flow, ui, exportPresets()[10], folder.getChildFile ("Take.flac"), outcome);
    EXPECT_TRUE (outcome.saved);
    EXPECT_EQ (doc.getFile(), folder.getChildFile ("Take.flac"));
    // The bit depth is adopted along with the path: the document was added as 16-bit and now
    // counts as 24-bit, which is what the in-place save below writes.
    EXPECT_EQ (doc.getSourceBits(), 24);
    EXPECT_FALSE (doc.isModified());

    // So the next Save writes there in place, without asking.
    const auto optionsAsked = ui.optionsRequests.size();
    doc.setModified (true);
    flow->save (outcome.saver());
    EXPECT_TRUE (outcome.saved);
    EXPECT_EQ (ui.optionsRequests.size(), optionsAsked);
    EXPECT_TRUE (host.statuses[host.statuses.size() - 1].startsWith ("Saved Take.flac  (FLAC - 24-bit, "));
}

// The format, the folder and the artist tag carry over to the next save, but the title is emptied,
// as it belongs to one recording only.
TEST_F (Chains, LastFormatAndFolderCarryOver)
{
    addFile ("Take.wav", true);
    const auto elsewhere = wavelot::test::makeScratchSubfolder ("elsewhere");
    Outcome outcome;

    saveAsThrough (*flow, ui, withTags (exportPresets()[6]), elsewhere.getChildFile ("One.mp3"), outcome);
    EXPECT_TRUE (outcome.saved);
    EXPECT_EQ (flow->lastSaveFolder, elsewhere);

    flow->saveAs (false, outcome.saver());
    const auto& request = ui.optionsRequests.back();
    EXPECT_EQ (request.startFormat.label, "MP3 - 128 kbps CBR");
    EXPECT_EQ (request.startFormat.tags.title, "");
    EXPECT_EQ (request.startFormat.tags.artist, "Ada Presenter");
    ui.chooseFormat (request.startFormat);
    pumpMessages();
    // The document became One.mp3 when it was saved there whole.
    EXPECT_EQ (ui.lastInitialFile, elsewhere.getChildFile ("One.mp3"));
    ui.chooseFile (juce::File());
}

// Answers can arrive after the flow has been destroyed, because the ui still holds the callbacks.
// They must then do nothing: no continuation, no new question and no touch of the dead object.
TEST_F (Chains, AnswersAfterTheFlowIsGoneDoNothing)
{
    addFile ("Take.wav", true);
    flow->askToSaveFile (counter());
    flow.reset();
    ui.answerPrompt (Answer::dontSave);
    EXPECT_EQ (continued, 0);

    flow = std::make_unique<SaveFlow> (host, host, host, host, ui);
    Outcome outcome;
    flow->saveAs (false, outcome.saver());
    ui.chooseFormat (exportPresets()[0]);
    // Destroyed between the confirmed format and the posted step that would open the chooser, so
    // that step runs with its flow gone.
    flow.reset();
    pumpMessages();
    EXPECT_FALSE (ui.chooserWaiting());
    // The save's callback is dropped, not answered with false, so a caller can't count on an
    // answer once the flow has been destroyed.
    EXPECT_EQ (outcome.calls, 0);
}
