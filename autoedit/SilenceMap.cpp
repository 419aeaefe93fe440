#include "autoedit/SilenceMap.h"

#include "autoedit/LevelEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace autoedit
{
int truncFrame (double scaledTime, int frames)
{
    if (! (scaledTime > 0.0))
        return 0;
    if (scaledTime >= (double) frames)
        return frames;
    return (int) scaledTime;
}

int ceilFrame (double scaledTime, int frames)
{
    return truncFrame (std::ceil (scaledTime), frames);
}

std::vector<SpeakerStretch> speakerStretches (const Analysis& a, int frames)
{
    std::vector<SpeakerStretch> result;
    std::vector<float> sorted; // a stretch's levels, partly ordered
    const auto& turns = a.turns;
    for (size_t first = 0; first < turns.size();)
    {
        // A speaker's stretch: their turns one after another, with the gaps
        // between them (a soft voice breaks into short turns), up to the
        // other speaker's next turn.
        auto last = first;
        while (last + 1 < turns.size() && turns[last + 1].presenter == turns[first].presenter)
            ++last;
        double start = turns[first].start, end = turns[first].end;
        for (auto k = first; k <= last; ++k)
        {
            start = std::min (start, turns[k].start);
            end = std::max (end, turns[k].end);
        }
        first = last + 1;

        const auto from = truncFrame (start * 100.0, frames);
        const auto to = ceilFrame (end * 100.0, frames);
        if (to - from < 10)
            continue;
        sorted.assign (a.level.begin() + from, a.level.begin() + to);
        // A stretch is mostly talk: its upper frames are its speech, its
        // lowest the line's or the room's noise between words. The noise
        // level is among the frames below the speech level, so only those
        // are ordered again for it.
        const auto speechAt = sorted.begin() + (std::ptrdiff_t) (sorted.size() * 7 / 10);
        const auto noiseAt = sorted.begin() + (std::ptrdiff_t) (sorted.size() / 10);
        std::nth_element (sorted.begin(), speechAt, sorted.end());
        std::nth_element (sorted.begin(), noiseAt, speechAt);
        result.push_back ({ from, to, *speechAt, *noiseAt });
    }
    return result;
}

std::vector<float> quietLevels (const Analysis& a, const std::vector<SpeakerStretch>& stretches, int frames)
{
    // Stretches of two speakers can overlap by a turn's edge; there the
    // lower of their levels holds.
    constexpr auto unset = std::numeric_limits<float>::infinity();
    std::vector<float> quiet ((size_t) std::max (frames, 0), unset);
    for (auto& stretch : stretches)
    {
        // Talk 20 dB under the stretch's speech still counts as talk, unless
        // that is down in the noise, where the noise itself sets the bar.
        auto own = std::min (a.quietDb, std::max (stretch.speechDb - 20.0f, stretch.noiseDb + 6.0f));
        // The call's quiet level follows the studio's speech and room, and a
        // caller's line can hiss right at it: its frames flicker over and
        // under the level, and no pause on the line would be silent. Where
        // the stretch is long enough to hold quiet between its words (so its
        // lowest frames are the line's or the room's floor, not soft talk),
        // the bar keeps clear of that floor. A soft word whose level then
        // falls under it still has its pitch, which keeps it out of a pause.
        if (stretch.to - stretch.from >= floorMeasuredFrames)
            own = std::max (own, stretch.noiseDb + (float) voiceOverNoiseDb);
        for (int k = stretch.from; k < stretch.to; ++k)
            quiet[(size_t) k] = std::min (quiet[(size_t) k], own);
    }
    for (auto& q : quiet)
        q = q == unset ? a.quietDb : q;
    return quiet;
}

SilenceMap::SilenceMap (const Analysis& a)
    : analysis (&a),
      frames ((int) std::min (a.level.size(), (size_t) std::numeric_limits<int>::max())),
      silent ((size_t) frames, false),
      inWord ((size_t) frames, false)
{
    stretches = speakerStretches (a, frames);
    const auto quiet = quietLevels (a, stretches, frames);
    const auto isQuiet = [&] (int k) { return a.level[(size_t) k] < quiet[(size_t) k]; };

    // The recogniser can stretch a word over the pause beside it (a word
    // timed to last three seconds). A word's unvoiced end (a "ks" down a
    // noisy line) can lie under the quiet level for a few tenths of a
    // second, but not for stretchedEdgeFrames: a quiet run that long at
    // either end of a word that has sound of its own is no part of it.
    constexpr int stretchedEdgeFrames = 60;
    for (auto& w : a.words)
    {
        if (w.untimed)
            continue;
        auto from = truncFrame (w.start * 100.0, frames);
        auto to = ceilFrame (w.end * 100.0, frames);
        auto soundFrom = from, soundTo = to;
        while (soundFrom < to && isQuiet (soundFrom))
            ++soundFrom;
        while (soundTo > soundFrom && isQuiet (soundTo - 1))
            --soundTo;
        if (soundTo > soundFrom)
        {
            from = soundFrom - from >= stretchedEdgeFrames ? soundFrom : from;
            to = to - soundTo >= stretchedEdgeFrames ? soundTo : to;
        }
        for (int k = from; k < to; ++k)
            inWord[(size_t) k] = true;
    }

    for (int k = 0; k < frames; ++k)
        silent[(size_t) k] = isQuiet (k) && ! inWord[(size_t) k];

    // Short wordless blips between silences count as silence.
    int k = 0;
    while (k < frames)
    {
        if (silent[(size_t) k])
        {
            ++k;
            continue;
        }
        const int from = k;
        bool touchesWord = false;
        for (; k < frames && ! silent[(size_t) k]; ++k)
            touchesWord = touchesWord || inWord[(size_t) k];
        if (k - from <= 6 && from >= 1 && k < frames && ! touchesWord)
            for (int j = from; j < k; ++j)
                silent[(size_t) j] = true;
    }
}

std::vector<TimeRange> SilenceMap::runs (bool value, double from, double to) const
{
    std::vector<TimeRange> result;
    const auto first = ceilFrame (from * 100.0, frames);
    const auto last = truncFrame (to * 100.0, frames);
    int k = first;
    while (k < last)
    {
        if (silent[(size_t) k] != value)
        {
            ++k;
            continue;
        }
        const int i = k;
        while (k < last && silent[(size_t) k] == value)
            ++k;
        result.emplace_back (i * 0.01, k * 0.01);
    }
    return result;
}

double quietRunLength (const SilenceMap& map, double t, int direction, double limit)
{
    const auto d = std::round (t * 100.0);
    if (! (d >= 0.0 && d <= (double) map.frames))
        return 0.0; // no frame next to t lies inside the level frames

    const auto scaledLimit = limit * 100.0;
    const auto maxCount = scaledLimit > 0.0 ? (juce::int64) std::min (scaledLimit, 1.0e12) : (juce::int64) 0;
    const int step = direction < 0 ? -1 : 1;
    int k = direction < 0 ? (int) d - 1 : (int) d;
    juce::int64 count = 0;
    while (k >= 0 && k < map.frames && map.silent[(size_t) k] && count < maxCount)
    {
        ++count;
        k += step;
    }
    return (double) count * 0.01;
}

std::vector<TimeRange> loudRanges (const Analysis& analysis, double from, double to, double threshold)
{
    std::vector<TimeRange> result;
    const auto frames = (int) std::min (analysis.level.size(), (size_t) std::numeric_limits<int>::max());
    const auto first = ceilFrame (from * 100.0, frames);
    const auto last = truncFrame (to * 100.0, frames);
    int lastLoud = -1000;
    for (int k = first; k < last; ++k)
    {
        if (! (analysis.level[(size_t) k] >= threshold))
            continue;
        // Counted in whole frames: up to 6 quiet frames between loud ones join them.
        if (! result.empty() && k - (lastLoud + 1) <= 6)
            result.back().second = (k + 1) * 0.01;
        else
            result.emplace_back (k * 0.01, (k + 1) * 0.01);
        lastLoud = k;
    }
    return result;
}

std::vector<TimeRange> loudRanges (const Analysis& analysis, double from, double to)
{
    return loudRanges (analysis, from, to, analysis.quietDb);
}

double quietestPoint (const Analysis& analysis, double x, double lowest, double highest)
{
    // A time no recording reaches is left alone rather than stepped through.
    if (! std::isfinite (x) || std::abs (x) > 1.0e9)
        return x;

    const auto levels = levelEnvelope (analysis, x - 0.04, x + 0.04);
    if (levels.empty())
        return x;
    const auto centre = [x] (size_t i) { return x - 0.04 + (double) i * 0.01 + 0.005; };
    const auto allowed = [&] (size_t i) { return centre (i) >= lowest && centre (i) <= highest; };
    const auto middle = levels.size() / 2;
    auto best = middle;
    for (size_t i = 0; i < levels.size(); ++i)
        if (allowed (i) && levels[i] < levels[best])
            best = i;
    return allowed (best) ? centre (best) : x;
}

Cut makeCut (const SilenceMap& map, int kind, double start, double end, double keep, const juce::String& label)
{
    const auto before = quietRunLength (map, start, -1, 3.0);
    const auto after = quietRunLength (map, end, 1, 3.0);
    const auto h = std::min (before + after, keep) / 2.0;

    Cut cut;
    cut.kind = kind;
    cut.start = start - std::max (before - h, 0.0);
    cut.end = end + std::max (after - h, 0.0);
    cut.label = label;
    cut.on = true;
    cut.applicable = true;
    return cut;
}
} // namespace autoedit
