#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/** Finds the stretches of silence that Delete Silence shortens. The audio is
    pulled through a reader, so a document of any length is scanned without
    being copied. */
namespace fx
{
/** The part of a silent stretch to remove: [start, end) in samples. */
struct SilenceGap
{
    juce::int64 start = 0;
    juce::int64 end = 0;

    bool operator== (const SilenceGap& other) const noexcept { return start == other.start && end == other.end; }
};

/** Fills `destination` with `count` samples of `channel`, starting at `start`. */
using SampleReader = std::function<void (int channel, juce::int64 start, int count, float* destination)>;

/** Scans the audio in 10 ms blocks. A block whose RMS over all channels lies
    below the threshold is quiet; a run of quiet blocks at least `minimumMs`
    long and longer than `keptMs` gives one gap, trimmed so that half the kept
    silence stays on each side (the odd sample goes to the side before the
    next sound). A threshold at or below -100 dB finds nothing. Non-finite
    values count as 0, negative durations as 0. Returns the gaps in order;
    an empty list when the progress callback answers false. */
std::vector<SilenceGap> findSilence (const SampleReader& reader, int channels, juce::int64 length,
                                     double sampleRate, float thresholdDb, double minimumMs, double keptMs,
                                     const std::function<bool (float)>& progress);
} // namespace fx
