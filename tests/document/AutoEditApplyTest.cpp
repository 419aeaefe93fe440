#include "DocumentFixtures.h"

#include <cmath>
#include <functional>

using namespace wavelot::test;

namespace
{
using Ranges = std::vector<AudioDocument::SampleRange>;
using Cues = CueList;

/** How far an edit moved each sample of [start, start + weights.size())
    from the original towards its target, read back from the audio: 0 where
    the sample is as it was, 1 where it is the target. NaN where the original
    and the target are closer than minDistance, too close to tell. */
std::vector<float> appliedWeights (const std::vector<float>& before, const std::vector<float>& after, int start, int n,
                                   const std::function<float (int k, float original)>& target,
                                   float minDistance = 1.0e-3f)
{
    std::vector<float> weights ((size_t) n, std::nanf (""));
    for (int k = 0; k < n; ++k)
    {
        const float original = before[(size_t) (start + k)];
        const float distance = target (k, original) - original;
        if (std::abs (distance) > minDistance)
            weights[(size_t) k] = (after[(size_t) (start + k)] - original) / distance;
    }
    return weights;
}

/** A fade in and out over r samples each way: 0 at the first and the last
    sample, rising steadily to 1 at sample r, 1 up to r samples before the
    end, then falling steadily back; each ramp a straight line between its
    end points. An edit shorter than 2r + 1 samples never reaches 1: its fades
    meet in the middle. Unknown (NaN) weights are passed over. */
void expectRamps (const std::vector<float>& weights, int r, float tolerance = 1.0e-4f)
{
    const int n = (int) weights.size();
    ASSERT_GE (n, 2 * r);
    auto at = [&] (int k) { return weights[(size_t) k]; };
    auto known = [&] (int k) { return ! std::isnan (at (k)); };

    if (known (0))
    {
        EXPECT_NEAR (at (0), 0.0f, tolerance) << "the first sample is unchanged";
    }
    if (known (n - 1))
    {
        EXPECT_NEAR (at (n - 1), 0.0f, tolerance) << "and so is the last";
    }

    for (int k = r; k < n - r; ++k)
    {
        if (known (k))
        {
            ASSERT_NEAR (at (k), 1.0f, tolerance) << "full effect at " << k;
        }
    }

    // Fade in over [0, r], fade out over [n - 1 - r, n - 1] read backwards.
    for (bool fadeOut : { false, true })
    {
        auto w = [&] (int j) { return at (fadeOut ? n - 1 - j : j); };
        float last = -1.0f;
        for (int j = 0; j <= r && j < n - r; ++j)
        {
            if (std::isnan (w (j)))
                continue;
            ASSERT_NEAR (w (j), (float) j / (float) r, tolerance) << (fadeOut ? "fade out " : "fade in ") << j;
            ASSERT_GT (w (j), last) << (fadeOut ? "fade out " : "fade in ") << j;
            last = w (j);
        }
    }
}

void applyOrFail (AudioDocument& doc, std::vector<autoedit::LevelEdit> edits, Ranges removals = {})
{
    juce::String error;
    ASSERT_TRUE (doc.applyAutoEdit (std::move (edits), std::move (removals), error)) << error;
}
} // namespace

TEST (DeleteRanges, CuesFollowTheAudioThatWasCut)
{
    struct Case { const char* what; Ranges ranges; juce::int64 length; Cues cues; };
    const Case cases[] = {
        { "a cue inside goes, one at the end moves to the start, one behind two ranges moves by both",
          { { 1000, 2000 }, { 3000, 3500 } }, 8500, { { 500, "a" }, { 1000, "c" }, { 2000, "d" }, { 5500, "e" } } },
        { "the same ranges given in reverse order", { { 3000, 3500 }, { 1000, 2000 } }, 8500,
          { { 500, "a" }, { 1000, "c" }, { 2000, "d" }, { 5500, "e" } } },
        // The cut starts at 0, so the cue at 2000 can only move to 1900.
        { "a range starting before the audio", { { -500, 100 } }, 9900,
          { { 400, "a" }, { 1400, "b" }, { 1900, "c" }, { 3400, "d" }, { 6900, "e" } } },
        // The overlap is cut once: 1,100 samples go, so cues behind move back by 1,100, not 1,300.
        { "overlapping ranges", { { 1000, 2000 }, { 1800, 2100 } }, 8900,
          { { 500, "a" }, { 2400, "d" }, { 5900, "e" } } },
        { "a range past the end", { { 9000, 12000 } }, 9000,
          { { 500, "a" }, { 1500, "b" }, { 2000, "c" }, { 3500, "d" }, { 7000, "e" } } },
        { "a range wholly outside", { { 20000, 30000 } }, 10000,
          { { 500, "a" }, { 1500, "b" }, { 2000, "c" }, { 3500, "d" }, { 7000, "e" } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AudioDocument doc;
        loadTagged (doc, 1, 10000);
        doc.setCues ({ { 500, "a" }, { 1500, "b" }, { 2000, "c" }, { 3500, "d" }, { 7000, "e" } });
        doc.setCursor (9999);
        doc.setSelectionStart (10);
        doc.setSelectionEnd (20);
        doc.setEditChannels (1);

        // The plain model of the audio: every sample not inside a range.
        std::vector<float> expected;
        const auto original = channelSamples (doc, 0);
        for (int i = 0; i < 10000; ++i)
        {
            bool removed = false;
            for (auto& r : c.ranges)
                removed |= i >= r.first && i < r.second;
            if (! removed)
                expected.push_back (original[(size_t) i]);
        }

        doc.deleteRanges (c.ranges);
        EXPECT_EQ (doc.getLength(), c.length);
        EXPECT_EQ (channelSamples (doc, 0), expected);
        EXPECT_EQ (cuesOf (doc), c.cues);
        EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "Delete Silence" }));
        EXPECT_EQ (doc.getCursor(), std::min<juce::int64> (9999, c.length));
        EXPECT_EQ (doc.getSelectionStart(), doc.getCursor());
        EXPECT_EQ (doc.getSelectionEnd(), doc.getCursor());
        EXPECT_EQ (doc.getEditChannels(), 3);
    }
}

TEST (AutoEditApply, SilencingRampsLinearlyOverTenMillisecondsEachWay)
{
    AudioDocument doc;
    loadTagged (doc, 2, 60000);
    const auto left = channelSamples (doc, 0), right = channelSamples (doc, 1);

    applyOrFail (doc, { { 10000, 54100, -100.0f, false } });

    const int start = 10000, n = 44100, r = 441; // 10 ms at 44100 Hz
    const auto newLeft = channelSamples (doc, 0), newRight = channelSamples (doc, 1);
    ASSERT_EQ (newLeft.size(), 60000u) << "level edits alone keep the length";

    auto silence = [] (int, float) { return 0.0f; };
    for (auto [before, after] : { std::pair { &left, &newLeft }, std::pair { &right, &newRight } })
    {
        expectRamps (appliedWeights (*before, *after, start, n, silence), r);
        for (int i : { 0, start - 1, start + n, 59999 })
            EXPECT_EQ ((*after)[(size_t) i], (*before)[(size_t) i]) << "outside the edit, sample " << i;
    }

    EXPECT_EQ (newLeft[10000 + 441], 0.0f) << "silent after the ramp";
    EXPECT_EQ (newLeft[10000 + n - 442], 0.0f);
    EXPECT_NE (newLeft[10000 + n - 441], 0.0f) << "the fade back starts 441 samples before the end";
    EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "Auto Edit" }));
}

TEST (AutoEditApply, GainsShortEditsAndNotANumber)
{
    struct Case { const char* what; autoedit::LevelEdit edit; int n; int r; float gain; };
    const Case cases[] = {
        { "-6 dB", { 100, 1100, -6.0f, false }, 1000, 441, 0.501187f },
        { "+3 dB", { 100, 1100, 3.0f, false }, 1000, 441, 1.412538f },
        { "10 samples ramp over 5 each way", { 100, 110, -100.0f, false }, 10, 5, 0.0f },
        { "not a number silences", { 100, 1100, std::nanf (""), false }, 1000, 441, 0.0f },
        { "an edit past the end is clamped", { 1500, 9000, -100.0f, false }, 500, 250, 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AudioDocument doc;
        loadTagged (doc, 1, 2000);
        const auto before = channelSamples (doc, 0);
        applyOrFail (doc, { c.edit });
        const auto after = channelSamples (doc, 0);
        const auto start = (int) c.edit.start;

        expectRamps (appliedWeights (before, after, start, c.n, [&] (int, float x) { return c.gain * x; }), c.r);
        for (int i = 0; i < 2000; ++i)
        {
            if (i < start || i >= start + c.n)
            {
                ASSERT_EQ (after[(size_t) i], before[(size_t) i]) << "outside the edit, sample " << i;
            }
        }
    }

    AudioDocument doc;
    loadTagged (doc, 1, 2000);
    const auto before = channelSamples (doc, 0);
    applyOrFail (doc, { { 100, 101, -100.0f, false } });
    EXPECT_EQ (channelSamples (doc, 0), before) << "an edit of 1 sample is ignored";
}

TEST (AutoEditApply, TheBleepIsAOneKilohertzToneAtMinusFifteenDecibels)
{
    const double rate = 48000.0;
    AudioDocument doc;
    doc.loadStore (makeTaggedStore (1, 2, 30000), rate, 16, {}, false);
    const auto before = channelSamples (doc, 1);

    const int start = 5000, n = 14400; // 0.3 s
    applyOrFail (doc, { { start, start + n, -40.0f, true } }); // the gain is ignored
    const auto after = channelSamples (doc, 1);

    EXPECT_EQ (after[(size_t) start], before[(size_t) start]) << "the first sample is unchanged";
    EXPECT_EQ (after[(size_t) (start + n - 1)], before[(size_t) (start + n - 1)]) << "and so is the last";
    EXPECT_EQ (after[(size_t) (start + n)], before[(size_t) (start + n)]);
    EXPECT_EQ (after[(size_t) (start - 1)], before[(size_t) (start - 1)]);

    // Between the ramps: the tone alone, measured.
    const int r = 480; // 10 ms
    float peak = 0.0f;
    int crossings = 0;
    for (int k = r + 1; k < n - r; ++k)
    {
        peak = std::max (peak, std::abs (after[(size_t) (start + k)]));
        if ((after[(size_t) (start + k - 1)] < 0.0f) != (after[(size_t) (start + k)] < 0.0f))
            ++crossings;
    }
    const double seconds = (n - 2 * r - 1) / rate;
    EXPECT_NEAR (20.0 * std::log10 (peak), -15.0, 0.01);
    EXPECT_NEAR (crossings / 2.0 / seconds, 1000.0, 5.0);

    // The tone starts at the edit with a rising zero crossing and cross-fades
    // with the speech over 10 ms each way.
    auto tone = [rate] (int k, float) { return 0.1778279f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * k / rate); };
    expectRamps (appliedWeights (before, after, start, n, tone, 0.05f), r, 2.0e-3f);
}

TEST (AutoEditApply, LevelEditsAndCutsAreOneStepThatOneUndoTakesBack)
{
    AudioDocument doc;
    loadTagged (doc, 2, 20000);
    doc.setCues ({ { 3000, "in the breath" }, { 12000, "in the cut" }, { 15000, "behind" } });
    const auto before = DocumentState::of (doc);

    // The cut [11000, 13000) overlaps the edit at [12500, 14000): the ranges
    // keep their meaning because level edits never change the length.
    applyOrFail (doc, { { 12500, 14000, 0.0f, true }, { 2000, 4000, -15.0f, false } }, { { 11000, 13000 } });

    EXPECT_EQ (doc.getLength(), 18000);
    EXPECT_EQ (cuesOf (doc), (Cues { { 3000, "in the breath" }, { 13000, "behind" } })) << "level edits move no cues";
    EXPECT_EQ (doc.getUndoNames(), juce::StringArray ({ "Auto Edit" }));

    const auto left = channelSamples (doc, 0);
    EXPECT_EQ (left[1000], before.samples[0][1000]);
    EXPECT_LT (left[3000], before.samples[0][3000] * 0.2f) << "the breath is turned down";
    EXPECT_EQ (left[11000 - 1], before.samples[0][11000 - 1]);
    // Sample 13000 of the old audio, 500 samples into the bleep and past its
    // fade-in, now follows the cut: the tone alone.
    EXPECT_NEAR (left[11000], 0.1778279f * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * 500.0 / 44100.0), 1.0e-4);

    doc.undo();
    const auto restored = DocumentState::of (doc);
    EXPECT_EQ (restored.samples, before.samples);
    EXPECT_EQ (restored.layout, before.layout);
    EXPECT_EQ (restored.cues, before.cues);
}

TEST (AutoEditApply, EditsLongerThanABlockAcrossPiecesGiveEverySampleItsOwnWeight)
{
    // Five pieces of three stores; a turn-down over 150,000 samples and a
    // bleep over 70,001 cross several pieces and the 65,536-sample blocks the
    // edits are written in, and a cut between them follows both.
    AudioDocument doc;
    loadTagged (doc, 2, 1000);
    const auto a = makeTaggedStore (2, 2, 60000), b = makeTaggedStore (5, 2, 65535), c = makeTaggedStore (9, 2, 50000);
    doc.setLayout (makeLayout ({ { a, 0, 60000 }, { b, 1, 65534 }, { c, 7, 49993 }, { a, 12345, 40000 }, { b, 0, 65535 } }, 2));
    const auto length = doc.getLength();
    ASSERT_EQ (length, 281062);
    const std::vector<float> before[] = { channelSamples (doc, 0), channelSamples (doc, 1) };

    struct Edit { juce::int64 start, end; float gainDb; bool bleep; };
    const Edit edits[] = { { 30000, 180000, -15.0f, false }, { 200000, 270001, 0.0f, true } };
    applyOrFail (doc, { { edits[1].start, edits[1].end, 0.0f, true }, { edits[0].start, edits[0].end, -15.0f, false } },
                 { { 185000, 190000 } });
    ASSERT_EQ (doc.getLength(), length - 5000);

    // Each sample by the edit's own rule: a weight that ramps over 441 samples
    // at each end, computed as one pass over the edit would compute it.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto expected = before[ch];
        for (const auto& e : edits)
        {
            const int n = (int) (e.end - e.start), r = 441;
            const float g = std::pow (10.0f, e.gainDb * 0.05f);
            for (int i = 0; i < n; ++i)
            {
                const float w = i < r ? (float) i / (float) r : i >= n - r ? (float) (n - 1 - i) / (float) r : 1.0f;
                auto& x = expected[(size_t) (e.start + i)];
                if (e.bleep)
                    x = (1.0f - w) * x + w * std::pow (10.0f, -0.75f) * std::sin ((float) i * (6283.1855f / 44100.0f));
                else
                    x *= (g - 1.0f) * w + 1.0f;
            }
        }
        expected.erase (expected.begin() + 185000, expected.begin() + 190000);

        const auto after = channelSamples (doc, ch);
        ASSERT_EQ (after.size(), expected.size());
        int differing = 0;
        for (size_t i = 0; i < after.size(); ++i)
            differing += after[i] != expected[i] ? 1 : 0;
        EXPECT_EQ (differing, 0) << "channel " << ch;
    }
}
