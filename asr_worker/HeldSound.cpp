#include "asr_worker/HeldSound.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace asr
{
namespace
{
// The voice is looked at at 8 kHz: its pitch and the telephone band are all
// that is needed, at a quarter of the work of 16 kHz.
constexpr int rate = 8000;
constexpr int hop = 80;     // 10 ms
constexpr int window = 256; // 32 ms
constexpr int shortestLag = rate / 400;
constexpr int longestLag = rate / 60 + 1;
constexpr double pi = 3.14159265358979323846;

// A frame is voiced when its waveform repeats this closely one pitch period on.
constexpr float voicedCorrelation = 0.7f;

// Frames this far below the chunk's loud frames, or below this level, are
// not looked at: no voice to hear there.
constexpr float belowLoud = 30.0f;
constexpr float quietestDb = -60.0f;

// The telephone band, 300-3,400 Hz, as ten bands of equal width: the caller's
// voice and the presenter's are compared over the same sounds.
constexpr int firstBin = 10;
constexpr int binsPerBand = 10;
constexpr int bands = 10;
constexpr int changeSpan = 4; // frames: 40 ms
constexpr int longestDropOut = 3; // frames

std::vector<float> toEightKilohertz (const float* samples, int count)
{
    std::vector<float> out (static_cast<size_t> (std::max (0, count / 2)));
    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto i = static_cast<int> (2 * n);
        const float before = i > 0 ? samples[i - 1] : samples[i];
        const float after = i + 1 < count ? samples[i + 1] : samples[i];
        out[n] = 0.25f * before + 0.5f * samples[i] + 0.25f * after;
    }
    return out;
}

int frameCount (const std::vector<float>& x)
{
    const auto usable = static_cast<int> (x.size()) - window - longestLag;
    return usable >= 0 ? usable / hop + 1 : 0;
}

std::vector<float> frameLevels (const std::vector<float>& x, int frames)
{
    std::vector<float> levels (static_cast<size_t> (frames));
    for (int f = 0; f < frames; ++f)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double v = x[static_cast<size_t> (f * hop + i)];
            sum += v * v;
        }
        levels[static_cast<size_t> (f)] = static_cast<float> (10.0 * std::log10 (sum / window + 1e-12));
    }
    return levels;
}

/** The pitch of one frame in semitones above 55 Hz, or -1 when it is not voiced. */
float framePitch (const float* x)
{
    double energy0 = 0.0, energyLag = 0.0;
    for (int i = 0; i < window; ++i)
        energy0 += static_cast<double> (x[i]) * x[i];
    for (int i = shortestLag; i < shortestLag + window; ++i)
        energyLag += static_cast<double> (x[i]) * x[i];

    float r[longestLag + 2] = {};
    float best = 0.0f;
    for (int lag = shortestLag; lag <= longestLag; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
            sum += static_cast<double> (x[i]) * x[i + lag];
        r[lag] = static_cast<float> (sum / std::sqrt (energy0 * energyLag + 1e-20));
        best = std::max (best, r[lag]);
        energyLag += static_cast<double> (x[lag + window]) * x[lag + window] - static_cast<double> (x[lag]) * x[lag];
    }
    if (best < voicedCorrelation)
        return -1.0f;

    // The shortest period that repeats nearly as well as the best: the best
    // alone often lands on two periods.
    for (int lag = shortestLag + 1; lag < longestLag; ++lag)
    {
        if (r[lag] < 0.9f * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1])
            continue;
        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        const double denominator = a - 2.0 * b + c;
        const double shift = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
        const double hz = rate / (lag + std::clamp (shift, -0.5, 0.5));
        return static_cast<float> (12.0 * std::log2 (hz / 55.0));
    }
    return -1.0f;
}

/** The telephone band's levels (dB) of the frame at x. */
std::vector<float> bandLevels (const float* x)
{
    static const auto tables = []
    {
        std::vector<float> hann (window), cosine (window * (firstBin + bands * binsPerBand)),
            sine (cosine.size());
        for (int i = 0; i < window; ++i)
            hann[static_cast<size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * pi * i / window));
        for (int k = 0; k < firstBin + bands * binsPerBand; ++k)
            for (int i = 0; i < window; ++i)
            {
                const auto angle = 2.0 * pi * k * i / window;
                cosine[static_cast<size_t> (k * window + i)] = static_cast<float> (std::cos (angle));
                sine[static_cast<size_t> (k * window + i)] = static_cast<float> (std::sin (angle));
            }
        return std::vector<std::vector<float>> { hann, cosine, sine };
    }();
    const auto& hann = tables[0];
    const auto& cosine = tables[1];
    const auto& sine = tables[2];

    std::vector<float> levels (bands, 0.0f);
    for (int b = 0; b < bands; ++b)
    {
        double power = 0.0;
        for (int k = firstBin + b * binsPerBand; k < firstBin + (b + 1) * binsPerBand; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < window; ++i)
            {
                const double v = x[i] * hann[static_cast<size_t> (i)];
                re += v * cosine[static_cast<size_t> (k * window + i)];
                im += v * sine[static_cast<size_t> (k * window + i)];
            }
            power += re * re + im * im;
        }
        levels[static_cast<size_t> (b)] = static_cast<float> (10.0 * std::log10 (power + 1e-12));
    }
    return levels;
}

/** The middle value of values, which must not be empty. */
template <typename Value>
Value medianOf (std::vector<Value> values)
{
    const auto middle = values.begin() + static_cast<long> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

/** The median spectral change over frames [first, last). */
double medianChange (const std::vector<float>& x, int first, int last)
{
    std::vector<std::vector<float>> levels;
    for (int f = first; f < last; ++f)
        levels.push_back (bandLevels (x.data() + f * hop));
    std::vector<double> changes;
    for (size_t f = 0; f + changeSpan < levels.size(); ++f)
    {
        double sum = 0.0;
        for (int b = 0; b < bands; ++b)
            sum += std::abs (levels[f][static_cast<size_t> (b)] - levels[f + changeSpan][static_cast<size_t> (b)]);
        changes.push_back (sum / bands);
    }
    return changes.empty() ? 0.0 : medianOf (std::move (changes));
}

std::vector<float> trackOf (const std::vector<float>& x)
{
    const int frames = frameCount (x);
    std::vector<float> pitch (static_cast<size_t> (frames), -1.0f);
    if (frames == 0)
        return pitch;
    const auto levels = frameLevels (x, frames);
    auto sorted = levels;
    const auto loudIndex = sorted.size() * 95 / 100;
    std::nth_element (sorted.begin(), sorted.begin() + static_cast<long> (loudIndex), sorted.end());
    const auto floor = std::max (quietestDb, sorted[loudIndex] - belowLoud);
    for (int f = 0; f < frames; ++f)
        if (levels[static_cast<size_t> (f)] >= floor)
            pitch[static_cast<size_t> (f)] = framePitch (x.data() + f * hop);

    // A lone frame that loses the voice, or jumps away from both neighbours
    // (an octave slip), takes its neighbours' pitch.
    for (size_t f = 1; f + 1 < pitch.size(); ++f)
    {
        const auto before = pitch[f - 1], after = pitch[f + 1];
        if (before < 0.0f || after < 0.0f || std::abs (before - after) > 1.0f)
            continue;
        if (pitch[f] < 0.0f || std::abs (pitch[f] - 0.5f * (before + after)) > 3.0f)
            pitch[f] = 0.5f * (before + after);
    }
    return pitch;
}

/** How far each stretch's pitch lies under the middle of the rest of the voice. */
void placeInVoice (std::vector<HeldSound::Stretch>& found, const std::vector<std::pair<int, int>>& frames,
                   const std::vector<float>& pitch)
{
    std::vector<bool> held (pitch.size(), false);
    for (const auto& [first, last] : frames)
        std::fill (held.begin() + first, held.begin() + last, true);
    std::vector<float> rest;
    for (size_t f = 0; f < pitch.size(); ++f)
        if (! held[f] && pitch[f] >= 0.0f)
            rest.push_back (pitch[f]);
    if (static_cast<double> (rest.size()) * hop / rate < HeldSound::leastVoice)
        return;
    const auto middle = medianOf (std::move (rest));
    for (size_t i = 0; i < found.size(); ++i)
    {
        std::vector<float> own;
        for (auto f = frames[i].first; f < frames[i].second; ++f)
            if (pitch[static_cast<size_t> (f)] >= 0.0f)
                own.push_back (pitch[static_cast<size_t> (f)]);
        if (! own.empty())
            found[i].belowVoice = middle - medianOf (std::move (own));
    }
}
} // namespace

std::vector<float> HeldSound::pitchTrack (const float* samples, int count)
{
    return trackOf (toEightKilohertz (samples, count));
}

std::vector<HeldSound::Stretch> HeldSound::find (const float* samples, int count)
{
    const auto x = toEightKilohertz (samples, count);
    const auto pitch = trackOf (x);
    const auto frames = static_cast<int> (pitch.size());
    const int shortestFrames = static_cast<int> (std::lround (shortest * rate / hop));

    std::vector<Stretch> found;
    std::vector<std::pair<int, int>> foundFrames;
    int start = 0;
    while (start < frames)
    {
        if (pitch[static_cast<size_t> (start)] < 0.0f)
        {
            ++start;
            continue;
        }
        // The longest run from start that is voiced throughout with its pitch level.
        float low = pitch[static_cast<size_t> (start)], high = low;
        int end = start + 1;
        while (end < frames)
        {
            // A voice that drops out for a few frames (a vowel closing on a
            // hum) and comes back on the same pitch is still one sound.
            int next = end;
            while (next < frames && next - end <= longestDropOut && pitch[static_cast<size_t> (next)] < 0.0f)
                ++next;
            if (next >= frames || pitch[static_cast<size_t> (next)] < 0.0f)
                break;
            const auto p = pitch[static_cast<size_t> (next)];
            if (std::max (high, p) - std::min (low, p) > static_cast<float> (levelPitch))
                break;
            low = std::min (low, p);
            high = std::max (high, p);
            end = next + 1;
        }
        if (end - start < shortestFrames)
        {
            ++start;
            continue;
        }
        Stretch stretch;
        // Frame f covers [f * hop, f * hop + window) at 8 kHz; its middle is taken as its time.
        stretch.start = (start * hop + window / 2 - hop / 2) / static_cast<double> (rate);
        stretch.end = ((end - 1) * hop + window / 2 + hop / 2) / static_cast<double> (rate);
        stretch.pitchRange = high - low;
        stretch.change = medianChange (x, start, end);
        if (stretch.steady() || (stretch.end - stretch.start >= longHeld && stretch.change <= closingVowel))
        {
            found.push_back (stretch);
            foundFrames.emplace_back (start, end);
        }
        start = end;
    }
    placeInVoice (found, foundFrames, pitch);
    return found;
}
} // namespace asr
