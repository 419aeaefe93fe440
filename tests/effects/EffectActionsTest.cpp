/*
 * Checks that typed dialog values turn into plans with the right limits, labels and status texts.
 * A test hands a map of values, often with a sample rate, to a planning function and inspects the
 * label and the numbers that come out; where the plan carries audio work, that work is run on a
 * synthetic buffer. An effect's process edits the buffer in place and returns whether it changed
 * anything. Its doneStatus words the outcome of that run, so it must be asked after process and on
 * the same plan.
 */
#include "effects/EffectActions.h"
#include "effects/EffectJobs.h"
#include "fx/Loudness.h"
#include "support/PeakyCall.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Used as a typed value, infinity must count as 0 before the limits are applied: Amplify then gets
// 0 dB, and a length in seconds ends at its lower limit of 0.001 s instead of the upper one.
constexpr double inf = std::numeric_limits<double>::infinity();

/** Two seconds of a 440 Hz sine dying away from the given peak, on both
    channels: each crest 0.2 dB under the one before, so nothing in it looks clipped. */
juce::AudioBuffer<float> tone (float peak, double rate = 44100.0)
{
    // Two seconds at the given rate, so 88200 samples per channel at the default 44100 Hz.
    juce::AudioBuffer<float> buffer (2, (int) (2 * rate));
    const int n = buffer.getNumSamples();
    // The exponent runs from 0 to -20 across the buffer, a fall of about 174 dB. Spread over the
    // 880 cycles in two seconds, that is the 0.2 dB per crest. A steady sine would repeat equal
    // crests, which is closer to what a clipped signal looks like.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, peak * (float) std::exp (-20.0 * i / n)
                                        * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
    return buffer;
}

// One row of typed input and expected plan. The signal's peak is part of the row because the
// outcome depends on it: Normalize to -1 dBFS changes a tone at 0.1 but must leave one at 1e-8
// alone.
struct ActionCase
{
    int id;
    EffectValues typed;
    EffectValues used;        // the values the process must run with (only those listed)
    const char* label;
    float peak;               // of the audio the process gets
    // The opposite of what process returns, since true from process means the audio was changed.
    bool didNothing;
};
} // namespace

TEST (EffectActions, TypedValuesAreClampedAndTheLabelNamesWhatIsUsed)
{
    // Rows sit mostly at or beyond a limit. The low-pass limit follows the sample rate: 30000 Hz
    // becomes 19845 Hz, which is 0.45 * 44100. Normalize's "link" is a list index that the plan
    // turns round, so typed 0 is used as 1 and typed 1 as 0. For loudness, preset 2 means -16
    // LUFS, while preset 4 takes the "custom" value, here -75 raised to -60; preset 9 is past the
    // end and is pulled back to 4.
    const ActionCase cases[] = {
        { CommandIds::amplify, { { "db", 3 } }, { { "db", 3 } }, "Amplified 3.0 dB", 0.1f, false },
        { CommandIds::amplify, { { "db", 500 } }, { { "db", 60 } }, "Amplified 60.0 dB", 0.1f, false },
        { CommandIds::amplify, { { "db", -1000 } }, { { "db", -200 } }, "Amplified -200.0 dB", 0.1f, false },
        { CommandIds::amplify, { { "db", inf } }, { { "db", 0 } }, "Amplified 0.0 dB", 0.1f, false },
        { CommandIds::normalize, { { "db", -1 }, { "link", 0 } }, { { "db", -1 }, { "link", 1 } },
          "Normalized to -1.0 dBFS", 0.1f, false },
        { CommandIds::normalize, { { "db", 3 }, { "link", 1 } }, { { "db", 0 }, { "link", 0 } },
          "Normalized to 0.0 dBFS", 0.1f, false },
        { CommandIds::normalize, { { "db", -1 } }, {}, "Normalized to -1.0 dBFS", 1.0e-8f, true },   // -160 dBFS
        { CommandIds::normalize, { { "db", -1 } }, {}, "Normalized to -1.0 dBFS", 0.0f, true },
        { CommandIds::fadeIn, { { "curve", 7 } }, { { "curve", 3 } }, "Faded in", 0.1f, false },
        { CommandIds::fadeOut, { { "curve", -4 } }, { { "curve", 0 } }, "Faded out", 0.1f, false },
        { CommandIds::silenceEffect, {}, {}, "Silenced", 0.1f, false },
        { CommandIds::invert, {}, {}, "Inverted", 0.1f, false },
        { CommandIds::reverse, {}, {}, "Reversed", 0.1f, false },
        { CommandIds::removeDcOffset, {}, {}, "DC offset removed", 0.1f, false },
        { CommandIds::highPassFilter, { { "hz", 5 }, { "slope", 1 } }, { { "hz", 10 }, { "slope", 1 } },
          "High-passed at 10 Hz", 0.1f, false },
        { CommandIds::lowPassFilter, { { "hz", 30000 }, { "slope", 0 } }, { { "hz", 19845 }, { "slope", 0 } },
          "Low-passed at 19845 Hz", 0.1f, false },
        { CommandIds::highPassFilter, { { "hz", 12.5 } }, { { "hz", 12.5 } }, "High-passed at 12.5 Hz", 0.1f, false },
        { CommandIds::hardLimiter, { { "ceil", 2 }, { "rel", 0 } }, { { "ceil", 0 }, { "rel", 1 } },
          "Limited to 0.0 dBFS", 0.1f, false },
        { CommandIds::dynamicsProcessing, { { "thr", -20 }, { "ratio", 0.5 } }, { { "ratio", 1 } },
          "Compressed 1.0:1 at -20 dB", 0.1f, false },
        { CommandIds::noiseReduction, { { "db", 80 }, { "sens", 0.1 } }, { { "db", 60 }, { "sens", 0.5 } },
          "Noise reduced 60 dB", 0.1f, false },
        { CommandIds::normalizeToLoudness, { { "preset", 4 }, { "custom", -75 }, { "tp", 2 } }, { { "target", -60 },
          { "tp", 0 } },
          "Loudness normalized to -60.0 LUFS", 0.1f, false },
        { CommandIds::normalizeToLoudness, { { "preset", 2 }, { "tp", -1 } }, { { "target", -16 } },
          "Loudness normalized to -16.0 LUFS", 0.0f, true },
        { CommandIds::normalizeToLoudness, { { "preset", 9 } }, { { "preset", 4 } },
          "Loudness normalized to 0.0 LUFS", 0.1f, false },
        { CommandIds::deClip, {}, {}, "DeClip", 0.1f, true },
    };

    // The same flat profile is passed to each row, so the noise reduction row has one to work with
    // and must report a change. Its rate matches the 44100 Hz given to plan.
    fx::NoiseProfile profile;
    profile.magnitudes.assign (1025, 1.0e-4f);
    profile.sampleRate = 44100.0;

    for (const auto& c : cases)
    {
        // Adds the command id and label to a failure message, as the expectations in the loop are
        // shared by all the rows.
        SCOPED_TRACE (juce::String (c.id) + " " + c.label);
        const auto plan = EffectActions::plan (c.id, c.typed, 44100.0, profile);
        EXPECT_EQ (plan.label, c.label);

        for (const auto& [key, value] : c.used)
        {
            // This has to be an ASSERT: at() throws on a missing key, so the comparison below may
            // only be reached once the key is known to be there.
            ASSERT_EQ (plan.used.count (key), 1u) << key;
            EXPECT_NEAR (plan.used.at (key), value, 1e-9) << key;
        }

        // A fresh buffer per row, because process changes it in place.
        auto buffer = tone (c.peak);
        ASSERT_TRUE (plan.process != nullptr);
        EXPECT_EQ (plan.process (buffer, 44100.0, {}), ! c.didNothing);
    }
}

// One plan is run twice, and its status must follow the latest run: first nothing found, then a
// number of rebuilt peaks.
TEST (EffectActions, DeClipReportsWhatItRebuilt)
{
    auto plan = EffectActions::plan (CommandIds::deClip, {}, 44100.0);
    auto clean = tone (0.5f);
    EXPECT_FALSE (plan.process (clean, 44100.0, {}));
    EXPECT_EQ (plan.doneStatus (false), "DeClip: no clipping found - nothing changed");

    auto clipped = tone (3.0f);
    // Flattens the crests at 0.9. The envelope falls from 3.0 to 0.9 after ln(3.33) / 20, about 6
    // % of the buffer or 0.12 s, so roughly the first 53 cycles are clipped and the rest stays a
    // plain sine for the repair to leave out.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < clipped.getNumSamples(); ++i)
            clipped.setSample (c, i, juce::jlimit (-0.9f, 0.9f, clipped.getSample (c, i)));

    ASSERT_TRUE (plan.process (clipped, 44100.0, {}));
    // Only the start and end of the text are compared, so the test does not depend on the exact
    // number of peaks the detector counts.
    EXPECT_TRUE (plan.doneStatus (true).startsWith ("DeClip: "));
    EXPECT_TRUE (plan.doneStatus (true).endsWith (" clipped peaks rebuilt"));
}

TEST (EffectActions, ALoudnessMissIsToldWithWhatWasReachedAndWhy)
{
    // A miss is told only when it is larger than 0.5 LU: -16.5 against -16.0 is still silent,
    // -16.6 is not. The ceiling is named as the reason only when the result is too quiet; -15.2 is
    // too loud, so that text stops after the target. Values are rounded to one decimal, so -24.04
    // reads -24.0. A result of -inf has no loudness to report and gives an empty text.
    const struct
    {
        double target, reached, ceiling;
        const char* text;
    } cases[] = {
        { -16.0, -16.4, -1.0, "" },
        { -16.0, -16.5, -1.0, "" },
        { -16.0, -15.5, -1.0, "" },
        { -16.0, -16.6, -1.0, "reached -16.6 LUFS, not -16.0 (the true-peak ceiling of -1.0 dBTP held the gain back)" },
        { -23.0, -24.04, -2.0, "reached -24.0 LUFS, not -23.0 (the true-peak ceiling of -2.0 dBTP held the gain back)" },
        { -16.0, -15.2, -1.0, "reached -15.2 LUFS, not -16.0" },
        { -16.0, -inf, -1.0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EffectActions::loudnessMissText (c.target, c.reached, c.ceiling), c.text) << c.reached;
}

TEST (EffectActions, NormalizeToLoudnessSaysWhatItReachedWhenTheCeilingHeldItBack)
{
    // Mono, -22 LUFS, peaks near -3 dBFS: +6 dB would put them far over -1 dBTP.
    const auto call = wavelot::test::peakyCall (44100.0);
    // Measured before processing to pin down the fixture: reaching -16 LUFS from -22 needs about 6
    // dB, but peaks near -2.9 dBFS leave only about 2 dB below the ceiling.
    const auto before = fx::measureLoudness (call, 44100.0);
    ASSERT_NEAR (before.integratedLufs, -22.0, 0.05);
    EXPECT_NEAR (before.samplePeakDbfs, -2.9, 1.0);

    auto plan = EffectActions::plan (CommandIds::normalizeToLoudness, { { "preset", 2 }, { "tp", -1 } }, 44100.0);
    // A copy, because process writes into the buffer it is given and the fixture is const.
    auto buffer = call;
    ASSERT_TRUE (plan.process (buffer, 44100.0, {}));
    const auto after = fx::measureLoudness (buffer, 44100.0);
    // The limit is -16.5 because a miss of up to half a unit would produce the ordinary status,
    // and the text expected next would not appear.
    ASSERT_LT (after.integratedLufs, -16.5) << "the fixture must make the ceiling hold the gain back";
    // The expected number comes from an independent measurement of the processed buffer, so the
    // status must agree with the audio and not just with the plan's own arithmetic.
    EXPECT_EQ (plan.doneStatus (true), "Loudness normalized: reached " + juce::String (after.integratedLufs, 1)
                                           + " LUFS, not -16.0 (the true-peak ceiling of -1.0 dBTP held the gain back)");
    // The argument decides first: with false the plan says it did nothing, even though it has just
    // measured a miss.
    EXPECT_EQ (plan.doneStatus (false), "Loudness normalized to -16.0 LUFS did nothing");

    // A steady quiet tone reaches the target: the status says just that.
    auto tamePlan = EffectActions::plan (CommandIds::normalizeToLoudness, { { "preset", 2 }, { "tp", -1 } }, 44100.0);
    // Two seconds of mono. A sine's peak lies only about 3 dB above its RMS level, so lifting it
    // to -16 LUFS leaves the peak far below -1 dBTP and the ceiling has nothing to hold back.
    juce::AudioBuffer<float> tame (1, 88200);
    for (int i = 0; i < tame.getNumSamples(); ++i)
        tame.setSample (0, i, 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
    ASSERT_TRUE (tamePlan.process (tame, 44100.0, {}));
    EXPECT_NEAR (fx::measureLoudness (tame, 44100.0).integratedLufs, -16.0, 0.5);
    EXPECT_EQ (tamePlan.doneStatus (true), "Loudness normalized to -16.0 LUFS");
}

TEST (EffectActions, NormalizeToLoudnessSaysTheLoudnessItReachedAlsoNearTheTarget)
{
    // A steady tone to -15.6 LUFS under a -12 dBTP ceiling: the limiter
    // takes a few tenths away again, less than the half unit the text
    // of a missed target waits for.
    juce::AudioBuffer<float> buffer (1, 44100 * 4);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
    // Preset 4 selects the "custom" target, which allows a value such as -15.6 that is easy to
    // tell from the rounded result.
    auto plan = EffectActions::plan (CommandIds::normalizeToLoudness,
                                     { { "preset", 4 }, { "custom", -15.6 }, { "tp", -12 } }, 44100.0);
    ASSERT_TRUE (plan.process (buffer, 44100.0, {}));

    const auto reached = fx::measureLoudness (buffer, 44100.0).integratedLufs;
    // These two guards fence in the case under test: the miss must be too small for the "reached"
    // text, yet large enough to show at one decimal. Outside that band the status check would
    // prove nothing about it.
    ASSERT_LE (std::abs (reached + 15.6), 0.5) << "the fixture must end within half a unit of the target";
    ASSERT_NE (juce::String (reached, 1), "-15.6") << "the fixture must end off the target";
    // The status names the measured loudness while the label keeps the requested one, because the
    // label is fixed at planning time, before there is anything to measure.
    EXPECT_EQ (plan.doneStatus (true), "Loudness normalized to " + juce::String (reached, 1) + " LUFS");
    EXPECT_EQ (plan.label, "Loudness normalized to -15.6 LUFS") << "the undo step keeps the target's name";
}

// The progress callback returns whether to go on. Answering false at the first call must make
// process return false, the same result as an effect that changed nothing.
TEST (EffectActions, ACancelledLoudnessRunDoesNothing)
{
    auto plan = EffectActions::plan (CommandIds::normalizeToLoudness, { { "preset", 0 } }, 44100.0);
    auto buffer = tone (0.1f);
    EXPECT_FALSE (plan.process (buffer, 44100.0, [] (float) { return false; }));
}

TEST (EffectActions, EveryDialogFieldIsNamedOnce)
{
    // Walks the whole id range, including ids without a dialog, for which dialogFor must return an
    // empty title.
    for (int id = CommandIds::firstEffect; id <= CommandIds::lastEffect; ++id)
    {
        const auto dialog = EffectActions::dialogFor (id);
        juce::StringArray keys;
        for (const auto& p : dialog.params)
        {
            // Typed values are stored in a map under these keys, so two fields sharing a key would
            // overwrite each other.
            EXPECT_FALSE (keys.contains (p.key)) << id << " " << p.key;
            keys.add (p.key);
            // For a field with a list of choices the default is an index into that list, so it
            // must be smaller than the number of entries. With two choices, 0 and 1 are allowed.
            if (! p.choices.isEmpty())
            {
                EXPECT_LT ((int) p.defaultValue, p.choices.size()) << id;
            }
        }

        using namespace CommandIds;
        // The comparisons rely on the numeric order of the ids. Adding or moving an effect in
        // CommandIds can change which ones these ranges cover, and this line then has to be
        // adapted with it.
        const bool hasDialog = id < silenceEffect || (id >= highPassFilter && id <= dynamicsProcessing) || id == noiseReduction
                               || id == normalizeToLoudness || id == deleteSilence || id == stretch || id == cleanUpSpeech;
        EXPECT_EQ (dialog.title.isNotEmpty(), hasDialog) << id;
    }
}

//==============================================================================
struct GeneratorCase
{
    int id;
    EffectValues typed;
    double rate;
    // Length in samples per channel, after the seconds have been clamped and multiplied by the
    // rate.
    juce::int64 count;
    const char* label;
};

TEST (Generators, TypedValuesAreClampedAndLabelled)
{
    // Lengths stay between 0.001 s and 3600 s: 0 s at 44100 Hz gives 44.1, cut to 44 samples. The
    // tone frequency is held between 1 Hz and half the rate, so 30000 becomes 22050. Levels stop
    // at 0 dBFS, and a list index outside the list moves to its nearest end: wave 9 is the
    // sawtooth, colour -3 is white.
    const GeneratorCase cases[] = {
        { CommandIds::generateSilence, { { "secs", 0 } }, 44100, 44, "0.001 s of silence" },
        { CommandIds::generateSilence, { { "secs", 5000 } }, 8000, 3600 * 8000, "3600 s of silence" },
        { CommandIds::generateSilence, { { "secs", 1.5 } }, 8000, 12000, "1.5 s of silence" },
        { CommandIds::generateSilence, { { "secs", 2 } }, 8000, 16000, "2 s of silence" },
        { CommandIds::generateSilence, { { "secs", inf } }, 8000, 8, "0.001 s of silence" },
        { CommandIds::generateTones, { { "hz", 30000 }, { "db", -18 }, { "secs", 1 }, { "wave", 0 } }, 44100, 44100,
          "22050 Hz sine at -18.0 dBFS" },
        { CommandIds::generateTones, { { "hz", 0.2 }, { "db", 6 }, { "secs", 1 }, { "wave", 9 } }, 44100, 44100,
          "1 Hz sawtooth at 0.0 dBFS" },
        { CommandIds::generateNoise, { { "colour", 1 }, { "db", -30 }, { "secs", 1 } }, 48000, 48000,
          "pink noise at -30.0 dBFS" },
        { CommandIds::generateNoise, { { "colour", -3 }, { "db", 4 }, { "secs", 1 } }, 48000, 48000,
          "white noise at 0.0 dBFS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto plan = EffectJobs::planGenerator (c.id, c.typed, c.rate, 2);
        EXPECT_EQ (plan.label, c.label);
        EXPECT_EQ (plan.count, c.count);
    }
}

TEST (Generators, ToneAtPlusSixIsFullScaleAndNoiseChannelsDiffer)
{
    // The +6 dB must be clamped to 0 dB before it becomes a gain, otherwise the peak would be near
    // 2.0.
    auto tonePlan = EffectJobs::planGenerator (CommandIds::generateTones, { { "hz", 1000 }, { "db", 6 }, { "secs",
                                                                            1 } }, 48000, 2);
    // At 48000 Hz a 1000 Hz cycle takes 48 samples, so this block holds 100 whole cycles and a
    // sample falls right on the crest, which allows the tight tolerance.
    juce::AudioBuffer<float> block (2, 4800);
    tonePlan.fill (block, 0);
    EXPECT_NEAR (block.getMagnitude (0, 0, 4800), 1.0f, 1e-3f);

    auto noisePlan = EffectJobs::planGenerator (CommandIds::generateNoise, { { "colour", 0 }, { "db", -20 },
                                                                             { "secs", 1 } }, 48000, 2);
    noisePlan.fill (block, 0);
    // Two independent random channels may agree on a few samples by chance, hence a limit instead
    // of zero. A copied channel would give 4800.
    int same = 0;
    for (int i = 0; i < 4800; ++i)
        same += block.getSample (0, i) == block.getSample (1, i) ? 1 : 0;
    EXPECT_LT (same, 10) << "each channel has its own generator";
}

//==============================================================================
struct StretchCase
{
    // Input is the typed map plus the length of the range in seconds; ratio, semitones and label
    // are what the plan must make of them.
    EffectValues typed;
    double seconds;
    double ratio, semitones;
    // True only for a ratio of 1 with no pitch change; a pitch shift at 100 % is still work.
    bool nothing;
    const char* label;
};

TEST (Stretch, RatioAndPitchAreClampedAndLabelled)
{
    // The ratio stays within 0.25 to 4 and the pitch stops at 24 semitones. A typed "secs" wins
    // over "len": 12 s from a 10 s range gives 1.2, although "len" says 50 %. Infinity counts as
    // 0, so as a length it ends at 0.25 and not at 4.
    const StretchCase cases[] = {
        { { { "len", 100 } }, 10, 1.0, 0.0, true, "Stretched to 100.0 %" },
        { { { "len", 10 } }, 10, 0.25, 0.0, false, "Stretched to 25.0 %" },
        { { { "len", 1000 } }, 10, 4.0, 0.0, false, "Stretched to 400.0 %" },
        { { { "len", 50 }, { "secs", 12 } }, 10, 1.2, 0.0, false, "Stretched to 120.0 %" },
        { { { "len", 100 }, { "pitch", 3 } }, 10, 1.0, 3.0, false, "Stretched to 100.0 %, pitch 3.0 semitones" },
        { { { "len", 100 }, { "pitch", 40 } }, 10, 1.0, 24.0, false, "Stretched to 100.0 %, pitch 24.0 semitones" },
        { { { "len", inf }, { "pitch", inf } }, 10, 0.25, 0.0, false, "Stretched to 25.0 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A copy that is not const, because operator[] inserts a missing "pitch" as 0, which the
        // rows without one rely on.
        auto typed = c.typed;
        const auto plan = EffectJobs::planStretch (EffectJobs::stretchRatio (typed, c.seconds), typed["pitch"]);
        EXPECT_NEAR (plan.ratio, c.ratio, 1e-9);
        EXPECT_NEAR (plan.semitones, c.semitones, 1e-9);
        EXPECT_EQ (plan.nothingToDo, c.nothing);
        EXPECT_EQ (plan.label, c.label);
    }
}

TEST (DeleteSilence, ValuesAreClamped)
{
    // The threshold is kept between -90 and -10 dB, the shortest gap is at least 20 ms, and the
    // kept part cannot be negative.
    auto low = EffectJobs::planDeleteSilence ({ { "thr", -120 }, { "min", 5 }, { "keep", -3 } });
    EXPECT_EQ (low.thresholdDb, -90.0f);
    EXPECT_EQ (low.minimumMs, 20.0);
    EXPECT_EQ (low.keptMs, 0.0);
    EXPECT_EQ (EffectJobs::planDeleteSilence ({ { "thr", -3 } }).thresholdDb, -10.0f);
    // The removed time is samples divided by rate, so 22050 at 44100 Hz reads 0:00.500. One gap
    // takes the singular.
    EXPECT_EQ (EffectJobs::deleteSilenceStatus (1, 44100, 44100.0), "Deleted silence: 1 gap shortened, 0:01.000 removed");
    EXPECT_EQ (EffectJobs::deleteSilenceStatus (3, 22050, 44100.0), "Deleted silence: 3 gaps shortened, 0:00.500 removed");
}

//==============================================================================
TEST (LoudnessReport, SilenceAndTheMinus150Edge)
{
    // -150 itself already counts as silence, -149.9 does not. NaN needs its own check because it
    // compares false with everything, so a simple "at or below -150" test would let it through.
    EXPECT_EQ (EffectJobs::formatDb (-150.0, "LUFS"), "-inf");
    EXPECT_EQ (EffectJobs::formatDb (-149.9, "LUFS"), "-149.9 LUFS");
    EXPECT_EQ (EffectJobs::formatDb (-inf, "dBTP"), "-inf");
    EXPECT_EQ (EffectJobs::formatDb (std::nan (""), "dBTP"), "-inf");

    // A default-constructed result must mean silence, so a measurement that finds nothing can be
    // reported as it is.
    const fx::Loudness silence;
    EXPECT_EQ (EffectJobs::loudnessReport (silence, false, 44100, 44100.0),
               "Whole file, 0:01.000\n\n"
               "Integrated loudness:  -inf\n"
               "Short-term max (3 s):  -inf\n"
               "Momentary max (400 ms):  -inf\n"
               "Loudness range:  0.0 LU\n"
               "True peak:  -inf\n"
               "Sample peak:  -inf\n\n"
               "ITU-R BS.1770-4 / EBU R128 (gated).");
    EXPECT_EQ (EffectJobs::loudnessStatus (silence), "Integrated -inf, true peak -inf");

    fx::Loudness measured;
    measured.integratedLufs = -149.9;
    // Reported as -1.0, since the status rounds to one decimal.
    measured.truePeakDbtp = -1.04;
    EXPECT_TRUE (EffectJobs::loudnessReport (measured, true, 22050, 44100.0).startsWith ("Selection, 0:00.500\n"));
    EXPECT_EQ (EffectJobs::loudnessStatus (measured), "Integrated -149.9 LUFS, true peak -1.0 dBTP");
}

//==============================================================================
TEST (ConvertSampleType, DialogAndTarget)
{
    // The defaults are list positions, not rates: 48000 Hz is entry 6, and one channel is entry 0.
    auto unknown = EffectJobs::convertDialog (12345.0, 1);
    EXPECT_EQ (unknown.params[0].defaultValue, 0.0) << "a rate not in the list preselects 8000";
    EXPECT_EQ (unknown.params[1].defaultValue, 0.0);
    EXPECT_EQ (EffectJobs::convertDialog (48000.0, 2).params[0].defaultValue, 6.0);

    double rate = 0;
    int channels = 0;
    // Goes from list positions back to real values. Position 2 is 16000 Hz. The channel count is
    // the position plus one, held to 1 or 2, so -1 from a list with nothing selected becomes 1.
    // Rate position 99 ends at the last entry, 96000.
    EffectJobs::convertTarget ({ { "rate", 2 }, { "ch", -1 } }, rate, channels);
    EXPECT_EQ (rate, 16000.0);
    EXPECT_EQ (channels, 1) << "an empty channel list still gives one channel";
    EffectJobs::convertTarget ({ { "rate", 99 }, { "ch", 5 } }, rate, channels);
    EXPECT_EQ (rate, 96000.0);
    EXPECT_EQ (channels, 2);
}
