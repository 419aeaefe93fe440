#pragma once

#include "autoedit/Analysis.h"
#include "autoedit/Cut.h"

#include <cmath>
#include <utility>
#include <vector>

namespace autoedit
{
/** A stretch of time, (start, end) in seconds from the start of the analysed range. */
using TimeRange = std::pair<double, double>;

/** A speaker's stretch of turns (their turns one after another and the gaps
    between them) in level frames, end exclusive, with the level of its
    speech (the frame 70 % of the way up its levels) and of the noise between
    its words (10 % of the way up). Stretches under 10 frames are left out. */
struct SpeakerStretch
{
    int from = 0;
    int to = 0;
    float speechDb = -100.0f;
    float noiseDb = -100.0f;
};
std::vector<SpeakerStretch> speakerStretches (const Analysis& analysis, int frames);

/** A voice in a silence is this many dB over its stretch's noise: under it,
    a frame is the noise itself. */
constexpr double voiceOverNoiseDb = 3.0;

/** A stretch this many frames long or longer holds quiet between its words,
    so its noise level is its floor rather than its softest talk (a turn of a
    word or two has no quiet in it). */
constexpr int floorMeasuredFrames = 200;

/** The analysis's 10 ms level frames as two bit lists: frames inside a timed
    word, and silent frames (quiet and outside every word, with short wordless
    blips of 60 ms or less between silences counted as silence). Every time
    question of the planner becomes bit tests on these frames. */
struct SilenceMap
{
    explicit SilenceMap (const Analysis& analysis);

    /** The maximal runs of frames whose silent flag equals value, from the
        first whole frame at or after from to the frame holding to (both
        clamped to the frames), end exclusive. */
    std::vector<TimeRange> runs (bool value, double from, double to) const;

    const Analysis* analysis = nullptr;
    int frames = 0;
    std::vector<bool> silent;
    std::vector<bool> inWord;
    std::vector<SpeakerStretch> stretches; // in time order
};

/** The level below which each of frames counts as quiet: the analysis's
    quiet level, and inside a speaker's stretch of turns (the turns of one
    speaker in a row and the gaps between them) never above what that
    stretch's own speech and noise levels allow, so a speaker much softer
    than the rest of the call keeps their soft words out of the silence; but
    in a stretch long enough to measure its floor, at least voiceOverNoiseDb
    over that floor, so a line hissing at the call's quiet level still has
    its silences. */
std::vector<float> quietLevels (const Analysis& analysis, const std::vector<SpeakerStretch>& stretches, int frames);

/** The silence next to time t in seconds, counted in whole frames, backwards
    (direction < 0, frames before t) or forwards, at most limit seconds. */
double quietRunLength (const SilenceMap& map, double t, int direction, double limit);

/** The stretches from from to to whose level reaches threshold dB, loud
    frames up to 6 quiet frames apart forming one stretch. */
std::vector<TimeRange> loudRanges (const Analysis& analysis, double from, double to, double threshold);
std::vector<TimeRange> loudRanges (const Analysis& analysis, double from, double to);

/** The centre of the quietest 10 ms window of the audio within 40 ms of x
    whose centre lies from lowest to highest; the middle window wins unless
    another is strictly quieter, and where its centre lies outside those
    bounds, x itself stands for it. */
double quietestPoint (const Analysis& analysis, double x, double lowest = -HUGE_VAL, double highest = HUGE_VAL);

/** A removal cut from start to end, widened into the silence on both sides
    so that at most keep seconds of it remain at the join. */
Cut makeCut (const SilenceMap& map, int kind, double start, double end, double keep, const juce::String& label);

/** The first frame at or after a time value already multiplied by 100
    (rounded up), or at or before it (truncated), clamped to [0, frames];
    a value that is not a number gives 0. */
int ceilFrame (double scaledTime, int frames);
int truncFrame (double scaledTime, int frames);
} // namespace autoedit
