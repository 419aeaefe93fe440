/*
 * Derives two kinds of figures from a recording and its words: loudness thresholds in dB, and each
 * word's balance of high band to speech band. The thresholds come from a 10 ms level envelope, the
 * balance from overlapping FFT frames inside the word. Both need the word times to be set first,
 * and neither depends on the other's result. One analyser serves a whole run, and its buffers are
 * overwritten by every frame, so two measurements must not share it at the same time.
 */
#include "autoedit/LevelStatistics.h"

#include "autoedit/LevelEnvelope.h"
#include "document/LayoutWindowReader.h"

#include <algorithm>
#include <cmath>

namespace autoedit
{
BandEnergyAnalyser::BandEnergyAnalyser (double sampleRate)
    : rate (sampleRate), window ((size_t) size), work ((size_t) size * 2), second ((size_t) size)
{
    // Dividing by size rather than size - 1 makes windows half a frame apart add up to 1, so with
    // the 512-sample step the samples inside a span weigh the same.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size);
}

std::pair<double, double> measureBandEnergies (BandEnergyAnalyser& analyser, const Layout& layout, int channels,
                                               juce::int64 spanStart, juce::int64 spanLength)
{
    return measureBandEnergies (
        analyser, [&layout] (int channel, juce::int64 start, int count, float* dest) { layout.read (channel, start, count, dest); },
        layout.totalLength, channels, spanStart, spanLength);
}

std::pair<double, double> measureBandEnergies (BandEnergyAnalyser& analyser, const LayoutRead& read, juce::int64 totalLength,
                                               int channels, juce::int64 spanStart, juce::int64 spanLength)
{
    constexpr int size = BandEnergyAnalyser::size;
    // At 48 kHz a bin is 46.875 Hz wide, so speech takes bins 6 to 71 and the high band bins 96 to
    // 191. The upper limits are exclusive.
    const double binWidth = analyser.rate / size;
    const int speechFrom = (int) (300.0 / binWidth);
    const int speechTo = (int) (3400.0 / binWidth);
    const int highFrom = (int) (4500.0 / binWidth);
    const int highTo = std::min ((int) (std::min (0.45 * analyser.rate, 9000.0) / binWidth), size / 2);

    double speech = 0.0, high = 0.0;
    const auto spanEnd = spanStart + std::max (spanLength, (juce::int64) size);
    auto& work = analyser.work;
    for (auto frame = spanStart; frame + size <= spanEnd && frame + size <= totalLength; frame += size / 2)
    {
        read (0, frame, size, work.data());
        // Two channels are summed, not averaged; with any other count channel 0 alone is measured.
        // The scale drops out once the two bands are divided.
        if (channels == 2)
        {
            read (1, frame, size, analyser.second.data());
            for (int i = 0; i < size; ++i)
                work[(size_t) i] += analyser.second[(size_t) i];
        }
        for (int i = 0; i < size; ++i)
            work[(size_t) i] *= analyser.window[(size_t) i];
        // The transform works in place in a buffer of twice the frame, so the upper half is
        // cleared before each one.
        std::fill (work.begin() + size, work.end(), 0.0f);
        analyser.fft.performFrequencyOnlyForwardTransform (work.data(), true);

        for (int k = speechFrom; k < speechTo; ++k)
            speech += (double) work[(size_t) k] * (double) work[(size_t) k];
        for (int k = highFrom; k < highTo; ++k)
            high += (double) work[(size_t) k] * (double) work[(size_t) k];
    }
    return { speech, high };
}

void measureLevels (Analysis& analysis)
{
    const auto linear = levelEnvelope (analysis, 0.0, (double) analysis.length / analysis.rate);
    analysis.level.clear();
    analysis.level.reserve (linear.size());
    for (const auto value : linear)
        analysis.level.push_back (value > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (value)) : -100.0f);

    auto sorted = analysis.level;
    std::sort (sorted.begin(), sorted.end());
    // The level a tenth of the way up the sorted list stands for the room: of 600 steps, the one
    // at index 60.
    analysis.roomDb = sorted.empty() ? -100.0f : sorted[sorted.size() / 10];

    std::vector<float> speech;
    const auto count = (juce::int64) analysis.level.size();
    for (const auto& word : analysis.words)
    {
        // Indices outside the envelope are passed over, below it as well as beyond.
        const auto from = std::max ((juce::int64) 0, (juce::int64) std::floor (word.start * 100.0));
        const auto to = std::min (count, (juce::int64) std::floor (word.end * 100.0));
        for (auto i = from; i < to; ++i)
            speech.push_back (analysis.level[(size_t) i]);
    }
    std::sort (speech.begin(), speech.end());
    analysis.speechDb = speech.empty() ? -20.0f : speech[speech.size() / 2];
    // The threshold lies 20 dB under speech and no higher than -40, unless the room is too loud
    // for that. Speech at -22 and room at -60 give -42; with the room at -40 it rises to -34.
    analysis.quietDb = std::max (std::min (analysis.speechDb - 20.0f, -40.0f), analysis.roomDb + 6.0f);
}

void measureWordTilts (Analysis& analysis)
{
    if (analysis.rate < 16000.0 || analysis.words.empty() || analysis.audio == nullptr)
        return;

    // The words come front to back: their frames are read from the store
    // files a block at a time, not through the mappings.
    BandEnergyAnalyser analyser (analysis.rate);
    LayoutWindowReader reader (analysis.audio);
    const LayoutRead read = [&reader] (int channel, juce::int64 start, int count, float* dest) { reader.read (channel, start, count, dest); };
    for (auto& word : analysis.words)
    {
        const auto spanStart = analysis.start + (juce::int64) (word.start * analysis.rate);
        const auto spanLength = (juce::int64) ((word.end - word.start) * analysis.rate);
        const auto [speech, high] = measureBandEnergies (analyser, read, analysis.audio->totalLength, analysis.channels,
                                                         spanStart, spanLength);
        // The small constants keep the logarithm finite; a word that yields 0, 0 gets a tilt of 0
        // dB.
        word.tiltDb = (float) (10.0 * std::log10 ((high + 1e-12) / (speech + 1e-12)));
    }
}
} // namespace autoedit
