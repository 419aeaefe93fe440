#include "autoedit/VoicePrint.h"

#include "document/LayoutWindowReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace autoedit
{
namespace
{
    constexpr int bands = 24;
    constexpr double lowestHz = 200.0, highestHz = 3600.0; // inside the telephone band
    constexpr double silentDb = -90.0;
    constexpr double soundingBelowPeakDb = 15.0; // frames this far under the loudest count as the sound
    constexpr double lowVoiceHz = 300.0, highVoiceHz = 1000.0, highestVoiceHz = 3400.0; // soundStretches' two bands

    double toMel (double hz) { return 2595.0 * std::log10 (1.0 + hz / 700.0); }
    double fromMel (double mel) { return 700.0 * (std::pow (10.0, mel / 2595.0) - 1.0); }

    double distance (const VoicePrint::Frame& a, const VoicePrint::Frame& b)
    {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += (double) (a[i] - b[i]) * (double) (a[i] - b[i]);
        return std::sqrt (sum);
    }
} // namespace

VoicePrint::VoicePrint (const Analysis& a) : analysis (a), voicing (a.rate)
{
    // A window of 20-32 ms at any rate, stepping 10 ms.
    const auto rate = std::max (8000.0, a.rate);
    while ((1 << (fftOrder + 1)) <= (int) (0.032 * rate))
        ++fftOrder;
    size = 1 << fftOrder;
    hop = std::max (1, (int) (0.01 * rate));
    fft = std::make_unique<juce::dsp::FFT> (fftOrder);
    window.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size);
    work.resize ((size_t) size * 2);

    const auto binHz = rate / size;
    const auto lowMel = toMel (lowestHz), highMel = toMel (highestHz);
    for (int b = 0; b < bands; ++b)
    {
        const auto left = fromMel (lowMel + (highMel - lowMel) * b / (bands + 1));
        const auto centre = fromMel (lowMel + (highMel - lowMel) * (b + 1) / (bands + 1));
        const auto right = fromMel (lowMel + (highMel - lowMel) * (b + 2) / (bands + 1));
        const int first = (int) std::ceil (left / binHz);
        const int last = std::min (size / 2, (int) std::floor (right / binHz));
        std::vector<float> weights;
        for (int k = first; k <= last; ++k)
        {
            const auto hz = k * binHz;
            weights.push_back ((float) std::max (0.0, hz < centre ? (hz - left) / (centre - left) : (right - hz) / (right - centre)));
        }
        melFirst.push_back (first);
        melWeights.push_back (std::move (weights));
    }
    lowFirst = (int) std::ceil (lowVoiceHz / binHz);
    highFirst = (int) std::ceil (highVoiceHz / binHz);
    highLast = std::min (size / 2, (int) std::floor (highestVoiceHz / binHz));

    if (a.audio != nullptr)
        reader = std::make_unique<LayoutWindowReader> (a.audio, 16384);
}

VoicePrint::~VoicePrint() = default;

VoicePrint::Analysed VoicePrint::analyse (double start, double end)
{
    Analysed result;
    if (reader == nullptr || ! (end > start) || ! std::isfinite (start) || ! std::isfinite (end))
        return result;

    const auto rate = analysis.rate;
    auto from = analysis.start + (juce::int64) std::floor (start * rate);
    auto to = analysis.start + (juce::int64) std::ceil (end * rate);
    from = std::max (from, analysis.start);
    to = std::min ({ to, analysis.start + analysis.length, analysis.audio->totalLength });
    const auto count = to - from;
    if (count < size || count > (juce::int64) (rate * 30.0))
        return result;

    const auto channels = std::max (1, std::min (analysis.channels, analysis.audio->numChannels));
    samples.assign ((size_t) count, 0.0f);
    channelBuffer.resize ((size_t) count);
    for (int c = 0; c < channels; ++c)
    {
        reader->read (c, from, (int) count, channelBuffer.data());
        for (size_t i = 0; i < (size_t) count; ++i)
            samples[i] += channelBuffer[i] / (float) channels;
    }

    // The voice is measured on the sound brought to its pitch's band, in a
    // frame centred on each window.
    const auto low = voicing.lowBand (samples.data(), (int) count);

    for (juce::int64 p = 0; p + size <= count; p += hop)
    {
        const float* x = samples.data() + p;
        double power = 0.0;
        for (int i = 0; i < size; ++i)
            power += (double) x[i] * x[i];
        result.energyDb.push_back ((float) (10.0 * std::log10 (power / size + 1e-20)));
        result.periodicity.push_back (voicing.measure (low, (p + size / 2) / voicing.decimation, correlations).periodicity);
        double bandPower = 0.0;
        const auto lowFrom = (size_t) (p / voicing.decimation), lowTo = std::min (low.size(), (size_t) ((p + size) / voicing.decimation));
        for (auto i = lowFrom; i < lowTo; ++i)
            bandPower += (double) low[i] * low[i];
        result.bandDb.push_back ((float) (10.0 * std::log10 (bandPower / (double) std::max ((size_t) 1, lowTo - lowFrom) + 1e-20)));

        for (int i = 0; i < size; ++i)
            work[(size_t) i] = x[i] * window[(size_t) i];
        std::fill (work.begin() + size, work.end(), 0.0f);
        fft->performFrequencyOnlyForwardTransform (work.data(), true);
        const auto powerOf = [this] (int firstBin, int endBin)
        {
            double sum = 0.0;
            for (int k = firstBin; k < endBin; ++k)
                sum += (double) work[(size_t) k] * work[(size_t) k];
            return (float) sum;
        };
        result.lowPower.push_back (powerOf (lowFirst, highFirst));
        result.highPower.push_back (powerOf (highFirst, highLast + 1));

        std::array<double, bands> logEnergy {};
        for (int b = 0; b < bands; ++b)
        {
            double e = 0.0;
            for (size_t k = 0; k < melWeights[(size_t) b].size(); ++k)
            {
                const auto m = (double) work[(size_t) melFirst[(size_t) b] + k];
                e += melWeights[(size_t) b][k] * m * m;
            }
            logEnergy[(size_t) b] = std::log (e + 1e-12);
        }
        Frame frame {};
        for (int c = 1; c <= coefficients; ++c)
        {
            double sum = 0.0;
            for (int b = 0; b < bands; ++b)
                sum += logEnergy[(size_t) b] * std::cos (juce::MathConstants<double>::pi * c * (b + 0.5) / bands);
            frame[(size_t) c - 1] = (float) (sum * std::sqrt (2.0 / bands));
        }
        result.frames.push_back (frame);
    }
    return result;
}

double VoicePrint::takesDistance (double aStart, double aEnd, double bStart, double bEnd)
{
    const auto a = framesOf (aStart, aEnd);
    return framesDistance (a, framesOf (bStart, bEnd));
}

std::vector<VoicePrint::Frame> VoicePrint::framesOf (double start, double end)
{
    return analyse (start, end).frames;
}

double VoicePrint::framesDistance (const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    const auto n = a.size(), m = b.size();
    if (n == 0 || m == 0)
        return -1.0;

    // Symmetric time warping: a diagonal step weighs twice, so every path
    // weighs n + m steps.
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<double> previous (m + 1, none), current (m + 1, none);
    previous[0] = 0.0;
    for (size_t i = 1; i <= n; ++i)
    {
        current[0] = none;
        for (size_t j = 1; j <= m; ++j)
        {
            const auto d = distance (a[i - 1], b[j - 1]);
            current[j] = std::min ({ previous[j - 1] + 2.0 * d, previous[j] + d, current[j - 1] + d });
        }
        std::swap (previous, current);
    }
    return previous[m] / (double) (n + m);
}

VoicePrint::Sound VoicePrint::describe (double start, double end)
{
    Sound sound;
    const auto analysed = analyse (start, end);
    if (analysed.frames.empty())
        return sound;
    const auto peak = *std::max_element (analysed.energyDb.begin(), analysed.energyDb.end());
    if (! (peak > silentDb))
        return sound;

    // Each sounding frame's change is how far its spectrum moves within
    // 20 ms on either side; a held sound changes little for most of its
    // length, a word moves from sound to sound.
    const auto& f = analysed.frames;
    int sounding = 0, voiced = 0;
    std::vector<double> changes;
    for (size_t i = 0; i < f.size(); ++i)
    {
        if (analysed.energyDb[i] < peak - soundingBelowPeakDb)
            continue;
        ++sounding;
        voiced += analysed.periodicity[i] >= Voicing::voiced ? 1 : 0;
        const auto before = i >= 2 ? distance (f[i], f[i - 2]) : 0.0;
        const auto after = i + 2 < f.size() ? distance (f[i], f[i + 2]) : 0.0;
        changes.push_back (std::max (before, after));
    }
    std::nth_element (changes.begin(), changes.begin() + (std::ptrdiff_t) (changes.size() / 2), changes.end());

    sound.heard = true;
    sound.voiced = (double) voiced / sounding;
    sound.change = changes[changes.size() / 2];
    return sound;
}

std::vector<VoicePrint::Measured> VoicePrint::measure (double start, double end)
{
    std::vector<Measured> measured;
    if (! (end > start) || ! std::isfinite (start) || ! std::isfinite (end))
        return measured;
    // Read in pieces that analyse() takes, each a window longer so that no
    // frame between them is lost.
    const auto windowSeconds = size / analysis.rate;
    const auto step = hop / analysis.rate;
    for (double from = start; from < end; from += 20.0)
    {
        const auto to = std::min (end, from + 20.0 + windowSeconds);
        const auto analysed = analyse (from, to);
        for (size_t i = 0; i < analysed.periodicity.size(); ++i)
        {
            const auto frameStart = from + (double) i * step;
            if (frameStart >= from + 20.0)
                break;
            measured.push_back ({ frameStart, analysed.periodicity[i], analysed.energyDb[i], analysed.bandDb[i],
                                  analysed.lowPower[i], analysed.highPower[i] });
        }
    }
    return measured;
}

std::vector<std::pair<double, double>> VoicePrint::voicedStretches (double start, double end, double floorDb, double shortest)
{
    std::vector<std::pair<double, double>> result;
    const auto windowSeconds = size / analysis.rate;
    auto measured = measure (start, end);

    // floorDb is a level over the whole band, as the call's levels are
    // measured, but a voice down a telephone line or in a room's broad
    // noise lies in the voice's band, where that noise has only part of its
    // power: a soft word 10 dB over the noise there can raise the whole
    // band's level by 1 dB. So a voiced frame may reach the floor in the
    // voice's band instead, the floor moved by how the noise of the stretch
    // divides its power (the median over its frames that are under the
    // floor and hold no voice), where enough such frames tell it.
    std::vector<float> noiseShares;
    for (const auto& m : measured)
        if (m.energyDb < floorDb && m.periodicity < Voicing::voiced - noiseNearTheBar)
            noiseShares.push_back (m.bandDb - m.energyDb);
    const bool bandFloorKnown = noiseShares.size() >= leastNoiseFrames;
    float bandFloorDb = 0.0f;
    if (bandFloorKnown)
    {
        const auto middle = noiseShares.begin() + (std::ptrdiff_t) (noiseShares.size() / 2);
        std::nth_element (noiseShares.begin(), middle, noiseShares.end());
        bandFloorDb = (float) floorDb + *middle;
    }
    for (auto& m : measured)
        m.voiced = m.periodicity >= Voicing::voiced && (m.energyDb >= floorDb || (bandFloorKnown && m.bandDb >= bandFloorDb));

    // A noise whose power lies where a voice's pitch lies (a room's pink
    // noise) repeats nearly as well as a voice now and then by chance: its
    // frames come near the bar one in fifty, and reach it in one window in
    // about ten thousand. A voice lasting one window is then no different
    // from the noise, and counts only where the noise around it keeps well
    // under the bar (as a line's or a studio's does), or where the voice
    // shows again within voiceShowsAgain (a soft word under such a noise
    // reaches the bar in a few windows of its length; the noise alone
    // almost never twice so close). The frames within voiceShowsAgain of a
    // voiced one may be that voice's own start or fading end (a word's last
    // vowel runs into the silence after it), not the noise.
    const auto count = measured.size();
    std::vector<bool> nearVoice (count, false);
    for (size_t i = 0, from = 0, to = 0; i < count; ++i)
    {
        if (! measured[i].voiced)
            continue;
        while (measured[from].start < measured[i].start - voiceShowsAgain)
            ++from;
        to = std::max (to, i);
        while (to + 1 < count && measured[to + 1].start <= measured[i].start + voiceShowsAgain)
            ++to;
        for (auto k = from; k <= to; ++k)
            nearVoice[k] = true;
    }
    int nearTheBar = 0;
    for (size_t i = 0; i < count; ++i)
        nearTheBar += ! nearVoice[i] && measured[i].periodicity >= Voicing::voiced - noiseNearTheBar ? 1 : 0;
    const auto loneWindowIsAVoice = nearTheBar < noiseFramesNearTheBar;

    for (size_t i = 0; i < count;)
    {
        if (! measured[i].voiced)
        {
            ++i;
            continue;
        }
        auto last = i;
        while (last + 1 < count && measured[last + 1].voiced)
            ++last;
        const auto runStart = measured[i].start, runEnd = measured[last].start + windowSeconds;
        const auto showsAgain = [&]
        {
            for (size_t k = i; k-- > 0 && measured[k].start >= runStart - voiceShowsAgain;)
                if (measured[k].voiced)
                    return true;
            for (auto k = i + 1; k < count && measured[k].start <= runStart + voiceShowsAgain; ++k)
                if (measured[k].voiced)
                    return true;
            return false;
        };
        if (runEnd - runStart >= shortest && (last > i || loneWindowIsAVoice || showsAgain()))
            result.emplace_back (runStart, runEnd);
        i = last + 1;
    }
    return result;
}

double VoicePrint::medianPower (const std::vector<Measured>& measured, size_t from, size_t to, float Measured::*power)
{
    std::vector<float> powers;
    for (auto i = from; i < to; ++i)
        powers.push_back (measured[i].*power);
    if (powers.empty())
        return 0.0;
    const auto middle = powers.begin() + (std::ptrdiff_t) (powers.size() / 2);
    std::nth_element (powers.begin(), middle, powers.end());
    return (double) *middle;
}

size_t VoicePrint::noiseStep (const std::vector<Measured>& measured)
{
    // A silence can hold two noises one after the other: a caller's line
    // hisses until the call ends, and where a silence holds that end, the
    // hiss stands over the quiet after it in both bands at once, as steady
    // as the quiet is, for as long as it lasts. A word is no such step: it
    // raises one band more than the other, or its frames move as noise's
    // do not.
    const auto count = measured.size();
    if (count < 2 * soundLeastFrames)
        return 0;
    const auto spreadDb = [&] (size_t from, size_t to)
    {
        std::vector<float> powers;
        for (auto i = from; i < to; ++i)
            powers.push_back (measured[i].lowPower);
        std::sort (powers.begin(), powers.end());
        const auto lower = powers[powers.size() / 4], upper = powers[powers.size() * 3 / 4];
        return lower > 0.0f ? 10.0 * std::log10 ((double) upper / lower) : 100.0;
    };
    size_t best = 0;
    double bestDb = 0.0;
    const auto stride = std::max ((size_t) 5, count / 200);
    for (auto k = soundLeastFrames; k + soundLeastFrames <= count; k += stride)
    {
        const auto lowDb = 10.0 * std::log10 (medianPower (measured, 0, k, &Measured::lowPower) / medianPower (measured, k, count, &Measured::lowPower));
        const auto highDb = 10.0 * std::log10 (medianPower (measured, 0, k, &Measured::highPower) / medianPower (measured, k, count, &Measured::highPower));
        const auto stepDb = lowDb * highDb > 0.0 ? std::min (std::abs (lowDb), std::abs (highDb)) : 0.0;
        if (std::isfinite (stepDb) && stepDb >= soundOverNoiseHighDb && stepDb > bestDb)
        {
            best = k;
            bestDb = stepDb;
        }
    }
    if (best == 0)
        return 0;
    const auto before = spreadDb (0, best), after = spreadDb (best, count);
    const auto louderFirst = medianPower (measured, 0, best, &Measured::lowPower) > medianPower (measured, best, count, &Measured::lowPower);
    return (louderFirst ? before <= after + noiseSpreadDb : after <= before + noiseSpreadDb) ? best : 0;
}

std::vector<std::pair<double, double>> VoicePrint::soundStretches (double start, double end, bool soundBefore, bool soundAfter)
{
    std::vector<std::pair<double, double>> result;
    // Where a sound may run on into the stretch from just before or after
    // it, the frames there are measured too, so that the average at the
    // stretch's edge hears the sound it continues; the noise is measured on
    // the stretch's own frames.
    const auto windowSeconds = size / analysis.rate;
    const auto step = hop / analysis.rate;
    const auto context = (double) (soundFramesAveraged / 2) * step;
    const auto measured = measure (soundBefore ? start - context : start, soundAfter ? end + context : end);
    const auto count = measured.size();
    size_t own = 0, ownEnd = count;
    while (own < count && measured[own].start < start - 0.5 * step)
        ++own;
    while (ownEnd > own && measured[ownEnd - 1].start + windowSeconds > end + 0.5 * step)
        --ownEnd;
    if (ownEnd - own < soundLeastFrames)
        return result;

    // Each frame's power in either band over the noise's there: the median
    // of the stretch's frames, or of its side of a step in the noise.
    const auto split = own + noiseStep ({ measured.begin() + (std::ptrdiff_t) own, measured.begin() + (std::ptrdiff_t) ownEnd });
    std::vector<double> lowOver (count), highOver (count);
    for (const auto& [from, to] : { std::pair<size_t, size_t> { own, split }, { split, ownEnd } })
    {
        if (to <= from)
            continue;
        const auto lowNoise = medianPower (measured, from, to, &Measured::lowPower);
        const auto highNoise = medianPower (measured, from, to, &Measured::highPower);
        if (! (lowNoise > 0.0 && highNoise > 0.0))
            return result;
        // The frames before and after the stretch's own are measured
        // against the noise of the side they lie beside.
        for (auto i = from == own ? 0 : from; i < (to == ownEnd ? count : to); ++i)
        {
            lowOver[i] = measured[i].lowPower / lowNoise;
            highOver[i] = measured[i].highPower / highNoise;
        }
    }

    const auto lowBar = std::pow (10.0, soundOverNoiseLowDb / 10.0);
    const auto faintBar = std::pow (10.0, pitchedSoundOverNoiseDb / 10.0);
    const auto highBar = std::pow (10.0, soundOverNoiseHighDb / 10.0);
    std::vector<bool> sounding (count, false), faint (count, false);
    for (size_t i = 0; i < count; ++i)
    {
        const auto from = i >= (size_t) soundFramesAveraged / 2 ? i - (size_t) soundFramesAveraged / 2 : 0;
        const auto to = std::min (count, i + (size_t) soundFramesAveraged / 2 + 1);
        double low = 0.0, high = 0.0;
        for (auto k = from; k < to; ++k)
        {
            low += lowOver[k];
            high += highOver[k];
        }
        low /= (double) (to - from);
        high /= (double) (to - from);
        sounding[i] = low >= lowBar || high >= highBar;
        faint[i] = low >= faintBar;
    }

    for (size_t i = 0; i < count;)
    {
        if (! sounding[i] && ! faint[i])
        {
            ++i;
            continue;
        }
        auto last = i;
        size_t loud = 0, faintOnes = 0;
        bool pitched = false;
        for (auto k = i; k < count && measured[k].start <= measured[last].start + voiceShowsAgain; ++k)
        {
            if (! sounding[k] && ! faint[k])
                continue;
            last = k;
            loud += sounding[k] ? 1 : 0;
            faintOnes += faint[k] ? 1 : 0;
            pitched = pitched || measured[k].periodicity >= Voicing::voiced - noiseNearTheBar;
        }
        const auto goesOn = (soundBefore && i == 0) || (soundAfter && last + 1 == count);
        if (goesOn || (double) loud * step >= soundShortest || (pitched && (double) faintOnes * step >= soundShortest))
        {
            // The average spreads a sound by half its window either side:
            // the stretch runs from the first to the last of its frames
            // that reach a bar on their own.
            const auto reaches = [&] (size_t k) { return lowOver[k] >= faintBar || highOver[k] >= highBar; };
            auto from = i, to = last;
            while (from < to && ! reaches (from))
                ++from;
            while (to > from && ! reaches (to))
                --to;
            result.emplace_back (measured[from].start, measured[to].start + windowSeconds);
        }
        i = last + 1;
    }
    return result;
}

bool VoicePrint::soundsLikeFiller (double start, double end)
{
    const auto sound = describe (start, end);
    return ! sound.heard || (sound.voiced >= fillerVoiced && sound.change <= fillerChange);
}
} // namespace autoedit
