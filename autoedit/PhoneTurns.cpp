#include "autoedit/PhoneTurns.h"
#include "document/LayoutWindowReader.h"
#include "platform/ResidentFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace autoedit
{
namespace
{
    constexpr int minimumFrames = 40;

    struct FrameMeasures
    {
        std::vector<float> levels; // speech-band level, dB
        std::vector<float> ratios; // high band, studio hiss taken off, over speech band, dB
        std::vector<float> sounds; // speech band and high band with the studio hiss taken off, dB
        std::vector<double> speech; // speech-band power
        std::vector<double> high;   // high-band power
    };

    FrameMeasures measureFrames (const LayoutPtr& layout, int channels, double rate, juce::int64 start, juce::int64 length)
    {
        const auto n = (int) (rate * 0.064);
        int order = 6;
        while ((1 << order) < n)
            ++order;
        const int size = 1 << order;
        const auto hop = (juce::int64) (rate * 0.05);

        const double binWidth = rate / size;
        const int speechFrom = (int) (300.0 / binWidth);
        const int speechTo = (int) (3400.0 / binWidth);
        const int highFrom = (int) (4500.0 / binWidth);
        const int highTo = std::min ((int) (std::min (0.47 * rate, 9000.0) / binWidth), size / 2);

        std::vector<float> window ((size_t) size);
        for (int i = 0; i < size; ++i)
            window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size);

        platform::ResidentFft fft (order);
        std::vector<float> first ((size_t) size), second ((size_t) size), work ((size_t) size * 2);

        FrameMeasures measures;
        if (hop < 1)
            return measures;

        // The frames are read from the store files a block at a time: read
        // through the mappings, a three-hour call stays resident (gigabytes).
        LayoutWindowReader reader (layout);
        for (juce::int64 p = 0; p + size <= length; p += hop)
        {
            reader.read (0, start + p, size, first.data());
            if (channels >= 2)
            {
                reader.read (1, start + p, size, second.data());
                for (int i = 0; i < size; ++i)
                    first[(size_t) i] += second[(size_t) i];
            }
            for (int i = 0; i < size; ++i)
                work[(size_t) i] = first[(size_t) i] * window[(size_t) i];
            std::fill (work.begin() + size, work.end(), 0.0f);
            fft.performFrequencyOnlyForwardTransform (work.data(), true);

            double speech = 0.0, high = 0.0;
            for (int k = speechFrom; k < speechTo; ++k)
                speech += (double) work[(size_t) k] * (double) work[(size_t) k];
            for (int k = highFrom; k < highTo; ++k)
                high += (double) work[(size_t) k] * (double) work[(size_t) k];
            measures.levels.push_back ((float) (10.0 * std::log10 (speech + 1e-12)));
            measures.speech.push_back (speech);
            measures.high.push_back (high);
        }

        // The studio's hiss fills the high band all through the call and
        // would lift a caller's frames towards the presenter's: it is taken
        // off first. Its power is a low percentile of the frames' high band
        // (some frames of any call have no speech), with a margin for the
        // frame-to-frame spread of noise. What is left is held to at most
        // 50 dB under the speech band, so frames without high band at all
        // sit together at the floor rather than wherever their noise fell.
        if (! measures.high.empty())
        {
            auto sortedHigh = measures.high;
            std::nth_element (sortedHigh.begin(), sortedHigh.begin() + (std::ptrdiff_t) (sortedHigh.size() / 10), sortedHigh.end());
            const double hiss = 1.5 * sortedHigh[sortedHigh.size() / 10];
            for (size_t i = 0; i < measures.high.size(); ++i)
            {
                const double speech = measures.speech[i] + 1e-12;
                const double highLeft = std::max (measures.high[i] - hiss, 0.0);
                measures.ratios.push_back ((float) (10.0 * std::log10 (std::max (highLeft, 1e-5 * speech) / speech)));
                measures.sounds.push_back ((float) (10.0 * std::log10 (speech + highLeft)));
            }
        }
        return measures;
    }

    float percentile (std::vector<float> values, double fraction)
    {
        const auto at = (size_t) juce::jlimit (0.0, (double) values.size() - 1.0, fraction * (double) (values.size() - 1));
        std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) at, values.end());
        return values[at];
    }

    /** The end (one past its last sounding frame) of the run of sound
        that starts at the sounding frame first, through quiet gaps of at
        most longestPause frames. */
    size_t endOfSound (const std::vector<int>& classes, size_t first, size_t longestPause)
    {
        size_t end = first, quiet = 0;
        for (auto j = first; j < classes.size() && quiet <= longestPause; ++j)
        {
            quiet = classes[j] == -1 ? quiet + 1 : 0;
            if (classes[j] != -1)
                end = j + 1;
        }
        return end;
    }

    bool isClearlyWide (const std::vector<int>& classes, const std::vector<float>& ratios, float strong, size_t i)
    {
        return classes[i] == 1 && ratios[i] > strong;
    }

    /** Between from and to, narrow frames between two clearly wide ones
        (ratio above strong) at most longestGap frames apart become wide, as
        do up to longestEdge narrow frames between the first or last clearly
        wide one and from or to. Quiet frames stay quiet. */
    void widenAroundClearlyWide (std::vector<int>& classes, const std::vector<float>& ratios, float strong, size_t from, size_t to,
                                 size_t longestGap, size_t longestEdge)
    {
        const auto widen = [&classes] (size_t a, size_t b) {
            for (auto i = a; i < b; ++i)
                if (classes[i] == 0)
                    classes[i] = 1;
        };
        std::optional<size_t> last;
        for (auto i = from; i < to; ++i)
        {
            if (! isClearlyWide (classes, ratios, strong, i))
                continue;
            if (last ? i - *last - 1 <= longestGap : i - from <= longestEdge)
                widen (last ? *last + 1 : from, i);
            last = i;
        }
        if (last && to - *last - 1 <= longestEdge)
            widen (*last + 1, to);
    }

    /** In one stretch of sound (no quiet frame inside), narrow frames
        between two clearly wide ones (ratio above strong) at most 0.3 s
        apart become wide, as do up to three narrow frames between a clearly
        wide one and the stretch's start or end. A telephone line carries no
        high band at all, so these are the presenter's: quieter sounds (a
        glide, a breathy vowel) whose high band sank under the studio's hiss.
        A caller who starts right after the presenter keeps every frame past
        the presenter's last clearly wide one but three. */
    void fillBetweenClearlyWide (std::vector<int>& classes, const std::vector<float>& ratios, float strong)
    {
        for (size_t i = 0; i < classes.size();)
        {
            if (classes[i] == -1)
            {
                ++i;
                continue;
            }
            const auto end = endOfSound (classes, i, 0);
            widenAroundClearlyWide (classes, ratios, strong, i, end, 6, 3);
            i = end;
        }
    }

    /** Once the call is known to be a phone-in, a phrase (frames over the
        gate, through pauses of up to 0.15 s) in which clearly wide frames
        make up a tenth or more is the presenter's, since a telephone line
        passes no high band: its narrow frames are duller sounds of the
        presenter's sentence whose high band sank under the studio's hiss.
        Narrow frames between two of its clearly wide ones at most 1.2 s apart
        become wide, and up to 0.3 s of them (a dull syllable) before its
        first or after its last clearly wide one. A longer narrow run at a
        phrase's edge is more likely a caller who took over without a pause,
        and keeps the caller's. A phrase with more than 3 s of narrow frames
        is left as it is: a loud line's hiss joins a caller's whole turn into
        one phrase, the presenter's interjections with it, and the hiss's
        leak past the line's filter lifts a frame here and there; on made-up
        calls that came to up to a fifth of such a phrase, whose narrow
        frames ran to 10 s and more, while the presenter's phrases whose
        words had sunk under the hiss held at most 1.2 s of narrow frames and
        were never less than a ninth clearly wide. */
    void fillPresenterPhrases (std::vector<int>& classes, const std::vector<float>& ratios, float strong)
    {
        constexpr size_t longestPause = 3, mostNarrow = 60;
        for (size_t i = 0; i < classes.size();)
        {
            if (classes[i] == -1)
            {
                ++i;
                continue;
            }
            const auto end = endOfSound (classes, i, longestPause);
            size_t sounding = 0, narrow = 0, wide = 0;
            for (auto j = i; j < end; ++j)
            {
                sounding += classes[j] != -1 ? 1u : 0u;
                narrow += classes[j] == 0 ? 1u : 0u;
                wide += isClearlyWide (classes, ratios, strong, j) ? 1u : 0u;
            }
            if (wide > 0 && narrow <= mostNarrow && wide * 10 >= sounding)
                widenAroundClearlyWide (classes, ratios, strong, i, end, 24, 6);
            i = end;
        }
    }

    /** The share of the caller turns' sounding frames (outside the
        presenter's interjections) whose high band comes within 40 dB of
        their speech band. A telephone line lets nothing through above
        3.4 kHz, so in a real caller's turns that share is a stray frame or
        two at a turn's edge; a voice that is only duller in some sentences
        than in others still has its hissing consonants there, high band
        and all. Frame i is centred at i x hop + frame / 2. */
    double callerShareWithHighBand (const std::vector<float>& ratios, const std::vector<int>& classes, double hopSeconds,
                                    double frameSeconds, const std::vector<Turn>& turns, const std::vector<Overlap>& overlaps)
    {
        const auto inside = [] (const auto& spans, double t) {
            return std::any_of (spans.begin(), spans.end(), [t] (const auto& s) { return t >= s.start && t < s.end; });
        };
        std::vector<Turn> callerTurns;
        std::copy_if (turns.begin(), turns.end(), std::back_inserter (callerTurns), [] (const Turn& t) { return ! t.presenter; });
        int sounding = 0, withHighBand = 0;
        for (size_t i = 0; i < classes.size(); ++i)
        {
            const double t = (double) i * hopSeconds + frameSeconds * 0.5;
            if (classes[i] == -1 || ! inside (callerTurns, t) || inside (overlaps, t))
                continue;
            ++sounding;
            withHighBand += ratios[i] > -40.0f ? 1 : 0;
        }
        return sounding > 0 ? (double) withHighBand / sounding : 1.0;
    }

    /** Frame i covers [offset + i x hop, offset + (i + 1) x hop), the
        slot turnsFromFrameClasses gives it. */
    struct FrameSlots
    {
        double hop, offset;
        int count;
        int at (double t) const { return juce::jlimit (0, count, (int) std::lround ((t - offset) / hop)); }
        double start (int i) const { return offset + i * hop; }
    };

    /** A frame's slot is hop long and centred on the frame. */
    FrameSlots slotsOf (double hopSeconds, double frameSeconds, int count)
    {
        return { hopSeconds, frameSeconds * 0.5 - hopSeconds * 0.5, count };
    }

    /** The turns are joined from frames above the gate, 30 dB under the
        loudest speech, so they stop where a word's tail sinks under it or
        begin only after a soft onset, and a hissed "s", whose sound lies
        above the speech band, never reaches it. Each turn is widened over
        the sound that runs on from its edge: frames that stay 6 dB above
        the noise beside it, within half a second. That noise is the higher of
        the speaker's own (the studio's hiss or the line's, in a pause between
        their words) and the gap's quietest frame, so a turn never runs over
        the hiss of a line that opens before the caller speaks. Two turns
        widened into one gap meet at most at its quietest frame, and a
        caller's turn stops at a frame with a clear high band, which no
        telephone line carries. Turns of two speakers are widened only
        towards a pause between them. */
    void widenTurnsOverTheirSound (std::vector<Turn>& turns, const std::vector<float>& sounds, const std::vector<float>& ratios,
                                   float strong, const FrameSlots& slots)
    {
        constexpr float margin = 6.0f;
        constexpr int longestRun = 10;
        // A speaker's noise: the quietest their turns stay for three frames
        // running, the hiss in a pause between their words.
        float noise[2] = { 1000.0f, 1000.0f };
        for (const auto& turn : turns)
        {
            auto& own = noise[turn.presenter ? 1 : 0];
            for (int i = slots.at (turn.start); i + 3 <= slots.at (turn.end); ++i)
                own = std::min (own, *std::max_element (sounds.begin() + i, sounds.begin() + i + 3));
        }
        const auto runsOn = [&] (int i, const Turn& turn, float floor) {
            return sounds[(size_t) i] > std::max (noise[turn.presenter ? 1 : 0], floor) + margin
                   && (turn.presenter || ratios[(size_t) i] <= strong);
        };

        for (size_t k = 0; k <= turns.size(); ++k)
        {
            const int from = k > 0 ? slots.at (turns[k - 1].end) : 0;
            const int to = k < turns.size() ? slots.at (turns[k].start) : slots.count;
            if (to <= from)
                continue;
            const auto quietest = (int) (std::min_element (sounds.begin() + from, sounds.begin() + to) - sounds.begin());
            const float floor = sounds[(size_t) quietest];
            // Where the two speakers' sounds touch with no pause between them,
            // the frames under the gate hold the end of one and the start of
            // the other, and their level cannot say whose is whose.
            if (k > 0 && k < turns.size() && turns[k - 1].presenter != turns[k].presenter
                && floor > std::max (noise[0], noise[1]) + margin)
                continue;
            if (k > 0)
            {
                int i = from;
                while (i < quietest && i - from < longestRun && runsOn (i, turns[k - 1], floor))
                    ++i;
                turns[k - 1].end = slots.start (i);
            }
            if (k < turns.size())
            {
                int i = to;
                while (i - 1 > quietest && to - i < longestRun && runsOn (i - 1, turns[k], floor))
                    --i;
                turns[k].start = slots.start (i);
            }
        }
    }

    void logGaveUp (const juce::String& why)
    {
        juce::Logger::writeToLog ("Auto Edit: the telephone band told no presenter from caller: " + why);
    }

    double totalOf (const std::vector<Turn>& turns, bool presenter)
    {
        double total = 0.0;
        for (const auto& turn : turns)
            if (turn.presenter == presenter)
                total += turn.end - turn.start;
        return total;
    }
} // namespace

bool turnsFromFrameClasses (const std::vector<int>& classes, double hopSeconds, double frameSeconds,
                            std::vector<Turn>& turns, std::vector<Overlap>& overlaps)
{
    turns.clear();
    overlaps.clear();
    const int count = (int) classes.size();

    // Majority over seven frames, from the unsmoothed classes; a tie gives the caller.
    std::vector<int> smoothed (classes.size(), -1);
    for (int i = 0; i < count; ++i)
    {
        if (classes[(size_t) i] == -1)
            continue;
        int counted = 0, ones = 0;
        for (int j = std::max (i - 3, 0); j <= std::min (i + 3, count - 1); ++j)
            if (classes[(size_t) j] != -1)
            {
                ++counted;
                ones += classes[(size_t) j];
            }
        smoothed[(size_t) i] = 2 * ones > counted ? 1 : 0;
    }

    const auto slots = slotsOf (hopSeconds, frameSeconds, count);
    for (int i = 0; i < count; ++i)
    {
        if (smoothed[(size_t) i] == -1)
            continue;
        const bool presenter = smoothed[(size_t) i] == 1;
        const double t = slots.start (i);
        if (! turns.empty() && turns.back().presenter == presenter && t - turns.back().end < 0.4)
            turns.back().end = t + hopSeconds;
        else
            turns.push_back ({ t, t + hopSeconds, presenter });
    }

    // Short turns go into the nearer neighbour; neighbours of one class join.
    for (int k = 0; k < (int) turns.size();)
    {
        const auto size = (int) turns.size();
        const double gapBefore = k > 0 ? turns[(size_t) k].start - turns[(size_t) k - 1].end : 1e9;
        const double gapAfter = k + 1 < size ? turns[(size_t) k + 1].start - turns[(size_t) k].end : 1e9;
        const double duration = turns[(size_t) k].end - turns[(size_t) k].start;

        if (duration < 0.4 && std::min (gapBefore, gapAfter) < 0.2)
        {
            if (gapAfter >= gapBefore)
                turns[(size_t) k - 1].end = std::max (turns[(size_t) k - 1].end, turns[(size_t) k].end);
            else
                turns[(size_t) k + 1].start = std::min (turns[(size_t) k + 1].start, turns[(size_t) k].start);
            turns.erase (turns.begin() + k);
            k = std::max (k - 1, 0);
        }
        else if (k > 0 && turns[(size_t) k].presenter == turns[(size_t) k - 1].presenter && gapBefore < 0.4)
        {
            turns[(size_t) k - 1].end = turns[(size_t) k].end;
            turns.erase (turns.begin() + k);
        }
        else
        {
            ++k;
        }
    }

    // A short presenter turn between two caller turns is an interjection.
    if (turns.size() >= 3)
    {
        for (size_t k = 1; k + 1 < turns.size();)
        {
            const auto& before = turns[k - 1];
            const auto& turn = turns[k];
            const auto& after = turns[k + 1];
            if (turn.presenter && ! before.presenter && ! after.presenter && turn.end - turn.start <= 1.2
                && turn.start - before.end < 0.25 && after.start - turn.end < 0.25)
            {
                overlaps.push_back ({ turn.start, turn.end });
                turns[k - 1].end = after.end;
                turns.erase (turns.begin() + (std::ptrdiff_t) k, turns.begin() + (std::ptrdiff_t) k + 2);
            }
            else
            {
                ++k;
            }
        }
    }

    const double presenterTime = totalOf (turns, true);
    const double callerTime = totalOf (turns, false);
    if (turns.size() >= 2 && presenterTime >= 1.0 && callerTime >= 1.0
        && std::min (presenterTime, callerTime) >= 0.05 * (presenterTime + callerTime))
        return true;

    turns.clear();
    overlaps.clear();
    return false;
}

bool findPhoneTurns (const LayoutPtr& layout, int channels, double rate, juce::int64 start, juce::int64 length,
                     std::vector<Turn>& turns, std::vector<Overlap>& overlaps)
{
    turns.clear();
    overlaps.clear();
    if (rate < 16000.0)
        return false;

    const auto measures = measureFrames (layout, channels, rate, start, length);
    const auto frameCount = measures.levels.size();
    if (frameCount < (size_t) minimumFrames)
        return false;

    auto sorted = measures.levels;
    std::sort (sorted.begin(), sorted.end());
    const float loudest = sorted[frameCount * 95 / 100];
    const float gate = loudest - 30.0f;

    // The split is learnt on the speech frames only, well above any hiss:
    // the frames between speech and the gate are mostly a line's or a room's
    // noise and would pull the narrow cluster about.
    std::vector<float> active, speech;
    for (size_t i = 0; i < frameCount; ++i)
    {
        if (measures.levels[i] > gate)
            active.push_back (measures.ratios[i]);
        if (measures.levels[i] > loudest - 20.0f)
            speech.push_back (measures.ratios[i]);
    }
    if (active.size() < (size_t) minimumFrames || speech.size() < (size_t) minimumFrames)
    {
        logGaveUp ("too little speech (" + juce::String ((int) speech.size()) + " frames)");
        return false;
    }

    // Two-means on the speech frames' ratios, 30 rounds, starting from the
    // quartiles: the extremes are a fricative or a click, and starting there
    // let one such frame hold the whole wide cluster.
    float low = percentile (speech, 0.25);
    float high = percentile (speech, 0.75);
    if (high - low < 1.0f) // most frames at the floor: start the wide cluster higher up
        high = percentile (speech, 0.95);
    for (int round = 0; round < 30; ++round)
    {
        double lowSum = 0.0, highSum = 0.0;
        int lowCount = 0, highCount = 0;
        for (const auto r : speech)
        {
            if (std::abs (r - high) >= std::abs (r - low))
            {
                lowSum += r;
                ++lowCount;
            }
            else
            {
                highSum += r;
                ++highCount;
            }
        }
        if (lowCount > 0)
            low = (float) (lowSum / lowCount);
        if (highCount > 0)
            high = (float) (highSum / highCount);
    }

    if (low > high)
        std::swap (low, high);

    // The telephone band's frames sit tightly together (most of them at the
    // floor, with no high band left once the hiss is off), while the studio
    // microphone's spread widely: a breathy voice or a quiet vowel puts some
    // of the presenter's frames only just above the floor. Halfway between
    // the two means would hand those to the caller, so the line is drawn
    // just above the narrow cluster's own spread (its median and three median
    // deviations, at least 3 dB up), and never past halfway.
    std::vector<float> narrow;
    for (const auto r : speech)
        if (std::abs (r - high) >= std::abs (r - low))
            narrow.push_back (r);
    const float narrowMiddle = narrow.empty() ? low : percentile (narrow, 0.5);
    std::vector<float> deviations;
    for (const auto r : narrow)
        deviations.push_back (std::abs (r - narrowMiddle));
    const float narrowSpread = deviations.empty() ? 0.0f : percentile (deviations, 0.5);
    const float threshold = std::min (0.5f * (low + high), narrowMiddle + std::max (3.0f, 3.0f * narrowSpread));
    const auto wide = std::count_if (speech.begin(), speech.end(), [threshold] (float r) { return r > threshold; });
    const double fraction = (double) wide / (double) speech.size();
    // The two centres need only be 12 dB apart (a dull studio voice against
    // a line can come to 15 dB and no more): whether the narrow side is
    // really a telephone line is judged on the caller's turns below.
    if (high - low < 12.0f || fraction < 0.08 || fraction > 0.92)
    {
        logGaveUp ("the high band over the speech band split at " + juce::String (low, 1) + " and " + juce::String (high, 1)
                   + " dB with " + juce::String (juce::roundToInt (fraction * 100.0)) + " % of the speech wide band"
                   + (fraction < 0.08 || fraction > 0.92 ? " (one sound only)" : " (the two less than 12 dB apart)"));
        return false;
    }

    std::vector<int> classes (frameCount, -1);
    for (size_t i = 0; i < frameCount; ++i)
        if (measures.levels[i] > gate)
            classes[i] = measures.ratios[i] > threshold ? 1 : 0;
    // 4 dB over the line: a frame of telephone band that only just crosses
    // it is no evidence for its neighbours.
    fillBetweenClearlyWide (classes, measures.ratios, threshold + 4.0f);

    const auto n = (int) (rate * 0.064);
    int size = 64;
    while (size < n)
        size *= 2;
    const double hopSeconds = (double) (juce::int64) (rate * 0.05) / rate;
    const double frameSeconds = (double) size / rate;
    if (! turnsFromFrameClasses (classes, hopSeconds, frameSeconds, turns, overlaps))
    {
        logGaveUp ("one speaker talked for less than a second or under 5 % of the talk");
        return false;
    }

    // One voice that is brighter in some sentences than in others splits
    // into two clusters as readily as a studio and a line do. What only a
    // line does is take away the high band of every sound, so the caller's
    // turns must hold almost no frame with any high band left: on made-up
    // calls at every noise floor at most 2 % of them had (frames at a turn's
    // edge that hold some of the presenter), on single voices at least 6 %
    // under heavy room noise and 15 % and more without.
    const double withHighBand = callerShareWithHighBand (measures.ratios, classes, hopSeconds, frameSeconds, turns, overlaps);
    if (withHighBand <= 0.03)
    {
        // Only now, with the call known to be a phone-in: the phrases would
        // hide a single voice's dull sentences from the check above.
        auto phrases = classes;
        fillPresenterPhrases (phrases, measures.ratios, threshold + 4.0f);
        std::vector<Turn> phraseTurns;
        std::vector<Overlap> phraseOverlaps;
        if (turnsFromFrameClasses (phrases, hopSeconds, frameSeconds, phraseTurns, phraseOverlaps))
        {
            turns = std::move (phraseTurns);
            overlaps = std::move (phraseOverlaps);
        }
        widenTurnsOverTheirSound (turns, measures.sounds, measures.ratios, threshold + 4.0f,
                                  slotsOf (hopSeconds, frameSeconds, (int) frameCount));
        return true;
    }
    logGaveUp (juce::String (juce::roundToInt (withHighBand * 100.0)) + " % of the caller's sounds carry a high band no telephone line passes");
    turns.clear();
    overlaps.clear();
    return false;
}
} // namespace autoedit
