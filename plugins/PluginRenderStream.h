#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** One offline pass of a prepared plug-in over audio that arrives piece by
    piece, front to back, with the plug-in's latency taken out: output i
    lines up with input i.

    The plug-in runs in blocks of blockSize counted from the start of the
    audio, and its reported latency is read once, when the stream is made,
    so the result is the same sample for sample whether the audio comes
    whole or in pieces of any length. After the last input the stream feeds
    the plug-in silence for as long as its latency, to get the audio's end out.

    The channels given go to the plug-in's inputs in order (the last one
    repeated for inputs beyond it); channel j takes output j (the last one
    beyond the outputs), and one channel through a plug-in with two or more
    outputs takes the mean of the first two.

    Any thread, with an instance nobody else uses while the stream runs. */
class PluginRenderStream
{
public:
    /** The block size the plug-in is prepared for and always given. */
    static constexpr int blockSize = 1024;

    /** A stream of numChannels channels and length samples in all through
        the plug-in (prepared, with at least one output). */
    PluginRenderStream (juce::AudioProcessor& plugin, int numChannels, juce::int64 length);

    /** How many samples past a piece process reads: the latency and a block. */
    int getLookAhead() const noexcept                   { return latency + blockSize; }

    /** The plug-in's latency the stream takes out. */
    int getLatency() const noexcept                     { return latency; }

    /** How many samples the plug-in runs over in all: the length and the latency. */
    juce::int64 getTotalLength() const noexcept         { return length + latency; }

    /** Replaces the next count samples of each channel with the plug-in's
        output. The channels hold `available` samples: the piece and, after
        it, as much of the look-ahead as the audio has, as it came in (they
        are read, never changed, past the piece). Before each of the
        plug-in's blocks, progress (when given) is told how far into
        getTotalLength() the plug-in has run; its false stops the stream
        and process returns false, the piece then only partly replaced. */
    bool process (float* const* channels, int count, int available,
                  const std::function<bool (juce::int64)>& progress = {});

private:
    /** count samples of the plug-in's output from `from` of the work block, into each channel at `at`. */
    void writeOutput (float* const* destination, int at, int from, int count);

    juce::AudioProcessor& plugin;
    const int numChannels, inputs, outputs, latency;
    const juce::int64 length;

    juce::int64 written = 0;   // where the next piece starts
    juce::int64 fed = 0;       // how far the plug-in has run, silence after the audio included
    int carried = 0;           // output samples past the last piece, held for the next one
    juce::AudioBuffer<float> work, carry;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (PluginRenderStream)
};
