#pragma once

// A Mic Check recording made at test time: espeak-ng reading the line after
// 3.5 s of pink room noise (about -60 dBFS), resampled by sox to 48 kHz
// stereo, with a 50 Hz hum at -45 dBFS RMS through the whole file; and a
// copy made 12 dB louder, so that it clips.

#include "recording/MicCheckAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace miccheck_test
{
/** Runs a program (no shell); true when it ran and exited with 0. */
inline bool run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "could not start " << arguments[0];
        return false;
    }
    const auto output = process.readAllProcessOutput();
    const bool ok = process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
    if (! ok)
        ADD_FAILURE() << arguments.joinIntoString (" ") << ": " << output;
    return ok;
}

inline juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

/** Writes "mic-check.wav" and "mic-check-clipped.wav" into the folder;
    false (with the failure reported) when a tool is missing or fails. */
inline bool makeMicCheckRecordings (const juce::File& folder)
{
    const auto path = [&folder] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    const auto line = micCheckReadingLine().unquoted();
    if (! run ({ "espeak-ng", "-w", path ("speech.wav"), line })
        || ! run ({ "sox", path ("speech.wav"), "-r", "48000", "-c", "2", path ("speech48.wav"), "gain", "-3" })
        || ! run ({ "sox", "-n", "-r", "48000", "-c", "2", path ("room.wav"), "synth", "3.5", "pinknoise", "vol", "0.003" })
        || ! run ({ "sox", path ("room.wav"), path ("speech48.wav"), path ("voice.wav") }))
        return false;

    double rate = 0.0;
    const auto length = readWav (folder.getChildFile ("voice.wav"), rate).getNumSamples();
    // A sine at -45 dBFS RMS: amplitude 10^(-45/20) x sqrt(2).
    return run ({ "sox", "-n", "-r", "48000", "-c", "2", path ("hum.wav"), "synth", juce::String (length) + "s",
                  "sine", "50", "vol", "0.00795" })
        && run ({ "sox", "-m", "-v", "1", path ("voice.wav"), "-v", "1", path ("hum.wav"), path ("mic-check.wav") })
        && run ({ "sox", path ("mic-check.wav"), path ("mic-check-clipped.wav"), "gain", "12" });
}
} // namespace miccheck_test
