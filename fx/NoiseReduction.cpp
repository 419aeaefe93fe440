/*
 * Measures the average spectrum of background noise and lowers that noise in a buffer. Capture
 * passes each frame through SpectralFrame's load and forward, then sums the bin magnitudes over
 * all channels into a NoiseProfile. Reduction hands the profile to one NoiseReducer, which is
 * restarted for each channel and alternates addFrame with read until no frames are left.
 */
#include "fx/NoiseReduction.h"
#include "fx/NoiseReducer.h"

namespace fx
{
NoiseProfile captureNoiseProfile (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    NoiseProfile profile;
    profile.sampleRate = sampleRate;

    const juce::int64 length = buffer.getNumSamples();

    if (length <= 0 || buffer.getNumChannels() <= 0)
        return profile;

    SpectralFrame frame;
    std::vector<double> sums ((size_t) SpectralFrame::bins, 0.0);
    juce::int64 count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* signal = buffer.getReadPointer (ch);

        // Starting before the signal gives the first samples as many frames as the rest: 1000
        // samples get frames at -1536, -1024, -512, 0 and 512.
        for (juce::int64 start = SpectralFrame::firstStart; start < length; start += SpectralFrame::hop)
        {
            const auto* data = frame.load (signal, 0, length, start);
            frame.forward (true);

            for (int k = 0; k < SpectralFrame::bins; ++k)
                sums[(size_t) k] += binMagnitude (data, k);

            ++count;
        }
    }

    const auto divisor = (double) std::max<juce::int64> (1, count);
    profile.magnitudes.resize ((size_t) SpectralFrame::bins);

    for (int k = 0; k < SpectralFrame::bins; ++k)
        profile.magnitudes[(size_t) k] = (float) (sums[(size_t) k] / divisor);

    return profile;
}

bool reduceNoise (juce::AudioBuffer<float>& buffer, const NoiseProfile& profile, float reductionDb,
                  float sensitivity, const std::function<bool (float)>& progress)
{
    constexpr int progressEveryFrames = 64;
    const juce::int64 length = buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();
    NoiseReducer reducer (profile, reductionDb, sensitivity);

    if (! reducer.isActive() || length <= 0 || channels <= 0)
        return true;

    // A channel is written only once it is finished, so a cancel leaves the
    // channels after the finished ones as they were.
    std::vector<float> output ((size_t) length);
    const auto totalWork = (double) channels * (double) length;
    juce::int64 framesDone = 0;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* signal = buffer.getReadPointer (ch);
        reducer.start (length);
        juce::int64 written = 0;

        while (reducer.hasFramesLeft())
        {
            const auto start = reducer.getNextFrame();

            // framesDone runs on across channels, so short channels still reach a report every 64
            // frames.
            if (progress != nullptr && ++framesDone % progressEveryFrames == 0)
                if (! progress ((float) (((double) ch * (double) length + (double) std::max<juce::int64> (start, 0)) / totalWork)))
                    return false;

            reducer.addFrame (signal, 0);
            // The next start is negative during the lead-in and passes the end after the last
            // frame, so it is held between written and length. With 1000 samples, next starts of
            // 0, 512 and 1024 give 0, 512 and 1000 finished samples.
            const auto finished = std::max (written, std::min (reducer.getNextFrame(), length));
            reducer.read (output.data() + written, written, (int) (finished - written));
            written = finished;
        }

        juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), output.data(), (int) length);
    }

    return true;
}
} // namespace fx
