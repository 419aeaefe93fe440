// Auto Edit's listening run on a ten-minute 44.1 kHz stereo phone-in spoken
// by espeak-ng (presenter and caller alternating every 15 s, the caller
// through a telephone band), with the built worker on Debian's PocketSphinx
// and an instant whisper-cli stand-in. Prints each stage's wall time, taken
// from the run's progress reports, beside the worker run alone on the same
// call16.wav, turns.txt and second-listen.txt.
#include "autoedit/AnalysisRun.h"
#include "autoedit/ChildProcess.h"
#include "autoedit/LevelStatistics.h"
#include "autoedit/SpeechModels.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "platform/ChildProcessRunner.h"

#include "bench/OwnTempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>
#include <iostream>

namespace
{
constexpr double rate = 44100.0;
// The call is 600 / 15 = 40 turns, 20 for each voice, and one turn is 661,500 samples at this
// rate.
constexpr double turnSeconds = 15.0;
constexpr double callSeconds = 600.0;

const char* const presenterText =
    "Good morning and welcome to the show, today we talk about the weather, the roads and the news from the town hall, "
    "we will be back after the news with your calls, so please stay with us, the lines are open now and we want to hear "
    "from you about the new bridge, the schools and the price of bread, thank you for calling and thank you for listening";
const char* const callerText =
    "Hello, thanks for having me on the show, I wanted to talk about the weather this morning, it has been very cold all "
    "week and my garden is frozen solid, the buses were late again and nobody told us why, I think the council should "
    "listen to the people who live here, I love the program and I listen to it every single morning on my way to work";

// Runs a tool to its end and ignores what it prints. On failure the whole command line and the
// error go to stderr and the result is false, so callers can chain steps with || and stop at the
// first that fails.
bool run (const juce::StringArray& command)
{
    platform::ChildProcessRunner runner;
    juce::String error;
    if (runner.run (command, [] (const juce::String&) {}, [] { return true; }, error))
        return true;
    std::cerr << command.joinIntoString (" ") << ": " << error << "\n";
    return false;
}

/** One voice's speech at 44.1 kHz mono: espeak-ng, then sox with the effect. */
juce::AudioBuffer<float> speak (const juce::File& folder, const char* voice, const char* text, const juce::StringArray& effect)
{
    // Both file names carry the voice, so the two voices can share a folder without overwriting
    // each other.
    const auto spoken = folder.getChildFile (juce::String (voice) + ".wav");
    const auto converted = folder.getChildFile (juce::String (voice) + "-44k.wav");
    juce::StringArray convert { "sox", spoken.getFullPathName(), "-r", "44100", "-c", "1", "-b", "32", "-e", "floating-point",
                                converted.getFullPathName() };
    // sox reads effects after the output file's name, so they have to be appended last.
    convert.addArray (effect);
    juce::AudioBuffer<float> speech;
    // The conversion starts only if espeak-ng succeeded. Either failure returns an empty buffer,
    // which makeCall tests for.
    if (! run ({ "espeak-ng", "-v", voice, "-s", "160", "-g", "12", "-w", spoken.getFullPathName(), text }) || ! run (convert))
        return speech;
    juce::WavAudioFormat wav;
    // The reader takes over the stream released here, and the true makes JUCE delete the stream if
    // it can't be opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (converted.createInputStream().release(), true));
    if (reader != nullptr)
    {
        speech.setSize (1, (int) reader->lengthInSamples);
        reader->read (&speech, 0, (int) reader->lengthInSamples, 0, true, false);
    }
    return speech;
}

/** Ten minutes of alternating turns, each a slice of its voice's speech,
    over a -70 dBFS noise floor. */
juce::AudioBuffer<float> makeCall (const juce::File& folder)
{
    // The treble lift on the presenter and the 300-3400 Hz band on the caller leave the two voices
    // far apart in their high frequencies.
    const auto presenter = speak (folder, "en-us", presenterText, { "treble", "+10", "6000" });
    const auto caller = speak (folder, "en-us+f3", callerText, { "sinc", "300-3400" });
    juce::AudioBuffer<float> call (2, (int) (callSeconds * rate));
    // A newly sized AudioBuffer holds undefined samples. Clearing it matters for the early return
    // below and for any part of a turn that its voice is too short to fill.
    call.clear();
    if (presenter.getNumSamples() == 0 || caller.getNumSamples() == 0)
        return call;

    const int turn = (int) (turnSeconds * rate);
    for (int k = 0; k * turn < call.getNumSamples(); ++k)
    {
        const auto& voice = k % 2 == 0 ? presenter : caller;
        // Each voice starts 1.3 s (57,330 samples) further into its speech at each of its turns,
        // so its turns differ: for k = 6 or 7, k / 2 is 3 and the slice starts 3.9 s in. The
        // remainder keeps a whole turn available after the start. For speech no longer than a
        // turn, the max avoids a zero or negative divisor and the start is 0.
        const int from = (k / 2) * (int) (1.3 * rate) % std::max (1, voice.getNumSamples() - turn);
        // A voice shorter than a turn is copied as far as it goes, and the rest of that turn holds
        // only the noise added below.
        const int count = std::min ({ turn, voice.getNumSamples() - from, call.getNumSamples() - k * turn });
        for (int c = 0; c < 2; ++c)
            call.copyFrom (c, k * turn, voice, 0, from, count);
    }
    // The fixed seed gives the same noise on every run, so timings compare on the same audio.
    juce::Random random (7);
    // Uniform noise between -A and A has an RMS of A / sqrt(3), so the factor sqrt(3) makes -70 dB
    // the RMS level: 0.000316 becomes a peak of about 0.000548.
    const float amplitude = std::pow (10.0f, -70.0f / 20.0f) * std::sqrt (3.0f);
    for (int i = 0; i < call.getNumSamples(); ++i)
    {
        const auto noise = (random.nextFloat() * 2.0f - 1.0f) * amplitude;
        call.addSample (0, i, noise);
        call.addSample (1, i, noise);
    }
    return call;
}

// Makes the missing parent folders first, since create_symlink won't. It throws if something
// already stands at the path, so the folder must start out empty.
void link (const juce::String& target, const juce::File& at)
{
    at.getParentDirectory().createDirectory();
    std::filesystem::create_symlink (target.toStdString(), at.getFullPathName().toStdString());
}

// Holds only when a stage began; its duration is the gap to the next entry.
struct StageTime
{
    juce::String stage;
    double startedMs;
};

// Sets up helpers, models and environment, then times one listening run through its progress
// reports, and last the worker by itself on copies of the inputs that run made.
void BM_ListeningRun (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wavelot-listening-bench");
    // Leftovers of a run that stopped early would make the symlinks below throw.
    folder.deleteRecursively();
    folder.createDirectory();

    const auto helpers = folder.getChildFile ("helpers");
    link (WAVELOT_ASR_PROGRAM, helpers.getChildFile ("wavelot-asr"));
    link (WAVELOT_STANDIN_PROGRAM, helpers.getChildFile ("whisper").getChildFile ("whisper-cli"));
    const auto models = folder.getChildFile ("models");
    for (const auto& model : autoedit::speechModels())
    {
        const auto file = models.getChildFile (model.fileName);
        file.getParentDirectory().createDirectory();
        file.create();
        // Stretches the empty file to the model's stated size, so name and length match while the
        // contents are only zeros.
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) model.bytes);
    }
    const auto whisperAnswer = folder.getChildFile ("whisper-answer.json");
    whisperAnswer.replaceWithText ("{}");
    // These variables have to be set before runAnalysis is called; the final 1 replaces values
    // already in the environment.
    setenv ("WAVELOT_AUTOEDIT_HELPERS", helpers.getFullPathName().toRawUTF8(), 1);
    setenv ("WAVELOT_MODELS_DIR", models.getFullPathName().toRawUTF8(), 1);
    setenv ("WAVELOT_STANDIN_WHISPER_JSON", whisperAnswer.getFullPathName().toRawUTF8(), 1);

    const auto call = makeCall (folder);
    const auto layout = makeLayout ({ { storeFromBuffer (call), 0, call.getNumSamples() } }, 2);
    const auto kept = folder.getChildFile ("kept");

    for (auto _ : state)
    {
        std::vector<StageTime> stages;
        autoedit::Analysis analysis;
        juce::String error;
        const bool ok = autoedit::runAnalysis (layout, 2, rate, 0, call.getNumSamples(), analysis, error,
                                               [&] (float, const juce::String& stage) {
                                                   // Repeated reports of one stage add nothing, but a
                                                   // stage that returns after another gets a second
                                                   // entry. The names compared here and below must
                                                   // match the reported text exactly, or their time
                                                   // lands under another key.
                                                   if (stages.empty() || stages.back().stage != stage)
                                                   {
                                                       // The time is stamped before the copy below, so the
                                                       // copying counts towards the worker's stage.
                                                       stages.push_back ({ stage, juce::Time::getMillisecondCounterHiRes() });
                                                       // Keep the worker's inputs for the run of the worker alone.
                                                       if (stage == "Loading the speech models")
                                                           for (const auto& work : tempAudioFolder().findChildFiles (
                                                                    juce::File::findDirectories, false, "autoedit-*"))
                                                               work.copyDirectoryTo (kept);
                                                   }
                                                   return true;
                                               });
        if (! ok)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        // The worker's stage runs from its first report to the tilt report;
        // the levels measured in between are timed apart.
        const auto levelsStart = juce::Time::getMillisecondCounterHiRes();
        // Repeats the level measurement on the finished analysis, to learn how much time to move
        // from the worker's share to the editor's own.
        autoedit::measureLevels (analysis);
        const auto levelsMs = juce::Time::getMillisecondCounterHiRes() - levelsStart;

        // "Telling the presenter from the caller" comes twice: the phone
        // turns before the worker, the word tilts after it.
        std::map<juce::String, double> ms;
        bool workerSeen = false;
        // Stages starting at 0, 800 and 3000 ms give 800 and 2200 ms; the last one has no
        // successor and isn't counted.
        for (size_t i = 0; i + 1 < stages.size(); ++i)
        {
            auto name = stages[i].stage;
            if (name == "Loading the speech models" || name == "Listening to the call" || name == "Timing the words")
            {
                name = "worker";
                workerSeen = true;
            }
            else if (name == "Telling the presenter from the caller" && workerSeen)
            {
                name = "word tilts";
            }
            // Adding rather than assigning lets the three worker stages build up one total.
            ms[name] += stages[i + 1].startedMs - stages[i].startedMs;
        }
        ms["worker"] -= levelsMs;

        // Recogniser and aligner use the same model folder, with one thread per CPU held between 1
        // and 16, so 32 CPUs give 16.
        juce::StringArray workerAlone { juce::String (WAVELOT_ASR_PROGRAM),
                                        "--asr", autoedit::recogniserModelFolder().getFullPathName(),
                                        "--aligner", autoedit::recogniserModelFolder().getFullPathName(),
                                        "--audio", kept.getChildFile ("call16.wav").getFullPathName(),
                                        "--threads", juce::String (juce::jlimit (1, 16, juce::SystemStats::getNumCpus())),
                                        "--language", "en",
                                        "--extra-words", kept.getChildFile ("second-listen.txt").getFullPathName() };
        if (! analysis.turns.empty())
            workerAlone.addArray ({ "--turns", kept.getChildFile ("turns.txt").getFullPathName() });
        const auto aloneStart = juce::Time::getMillisecondCounterHiRes();
        const auto alone = autoedit::runChildProcess (workerAlone, [] (const juce::String&) { return true; });
        const auto aloneMs = juce::Time::getMillisecondCounterHiRes() - aloneStart;

        // Leaves out the worker and the second listen, which run in other programs: 1.2 + 0.9 +
        // 0.5 + 0.4 s would give 3.0 s. A stage that was never reported counts as 0, because the
        // map creates it on first use.
        const auto own = ms["Preparing the audio"] + ms["Telling the presenter from the caller"] + levelsMs + ms["word tilts"];
        // The exit code is printed with the lone worker's time because the ratio means something
        // only if that run succeeded.
        std::cout << "\ncall16.wav      " << ms["Preparing the audio"] / 1000.0 << " s"
                  << "\nphone turns     " << ms["Telling the presenter from the caller"] / 1000.0 << " s (" << analysis.turns.size() << " turns)"
                  << "\nsecond listen   " << ms["Listening for ums and ahs"] / 1000.0 << " s (stand-in)"
                  << "\nworker          " << ms["worker"] / 1000.0 << " s (" << analysis.words.size() << " words)"
                  << "\nlevels          " << levelsMs / 1000.0 << " s"
                  << "\nword tilts      " << ms["word tilts"] / 1000.0 << " s"
                  << "\neditor's own    " << own / 1000.0 << " s (target under 5 s)"
                  << "\nworker alone    " << aloneMs / 1000.0 << " s (exit " << alone.exitCode << ")"
                  << "\nworker / alone  " << ms["worker"] / aloneMs << " (target at most 1.05)\n"
                  << std::endl;
        state.counters["own_s"] = own / 1000.0;
        state.counters["worker_ratio"] = ms["worker"] / aloneMs;
        kept.deleteRecursively();
    }
    folder.deleteRecursively();
}
// Wall time is what counts here, since much of the work happens in child processes that the
// benchmark's own CPU time doesn't include.
BENCHMARK (BM_ListeningRun)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-listening", [&] { runBenchmarks (argc, argv); });
}
