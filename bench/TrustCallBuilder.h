#pragma once

// Builds the trust benchmark's recordings with known word times. A phone-in
// speaks each word on its own (presenter and caller in different voices,
// words 0.12 s apart as the tests' espeak-ng calls speak them), the
// presenter lifted, the caller through a 300-3400 Hz telephone band, a
// studio's hiss in the 4.5-9 kHz band at the noise floor under test and the
// caller's line hiss 10 dB above it; the caller's second turn is 10 dB softer
// than the rest, its line noise as loud as in the others; a word marked
// softer ("<18>No.") is turned down that many dB once coloured, the noise
// over it as loud as ever. A single-voice
// recording speaks a phrase at a time in one voice, plain or through the
// studio's brightening, over the same studio hiss.
//
// Fillers come two ways: "held", drawn out on a low, level pitch as a speaker
// hesitates (espeak-ng at its slowest rate with the narrowest pitch range,
// flite and festival with their durations stretched), and said as an
// ordinary word. A drawn-out ordinary word is held 0.45-0.9 s on a steady
// pitch: espeak-ng at its slowest rate with the narrowest pitch range, flite
// and festival with their durations stretched, and sox's tempo change (which
// keeps the pitch) bringing any that come out shorter or longer into that
// span.
#include "bench/TrustCall.h"
#include "bench/TrustRoomNoise.h"
#include "bench/TrustScripts.h"
#include "bench/WavFile.h"

#include "autoedit_fixtures/StudioNoise.h"

#include <cstdlib>
#include <map>
#include <unistd.h>

namespace bench
{
class TrustCallBuilder
{
public:
    static constexpr double rate = 44100.0;

    /** folder holds the synthesizers' scratch files; synthesizer is
        "espeak-ng", "flite" or "festival". */
    TrustCallBuilder (juce::File scratchFolder, juce::String synthesizerName)
        : folder (std::move (scratchFolder)), synthesizer (std::move (synthesizerName))
    {
    }

    /** The recording at 44.1 kHz stereo with its truth, under the room's
        noise; no words when a synthesizer or sox failed. heldFillers draws
        the fillers out; a single-voice script always holds them. */
    TrustCall build (const Script& script, size_t index, float floorDb, bool heldFillers, const RoomNoise& room)
    {
        auto call = layOut (script, voicesOf (script, index), heldFillers || ! script.phoneIn);
        if (! call.words.empty() && ! mixDown (call, script, floorDb, room))
            call.words.clear();
        keepToSound (call);
        return call;
    }

    /** The truth in the score file's form (words with times and speaker,
        the planted events), so "Wavelot --autoedittest <name>.wav" scores
        the recording too. */
    static juce::String truthJson (const TrustCall& call)
    {
        juce::Array<juce::var> words, events;
        for (const auto& w : call.words)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("text", w.text);
            o->setProperty ("start", w.start);
            o->setProperty ("end", w.end);
            o->setProperty ("speaker", w.presenter ? "presenter" : "caller");
            o->setProperty ("kept", w.kept);
            if (w.drawnOut)
                o->setProperty ("drawnOut", true);
            words.add (juce::var (o));
        }
        for (const auto& e : call.events)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("type", e.type);
            o->setProperty ("start", e.start);
            o->setProperty ("end", e.end);
            events.add (juce::var (o));
        }
        auto* root = new juce::DynamicObject();
        root->setProperty ("mode", call.phoneIn ? "phoneIn" : "voiceOver");
        root->setProperty ("words", words);
        root->setProperty ("events", events);
        return juce::JSON::toString (juce::var (root));
    }

private:
    static constexpr double speechRate = 22050.0;
    static constexpr double wordGap = 0.12, phraseGap = 0.3, turnGap = 0.5;
    static constexpr double inSentenceGap = 0.08, sentenceGap = 0.7;

    enum class Delivery
    {
        plain,
        heldFiller,
        drawnOut
    };

    juce::File folder;
    juce::String synthesizer;
    // What the synthesizer said, kept for every recording the process makes
    // (the same recording under other noises, or the same words in another).
    static inline std::map<juce::String, juce::AudioBuffer<float>> spoken;
    std::vector<std::pair<double, double>> sounding; // each laid-out word's sound, in seconds

    Voices voicesOf (const Script& script, size_t index) const
    {
        if (synthesizer == "flite" && script.flite.caller != nullptr)
            return script.flite;
        if (synthesizer == "festival" && script.festival.caller != nullptr)
            return script.festival;
        if (synthesizer == "flite")
        {
            static const Voices flite[] = { { "slt", "rms" }, { "awb", "slt" }, { "rms", "kal16" } };
            return flite[index % 3];
        }
        if (synthesizer == "festival")
            return { "kal_diphone", "kal_diphone" };
        return script.voices;
    }

    /** The synthesizer's command that speaks text into file. */
    juce::StringArray speakCommand (const char* voice, const juce::String& text, Delivery delivery, const juce::File& file) const
    {
        if (synthesizer == "flite")
        {
            juce::StringArray command { "flite", "-voice", voice, "-t", text, "-o", file.getFullPathName() };
            if (delivery != Delivery::plain)
                command.addArray ({ "--setf", delivery == Delivery::heldFiller ? "duration_stretch=2.0" : "duration_stretch=1.9" });
            return command;
        }
        if (synthesizer == "festival")
        {
            const auto script = folder.getChildFile ("words.txt");
            script.replaceWithText (text);
            juce::StringArray command { "text2wave", "-eval", juce::String ("(voice_") + voice + ")" };
            if (delivery != Delivery::plain)
                command.addArray ({ "-eval", delivery == Delivery::heldFiller ? "(Parameter.set 'Duration_Stretch 2.8)"
                                                                               : "(Parameter.set 'Duration_Stretch 2.6)" });
            command.addArray ({ "-o", file.getFullPathName(), script.getFullPathName() });
            return command;
        }
        if (delivery == Delivery::plain)
            return { "espeak-ng", "-v", voice, "-s", "160", "-w", file.getFullPathName(), text };
        const juce::String prosody = delivery == Delivery::heldFiller ? "rate=\"x-slow\" pitch=\"-10%\" range=\"x-low\""
                                                                      : "rate=\"x-slow\" range=\"x-low\"";
        return { "espeak-ng", "-v", voice, "-m", "-w", file.getFullPathName(), "<speak><prosody " + prosody + ">" + text + "</prosody></speak>" };
    }

    /** The file at the speech rate, mono, the silence before and after it trimmed. */
    juce::AudioBuffer<float> readTrimmed (const juce::File& said, const juce::StringArray& effects)
    {
        const auto file = folder.getChildFile ("word.wav");
        // Undithered: sox's dither is random, and a quiet tail that crosses
        // the trim's threshold by chance would move every later word.
        juce::StringArray convert { "sox", "-D", said.getFullPathName(), "-r", "22050", "-c", "1", file.getFullPathName() };
        convert.addArray (effects);
        juce::AudioBuffer<float> trimmed;
        if (! runTool (convert))
            return trimmed;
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
        return trimmed;
    }

    /** Where a spoken piece's sound lies, in samples: down to 40 dB under
        its peak. The trim leaves what a synthesizer puts after a word
        (festival ends every file on a steady residue 55 dB under the word,
        for a fifth of a second), and a word's truth must not count that as
        the word: a cut over it takes nothing anyone hears, and under the
        line's noise nothing at all. */
    static std::pair<int, int> soundingSpan (const juce::AudioBuffer<float>& audio)
    {
        const auto floor = 0.01f * audio.getMagnitude (0, 0, audio.getNumSamples());
        int first = 0, last = audio.getNumSamples();
        while (first < last && std::abs (audio.getSample (0, first)) <= floor)
            ++first;
        while (last > first && std::abs (audio.getSample (0, last - 1)) <= floor)
            --last;
        return { first, last };
    }

    /** Once mixed (which lays the noise out by the pieces' full lengths),
        each word and planted filler is held to its sound. */
    void keepToSound (TrustCall& call) const
    {
        for (size_t i = 0; i < call.words.size() && i < sounding.size(); ++i)
        {
            auto& word = call.words[i];
            for (auto& e : call.events)
                if ((e.type == "filler" || e.type == "swear") && e.start == word.start && e.end == word.end)
                    e = { e.type, sounding[i].first, sounding[i].second };
            word.start = sounding[i].first;
            word.end = sounding[i].second;
        }
    }

    /** A word marked "<18>" is said that many dB softer: the mark is taken
        off the token and the dB given back (0 unmarked). */
    static float takeSofterMark (juce::String& token)
    {
        if (! token.startsWithChar ('<') || ! token.containsChar ('>'))
            return 0.0f;
        const auto db = token.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false).getFloatValue();
        token = token.fromFirstOccurrenceOf (">", false, false);
        return db;
    }

    /** Text spoken alone by the synthesizer. A drawn-out word that comes out
        shorter than 0.45 s or longer than 0.9 s is brought to a length in
        that span (the same for the same word and voice every run). */
    juce::AudioBuffer<float> speak (const char* voice, const juce::String& text, Delivery delivery)
    {
        const auto key = synthesizer + "/" + voice + "/" + text + "/" + juce::String ((int) delivery);
        if (const auto found = spoken.find (key); found != spoken.end())
            return found->second;
        // WAVELOT_BENCH_SPOKEN_DIR keeps it on disk too, so that runs one
        // after another or side by side (each room noise is a run of its
        // own) have each word said once.
        const char* spokenDir = std::getenv ("WAVELOT_BENCH_SPOKEN_DIR");
        const auto kept = spokenDir != nullptr ? juce::File (spokenDir).getChildFile (juce::String::toHexString (key.hashCode64()) + ".wav")
                                               : juce::File();
        if (kept != juce::File() && kept.existsAsFile())
            return spoken[key] = readWav (kept);

        const auto said = folder.getChildFile ("said.wav");
        // A filler held by sox is said as an ordinary word and drawn out
        // after, its pitch kept. A voice marked ":pitched" is the voice said
        // 4 semitones higher and a sixth slower.
        const bool heldBySox = delivery == Delivery::heldFiller && heldFillersBySox();
        const auto voiceName = juce::String (voice).upToFirstOccurrenceOf (":", false, false);
        const auto pitched = juce::String (voice).endsWith (":pitched") ? juce::StringArray { "pitch", "400", "tempo", "-s", "0.85" }
                                                                        : juce::StringArray();
        auto audio = runTool (speakCommand (voiceName.toRawUTF8(), text, heldBySox ? Delivery::plain : delivery, said))
                         ? readTrimmed (said, pitched)
                         : juce::AudioBuffer<float>();
        auto seconds = audio.getNumSamples() / speechRate;
        if (heldBySox && seconds > 0.0)
        {
            juce::Random pick (key.hashCode64());
            const auto wanted = 0.4 + 0.25 * pick.nextDouble();
            writeWav (audio, speechRate, said);
            audio = readTrimmed (said, { "tempo", "-s", juce::String (seconds / wanted, 4) });
            seconds = audio.getNumSamples() / speechRate;
        }
        if (delivery == Delivery::drawnOut && seconds > 0.0 && (seconds < 0.45 || seconds > 0.9))
        {
            juce::Random pick (key.hashCode64());
            const auto wanted = 0.45 + 0.45 * pick.nextDouble();
            writeWav (audio, speechRate, said);
            audio = readTrimmed (said, { "tempo", "-s", juce::String (seconds / wanted, 4) });
        }
        spoken[key] = audio;
        if (kept != juce::File() && audio.getNumSamples() > 0)
        {
            // Written whole under another name first, so a run beside this one never reads half a word.
            const auto writing = kept.getSiblingFile (kept.getFileNameWithoutExtension() + "-" + juce::String ((int) getpid()) + ".part");
            kept.getParentDirectory().createDirectory();
            if (writeWav (audio, speechRate, writing))
                writing.moveFileTo (kept);
        }
        return audio;
    }

    /** Lays the script out on two mono tracks (presenter, caller) at the
        speech rate with the true times; call.audio holds them until mixed. */
    TrustCall layOut (const Script& script, const Voices& voices, bool heldFillers)
    {
        TrustCall call;
        sounding.clear();
        call.phoneIn = script.phoneIn;
        std::vector<std::pair<bool, juce::AudioBuffer<float>>> pieces; // track, audio at its time
        std::vector<double> at;
        double t = 0.5;
        for (const auto& turn : script.turns)
        {
            const auto voice = turn.presenter ? voices.presenter : voices.caller;
            const double turnStart = t;
            juce::String kind = "kept";
            double retakeStart = -1.0, phoneStart = -1.0, pauseStart = -1.0;
            auto tokens = juce::StringArray::fromTokens (juce::String (turn.text).replace ("[", " [ ").replace ("]", " ] ")
                                                             .replace ("{", " { ").replace ("}", " } "), " ", "");
            tokens.removeEmptyStrings();
            juce::String phrase; // words waiting to be spoken together
            for (int i = 0; i < tokens.size(); ++i)
            {
                auto token = tokens[i];
                const auto softerDb = takeSofterMark (token);
                if (token == "[") { kind = "retake"; continue; }
                if (token == "{") { kind = "phone"; phoneStart = -1.0; continue; }
                if (token == "]") { kind = "restart"; continue; }
                if (token == "}")
                {
                    call.events.push_back ({ "personal", phoneStart, call.words.back().end });
                    kind = "kept";
                    continue;
                }
                if (token.startsWith ("|"))
                {
                    pauseStart = call.words.back().end;
                    t += token.removeCharacters ("|").getDoubleValue();
                    continue;
                }
                const bool filler = token.startsWith ("*"), drawn = token.startsWith ("~"), swear = token.startsWith ("^");
                const bool endsPhrase = juce::String (",.?!").containsChar (token.getLastCharacter());
                const auto word = token.removeCharacters ("*~^,.?!");
                if (script.wholePhrases && ! filler && ! drawn)
                {
                    // A phrase runs to its punctuation or to the next marked word.
                    phrase << (phrase.isEmpty() ? "" : " ") << word;
                    const auto& next = tokens[i + 1];
                    if (! endsPhrase && i + 1 < tokens.size() && ! next.startsWith ("*") && ! next.startsWith ("~") && ! next.startsWith ("|"))
                        continue;
                }
                const auto text = phrase.isNotEmpty() ? phrase : word;
                phrase.clear();
                const auto delivery = filler && heldFillers ? Delivery::heldFiller : drawn ? Delivery::drawnOut : Delivery::plain;
                const auto audio = speak (voice, text, delivery);
                if (audio.getNumSamples() == 0)
                    return {};
                const double start = t, end = t + audio.getNumSamples() / speechRate;
                const auto sound = soundingSpan (audio);
                sounding.push_back ({ start + sound.first / speechRate, start + sound.second / speechRate });
                if (pauseStart >= 0.0)
                {
                    call.events.push_back ({ "pause", pauseStart, start });
                    pauseStart = -1.0;
                }
                if (kind == "retake" && retakeStart < 0.0)
                    retakeStart = start;
                if (kind == "restart")
                {
                    call.events.push_back ({ "retake", retakeStart, start });
                    retakeStart = -1.0;
                    kind = "kept";
                }
                if (kind == "phone" && phoneStart < 0.0)
                    phoneStart = start;
                if (filler || swear)
                    call.events.push_back ({ filler ? "filler" : "swear", start, end });
                call.words.push_back ({ text, start, end, turn.presenter, kind == "kept" && ! filler && ! swear, drawn, softerDb });
                pieces.push_back ({ turn.presenter, audio });
                at.push_back (start);
                if (! script.wholePhrases)
                    t = end + (endsPhrase ? phraseGap : script.runOn ? 0.0 : wordGap);
                else
                    t = end + (! endsPhrase ? inSentenceGap : token.endsWithChar (',') ? phraseGap : sentenceGap);
            }
            // A presenter's "Right." between the caller's sentences is one of
            // the presenter interjections the planner is there to take out.
            const auto firstOfTurn = std::find_if (call.words.begin(), call.words.end(), [turnStart] (const TruthWord& w) { return w.start >= turnStart; });
            const auto count = call.words.end() - firstOfTurn;
            if (script.phoneIn && turn.presenter && count <= 3
                && std::all_of (firstOfTurn, call.words.end(), [] (const TruthWord& w) {
                       return juce::StringArray { "right", "yes", "yeah", "okay" }.contains (w.text.toLowerCase());
                   }))
            {
                call.events.push_back ({ "presenter", turnStart, call.words.back().end });
                for (auto w = firstOfTurn; w != call.words.end(); ++w)
                    w->kept = false;
            }
            call.turns.push_back ({ turnStart, call.words.back().end, turn.presenter });
            t = call.words.back().end + turnGap;
        }
        call.length = t + 0.5;
        call.audio.setSize (2, (int) (call.length * speechRate) + 1);
        call.audio.clear();
        for (size_t i = 0; i < pieces.size(); ++i)
            call.audio.addFrom (pieces[i].first ? 0 : 1, (int) std::lround (at[i] * speechRate), pieces[i].second, 0, 0,
                                pieces[i].second.getNumSamples());
        return call;
    }

    /** Replaces the laid-out tracks by the recording at 44.1 kHz stereo: each
        voice coloured by sox, then the noise of a studio whose microphone hiss
        lies at floorDb and, on a phone-in, the caller's line, and the room's. */
    bool mixDown (TrustCall& call, const Script& script, float floorDb, const RoomNoise& room)
    {
        const int total = (int) (call.length * rate);
        juce::AudioBuffer<float> mixed (2, total);
        mixed.clear();
        for (const bool presenter : { true, false })
        {
            if (! presenter && ! script.phoneIn)
                continue;
            juce::AudioBuffer<float> track (1, call.audio.getNumSamples());
            track.copyFrom (0, 0, call.audio, presenter ? 0 : 1, 0, call.audio.getNumSamples());
            const auto dry = folder.getChildFile ("dry.wav"), wet = folder.getChildFile ("wet.wav");
            juce::StringArray convert { "sox", dry.getFullPathName(), "-r", "44100", "-e", "floating-point", wet.getFullPathName() };
            if (script.phoneIn || script.studio)
                convert.addArray (autoedit::test::voiceColour (presenter));
            if (! writeWav (track, speechRate, dry) || ! runTool (convert))
                return false;
            auto coloured = readWav (wet);
            // sox writes the whole track or nothing worth scoring: a short
            // read would leave a voice out of the call and score a call
            // that was never made.
            if (coloured.getNumSamples() < total - (int) rate)
                return false;
            if (const auto* quiet = call.quietTurn(); quiet != nullptr && ! presenter)
            {
                // The caller's second turn comes softer down the line; its
                // line noise stays as loud, so closer to the voice.
                const char* softer = std::getenv ("WAVELOT_BENCH_QUIET_TURN_DB");
                const auto softerDb = softer != nullptr ? (float) std::atof (softer) : 10.0f;
                const auto from = std::max (0, (int) ((quiet->start - 0.2) * rate));
                const auto to = std::min (coloured.getNumSamples(), (int) ((quiet->end + 0.2) * rate));
                if (to > from)
                    coloured.applyGain (0, from, to - from, std::pow (10.0f, -softerDb / 20.0f));
            }
            for (const auto& w : call.words)
                if (w.softerDb > 0.0f && w.presenter == presenter)
                {
                    const auto from = std::max (0, (int) ((w.start - 0.05) * rate));
                    const auto to = std::min (coloured.getNumSamples(), (int) ((w.end + 0.05) * rate));
                    if (to > from)
                        coloured.applyGain (0, from, to - from, std::pow (10.0f, -w.softerDb / 20.0f));
                }
            const int count = std::min (total, coloured.getNumSamples());
            for (int c = 0; c < 2; ++c)
                mixed.addFrom (c, 0, coloured, 0, 0, count);
        }
        // The line's noise: 10 dB over the studio's floor, or (with
        // WAVELOT_BENCH_LINE_UNDER_DB) that many dB under the words of the
        // caller's softer turn.
        auto lineDb = floorDb + 10.0f;
        if (const char* under = std::getenv ("WAVELOT_BENCH_LINE_UNDER_DB"))
        {
            double power = 0.0;
            juce::int64 count = 0;
            for (const auto& w : call.words)
                if (call.inQuietTurn (w))
                    for (int i = (int) (w.start * rate), e = std::min ((int) (w.end * rate), mixed.getNumSamples()); i < e; ++i, ++count)
                        power += (double) mixed.getSample (0, i) * mixed.getSample (0, i);
            if (count > 0)
                lineDb = (float) (10.0 * std::log10 (power / (double) count)) - (float) std::atof (under);
        }
        autoedit::test::addNoiseFloor (mixed, std::min (floorDb, -70.0f) - 6.0f);
        autoedit::test::addBandNoise (mixed, rate, 4500.0, 9000.0, floorDb, 0.0, call.length, 11);
        for (const auto& turn : call.turns)
            if (! turn.presenter)
                autoedit::test::addLineNoise (mixed, rate, lineDb, turn.start - 0.3, turn.end + 0.3, 12);
        room.addTo (mixed, juce::String (script.name) + juce::String (floorDb));
        call.audio = std::move (mixed);
        return true;
    }
};
} // namespace bench
