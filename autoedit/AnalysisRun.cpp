/*
 * Fills one Analysis from a range of the document by running helper programs one after another on
 * a shared 16 kHz copy in a work folder. The phone band's turns and the second listen's words go
 * to text files first, because the speech worker takes them as input; its single JSON line then
 * supplies the words. Levels and tilts are measured once the words are final, and speaker
 * separation runs last, only if there are no turns by then. Progress goes through one lambda,
 * whose false answer ends the run.
 */
#include "autoedit/AnalysisRun.h"

#include "autoedit/ChildProcess.h"
#include "autoedit/DigitListen.h"
#include "autoedit/HelperPrograms.h"
#include "autoedit/LevelStatistics.h"
#include "autoedit/PhoneTurns.h"
#include "autoedit/SpeechModels.h"
#include "document/AudioFileWriter.h"
#include "document/LayoutReader.h"
#include "document/TempFolder.h"

#include <algorithm>

namespace autoedit
{
namespace
{
    // Both names serve to look the helper up and appear as they stand in the notes the user reads.
    const char* const whisperName = "whisper-cli";
    const char* const diarizerName = "sherpa-onnx-offline-speaker-diarization";

    /** Deletes the work folder with everything in it when the run returns. */
    struct WorkFolder
    {
        juce::File folder;
        ~WorkFolder()
        {
            if (folder != juce::File())
                folder.deleteRecursively();
        }
    };

    // A name that speechModels() doesn't list still gets a path in the models folder, so the
    // helper's command line is complete either way.
    juce::String modelPath (const char* fileName)
    {
        for (const auto& model : speechModels())
            if (model.fileName == fileName)
                return modelFile (model).getFullPathName();
        return speechModelsFolder().getChildFile (fileName).getFullPathName();
    }

    /** An optional helper's stage runs only with the program and its models. */
    bool stageCanRun (const char* helper)
    {
        return helperPresent (helper) && helperModelsPresent (helper);
    }

    /** Why an optional helper's stage is left out: the program is missing,
        or it is there without the models it needs (a download the user
        declined, cancelled or could not finish). */
    juce::String whyLeftOut (const char* helper, const char* models)
    {
        // The models argument carries its own verb, so that singular and plural both read well:
        // "model isn't" gives "whisper-cli is installed but its model isn't downloaded."
        return helperPresent (helper) ? juce::String (helper) + " is installed but its " + models + " downloaded."
                                      : juce::String (helper) + " isn't installed.";
    }

    void skipStage (Analysis& analysis, const juce::String& sentence)
    {
        juce::Logger::writeToLog ("Auto Edit: " + sentence);
        // The sentences are joined by a space, with none in front of the first, so an empty string
        // still means that no stage was left out.
        if (analysis.skippedStages.isNotEmpty())
            analysis.skippedStages << " ";
        analysis.skippedStages << sentence;
    }
} // namespace

// The error text is never cleared here. A caller that tells a failure from a cancel by whether
// error has text must pass in an empty string.
bool runAnalysis (std::shared_ptr<const Layout> source, int channels, double rate, juce::int64 start, juce::int64 length,
                  Analysis& analysis, juce::String& error, const AnalysisProgress& progress)
{
    const auto startedMs = juce::Time::getMillisecondCounterHiRes();
    analysis = Analysis();
    analysis.audio = source;
    analysis.rate = rate;
    analysis.channels = juce::jlimit (1, 2, channels);
    analysis.start = start;
    analysis.length = length;
    // The local count takes the clamped value too, so the copy and the phone band search below use
    // the same 1 or 2 channels as the record.
    channels = analysis.channels;

    // A false answer, or a stop request to the job's thread, cancels the run.
    const auto report = [&progress] (float fraction, const juce::String& stage) {
        // The stop request is looked at first, so it cancels the run even when no progress
        // callback was given.
        if (juce::Thread::currentThreadShouldExit())
            return false;
        return progress == nullptr || progress (fraction, stage);
    };

    // At 44100 Hz a range of 44099 samples is refused and one of 44100 goes on. This and the next
    // two checks come before the work folder exists, so they leave nothing on disk.
    if (source == nullptr || length < (juce::int64) rate)
    {
        error = "There is less than a second of audio to look at.";
        return false;
    }
    const auto missing = missingHelpers();
    if (missing.isNotEmpty())
    {
        error = "Auto Edit is missing parts of itself (" + missing + "). Reinstall Wavelot.";
        return false;
    }
    if (! recogniserModelPresent())
    {
        error = "The speech recogniser's model isn't installed (Debian package pocketsphinx-en-us).";
        return false;
    }
    WorkFolder work;
    // Part of a fresh UUID goes into the name so that two runs don't share a folder, which the one
    // finishing first would delete under the other.
    work.folder = tempAudioFolder().getChildFile ("autoedit-" + juce::Uuid().toString().substring (0, 8));
    work.folder.createDirectory();
    const auto call16 = work.folder.getChildFile ("call16.wav");
    const auto turnsFile = work.folder.getChildFile ("turns.txt");
    const auto secondListenFile = work.folder.getChildFile ("second-listen.txt");
    // Kept as text for the worker's command line; the other two helpers get it back as a number. A
    // 32-core machine is held to 16 threads.
    const auto threads = juce::String (juce::jlimit (1, 16, juce::SystemStats::getNumCpus()));

    if (! report (0.01f, "Preparing the audio"))
        return false;
    const SampleSource reader = sequentialSource (source, start);
    juce::String writerError;
    if (! writeAudioFile (call16, channels, length, reader, rate, wavFormat (16, 16000.0, 1), writerError))
    {
        error = writerError;
        return false;
    }

    if (! report (0.02f, "Telling the presenter from the caller"))
        return false;
    // This reads the document's own audio at its own rate, not the 16 kHz copy.
    findPhoneTurns (source, channels, rate, start, length, analysis.turns, analysis.overlaps);
    // The null line ending keeps the text's own line breaks; JUCE's default would turn them into
    // carriage return and line feed. The file is written even without turns, but the worker is
    // pointed to it only when there are some.
    turnsFile.replaceWithText (linesText (turnLines (analysis.turns)), false, false, nullptr);

    if (! report (0.04f, "Listening for ums and ahs"))
        return false;
    if (stageCanRun (whisperName))
    {
        const auto whisper = runChildProcess (
            whisperArguments (helperExecutable (whisperName).getFullPathName(), modelPath ("ggml-base.en.bin"),
                              call16.getFullPathName(), threads.getIntValue(),
                              work.folder.getChildFile ("whisper").getFullPathName()),
            [&report] (const juce::String& line) { return parseWhisperProgress (line, report); });
        // A terminated child means a cancel, so the run ends without an error text. Whisper's exit
        // code plays no part; what counts is whether its JSON file exists below.
        if (whisper.terminated)
            return false;
    }
    else
    {
        // The worker then listens for held fillers itself (it does whenever
        // it is given no second listen's words): the note says what listened.
        skipStage (analysis, "The speech recogniser listened for held ums and ers itself: "
                                 + whyLeftOut (whisperName, "model isn't"));
    }

    juce::StringArray listenedLines;
    const auto whisperJson = work.folder.getChildFile ("whisper.json");
    if (whisperJson.existsAsFile())
    {
        readSecondListen (whisperJson.loadFileAsString(), analysis.secondListen, listenedLines);
        analysis.secondListenRan = true;
    }
    // Written even when nothing was heard, because --extra-words names this file in every run.
    secondListenFile.replaceWithText (linesText (listenedLines), false, false, nullptr);

    const auto recogniser = recogniserModelFolder().getFullPathName();
    // Kept apart from the longer argument list below because the search for digits starts the
    // worker again from this shorter base.
    const juce::StringArray workerOnAudio { helperExecutable ("wavelot-asr").getFullPathName(), "--asr", recogniser,
                                            "--aligner", recogniser, "--audio", call16.getFullPathName() };
    auto workerArguments = workerOnAudio;
    // The worker decodes its chunks on up to this many threads (it holds the
    // count to its chunks and cores); each chunk decodes from a clean state,
    // so the words do not depend on the count.
    workerArguments.addArray ({ "--threads", threads, "--language", "en", "--extra-words", secondListenFile.getFullPathName() });
    if (! analysis.turns.empty())
        workerArguments.addArray ({ "--turns", turnsFile.getFullPathName() });
    WorkerLineReader workerLines;
    // The lambda feeds progress lines to report while workerLines keeps the result line, which is
    // read after the child has ended. The limit on that line depends on the length of the range in
    // seconds.
    const auto worker = runChildProcess (workerArguments, [&] (const juce::String& line) { return workerLines (line, report); },
                                         5000, workerResultLineLimit ((double) length / rate));
    if (worker.terminated)
        return false;
    // Tested before parsing: a cut line isn't whole JSON and would otherwise end in the general
    // failure message, which doesn't mention the size.
    if (worker.lineCut)
    {
        error = "Speech recognition gave a result larger than "
                + juce::String ((double) workerResultLineLimit ((double) length / rate) / (1 << 20), 0)
                + " MB, which the editor does not read.";
        return false;
    }

    analysis.device = detectComputeDevice (worker.output);

    const auto result = juce::JSON::parse (workerLines.resultLine);
    const auto* object = result.getDynamicObject();
    // All three must hold: a worker that printed words but exited with a non-zero code still fails
    // the run. The worker's own error text is preferred, and the end of its output stands in when
    // there is none.
    if (worker.exitCode != 0 || object == nullptr || ! object->hasProperty ("words"))
    {
        if (object != nullptr && object->hasProperty ("error"))
            error = object->getProperty ("error").toString();
        else
            error = "Speech recognition failed: " + worker.output.getLastCharacters (300).trim();
        return false;
    }

    analysis.words = readWorkerWords (result, (double) length / rate);
    joinSplitBackchannels (analysis.words);
    // False here is treated as a cancel, so error stays as it was.
    if (! listenAgainForDigits (analysis.words, workerOnAudio, work.folder.getChildFile ("digits.txt"),
                                [&report] { return report (0.85f, "Listening again for a phone number's digits"); }))
        return false;
    givePresenterTurnsAtSentenceEnds (analysis.words, analysis.overlaps, analysis.turns);
    // Restores the ascending start order that Analysis promises for turns after the step above has
    // worked on them. The sort is stable, so turns with equal starts keep their order.
    std::stable_sort (analysis.turns.begin(), analysis.turns.end(),
                      [] (const Turn& a, const Turn& b) { return a.start < b.start; });
    // Decided from the turns as they stand after the sentence-end step. Setting speakersKnown here
    // is also what keeps the diarizer from running below.
    if (! analysis.turns.empty())
    {
        analysis.speakersKnown = true;
        analysis.speakersMethod = "bandwidth";
    }

    measureLevels (analysis);

    if (! report (0.86f, "Telling the presenter from the caller"))
        return false;
    measureWordTilts (analysis);

    if (! analysis.speakersKnown)
    {
        if (stageCanRun (diarizerName))
        {
            if (! report (0.88f, "Telling the speakers apart"))
                return false;
            const auto diarizer = runChildProcess (
                diarizationArguments (helperExecutable (diarizerName).getFullPathName(),
                                      modelPath ("pyannote-segmentation-3.0.onnx"), modelPath ("3dspeaker-campplus-en.onnx"),
                                      threads.getIntValue(), call16.getFullPathName()),
                [&report] (const juce::String& line) { return parseDiarizerProgress (line, report); });
            if (diarizer.terminated)
                return false;

            const auto segments = readSpeakerSegments (diarizer.output);
            // A diarizer that fails or finds no segments doesn't fail the run. The record then
            // keeps speakersKnown false and singleVoice 0, which the review panel words as not
            // being able to tell the two speakers apart.
            if (diarizer.exitCode == 0 && ! segments.empty())
                applySpeakerSegments (segments, analysis);
            else
                juce::Logger::writeToLog ("Auto Edit: speaker separation gave nothing (exit " + juce::String (diarizer.exitCode)
                                          + "): " + diarizer.output.getLastCharacters (300));
        }
        else
        {
            // With neither the telephone band nor a diarizer to tell voices
            // apart, the call is treated as one voice.
            analysis.singleVoice = 1;
            skipStage (analysis, "Speaker separation was left out: " + whyLeftOut (diarizerName, "models aren't"));
        }
    }

    analysis.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0;
    // Called directly and not through report, so neither a false answer nor a late stop request
    // can cancel an analysis that is already complete.
    if (progress != nullptr)
        progress (1.0f, "Done");
    return true;
}
} // namespace autoedit
