/*
 * Measures levels in documents, buffers, files and sessions, and builds the tone and the mouse
 * event that checks start from. The functions keep no state between calls. Where a level is turned
 * into decibels here, a floor keeps silence finite; gapLevelDb answers 0 when it finds no window
 * to measure.
 */
#include "app/SelfTestProbes.h"

#include "document/AudioImport.h"
#include "fx/Loudness.h"

#include <cmath>

namespace SelfTestProbes
{
juce::AudioBuffer<float> testToneBuffer (int channels, double seconds, double frequency, double rate, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        // The phase is worked out in double from j each time, so no error builds up over a long
        // tone.
        const auto value = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * j / rate);
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, j, value);
    }
    return buffer;
}

double middleRmsDb (const AudioDocument& document)
{
    const auto length = document.getLength();
    // A length of 1000 gives 250 to 750, which leaves out the edges; a length of 1 gives an empty
    // range and -200.
    const auto from = length / 4, to = 3 * length / 4;
    if (to <= from)
        return -200.0;

    std::vector<float> samples (65536);
    double sum = 0.0;
    for (auto p = from; p < to;)
    {
        const int n = (int) std::min<juce::int64> ((juce::int64) samples.size(), to - p);
        document.read (0, p, n, samples.data());
        for (int i = 0; i < n; ++i)
            sum += (double) samples[(size_t) i] * samples[(size_t) i];
        p += n;
    }

    const auto rms = std::sqrt (sum / (double) (to - from));
    // The RMS of a full-scale sine is about 0.707, so it reads about -3 dB.
    return rms > 0.0 ? std::max (20.0 * std::log10 (rms), -200.0) : -200.0;
}

double firstSecondPeakDb (const AudioDocument& document)
{
    const auto count = (int) std::min<juce::int64> (document.getLength(), (juce::int64) document.getSampleRate());
    // At least one element, so data() has storage even for an empty document, whose peak stays 0
    // and gives -100.
    std::vector<float> samples ((size_t) std::max (count, 1));
    float peak = 0.0f;
    for (int c = 0; c < document.getNumChannels(); ++c)
    {
        document.read (c, 0, count, samples.data());
        for (int i = 0; i < count; ++i)
            peak = std::max (peak, std::abs (samples[(size_t) i]));
    }
    return peak > 0.0f ? std::max (20.0 * std::log10 ((double) peak), -100.0) : -100.0;
}

double gapLevelDb (const juce::AudioBuffer<float>& reference, double referenceRate, const juce::AudioBuffer<float>& buffer)
{
    // 960 samples at 48000 Hz. The same positions are used in both buffers, so they must be
    // aligned and share this rate.
    const int window = (int) (referenceRate * 0.02);
    if (window <= 0 || buffer.getNumSamples() < window)
        return 0.0;

    double sum = 0.0;
    int gaps = 0;
    const int usable = std::min (reference.getNumSamples(), buffer.getNumSamples());
    for (int start = 0; start + window <= usable; start += window)
    {
        if (reference.getRMSLevel (0, start, window) >= 0.001f)
            continue;
        const auto rms = (double) buffer.getRMSLevel (0, start, window);
        sum += rms * rms;
        ++gaps;
    }

    // The sum holds squared values, hence 10 and not 20 times the logarithm; 1e-20 makes digital
    // silence read -200 dB. The 0 for no gaps is a high level, so it cannot be taken for a quiet
    // gap.
    return gaps == 0 ? 0.0 : 10.0 * std::log10 (sum / gaps + 1e-20);
}

std::pair<double, juce::int64> fileLoudness (const juce::File& file)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    double rate = 0.0;
    int bits = 0;
    juce::String error;
    const auto store = importAudioFile (file, formats, 0.0, rate, bits, error);
    if (store == nullptr)
        return { -200.0, 0 };

    const auto layout = makeLayout ({ { store, 0, store->length } });
    // Longer files are cut at maxBufferLength, so the loudness then covers only their beginning
    // while the returned length is still the full one.
    juce::AudioBuffer<float> buffer (layout->numChannels, (int) std::min<juce::int64> (store->length, AudioDocument::maxBufferLength));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        layout->read (c, 0, buffer.getNumSamples(), buffer.getWritePointer (c));

    return { fx::measureLoudness (buffer, rate).integratedLufs, store->length };
}

float clipSourcePeak (const Session& session, int clipId)
{
    const auto* clip = session.findClip (clipId);
    if (clip == nullptr || clip->source == nullptr || clip->source->store == nullptr)
        return 0.0f;

    const auto& store = *clip->source->store;
    std::vector<float> samples (65536);
    float peak = 0.0f;
    // Read in blocks, the last one shorter: 100000 samples take 65536 and then 34464.
    for (juce::int64 p = 0; p < store.length;)
    {
        const int n = (int) std::min<juce::int64> ((juce::int64) samples.size(), store.length - p);
        store.read (0, p, n, samples.data());
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (samples[(size_t) i]));
        p += n;
    }
    return peak;
}

float sessionMixPeak (Session& session)
{
    const auto mix = session.renderOffline (session.length());
    float peak = 0.0f;
    for (int c = 0; c < mix.getNumChannels(); ++c)
        peak = std::max (peak, mix.getMagnitude (c, 0, mix.getNumSamples()));
    return peak;
}

double clipGainDb (const Session& session, int clipId)
{
    const auto* clip = session.findClip (clipId);
    // A gain of 0.5 gives about -6 dB.
    return clip != nullptr ? (double) juce::Decibels::gainToDecibels (clip->gain, -100.0f) : -100.0;
}

juce::MouseEvent makeMultitrackMouseEvent (juce::Component& view, juce::Point<float> position,
                                           juce::Point<float> downPosition, bool moved, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // moved becomes the event's mouse-was-dragged flag, which tells a drag from a click. The four
    // zeros are pen orientation, rotation and tilt.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now,
                             downPosition, now, clicks, moved);
}
} // namespace SelfTestProbes
