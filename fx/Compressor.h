#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace fx
{
/** Feed-forward peak compressor with a hard knee; the channels share one envelope so the
    stereo image stays put. A ratio below 1 counts as 1; attack is at least 0.05 ms, release at
    least 1 ms; the make-up gain is held to +-60 dB. */
void compress (juce::AudioBuffer<float>& buffer, double sampleRate, float thresholdDb, float ratio,
               float attackMs, float releaseMs, float makeUpDb);

/** compress as a running process: consecutive pieces of a range through process() give what
    compress gives over the whole range. */
class Compressor
{
public:
    Compressor (double sampleRate, float thresholdDb, float ratio, float attackMs, float releaseMs, float makeUpDb);

    /** The next count samples of each channel, in place. */
    void process (float* const* channels, int numChannels, int count) noexcept;

private:
    bool valid = false, belowFloor = false;
    double threshold = 0, slope = 0, makeUp = 0, attack = 0, release = 0, makeUpGain = 1, thresholdLinear = 0;
    double envelope = 0.0;
};

/** limit as a running process over a range of a known length, in consecutive pieces. Each
    piece must come with the samples that follow it, as they are before this limiter changes
    them, up to getLookAhead() of them or to the end of the range. */
class Limiter
{
public:
    Limiter (double sampleRate, float ceilingDb, float releaseMs);

    /** How far past a piece the limiter reads. */
    int getLookAhead() const noexcept { return span; }

    /** Changes count samples of each channel in place, reading up to available samples
        (count plus the look-ahead, or fewer at the end of the range). */
    void process (float* const* channels, int numChannels, int count, int available);

private:
    struct Entry { juce::int64 index; double gain; };

    float ceiling = 1.0f;
    int window = 1, span = 2;
    double release = 0.0;
    std::vector<Entry> queue;
    size_t mask = 0, head = 0, count = 0;
    std::vector<double> recent;
    size_t slot = 0;
    double recentSum = 0.0, previous = 1.0;
    juce::int64 position = 0, nextIn = 0;
};

/** Look-ahead brick-wall limiter: no sample leaves above the ceiling. The gain reaches its
    target over a 5 ms look-ahead and recovers with the given release. */
void limit (juce::AudioBuffer<float>& buffer, double sampleRate, float ceilingDb, float releaseMs);
} // namespace fx
