#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace fx
{
/** Changes a signal's length by a ratio without changing its pitch, by
    waveform-similarity overlap-add (WSOLA), as a running process: the input
    is read front to back through a reader as the frames need it, and the
    output is handed out as the frames finish it, so a signal of any length
    needs a few blocks of memory. fx::wsolaStretch and the streamed Stretch
    both run it, which keeps their results equal sample for sample.

    Frames of 40 ms (at least 256 samples) follow each other every 30 ms:
    each is copied as it is except its first and last quarter, where it
    cross-fades with its neighbours under raised-cosine halves. Each frame is
    taken from where its start is most like the previous frame's end in
    shape (their correlation, on the plain sum of all channels), searched at
    every sample within +-9 ms of its nominal place (a cycle of the lowest
    voices), with a likeness far from the nominal place counting for less
    than one near it, so that the speech's timing moves no more than the
    joins need. The result has round (length x ratio) samples; a signal
    under two samples long, or a result under one sample, gives one silent
    sample (or as many as the result has). */
class WsolaStretcher
{
public:
    /** Reads samples [start, start + count) of a channel, all inside the signal. */
    using Reader = std::function<void (int channel, juce::int64 start, int count, float* destination)>;

    /** A non-finite ratio counts as 0. */
    WsolaStretcher (int numChannels, double sampleRate, double ratio, juce::int64 inputLength, Reader reader);
    ~WsolaStretcher();

    juce::int64 getOutputLength() const noexcept { return outLength; }

    /** The next finished output samples, up to `most` of each channel into
        out[c]: how many, 0 once everything is out, or -1 when progress
        (called every 64 frames with the share of the output done) answered
        false. */
    int read (float* const* out, int most, const std::function<bool (float)>& progress);

private:
    bool runFrame (const std::function<bool (float)>& progress);
    void loadInput (juce::int64 upTo);
    void dropInputBefore (juce::int64 position);
    void readGuide (juce::int64 start, int count, float* destination) const;

    int channels;
    juce::int64 length, outLength;
    Reader reader;
    bool silent = false;
    double speed = 1.0;
    int frame = 0, overlap = 0, hop = 0, radius = 0, candidates = 0, blocks = 0;
    std::vector<float> fadeIn, fadeOut, tmpl, region, scores;

    // The input from inputStart on, each channel and their sum (the guide).
    std::vector<std::vector<float>> input;
    std::vector<float> guide;
    juce::int64 inputStart = 0, inputEnd = 0;

    // The output from outputStart on: finished up to finishedEnd, handed out up to readEnd.
    std::vector<std::vector<float>> output;
    juce::int64 outputStart = 0, finishedEnd = 0, readEnd = 0;

    juce::int64 nextFrame = 0, previous = 0;
};
} // namespace fx
