#pragma once

#include "document/AudioImport.h"
#include "support/Scratch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

namespace wavelot::test
{
/** Channel c holds a sine of 220 x (c + 1) Hz at amplitude 0.5, so channels
    can be told apart. */
inline juce::AudioBuffer<float> makeTones (int channels, int length, double rate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (c + 1) * i / rate)));
    return buffer;
}

/** Writes a buffer through the framework's writer of the given format. */
inline bool writeWithFramework (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                                double rate, int bits, const juce::StringPairArray& metadata = {}, int quality = 0)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) buffer.getNumChannels(),
                                                                             bits, metadata, quality));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 16,
                      const juce::StringPairArray& metadata = {})
{
    juce::WavAudioFormat wav;
    return writeWithFramework (wav, file, buffer, rate, bits, metadata);
}

/** Runs a command line of Debian's tools (ffmpeg, lame, sox); true when it exits 0. */
inline bool runTool (const juce::String& commandLine)
{
    // In a subshell, so that a command's own redirection (cat a b > c) is not overridden.
    return std::system (("(" + commandLine + ") >/dev/null 2>&1").toRawUTF8()) == 0;
}

inline juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

/** A format manager with the program's readers. */
inline std::unique_ptr<juce::AudioFormatManager> makeFormats()
{
    auto formats = std::make_unique<juce::AudioFormatManager>();
    registerAudioFileFormats (*formats);
    return formats;
}

/** A file imported as Open imports it, with what the import said. */
struct Imported
{
    std::shared_ptr<SampleStore> store;
    double rate = -1.0;
    int bits = -1;
    juce::String error, warning;
};

inline Imported import (const juce::File& file, double targetRate = 0.0, const std::function<bool (float)>& progress = {})
{
    auto formats = makeFormats();
    Imported result;
    result.store = importAudioFile (file, *formats, targetRate, result.rate, result.bits, result.error, progress, &result.warning);
    return result;
}

/** Reads a whole file through a format manager into a buffer. */
inline juce::AudioBuffer<float> readAll (juce::AudioFormatManager& formats, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}
} // namespace wavelot::test
