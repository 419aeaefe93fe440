// Does Auto Edit do harm on a machine with PocketSphinx alone? Builds
// made-up phone-ins with known word times: each word spoken on its own by
// espeak-ng (presenter and caller in different voices, words 0.12 s apart as
// the tests' espeak-ng calls speak them), the presenter lifted, the caller
// through a 300-3400 Hz telephone band, a studio's hiss in the 4.5-9 kHz
// band at the noise floor under test and the caller's line hiss 10 dB above
// it. Planted in them: fillers, retakes, long pauses and a spoken phone
// number; the presenter's one-word answers between the caller's sentences
// count as planted interjections. The caller's second turn is 10 dB softer
// than the rest, its line noise as loud as in the others. Each call runs through the listening run and the planner as the
// Apply button calls them (every kind on, Standard), with the built worker
// and no whisper-cli or diarizer, as on a fresh Debian machine.
//
// The fillers come in two sets, each call run with either: "held", an "uh" or
// "um" drawn out on a low, level pitch as a speaker hesitates (espeak-ng at
// its slowest rate with the narrowest pitch range: 0.3-0.65 s, the pitch
// moving about 1 semitone), and "word", the same sounds said as an ordinary
// word (0.2-0.45 s, the pitch moving 4-6 semitones as at the end of a
// one-word sentence).
//
// Reports per call and noise floor, then over all of them: kept words taken
// out by applied cuts, applied cuts that take out or clip 50 ms or more of a
// kept word (each one listed with the word it hits), planted pauses found by
// an applied pause cut, fillers, retakes, the phone number and the
// interjections found among the listed cuts, presenter/caller speech frames labelled right, and the
// run's wall time over the call's length.
//
// Each call is kept as "<name>.wav" with its ground truth in "<name>.json"
// (words with times and speaker, and the planted events in the score file's
// form, so "Wavelot --autoedittest <name>.wav" scores it too) in
// $WAVELOT_BENCH_DIR/autoedit-trust (default ${TMPDIR:-/tmp}/wavelot-bench).
// WAVELOT_BENCH_THREADS sets the worker's threads (default: every core);
// WAVELOT_BENCH_FLOORS the noise floors ("-80,-70,-60");
// WAVELOT_BENCH_QUIET_TURN_DB how much softer the caller's second turn is (10);
// WAVELOT_BENCH_FILLERS the filler sets ("held,word");
// WAVELOT_BENCH_SYNTH the synthesizer that speaks the calls: espeak-ng (the
// default), flite (its slt, rms, awb and kal16 voices) or festival
// (text2wave's kal_diphone in both parts; held fillers are espeak-ng's only);
// WAVELOT_BENCH_LINE_UNDER_DB puts the caller's line noise that many dB under
// the words of the softer turn instead of 10 dB over the studio's floor;
// WAVELOT_BENCH_REUSE=1 plans again on the listening run kept beside each
// call ("<name>.analysis.json"), so a planner change is measured on the same
// words in seconds.
#include "autoedit/AnalysisRun.h"
#include "autoedit/CutList.h"
#include "autoedit/CutPlanner.h"
#include "document/StoreWriter.h"
#include "platform/ChildProcessRunner.h"

#include "autoedit_fixtures/StudioNoise.h"
#include "bench/OwnTempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <iostream>
#include <map>

namespace
{
constexpr double rate = 44100.0;
constexpr double espeakRate = 22050.0;
constexpr double wordGap = 0.12, phraseGap = 0.3, turnGap = 0.5;

struct Voices
{
    const char* presenter;
    const char* caller;
};

/** One turn's script: plain words are kept; "*um*" is a planted filler;
    "[...]" an abandoned start (a retake) that the words after it say again;
    "|2.5|" a planted pause of that many seconds; "{...}" a phone number. A
    comma or full stop leaves a phrase's gap. */
struct ScriptTurn
{
    bool presenter;
    const char* text;
};

struct Call
{
    const char* name;
    Voices voices;
    std::vector<ScriptTurn> turns;
};

const std::vector<Call>& calls()
{
    static const std::vector<Call> all {
        { "buses", { "en-us", "en-us+f3" },
          { { true, "Good morning and welcome back to the breakfast show. Our first caller this morning is on the line from the north of the town. Hello, you are on the air." },
            { false, "Hello, thanks for having me on. *um* I wanted to talk about the buses in our street. They never come on time, |2.5| and the drivers are always in a hurry." },
            { true, "Right." },
            { false, "[Last week I] last week I waited for an hour in the rain. *uh* My neighbour waited even longer, and she is eighty years old." },
            { true, "That sounds awful. What would you like the council to do about it?" },
            { false, "I think they should run more buses in the morning. [And the] and the fares should come down for pensioners. You can call me on {oh seven seven zero zero nine one two three four five six} if the council wants to talk." },
            { true, "Thank you for calling. |3| We will be back after the news at nine, so stay with us." } } },
        { "garden", { "en-gb", "en-us+m3" },
          { { true, "You are listening to the garden hour, and the lines are open. Our next caller has a question about roses." },
            { false, "Good afternoon. *uh* My roses have black spots on every leaf, and I do not know what to do. [I tried the] I tried the spray from the shop, |2.5| but it made no difference at all." },
            { true, "How often do you water them?" },
            { false, "Every evening, *um* from the top with a big can. [The water goes] the water goes all over the leaves." },
            { true, "That is the trouble. Water the soil, not the leaves, and only in the morning. Pick off the spotted leaves and burn them." },
            { false, "Thank you so much. My number is {zero one two three four five six seven eight nine} if you want to hear how they get on." },
            { true, "We would love that. |3| Now the weather for the weekend, after this." } } },
        { "bridge", { "en-us+m7", "en-gb+f2" },
          { { true, "This is the drive time show. Everybody is talking about the new bridge over the river, and our phones are busy. Go ahead caller." },
            { false, "Hi there. [The new bridge] the new bridge is a good idea, *um* but the works have closed the road to the school. My children walk an extra mile every day." },
            { true, "Yes." },
            { false, "And there is no path for them. *uh* The trucks drive fast and the lights are broken. |2.5| Somebody is going to get hurt." },
            { true, "Have you told the council about the lights?" },
            { false, "[I rang them] I rang them twice last month. Nobody called me back. They can reach me on {oh one six one four nine six eight two seven three} any time." },
            { true, "We will put that to the council tomorrow. |3| Thank you for the call, and drive safely out there." } } },
    };
    return all;
}

bool run (const juce::StringArray& command)
{
    platform::ChildProcessRunner runner;
    juce::String error, output;
    if (runner.run (command, [&] (const juce::String& line) { output << line << "\n"; }, [] { return true; }, error))
        return true;
    std::cerr << command.joinIntoString (" ") << ": " << error << "\n" << output;
    return false;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> audio;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    }
    return audio;
}

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

const char* const fillerSets[] = { "held", "word" };

/** The synthesizer family the calls are spoken by: espeak-ng, flite or festival (WAVELOT_BENCH_SYNTH). */
juce::String synthesizer()
{
    const char* synth = std::getenv ("WAVELOT_BENCH_SYNTH");
    return synth != nullptr ? juce::String (synth) : juce::String ("espeak-ng");
}

Voices voicesOf (const Call& call, size_t index)
{
    if (synthesizer() == "flite")
    {
        static const Voices flite[] = { { "slt", "rms" }, { "awb", "slt" }, { "rms", "kal16" } };
        return flite[index % 3];
    }
    if (synthesizer() == "festival")
        return { "kal_diphone", "kal_diphone" };
    return call.voices;
}

/** One word spoken alone by espeak-ng at its own rate, the silence before and
    after it trimmed. A held filler is drawn out at espeak-ng's slowest rate,
    a little lower than the voice and with the narrowest pitch range. */
juce::AudioBuffer<float> speakWord (const juce::File& folder, const char* voice, const juce::String& word, bool heldFiller = false)
{
    static std::map<juce::String, juce::AudioBuffer<float>> spoken;
    const auto key = juce::String (voice) + "/" + word + (heldFiller ? "/held" : "");
    if (const auto found = spoken.find (key); found != spoken.end())
        return found->second;

    const auto file = folder.getChildFile ("word.wav");
    const auto said = folder.getChildFile ("said.wav");
    const auto text = folder.getChildFile ("word.txt");
    juce::AudioBuffer<float> trimmed;
    const juce::String synth = synthesizer();
    juce::StringArray command;
    if (synth == "flite")
        command = { "flite", "-voice", voice, "-t", word, "-o", said.getFullPathName() };
    else if (synth == "festival")
    {
        text.replaceWithText (word);
        command = { "text2wave", "-eval", juce::String ("(voice_") + voice + ")", "-o", said.getFullPathName(), text.getFullPathName() };
    }
    else
        command = heldFiller
        ? juce::StringArray { "espeak-ng", "-v", voice, "-m", "-w", said.getFullPathName(),
                              "<speak><prosody rate=\"x-slow\" pitch=\"-10%\" range=\"x-low\">" + word + "</prosody></speak>" }
        : juce::StringArray { "espeak-ng", "-v", voice, "-s", "160", "-w", said.getFullPathName(), word };
    if (run (command) && run ({ "sox", said.getFullPathName(), "-r", "22050", "-c", "1", file.getFullPathName() }))
    {
        const auto raw = readWav (file);
        int first = 0, last = raw.getNumSamples();
        const auto loud = [&] (int i) { return std::abs (raw.getSample (0, i)) > 0.003f; };
        while (first < last && ! loud (first))
            ++first;
        while (last > first && ! loud (last - 1))
            --last;
        trimmed.setSize (1, last - first);
        if (last > first)
            trimmed.copyFrom (0, 0, raw, 0, first, last - first);
    }
    spoken[key] = trimmed;
    return trimmed;
}

struct TruthWord
{
    juce::String text;
    double start, end;
    bool presenter, kept;
};

struct Event
{
    juce::String type;
    double start, end;
};

struct TruthTurn
{
    double start, end;
    bool presenter;
};

struct BuiltCall
{
    juce::AudioBuffer<float> voices; // channel 0 presenter, 1 caller, at the espeak-ng rate until coloured
    std::vector<TruthWord> words;
    std::vector<Event> events;
    std::vector<TruthTurn> turns;
    double length = 0.0;
};

/** Lays the script's words out on two mono tracks with their true times. */
BuiltCall layOut (const Call& call, const Voices& voices, const juce::File& folder, bool heldFillers)
{
    BuiltCall built;
    std::vector<std::pair<bool, juce::AudioBuffer<float>>> pieces; // track, audio at its time
    std::vector<double> at;
    double t = 0.5;
    for (const auto& turn : call.turns)
    {
        const auto voice = turn.presenter ? voices.presenter : voices.caller;
        const double turnStart = t;
        juce::String kind = "kept";
        double retakeStart = -1.0, phoneStart = -1.0, pauseStart = -1.0;
        auto tokens = juce::StringArray::fromTokens (juce::String (turn.text).replace ("[", " [ ").replace ("]", " ] ")
                                                         .replace ("{", " { ").replace ("}", " } "), " ", "");
        tokens.removeEmptyStrings();
        for (const auto& token : tokens)
        {
            if (token == "[") { kind = "retake"; continue; }
            if (token == "{") { kind = "phone"; phoneStart = -1.0; continue; }
            if (token == "]") { kind = "restart"; continue; }
            if (token == "}")
            {
                built.events.push_back ({ "personal", phoneStart, built.words.back().end });
                kind = "kept";
                continue;
            }
            if (token.startsWith ("|"))
            {
                pauseStart = built.words.back().end;
                t += token.removeCharacters ("|").getDoubleValue();
                continue;
            }
            const bool filler = token.startsWith ("*");
            const auto word = token.removeCharacters ("*,.?!");
            const auto audio = speakWord (folder, voice, word, filler && heldFillers);
            if (audio.getNumSamples() == 0)
                return {};
            const double start = t, end = t + audio.getNumSamples() / espeakRate;
            if (pauseStart >= 0.0)
            {
                built.events.push_back ({ "pause", pauseStart, start });
                pauseStart = -1.0;
            }
            if (kind == "retake" && retakeStart < 0.0)
                retakeStart = start;
            if (kind == "restart")
            {
                built.events.push_back ({ "retake", retakeStart, start });
                retakeStart = -1.0;
                kind = "kept";
            }
            if (kind == "phone" && phoneStart < 0.0)
                phoneStart = start;
            if (filler)
                built.events.push_back ({ "filler", start, end });
            built.words.push_back ({ word, start, end, turn.presenter, kind == "kept" && ! filler });
            pieces.push_back ({ turn.presenter, audio });
            at.push_back (start);
            t = end + (juce::String (",.?!").containsChar (token.getLastCharacter()) ? phraseGap : wordGap);
        }
        // A presenter's "Right." between the caller's sentences is one of
        // the presenter interjections the planner is there to take out.
        const auto firstOfTurn = std::find_if (built.words.begin(), built.words.end(), [turnStart] (const TruthWord& w) { return w.start >= turnStart; });
        const auto count = built.words.end() - firstOfTurn;
        if (turn.presenter && count <= 3
            && std::all_of (firstOfTurn, built.words.end(), [] (const TruthWord& w) {
                   return juce::StringArray { "right", "yes", "yeah", "okay" }.contains (w.text.toLowerCase());
               }))
        {
            built.events.push_back ({ "presenter", turnStart, built.words.back().end });
            for (auto w = firstOfTurn; w != built.words.end(); ++w)
                w->kept = false;
        }
        built.turns.push_back ({ turnStart, built.words.back().end, turn.presenter });
        t = built.words.back().end + turnGap;
    }
    built.length = t + 0.5;
    built.voices.setSize (2, (int) (built.length * espeakRate) + 1);
    built.voices.clear();
    for (size_t i = 0; i < pieces.size(); ++i)
        built.voices.addFrom (pieces[i].first ? 0 : 1, (int) std::lround (at[i] * espeakRate), pieces[i].second, 0, 0,
                              pieces[i].second.getNumSamples());
    return built;
}

/** The call at 44.1 kHz stereo: each voice coloured by sox, then the noise
    of a studio whose microphone hiss lies at floorDb. */
juce::AudioBuffer<float> mixDown (const BuiltCall& built, const juce::File& folder, float floorDb)
{
    const int total = (int) (built.length * rate);
    juce::AudioBuffer<float> call (2, total);
    call.clear();
    for (const bool presenter : { true, false })
    {
        juce::AudioBuffer<float> track (1, built.voices.getNumSamples());
        track.copyFrom (0, 0, built.voices, presenter ? 0 : 1, 0, built.voices.getNumSamples());
        const auto dry = folder.getChildFile ("dry.wav"), wet = folder.getChildFile ("wet.wav");
        juce::StringArray convert { "sox", dry.getFullPathName(), "-r", "44100", "-e", "floating-point", wet.getFullPathName() };
        convert.addArray (autoedit::test::voiceColour (presenter));
        if (! writeWav (track, espeakRate, dry) || ! run (convert))
            return {};
        auto coloured = readWav (wet);
        if (! presenter)
        {
            // The caller's second turn comes 10 dB softer down the line; its
            // line noise stays as loud, so 10 dB closer to the voice.
            const char* softer = std::getenv ("WAVELOT_BENCH_QUIET_TURN_DB");
            const auto softerDb = softer != nullptr ? (float) std::atof (softer) : 10.0f;
            int callerTurns = 0;
            for (const auto& turn : built.turns)
                if (! turn.presenter && ++callerTurns == 2)
                {
                    const auto from = std::max (0, (int) ((turn.start - 0.2) * rate));
                    const auto to = std::min (coloured.getNumSamples(), (int) ((turn.end + 0.2) * rate));
                    if (to > from)
                        coloured.applyGain (0, from, to - from, std::pow (10.0f, -softerDb / 20.0f));
                }
        }
        const int count = std::min (total, coloured.getNumSamples());
        for (int c = 0; c < 2; ++c)
            call.addFrom (c, 0, coloured, 0, 0, count);
    }
    // The line's noise: 10 dB over the studio's floor, or (with
    // WAVELOT_BENCH_LINE_UNDER_DB) that many dB under the caller's softer
    // turn's words.
    auto lineDb = floorDb + 10.0f;
    if (const char* under = std::getenv ("WAVELOT_BENCH_LINE_UNDER_DB"))
    {
        double power = 0.0;
        juce::int64 count = 0;
        int callerTurns = 0;
        for (const auto& turn : built.turns)
            if (! turn.presenter && ++callerTurns == 2)
                for (const auto& w : built.words)
                    if (w.start >= turn.start && w.end <= turn.end + 0.01)
                        for (int i = (int) (w.start * rate), e = std::min ((int) (w.end * rate), call.getNumSamples()); i < e; ++i, ++count)
                            power += (double) call.getSample (0, i) * call.getSample (0, i);
        if (count > 0)
            lineDb = (float) (10.0 * std::log10 (power / (double) count)) - (float) std::atof (under);
    }
    autoedit::test::addNoiseFloor (call, std::min (floorDb, -70.0f) - 6.0f);
    autoedit::test::addBandNoise (call, rate, 4500.0, 9000.0, floorDb, 0.0, built.length, 11);
    for (const auto& turn : built.turns)
        if (! turn.presenter)
            autoedit::test::addBandNoise (call, rate, 300.0, 3400.0, lineDb, turn.start - 0.3, turn.end + 0.3, 12);
    return call;
}

juce::String truthJson (const BuiltCall& built)
{
    juce::Array<juce::var> words, events;
    for (const auto& w : built.words)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("text", w.text);
        o->setProperty ("start", w.start);
        o->setProperty ("end", w.end);
        o->setProperty ("speaker", w.presenter ? "presenter" : "caller");
        o->setProperty ("kept", w.kept);
        words.add (juce::var (o));
    }
    for (const auto& e : built.events)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("type", e.type);
        o->setProperty ("start", e.start);
        o->setProperty ("end", e.end);
        events.add (juce::var (o));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("mode", "phoneIn");
    root->setProperty ("words", words);
    root->setProperty ("events", events);
    return juce::JSON::toString (juce::var (root));
}

/** What the listening run learned, kept so the planner can be run again on it. */
void saveAnalysis (const autoedit::Analysis& a, const juce::File& file)
{
    juce::Array<juce::var> words, turns, overlaps, level;
    for (const auto& w : a.words)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("start", w.start);
        o->setProperty ("end", w.end);
        o->setProperty ("text", w.text);
        o->setProperty ("norm", w.norm);
        o->setProperty ("presenter", w.presenter);
        o->setProperty ("added", w.added);
        o->setProperty ("tilt", w.tiltDb);
        o->setProperty ("untimed", w.untimed);
        o->setProperty ("confidence", w.confidence);
        words.add (juce::var (o));
    }
    for (const auto& t : a.turns)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("start", t.start);
        o->setProperty ("end", t.end);
        o->setProperty ("presenter", t.presenter);
        turns.add (juce::var (o));
    }
    for (const auto& t : a.overlaps)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("start", t.start);
        o->setProperty ("end", t.end);
        overlaps.add (juce::var (o));
    }
    for (auto v : a.level)
        level.add (v);
    auto* root = new juce::DynamicObject();
    root->setProperty ("words", words);
    root->setProperty ("turns", turns);
    root->setProperty ("overlaps", overlaps);
    root->setProperty ("level", level);
    root->setProperty ("speakersKnown", a.speakersKnown);
    root->setProperty ("speakersMethod", a.speakersMethod);
    root->setProperty ("quietDb", a.quietDb);
    root->setProperty ("speechDb", a.speechDb);
    root->setProperty ("roomDb", a.roomDb);
    root->setProperty ("singleVoice", a.singleVoice);
    file.replaceWithText (juce::JSON::toString (juce::var (root), true));
}

void loadAnalysis (const juce::File& file, autoedit::Analysis& a, std::shared_ptr<const Layout> layout, int length)
{
    const auto root = juce::JSON::parse (file);
    for (const auto& o : *root["words"].getArray())
    {
        autoedit::Word w;
        w.start = o["start"];
        w.end = o["end"];
        w.text = o["text"].toString();
        w.norm = o["norm"].toString();
        w.presenter = o["presenter"];
        w.added = o["added"];
        w.tiltDb = (float) (double) o["tilt"];
        w.untimed = o["untimed"];
        w.confidence = (float) (double) o["confidence"];
        a.words.push_back (w);
    }
    for (const auto& o : *root["turns"].getArray())
        a.turns.push_back ({ o["start"], o["end"], o["presenter"] });
    for (const auto& o : *root["overlaps"].getArray())
        a.overlaps.push_back ({ o["start"], o["end"] });
    for (const auto& v : *root["level"].getArray())
        a.level.push_back ((float) (double) v);
    a.speakersKnown = root["speakersKnown"];
    a.speakersMethod = root["speakersMethod"].toString();
    a.quietDb = (float) (double) root["quietDb"];
    a.speechDb = (float) (double) root["speechDb"];
    a.roomDb = (float) (double) root["roomDb"];
    a.singleVoice = root["singleVoice"];
    a.audio = std::move (layout);
    a.rate = rate;
    a.channels = 2;
    a.start = 0;
    a.length = length;
}

double overlapOf (double a0, double a1, double b0, double b1)
{
    return std::max (0.0, std::min (a1, b1) - std::max (a0, b0));
}

/** Sums over every run, and per noise floor for the frames. */
struct Totals
{
    int keptWords = 0, keptRemoved = 0, applied = 0, harmful = 0, harmfulQuiet = 0, pauses = 0, pausesFound = 0;
    int fillers = 0, fillersFound = 0, retakes = 0, retakesFound = 0, phones = 0, phonesFound = 0, interjections = 0,
        interjectionsFound = 0;
    int appliedFillers = 0, appliedRealFillers = 0, appliedRepeats = 0, appliedRealRepeats = 0, fillersCut = 0;
    double callSeconds = 0.0, runSeconds = 0.0;
    int framesRight = 0, frames = 0;
};

std::map<std::pair<int, int>, Totals> totals; // filler set, floor

juce::File benchFolder()
{
    const char* dir = std::getenv ("WAVELOT_BENCH_DIR");
    const auto base = dir != nullptr ? juce::File (dir)
                                     : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wavelot-bench");
    return base.getChildFile ("autoedit-trust");
}

/** The helpers folder of this run: the built worker alone, held to the bench's thread count. */
void setUpHelpers (const juce::File& folder)
{
    const auto helpers = folder.getChildFile ("helpers");
    helpers.createDirectory();
    const auto worker = helpers.getChildFile ("wavelot-asr");
    const char* threads = std::getenv ("WAVELOT_BENCH_THREADS");
    // The worker reads the last --threads on its command line.
    worker.replaceWithText ("#!/bin/sh\nexec '" + juce::String (WAVELOT_ASR_PROGRAM) + "' \"$@\""
                            + (threads != nullptr ? " --threads " + juce::String (juce::jmax (1, std::atoi (threads))) : juce::String())
                            + "\n",
                            false, false, "\n");
    worker.setExecutePermission (true);
    folder.getChildFile ("models").createDirectory();
    setenv ("WAVELOT_AUTOEDIT_HELPERS", helpers.getFullPathName().toRawUTF8(), 1);
    setenv ("WAVELOT_MODELS_DIR", folder.getChildFile ("models").getFullPathName().toRawUTF8(), 1);
}

void BM_PhoneIn (benchmark::State& state)
{
    const auto& script = calls()[(size_t) state.range (0)];
    const auto floorDb = (float) state.range (1);
    const auto fillerSet = (int) state.range (2);
    const auto folder = benchFolder();
    folder.createDirectory();
    setUpHelpers (folder);

    const auto built = layOut (script, voicesOf (script, (size_t) state.range (0)), folder, fillerSet == 0);
    if (built.words.empty())
    {
        state.SkipWithError ("espeak-ng could not speak the call");
        return;
    }
    const auto call = mixDown (built, folder, floorDb);
    if (call.getNumSamples() == 0)
    {
        state.SkipWithError ("sox could not colour the voices");
        return;
    }
    const auto name = juce::String (script.name) + juce::String ((int) floorDb) + "-" + fillerSets[fillerSet] + "-" + synthesizer();
    writeWav (call, rate, folder.getChildFile (name + ".wav"));
    folder.getChildFile (name + ".json").replaceWithText (truthJson (built));
    const auto layout = makeLayout ({ { storeFromBuffer (call), 0, call.getNumSamples() } }, 2);

    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        autoedit::Analysis analysis;
        juce::String error;
        const auto keptAnalysis = folder.getChildFile (name + ".analysis.json");
        if (std::getenv ("WAVELOT_BENCH_REUSE") != nullptr && keptAnalysis.existsAsFile())
            loadAnalysis (keptAnalysis, analysis, layout, call.getNumSamples());
        else if (! autoedit::runAnalysis (layout, 2, rate, 0, call.getNumSamples(), analysis, error, [] (float, const juce::String&) { return true; }))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        else
            saveAnalysis (analysis, keptAnalysis);
        auto options = autoedit::PlanOptions();
        for (auto& on : options.kindOn)
            on = true;
        const auto cuts = autoedit::planCuts (analysis, 1, analysis.singleVoice, options);
        const auto ranges = autoedit::removalRanges (analysis, cuts);
        const auto runSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        std::printf ("\n%s (%s fillers) at %d dBFS: %.1f s of call, %d words heard, speakers %s, %d turns; run %.1f s (%.2fx the call)\n",
                     script.name, fillerSets[fillerSet], (int) floorDb, built.length, (int) analysis.words.size(),
                     analysis.speakersKnown ? analysis.speakersMethod.toRawUTF8() : "unknown", (int) analysis.turns.size(), runSeconds,
                     runSeconds / built.length);

        // Kept words the applied removals take out (half or more of the word).
        int kept = 0, removed = 0;
        for (const auto& w : built.words)
        {
            if (! w.kept)
                continue;
            ++kept;
            double gone = 0.0;
            for (const auto& r : ranges)
                gone += overlapOf (w.start, w.end, (double) r.first / rate, (double) r.second / rate);
            if (gone >= 0.5 * (w.end - w.start))
            {
                ++removed;
                std::printf ("  kept word taken out: \"%s\" %.2f-%.2f\n", w.text.toRawUTF8(), w.start, w.end);
            }
        }

        // Applied cuts that remove 50 ms or more of a kept word.
        int applied = 0, harmful = 0;
        std::map<int, std::pair<int, int>> appliedByKind; // Filler, Repeat: applied, on a planted one
        for (const auto& cut : cuts)
        {
            if (autoedit::removalRanges (analysis, { cut }).empty())
                continue;
            ++applied;
            if (cut.kind == autoedit::Filler || cut.kind == autoedit::Repeat)
            {
                const auto planted = cut.kind == autoedit::Filler ? "filler" : "retake";
                auto& [count, real] = appliedByKind[cut.kind];
                ++count;
                real += std::any_of (built.events.begin(), built.events.end(), [&] (const Event& e)
                                     { return e.type == planted && overlapOf (cut.start, cut.end, e.start, e.end) > 0.0; }) ? 1 : 0;
            }
            for (const auto& w : built.words)
                if (w.kept && overlapOf (cut.start, cut.end, w.start, w.end) >= 0.05)
                {
                    ++harmful;
                {
                    int callerTurns = 0;
                    bool quiet = false;
                    for (const auto& turn : built.turns)
                        if (! turn.presenter && ++callerTurns == 2)
                            quiet = w.start >= turn.start && w.end <= turn.end + 0.01;
                    std::printf ("  harmful %s %.2f-%.2f \"%s\" clips \"%s\" %.2f-%.2f%s\n", autoedit::cutKindName (cut.kind, false).toRawUTF8(),
                                 cut.start, cut.end, cut.label.toRawUTF8(), w.text.toRawUTF8(), w.start, w.end, quiet ? " (quiet turn)" : "");
                    totals[{ fillerSet, (int) floorDb }].harmfulQuiet += quiet ? 1 : 0;
                }
                    break;
                }
        }

        // Planted fillers that an applied filler cut takes out (half or more of it).
        int fillersCut = 0;
        for (const auto& e : built.events)
        {
            if (e.type != "filler")
                continue;
            double gone = 0.0;
            for (const auto& cut : cuts)
                if (cut.kind == autoedit::Filler)
                    for (const auto& r : autoedit::removalRanges (analysis, { cut }))
                        gone += overlapOf (e.start, e.end, (double) r.first / rate, (double) r.second / rate);
            fillersCut += gone >= 0.5 * (e.end - e.start) ? 1 : 0;
        }

        // Planted events: a pause found by an applied pause cut inside it;
        // the others by any listed cut of their kind within 0.3 s.
        std::map<juce::String, std::pair<int, int>> found; // type: found, planted
        for (const auto& e : built.events)
        {
            bool hit = false;
            for (const auto& cut : cuts)
            {
                if (e.type == "pause")
                    hit = cut.kind == autoedit::Pause && cut.on && cut.applicable && overlapOf (cut.start, cut.end, e.start, e.end) >= 0.5;
                else
                {
                    const bool kindMatches = e.type == "filler"      ? (cut.kind == autoedit::Filler || cut.kind == autoedit::Sound)
                                             : e.type == "retake"    ? cut.kind == autoedit::Repeat
                                             : e.type == "presenter" ? cut.kind == autoedit::Presenter
                                                                     : cut.kind == autoedit::PersonalInfo;
                    hit = kindMatches && cut.end > e.start - 0.3 && cut.start < e.end + 0.3;
                }
                if (hit)
                    break;
            }
            auto& [f, p] = found[e.type];
            f += hit ? 1 : 0;
            ++p;
            if (! hit)
            {
                // What the recogniser wrote there tells why.
                juce::String heard;
                for (const auto& w : analysis.words)
                    if (w.end > e.start - 0.3 && w.start < e.end + 0.3)
                        heard << w.text << (w.confidence >= 0.0f ? "(" + juce::String (w.confidence, 2) + ")" : juce::String()) << " ";
                std::printf ("  missed %s %.2f-%.2f, heard: %s\n", e.type.toRawUTF8(), e.start, e.end, heard.trim().toRawUTF8());
            }
        }

        // Speech frames (50 ms, louder than -45 dBFS) inside a true turn, labelled with its speaker.
        int speech = 0, right = 0;
        const int hop = (int) (0.05 * rate);
        for (int p = 0; p + hop <= call.getNumSamples(); p += hop)
        {
            if (call.getRMSLevel (0, p, hop) < std::pow (10.0f, -45.0f / 20.0f))
                continue;
            const auto t = (p + hop / 2) / rate;
            const auto truth = std::find_if (built.turns.begin(), built.turns.end(), [t] (const TruthTurn& s) { return t >= s.start && t < s.end; });
            if (truth == built.turns.end())
                continue;
            ++speech;
            const auto label = std::find_if (analysis.turns.begin(), analysis.turns.end(), [t] (const autoedit::Turn& s) { return t >= s.start && t < s.end; });
            right += label != analysis.turns.end() && label->presenter == truth->presenter ? 1 : 0;
        }

        if (speech > 0 && right < speech * 0.95)
        {
            juce::String heardTurns, trueTurns;
            for (const auto& turn : analysis.turns)
                heardTurns << (turn.presenter ? "P " : "c ") << juce::String (turn.start, 2) << "-" << juce::String (turn.end, 2) << "  ";
            for (const auto& turn : built.turns)
                trueTurns << (turn.presenter ? "P " : "c ") << juce::String (turn.start, 2) << "-" << juce::String (turn.end, 2) << "  ";
            std::printf ("  turns heard: %s\n  turns true:  %s\n", heardTurns.toRawUTF8(), trueTurns.toRawUTF8());
        }

        int listed = 0, unsure = 0;
        for (const auto& cut : cuts)
        {
            ++listed;
            unsure += cut.offReason.isNotEmpty() ? 1 : 0;
        }
        std::printf ("  cuts listed %d (%d unticked with a reason), applied removals %d\n", listed, unsure, applied);
        std::printf ("  kept words taken out %d of %d; harmful applied cuts %d of %d\n", removed, kept, harmful, applied);
        std::printf ("  applied filler cuts %d (%d on a planted filler; planted fillers taken out by them %d), applied repeat cuts %d (%d on a planted retake)\n",
                     appliedByKind[autoedit::Filler].first, appliedByKind[autoedit::Filler].second, fillersCut,
                     appliedByKind[autoedit::Repeat].first, appliedByKind[autoedit::Repeat].second);
        auto& sum = totals[{ fillerSet, (int) floorDb }];
        sum.fillersCut += fillersCut;
        sum.appliedFillers += appliedByKind[autoedit::Filler].first;
        sum.appliedRealFillers += appliedByKind[autoedit::Filler].second;
        sum.appliedRepeats += appliedByKind[autoedit::Repeat].first;
        sum.appliedRealRepeats += appliedByKind[autoedit::Repeat].second;
        std::printf ("  pauses %d/%d, fillers %d/%d, retakes %d/%d, phone numbers %d/%d, presenter interjections %d/%d; speaker frames right %d of %d (%.1f %%)\n",
                     found["pause"].first, found["pause"].second, found["filler"].first, found["filler"].second, found["retake"].first,
                     found["retake"].second, found["personal"].first, found["personal"].second, found["presenter"].first, found["presenter"].second, right, speech,
                     speech > 0 ? 100.0 * right / speech : 0.0);
        std::fflush (stdout);

        sum.keptWords += kept;
        sum.keptRemoved += removed;
        sum.applied += applied;
        sum.harmful += harmful;
        sum.pauses += found["pause"].second;
        sum.pausesFound += found["pause"].first;
        sum.fillers += found["filler"].second;
        sum.fillersFound += found["filler"].first;
        sum.retakes += found["retake"].second;
        sum.retakesFound += found["retake"].first;
        sum.phones += found["personal"].second;
        sum.phonesFound += found["personal"].first;
        sum.interjections += found["presenter"].second;
        sum.interjectionsFound += found["presenter"].first;
        sum.callSeconds += built.length;
        sum.runSeconds += runSeconds;
        sum.framesRight += right;
        sum.frames += speech;

        state.counters["kept_removed_pct"] = kept > 0 ? 100.0 * removed / kept : 0.0;
        state.counters["harmful_cuts_pct"] = applied > 0 ? 100.0 * harmful / applied : 0.0;
        state.counters["frames_right_pct"] = speech > 0 ? 100.0 * right / speech : 0.0;
        state.counters["x_call"] = runSeconds / built.length;
    }
}

void printTotals()
{
    const auto pct = [] (int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
    std::printf ("\nper filler set and noise floor (targets: kept words taken out at most 0.5 %%, applied cuts clipping a kept word"
                 " at most 5 %%, pauses at least 95 %%, speaker frames at least 95 %%):\n");
    for (const auto& [key, t] : totals)
    {
        std::printf ("\n%s fillers at %d dBFS:\n", fillerSets[key.first], key.second);
        std::printf ("  kept words taken out by applied cuts  %d of %d = %.2f %%\n", t.keptRemoved, t.keptWords,
                     pct (t.keptRemoved, t.keptWords));
        std::printf ("  applied cuts clipping a kept word     %d of %d = %.1f %% (%d in the quiet turn)\n", t.harmful, t.applied, pct (t.harmful, t.applied), t.harmfulQuiet);
        std::printf ("  planted pauses found                  %d of %d = %.1f %%\n", t.pausesFound, t.pauses, pct (t.pausesFound, t.pauses));
        std::printf ("  planted fillers taken out by applied filler cuts %d of %d; applied filler cuts %d, %d of them on a planted filler\n",
                     t.fillersCut, t.fillers, t.appliedFillers, t.appliedRealFillers);
        std::printf ("  applied repeat cuts %d, %d of them on a planted retake\n", t.appliedRepeats, t.appliedRealRepeats);
        std::printf ("  listed: fillers %d of %d, retakes %d of %d, phone numbers %d of %d, presenter interjections %d of %d\n",
                     t.fillersFound, t.fillers, t.retakesFound, t.retakes, t.phonesFound, t.phones, t.interjectionsFound, t.interjections);
        std::printf ("  speaker frames right                  %d of %d = %.1f %%\n", t.framesRight, t.frames, pct (t.framesRight, t.frames));
        std::printf ("  run time %.1f s for %.1f s of calls = %.2fx\n", t.runSeconds, t.callSeconds,
                     t.callSeconds > 0.0 ? t.runSeconds / t.callSeconds : 0.0);
    }
    const char* threads = std::getenv ("WAVELOT_BENCH_THREADS");
    std::printf ("(worker threads: %s)\n", threads != nullptr ? threads : "every core");
}

void registerCalls()
{
    const char* floors = std::getenv ("WAVELOT_BENCH_FLOORS");
    auto list = juce::StringArray::fromTokens (floors != nullptr ? floors : "-80,-70,-60", ",", "");
    list.removeEmptyStrings();
    const char* sets = std::getenv ("WAVELOT_BENCH_FILLERS");
    auto setList = juce::StringArray::fromTokens (sets != nullptr ? sets : "held,word", ",", "");
    setList.trim();
    for (int f = 0; f < (int) std::size (fillerSets); ++f)
        for (int c = 0; c < (int) calls().size() && setList.contains (fillerSets[f]); ++c)
            for (const auto& floorDb : list)
                benchmark::RegisterBenchmark ((juce::String ("BM_PhoneIn/") + calls()[(size_t) c].name + "/" + floorDb.trim() + "/"
                                               + fillerSets[f]).toRawUTF8(),
                                              BM_PhoneIn)
                    ->Args ({ c, floorDb.getIntValue(), f })
                    ->Iterations (1)
                    ->Unit (benchmark::kSecond)
                    ->UseRealTime();
}
} // namespace

int main (int argc, char** argv)
{
    registerCalls();
    return inOwnTempFolder ("wavelot-bench-autoedit-trust", [&] {
        runBenchmarks (argc, argv);
        printTotals();
    });
}
