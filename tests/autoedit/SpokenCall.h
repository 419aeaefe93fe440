#pragma once

#include "StudioNoise.h"
#include "autoedit/LevelStatistics.h"
#include "document/StoreWriter.h"
#include "platform/ChildProcessRunner.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace autoedit::test
{
/** One turn of a made-up phone-in: who speaks, from when to when, what. */
struct SpokenTurn
{
    bool presenter;
    double from, to;
    const char* text;
};

inline bool runTool (const juce::StringArray& command)
{
    platform::ChildProcessRunner runner;
    juce::String error, output;
    const bool ok = runner.run (command, [&] (const juce::String& line) { output << line << "\n"; }, [] { return true; }, error);
    EXPECT_TRUE (ok) << command.joinIntoString (" ") << ": " << error << "\n" << output;
    return ok;
}

/** The espeak-ng voices of a made-up phone-in. */
struct CallVoices
{
    const char* presenter = "en-us";
    const char* caller = "en-us+f3";
};

/** A WAV file's first channel with the silence before and after the sound
    taken off; empty when the file cannot be read or holds no sound. */
inline juce::AudioBuffer<float> readSoundOnly (const juce::File& wavFile)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (wavFile.createInputStream().release(), true));
    juce::AudioBuffer<float> trimmed;
    if (reader == nullptr)
        return trimmed;
    juce::AudioBuffer<float> all (1, (int) reader->lengthInSamples);
    reader->read (&all, 0, all.getNumSamples(), 0, true, false);
    int first = 0, last = all.getNumSamples();
    while (first < last && std::abs (all.getSample (0, first)) < 0.003f)
        ++first;
    while (last > first && std::abs (all.getSample (0, last - 1)) < 0.003f)
        --last;
    if (last > first)
    {
        trimmed.setSize (1, last - first);
        trimmed.copyFrom (0, 0, all, 0, first, last - first);
    }
    return trimmed;
}

/** The text said into wavFile by espeak-ng (voice, words a minute), flite
    (voice) or, for any other program name, festival's text2wave in its one
    voice (the text goes through a file beside wavFile); false when the tool
    failed. */
inline bool synthesize (const juce::String& synth, const juce::String& voice, int wordsPerMinute, const juce::String& text,
                        const juce::File& wavFile)
{
    if (synth == "espeak-ng")
        return runTool ({ "espeak-ng", "-v", voice, "-s", juce::String (wordsPerMinute), "-w", wavFile.getFullPathName(), text });
    if (synth == "flite")
        return runTool ({ "flite", "-voice", voice, "-t", text, "-o", wavFile.getFullPathName() });
    const auto textFile = wavFile.withFileExtension ("txt");
    return textFile.replaceWithText (text) && runTool ({ "text2wave", textFile.getFullPathName(), "-o", wavFile.getFullPathName() });
}

/** One word said by a synthesizer (see synthesize), at rate Hz mono, with
    the silence around it taken off: coloured as the studio microphone hears
    the presenter, or down the telephone line; empty when a tool failed. */
inline juce::AudioBuffer<float> spokenWord (const juce::File& folder, const juce::String& synth, const juce::String& voice,
                                            const juce::String& word, bool presenter, double rate)
{
    const auto raw = folder.getChildFile ("raw.wav"), coloured = folder.getChildFile ("coloured.wav");
    juce::StringArray convert { "sox", raw.getFullPathName(), "-r", juce::String ((int) rate), "-c", "1", "-b", "32", "-e", "floating-point",
                                coloured.getFullPathName() };
    convert.addArray (voiceColour (presenter));
    if (! synthesize (synth, voice, 160, word, raw) || ! runTool (convert))
        return {};
    return readSoundOnly (coloured);
}

/** Speaks the turns with espeak-ng into a 44.1 kHz stereo buffer: the
    presenter in one voice, full band; the caller in another, through a
    300-3400 Hz telephone band (sox's sinc). Each turn's speech starts at its
    start and is cut at its end; under everything lies a white noise floor
    (-70 dBFS RMS unless given). */
inline juce::AudioBuffer<float> makeSpokenCall (const std::vector<SpokenTurn>& turns, const juce::File& folder, double rate = 44100.0,
                                                float noiseFloorDb = -70.0f, const CallVoices& voices = {})
{
    const auto total = (int) (turns.back().to * rate);
    juce::AudioBuffer<float> call (2, total);
    call.clear();

    juce::WavAudioFormat wav;
    for (size_t i = 0; i < turns.size(); ++i)
    {
        const auto& turn = turns[i];
        const auto spoken = folder.getChildFile ("spoken" + juce::String ((int) i) + ".wav");
        const auto converted = folder.getChildFile ("turn" + juce::String ((int) i) + ".wav");
        if (! runTool ({ "espeak-ng", "-v", turn.presenter ? voices.presenter : voices.caller, "-s", "160", "-g", "12", "-w", spoken.getFullPathName(), turn.text }))
            return call;
        juce::StringArray convert { "sox", spoken.getFullPathName(), "-r", juce::String ((int) rate), "-c", "1", "-b", "32",
                                    "-e", "floating-point", converted.getFullPathName() };
        convert.addArray (voiceColour (turn.presenter));
        if (! runTool (convert))
            return call;

        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (converted.createInputStream().release(), true));
        if (reader == nullptr)
        {
            ADD_FAILURE() << "cannot read " << converted.getFullPathName();
            return call;
        }
        const auto at = (int) (turn.from * rate);
        const auto count = std::min ((int) reader->lengthInSamples, (int) (turn.to * rate) - at);
        juce::AudioBuffer<float> speech (1, count);
        reader->read (&speech, 0, count, 0, true, false);
        for (int c = 0; c < 2; ++c)
            call.copyFrom (c, at, speech, 0, 0, count);
    }

    addNoiseFloor (call, noiseFloorDb);
    return call;
}

/** Words said at their times in seconds, for laying out one by one. */
using TimedAudio = std::vector<std::pair<double, juce::AudioBuffer<float>>>;

/** The mono pieces laid at their times into a call of total samples, the
    same in each of its channels. */
inline juce::AudioBuffer<float> layOut (const TimedAudio& pieces, double rate, int total, int channels = 1)
{
    juce::AudioBuffer<float> call (channels, total);
    call.clear();
    for (const auto& [at, audio] : pieces)
        for (int c = 0; c < channels; ++c)
            call.addFrom (c, (int) (at * rate), audio, 0, 0, audio.getNumSamples());
    return call;
}

/** Analysis of a mono call heard as one caller's turn from 0.3 s to
    turnEnd, its levels measured from the audio. */
inline void analyseAsOneCallerTurn (Analysis& analysis, const juce::AudioBuffer<float>& call, double rate, double turnEnd)
{
    const auto total = call.getNumSamples();
    analysis.rate = rate;
    analysis.channels = 1;
    analysis.length = total;
    analysis.audio = makeLayout ({ { storeFromBuffer (call), 0, total } }, 1);
    analysis.speakersKnown = true;
    analysis.turns = { { 0.3, turnEnd, false } };
    measureLevels (analysis);
}
} // namespace autoedit::test
