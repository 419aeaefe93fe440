/*
 * Runs a voice recording through a fixed chain in place: high-pass, de-esser, two equalizer
 * passes, compressor, de-esser again, then loudness normalisation. Each stage measures the audio
 * as the stage before left it, so their order affects every later setting. The report is filled
 * along the way and returned early when a progress call asks to stop.
 */
#include "fx/StudioVoice.h"

#include "fx/Compressor.h"
#include "fx/Filters.h"
#include "fx/GraphicEq.h"
#include "fx/Loudness.h"
#include "fx/VoiceAnalysis.h"

#include <algorithm>
#include <cmath>

namespace fx
{
void deEss (juce::AudioBuffer<float>& buffer, double sampleRate, StudioVoiceReport& report)
{
    const int channels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();
    if (channels <= 0 || length <= 0 || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return;

    DeEsser deEsser (sampleRate, channels, length);
    // The de-esser sees the whole buffer once before it changes any of it, so measure and
    // finishMeasuring have to come before process.
    deEsser.measure (buffer.getArrayOfReadPointers(), length);
    deEsser.finishMeasuring();
    deEsser.process (buffer.getArrayOfWritePointers(), length);
    addDeEssing (report, deEsser);
}

void addDeEssing (StudioVoiceReport& report, const DeEsser& deEsser)
{
    // The chain runs the de-esser twice with one report, so the depth keeps the larger value while
    // the times add up.
    report.deEssMaxDb = std::max (report.deEssMaxDb, deEsser.getDeepestDb());
    report.deEssSeconds += deEsser.getSeconds();
}

std::array<float, 10> trimToneEq (const VoiceSpectrum& second, const std::array<float, 10>& applied)
{
    // The second look only trims: 70% of what is still wanted, within the same limits on the
    // total.
    auto more = solveToneEq (second, applied);
    for (auto& g : more)
        g *= 0.7f;
    return more;
}

float compressorThreshold (TenMsPeakMeter& peaks)
{
    // 10 dB under the 95th-percentile 10 ms peak level.
    return (float) (peaks.getPercentileDb (0.95, -20.0) - 10.0);
}

StudioVoiceReport studioVoice (juce::AudioBuffer<float>& buffer, double sampleRate, double targetLufs,
                               const ProgressFn& progress)
{
    StudioVoiceReport report;
    if (buffer.getNumSamples() <= 0 || buffer.getNumChannels() <= 0
        || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return report;

    const juce::ScopedNoDenormals noDenormals;
    highPass (buffer, sampleRate, studio_voice::rumbleHz, true);

    // A target that is not finite becomes 0 here and so takes the same path as an explicit 0.
    double target = finiteOr (targetLufs);
    // The programme's own loudness is taken after the rumble filter but before the later stages,
    // so their level changes do not shift the target.
    if (target == 0.0)
        target = studio_voice::ownTarget (measureLoudness (buffer, sampleRate).integratedLufs);

    deEss (buffer, sampleRate, report);
    if (! reportProgress (progress, 0.1f))
        return report;

    const auto first = analyseVoiceSpectrum (buffer, sampleRate);
    report.spectrumValid = first.valid;
    if (first.valid)
    {
        report.spectrumBefore = first.speechDb;
        std::array<float, 10> applied {};
        const auto gains = solveToneEq (first, applied);
        graphicEq (buffer, sampleRate, gains);
        // applied carries the running total into the second look, so that its limits hold for both
        // passes together and not for each alone.
        studio_voice::addGains (applied, gains);
        if (! reportProgress (progress, 0.3f))
            return report;

        const auto second = analyseVoiceSpectrum (buffer, sampleRate);
        // If the second look finds no voice, the first pass stays in place and the report shows
        // its gains alone.
        if (second.valid)
        {
            const auto more = trimToneEq (second, applied);
            graphicEq (buffer, sampleRate, more);
            studio_voice::addGains (applied, more);
        }
        report.eqGains = applied;
        report.spectrumAfter = analyseVoiceSpectrum (buffer, sampleRate).speechDb;
    }
    if (! reportProgress (progress, 0.5f))
        return report;

    // The threshold follows the equalized level: a 95th-percentile peak of -8 dB puts it at -18
    // dB.
    TenMsPeakMeter peaks (sampleRate, buffer.getNumSamples());
    peaks.add (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
    report.compressorThresholdDb = compressorThreshold (peaks);
    compress (buffer, sampleRate, report.compressorThresholdDb, studio_voice::ratio, studio_voice::attackMs,
              studio_voice::releaseMs, 0.0f);
    if (! reportProgress (progress, 0.65f))
        return report;

    deEss (buffer, sampleRate, report);
    if (! reportProgress (progress, 0.75f))
        return report;

    auto result = normalizeLoudness (buffer, sampleRate, target, studio_voice::ceilingDbtp, mapProgress (progress, 0.75f, 0.2f));
    // For a target of -16 LUFS, a result of -16.5 gets a second pass and one of -16.2 does not. A
    // result that is not finite, as silence can give, is left alone.
    if (studio_voice::levelAgain (result.integratedLufs, target))
        result = normalizeLoudness (buffer, sampleRate, target, studio_voice::ceilingDbtp, mapProgress (progress, 0.95f, 0.05f));
    report.finalLufs = (float) result.integratedLufs;
    return report;
}
} // namespace fx
