#pragma once

// Small helpers of the Auto Edit benchmarks that make their own recordings:
// a WAV read or written whole, and a command-line tool run to its end.
#include "platform/ChildProcessRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <memory>

namespace bench
{
/** Runs a fixture maker (a synthesizer, sox); on failure prints its command line and output. */
inline bool runTool (const juce::StringArray& command)
{
    platform::ChildProcessRunner runner;
    juce::String error, output;
    if (runner.run (command, [&] (const juce::String& line) { output << line << "\n"; }, [] { return true; }, error))
        return true;
    std::cerr << command.joinIntoString (" ") << ": " << error << "\n" << output;
    return false;
}

/** The whole file; empty when it cannot be read. */
inline juce::AudioBuffer<float> readWav (const juce::File& file)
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

/** Writes 32-bit float WAV, replacing the file. */
inline bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file)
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
} // namespace bench
