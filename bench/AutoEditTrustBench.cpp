// Does Auto Edit do harm on a machine with PocketSphinx alone? Runs made-up
// recordings with known word times (bench/TrustCallBuilder.h) through the
// listening run and the planner as the Apply button calls them (every kind
// on, Standard), with the built worker and no whisper-cli or diarizer, as on
// a fresh Debian machine, and scores the plan against what was said
// (bench/TrustScore.h). Four sets:
//
// "held" and "word": three phone-ins with planted fillers, retakes, long
// pauses, a spoken phone number and the presenter's one-word answers between
// the caller's sentences (planted interjections); the fillers "held", drawn
// out on a low level pitch, or said as an ordinary word.
// "drawn": one voice drawing out ordinary words ("are", "the", "or", "I",
// "so", "well") 0.45-0.9 s on a steady pitch inside its sentences, with a few
// held fillers; no applied cut may touch a drawn-out word.
// "voice": one voice throughout (a plain reading at 160 words a minute, two
// studio voice-overs); none may be run as a phone-in.
// "swear": phone-ins whose caller swears 11 times in fluent speech, the words
// of each phrase laid end to end; each swear word should be bleeped.
// "number": phone-ins where the presenter reads out a phone number on the
// studio's band and the caller gives one down the line; each should be cut
// from its first digit.
// "nextword": phone-ins whose numbers (8 to 11 digits) run straight on into
// a short word ("if", "any", "to", "is", "on"), which no cut may clip.
// "line": phone-ins whose callers give numbers and addresses down the line,
// a word right before the opening "oh" and a word sounding like a digit or
// a street word ("won", "to", "tree", "or", "for", "ate") right after the
// last (bench/TrustLineNumberScripts.h); each should be cut from its first
// word to its last, and no cut may clip the words either side.
// "soft" (asked for by name, not run by default): phone-ins where the caller
// answers with one word said 12, 18 or 24 dB under their level, a pause
// before it and after it (bench/TrustSoftScripts.h); no applied cut may
// touch it. Each such word taken out or clipped is listed, and counted per
// level (bench/TrustSoftScore.h).
// "fricative" (asked for by name too): the same, the answers "Sure.",
// "Fine." and "Sorry?", which begin with a hiss before their voice.
//
// Reports per recording and noise floor, then per set and floor, then per
// floor over every set: kept words taken out by applied cuts, applied cuts
// that take out or clip 50 ms or more of a kept word (each listed with the
// word it hits, and how many in the caller's quiet turn), drawn-out words cut,
// single-voice recordings run as Phone-in, planted pauses found by an applied
// pause cut, fillers, retakes, the phone number and the interjections found
// among the listed cuts, presenter/caller speech frames labelled right, and the
// run's wall time over the recording's length.
//
// Each recording is kept as "<name>.wav" with its ground truth in
// "<name>.json" (words with times and speaker, and the planted events in the
// score file's form, so "Wavelot --autoedittest <name>.wav" scores it too) in
// $WAVELOT_BENCH_DIR/autoedit-trust (default ${TMPDIR:-/tmp}/wavelot-bench).
// WAVELOT_BENCH_THREADS sets the worker's threads (default: every core);
// WAVELOT_BENCH_WORKER runs another build of the worker (to compare two);
// WAVELOT_BENCH_FLOORS the noise floors ("-80,-70,-60");
// WAVELOT_BENCH_QUIET_TURN_DB how much softer the caller's second turn is (10);
// WAVELOT_BENCH_SETS the sets ("held,word,drawn,voice,swear,number,nextword,line",
// or "soft", "fricative");
// WAVELOT_BENCH_SYNTH the synthesizer that speaks them: espeak-ng (the
// default), flite (its slt, rms, awb and kal16 voices) or festival
// (text2wave's kal_diphone throughout);
// WAVELOT_BENCH_LINE_UNDER_DB puts the caller's line noise that many dB under
// the words of the softer turn instead of 10 dB over the studio's floor;
// WAVELOT_BENCH_ROOM lays a room's noise under the whole recording: "white",
// "pink", "brown", "rumble" (an air handler's: a low-passed roar and its
// fan's low tones) or "none" (the default), at WAVELOT_BENCH_ROOM_DB dBFS RMS (-48),
// drawn as ever or (WAVELOT_BENCH_ROOM_SEED, "7" or "1-20") afresh for each
// recording from each draw, every draw of a recording run in turn under the
// recording's one name, so that with WAVELOT_BENCH_REUSE=1 the planner meets
// the same words over the noise drawn many times;
// WAVELOT_BENCH_REUSE=1 listens again with the words of the run kept beside
// each recording: a stand-in worker gives back the worker's first decode as
// it printed it ("<name>.first.json", kept by each fresh listen) or, where
// none was kept, the words of the run ("<name>.analysis.json"), and
// everything else (turns, levels, tilts, one voice or two) comes from the
// audio through today's code, so a change to the planner or to the turn
// finder is measured on the same words in seconds. A phone number's digits
// are heard again through the worker, as the listening run asks: over the
// first decode that gives the fresh listen's words exactly, over the run's
// words (which already hold the digits heard before) it need not; the run
// is kept as "<name>.reused.analysis.json".
// WAVELOT_BENCH_PERFECT_WORDS=1 gives the listening run the words really
// said, each sure, in place of the worker's (bench/PerfectWords.h), so what
// the planner's rules cost is measured apart from the recogniser's mistakes;
// WAVELOT_BENCH_PERFECT_WORDS=unheard-soft leaves out the words said softer
// than their speaker and every word's speaker, as the worker hears a soft
// answer under a room's noise, so the audio alone must keep cuts off them.
// Beside the harm, the score counts swear words bleeped, numbers cut from
// their first digit and what the word said right after a number loses
// (bench/TrustRecallScore.h).
#include "autoedit/AnalysisRun.h"
#include "autoedit/CutPlanner.h"
#include "document/StoreWriter.h"

#include "bench/KeptAnalysis.h"
#include "bench/OwnTempFolder.h"
#include "bench/PerfectWords.h"
#include "bench/TrustCallBuilder.h"
#include "bench/TrustLineNumberScripts.h"
#include "bench/TrustNumberEdgeScripts.h"
#include "bench/TrustRecallScore.h"
#include "bench/TrustRecallScripts.h"
#include "bench/TrustScore.h"
#include "bench/TrustSoftScore.h"
#include "bench/TrustSoftScripts.h"

namespace
{
using namespace bench;

struct Set
{
    const char* name;
    const std::vector<Script>& (*scripts)();
    bool heldFillers;
};

const Set sets[] = { { "held", phoneInScripts, true },
                     { "word", phoneInScripts, false },
                     { "drawn", drawnOutScripts, true },
                     { "voice", singleVoiceScripts, true },
                     { "swear", swearScripts, false },
                     { "number", numberScripts, false },
                     { "nextword", numberEdgeScripts, false },
                     { "line", lineNumberScripts, false },
                     { "soft", softAnswerScripts, false },
                     { "fricative", softFricativeScripts, false } };

/** The synthesizer family that speaks the recordings (WAVELOT_BENCH_SYNTH). */
juce::String synthesizer()
{
    const char* synth = std::getenv ("WAVELOT_BENCH_SYNTH");
    return synth != nullptr ? juce::String (synth) : juce::String ("espeak-ng");
}

/** WAVELOT_BENCH_PERFECT_WORDS=unheard-soft: the words really said but
    those said softer than their speaker (bench/PerfectWords.h). */
bool softUnheard()
{
    const char* perfect = std::getenv ("WAVELOT_BENCH_PERFECT_WORDS");
    return perfect != nullptr && juce::String (perfect) == "unheard-soft";
}

TrustScore score;
TrustRecallScore recall;
TrustSoftScore soft;

bool perfectWords()
{
    const char* perfect = std::getenv ("WAVELOT_BENCH_PERFECT_WORDS");
    return perfect != nullptr && (std::atoi (perfect) != 0 || softUnheard());
}

juce::File benchFolder()
{
    const char* dir = std::getenv ("WAVELOT_BENCH_DIR");
    const auto base = dir != nullptr ? juce::File (dir)
                                     : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wavelot-bench");
    return base.getChildFile ("autoedit-trust");
}

/** The helpers folder of this run: the built worker, held to the bench's
    thread count, its first decode's output kept in keep; or, given a result
    to replay, a stand-in worker that prints that result. Either way a
    number's digits are heard again through the worker. */
void setUpHelpers (const juce::File& folder, const juce::File& replay, const juce::File& keep)
{
    const auto helpers = folder.getChildFile ("helpers");
    helpers.createDirectory();
    const auto worker = helpers.getChildFile ("wavelot-asr");
    const char* threads = std::getenv ("WAVELOT_BENCH_THREADS");
    const char* other = std::getenv ("WAVELOT_BENCH_WORKER");
    const auto program = other != nullptr && *other != 0 ? juce::String (other) : juce::String (WAVELOT_ASR_PROGRAM);
    // The worker reads the last --threads on its command line.
    const auto run = "'" + program + "' \"$@\""
                     + (threads != nullptr ? " --threads " + juce::String (juce::jmax (1, std::atoi (threads))) : juce::String());
    const auto firstDecode = replay != juce::File() ? "exec cat '" + replay.getFullPathName() + "'"
                                                    : run + " | tee '" + keep.getFullPathName() + "'";
    worker.replaceWithText ("#!/bin/sh\ncase \" $* \" in *\" --digits \"*) exec " + run + " ;; esac\n" + firstDecode + "\n", false,
                            false, "\n");
    worker.setExecutePermission (true);
    folder.getChildFile ("models").createDirectory();
    setenv ("WAVELOT_AUTOEDIT_HELPERS", helpers.getFullPathName().toRawUTF8(), 1);
    setenv ("WAVELOT_MODELS_DIR", folder.getChildFile ("models").getFullPathName().toRawUTF8(), 1);
}

void BM_Recording (benchmark::State& state)
{
    const auto& set = sets[state.range (2)];
    const auto index = (size_t) state.range (0);
    const auto& script = set.scripts()[index];
    const auto floorDb = (int) state.range (1);
    auto room = RoomNoise::chosen();
    room.draw = (int) state.range (3);
    const auto folder = benchFolder();
    folder.createDirectory();

    TrustCallBuilder builder (folder, synthesizer());
    const auto call = builder.build (script, index, (float) floorDb, set.heldFillers, room);
    if (call.words.empty())
    {
        state.SkipWithError ("the synthesizer or sox failed");
        return;
    }
    const auto rate = TrustCallBuilder::rate;
    const auto length = call.audio.getNumSamples();
    const auto name = juce::String (script.name) + juce::String (floorDb) + "-" + set.name + "-" + synthesizer() + RoomNoise::chosen().suffix();
    writeWav (call.audio, rate, folder.getChildFile (name + ".wav"));
    folder.getChildFile (name + ".json").replaceWithText (TrustCallBuilder::truthJson (call));
    const auto layout = makeLayout ({ { storeFromBuffer (call.audio), 0, length } }, 2);

    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        autoedit::Analysis analysis;
        juce::String error;
        const auto keptAnalysis = folder.getChildFile (name + ".analysis.json");
        const bool perfect = perfectWords();
        const bool reuse = ! perfect && std::getenv ("WAVELOT_BENCH_REUSE") != nullptr && keptAnalysis.existsAsFile();
        // A fresh listen keeps the worker's first decode: replayed, the
        // listening run after it is the fresh one's, digit listen and all.
        const auto firstDecode = folder.getChildFile (name + ".first.json");
        auto replay = folder.getChildFile (name + ".worker.json");
        if (perfect)
            replay.replaceWithText (perfectWorkerResult (call, softUnheard()) + "\n");
        else if (reuse && firstDecode.existsAsFile())
            replay = firstDecode;
        else if (reuse)
            replay.replaceWithText (workerResultOf (keptAnalysis) + "\n");
        setUpHelpers (folder, reuse || perfect ? replay : juce::File(), firstDecode);
        if (! autoedit::runAnalysis (layout, 2, rate, 0, length, analysis, error, [] (float, const juce::String&) { return true; }))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        if (! reuse && ! perfect)
            saveAnalysis (analysis, keptAnalysis);
        else
            saveAnalysis (analysis, folder.getChildFile (name + (perfect ? ".perfect" : ".reused") + ".analysis.json"));
        auto options = autoedit::PlanOptions();
        for (auto& on : options.kindOn)
            on = true;
        const auto cuts = autoedit::planCuts (analysis, 1, analysis.singleVoice, options);
        const auto runSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        std::printf ("\n%s (%s) at %d dBFS%s: %.1f s, %d words heard, speakers %s, %d turns%s; run %.1f s (%.2fx its length)\n", script.name,
                     set.name, floorDb, room.draw >= 0 ? (", room noise draw " + juce::String (room.draw)).toRawUTF8() : "", call.length,
                     (int) analysis.words.size(),
                     analysis.speakersKnown ? analysis.speakersMethod.toRawUTF8() : "unknown", (int) analysis.turns.size(),
                     analysis.singleVoice == 1 ? ", one voice" : "", runSeconds, runSeconds / call.length);
        score.add (set.name, floorDb, call, analysis, cuts, runSeconds);
        recall.add (set.name, floorDb, call, analysis, cuts);
        soft.add (call, analysis, cuts);
        state.counters["x_length"] = runSeconds / call.length;
    }
}

void registerRecordings()
{
    const char* floors = std::getenv ("WAVELOT_BENCH_FLOORS");
    auto floorList = juce::StringArray::fromTokens (floors != nullptr ? floors : "-80,-70,-60", ",", "");
    floorList.removeEmptyStrings();
    const char* chosen = std::getenv ("WAVELOT_BENCH_SETS");
    auto setList = juce::StringArray::fromTokens (chosen != nullptr ? chosen : "held,word,drawn,voice,swear,number,nextword,line", ",", "");
    setList.trim();
    for (int s = 0; s < (int) std::size (sets); ++s)
        for (int c = 0; c < (int) sets[s].scripts().size() && setList.contains (sets[s].name); ++c)
            for (const auto& floorDb : floorList)
                for (const auto draw : RoomNoise::draws())
                    benchmark::RegisterBenchmark ((juce::String ("BM_Recording/") + sets[s].scripts()[(size_t) c].name + "/" + floorDb.trim()
                                                   + "/" + sets[s].name + (draw >= 0 ? "/draw" + juce::String (draw) : juce::String()))
                                                      .toRawUTF8(),
                                                  BM_Recording)
                        ->Args ({ c, floorDb.getIntValue(), s, draw })
                        ->Iterations (1)
                        ->Unit (benchmark::kSecond)
                        ->UseRealTime();
}
} // namespace

int main (int argc, char** argv)
{
    registerRecordings();
    // A folder of this synthesizer's own, so runs of the families side by side keep apart.
    return inOwnTempFolder (("wavelot-bench-autoedit-trust-" + synthesizer()).toRawUTF8(), [&] {
        runBenchmarks (argc, argv);
        score.print (synthesizer() + ", " + RoomNoise::chosen().description());
        recall.print (synthesizer());
        soft.print (synthesizer() + ", " + RoomNoise::chosen().description());
        if (perfectWords())
            std::printf (softUnheard() ? "(words: the ones really said but the soft ones, each sure, with no speaker)\n"
                                       : "(words: the ones really said, each sure)\n");
        const char* threads = std::getenv ("WAVELOT_BENCH_THREADS");
        std::printf ("(worker threads: %s)\n", threads != nullptr ? threads : "every core");
    });
}
