#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The sample generators behind the Generate menu. Both are written block by
    block: the tone keeps its phase through the index of a block's first
    sample, the noise generator through its own state. */
namespace fx
{
/** The tone waveforms, as the dialogs number them. */
enum ToneWaveform
{
    toneSine = 0,
    toneSquare = 1,
    toneTriangle = 2,
    toneSawtooth = 3
};

/** Writes `count` samples of a tone at `levelDb` (at or below -100 dB:
    silence) into `destination`, starting at sample `firstSample` of the tone.
    Non-finite values count as 0; the level is limited to +60 dB, and a rate
    that is not above 0 writes silence. An unknown waveform writes zeros. */
void generateTone (float* destination, int count, juce::int64 firstSample, double sampleRate,
                   double frequency, float levelDb, int waveform);

/** The noise colours, as the dialogs number them. */
enum NoiseColour
{
    noiseWhite = 0,
    noisePink = 1,
    noiseBrown = 2
};

/** White, pink or brown noise at a target RMS level; one per channel. The
    level is fixed by the first block that is filled: its RMS sets `gain`. */
struct NoiseGen
{
    int colour = noiseWhite;
    float targetRms = 0.0f;     // linear
    float gain = 0.0f;          // 0 until the first block sets it
    juce::Random random;        // seeded by the creator
    std::array<double, 7> pink {}; // state b0..b6 of the pink filter
    double brown = 0.0;         // state of the brown filter

    /** Writes `count` samples and advances the generator. An unknown colour
        leaves the destination as it was (apart from the gain). */
    void fill (float* destination, int count);
};
} // namespace fx
