#pragma once

#include "platform/ResidentFft.h"
#include "autoedit/Analysis.h"

#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <utility>
#include <vector>

namespace autoedit
{
/** Reads count samples of one channel from a position, as Layout::read does. */
using LayoutRead = std::function<void (int channel, juce::int64 start, int count, float* dest)>;

/** The tilt measurement's tools, made once per run for the record's rate
    and reused for every frame of every word: a 1024-point FFT, its Hann
    window and a 2048-float work buffer. */
class BandEnergyAnalyser
{
public:
    explicit BandEnergyAnalyser (double rate);

    double getRate() const noexcept { return rate; }

private:
    friend std::pair<double, double> measureBandEnergies (BandEnergyAnalyser&, const LayoutRead&, juce::int64, int, juce::int64,
                                                          juce::int64);

    static constexpr int size = 1024;
    double rate;
    platform::ResidentFft fft { 10 };
    std::vector<float> window, work, second;
};

/** The speech-band (300-3400 Hz) and high-band (4.5 kHz up to 9 kHz, or
    0.45 x rate) energies of a span of the layout, summed over 1024-sample
    frames stepping by 512. A span too short for one whole frame is measured
    on one frame from its start; one that cannot hold that frame gives 0, 0. */
std::pair<double, double> measureBandEnergies (BandEnergyAnalyser& analyser, const Layout& layout, int channels,
                                               juce::int64 spanStart, juce::int64 spanLength);

/** The same, the samples read through `read` from audio totalLength long. */
std::pair<double, double> measureBandEnergies (BandEnergyAnalyser& analyser, const LayoutRead& read, juce::int64 totalLength,
                                               int channels, juce::int64 spanStart, juce::int64 spanLength);

/** Sets the record's level (dB per 10 ms), roomDb, speechDb and quietDb from
    its audio and its words. */
void measureLevels (Analysis& analysis);

/** Sets every word's tiltDb (high band over speech band inside the word);
    only at 16 kHz and above. */
void measureWordTilts (Analysis& analysis);
} // namespace autoedit
