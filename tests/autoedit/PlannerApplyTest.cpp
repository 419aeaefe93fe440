/*
 * Takes a plan from analysis to edited audio and back: synthetic audio is loaded into a document,
 * an analysis covering all but its first second is filled in by hand, and the planned cuts become
 * removals and level edits that are applied, checked sample by sample and undone. Word times are
 * seconds from the selection start, but the ranges given to the document are samples from the file
 * start, so the lead-in second exposes a lost offset.
 */
#include "autoedit/CutList.h"
#include "autoedit/CutPlanner.h"
#include "autoedit/LevelEnvelope.h"
#include "autoedit/WordListAnalysis.h"
#include "document/AudioDocument.h"
#include "document/StoreWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 16000.0;
constexpr juce::int64 rangeStart = 16000; // the selection starts 1 s in

struct Spoken
{
    const char* text;
    double start, end; // seconds from the selection start
};

// The gaps shape the plan: 3.1 to 5.0 is the one long silence, while the gap from 1.7 to 2.6 has
// the breath in it.
const Spoken script[] = { { "Morning", 0.5, 1.0 }, { "folks", 1.2, 1.7 },   { "today", 2.6, 3.1 },
                          { "fucking", 5.0, 5.5 }, { "great", 5.7, 6.2 },   { "weather", 6.4, 6.9 } };

/** 8.2 s of audio: a second of other material before the selection, then
    words as 300 Hz tones at 0.5, a breath of noise at 0.02 RMS between 2.0 and 2.3 s,
    and silence elsewhere, among it a 1.9 s pause. */
juce::AudioBuffer<float> makeCall()
{
    juce::AudioBuffer<float> audio (1, (int) (8.2 * rate));
    audio.clear();
    auto* x = audio.getWritePointer (0);
    const auto tone = [&] (double from, double to, float amplitude, double frequency)
    {
        for (auto i = (int) (from * rate); i < (int) (to * rate); ++i)
            x[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
    };
    tone (0.0, 1.0, 0.2f, 440.0); // before the selection: must stay as it is
    for (auto& w : script)
        tone (1.0 + w.start, 1.0 + w.end, 0.5f, 300.0);
    // The fixed seed repeats the same noise on every run. Uniform noise has an RMS of its peak
    // over the square root of 3, so 0.035 gives about 0.020, or -34 dB: above quietDb, yet far
    // below the words.
    juce::Random breath (7); // breathed noise, with no pitch
    for (auto i = (int) (3.0 * rate); i < (int) (3.3 * rate); ++i)
        x[i] = 0.035f * (2.0f * breath.nextFloat() - 1.0f);
    return audio;
}

autoedit::Analysis analyse (const AudioDocument& doc)
{
    autoedit::Analysis a;
    a.audio = doc.getLayout();
    a.rate = rate;
    a.channels = 1;
    a.start = rangeStart;
    a.length = doc.getLength() - rangeStart;
    for (auto& w : script)
    {
        autoedit::Word word;
        word.text = w.text;
        word.norm = autoedit::normaliseWord (word.text);
        word.start = w.start;
        word.end = w.end;
        a.words.push_back (word);
    }
    // The envelope is measured from the analysis itself, so its audio, rate, start and length must
    // be set first. The 1e-6 floor avoids the logarithm of zero, and the outer limit raises the
    // resulting -120 dB to -100, which equals roomDb.
    for (auto rms : autoedit::levelEnvelope (a, 0.0, (double) a.length / rate))
        a.level.push_back (std::max (-100.0f, 20.0f * std::log10 (std::max (rms, 1.0e-6f))));
    // A sine of amplitude 0.5 has an RMS of 0.354, which is -9 dB.
    a.speechDb = -9.0f;
    a.quietDb = -40.0f;
    a.roomDb = -100.0f;
    a.singleVoice = 1;
    return a;
}

std::vector<float> samplesOf (const AudioDocument& doc)
{
    std::vector<float> s ((size_t) doc.getLength());
    doc.getLayout()->read (0, 0, (int) s.size(), s.data());
    return s;
}
} // namespace

TEST (PlannerApply, APlanAppliedToASelectionCutsTurnsDownAndBleepsAsOneUndoStep)
{
    AudioDocument doc;
    doc.loadStore (storeFromBuffer (makeCall()), rate, 16, juce::File(), false);
    const auto before = samplesOf (doc);
    const auto analysis = analyse (doc);

    const auto cuts = autoedit::planCuts (analysis, 1, 1, autoedit::selfTestPlanOptions());
    juce::StringArray kinds;
    for (auto& c : cuts)
        kinds.add (autoedit::cutKindName (c.kind, false));
    ASSERT_EQ (kinds.joinIntoString (", "), "Breath, Pause, Swearing");

    const auto removals = autoedit::removalRanges (analysis, cuts);
    const auto edits = autoedit::levelEdits (analysis, cuts);
    // The pause is the one removal; the breath and the swearing keep their length and become level
    // edits.
    ASSERT_EQ (removals.size(), 1u);
    ASSERT_EQ (edits.size(), 2u);
    EXPECT_GT (removals[0].first, rangeStart + (juce::int64) (3.1 * rate));
    EXPECT_LT (removals[0].second, rangeStart + (juce::int64) (5.0 * rate));
    const auto& breath = edits[0];
    const auto& bleep = edits[1];
    EXPECT_FLOAT_EQ (breath.gainDb, -15.0f);
    EXPECT_TRUE (bleep.bleep);
    // The word starts at sample 96000 of the file, and a 20 ms margin of 320 samples brings the
    // bleep forward to 95680.
    EXPECT_EQ (bleep.start, rangeStart + 5.0 * rate - 0.02 * rate);
    EXPECT_EQ (bleep.end, rangeStart + 5.5 * rate + 0.02 * rate);

    juce::String error;
    ASSERT_TRUE (doc.applyAutoEdit (edits, removals, error)) << error;
    const auto removed = removals[0].second - removals[0].first;
    ASSERT_EQ (doc.getLength(), (juce::int64) before.size() - removed);
    const auto after = samplesOf (doc);

    // Where a sample of the old audio is now.
    const auto moved = [&] (juce::int64 i) { return i >= removals[0].second ? i - removed : i; };
    const auto ramp = (juce::int64) (rate * 0.01);

    // The bleep holds the tone (after its fade in and before its fade out).
    const float amplitude = std::pow (10.0f, -0.75f);
    // 6283.1855 is 2 pi times 1000, so a 1 kHz tone at -15 dB is expected, its phase counted from
    // the bleep's start before the pause was removed.
    for (auto i = bleep.start + ramp; i < bleep.end - ramp; ++i)
        ASSERT_NEAR (after[(size_t) moved (i)], amplitude * std::sin ((float) (i - bleep.start) * 6283.1855f / (float) rate),
                     1.0e-3f)
            << i;

    // The breath is 15 dB lower.
    double oldEnergy = 0.0, newEnergy = 0.0;
    for (auto i = breath.start + ramp; i < breath.end - ramp; ++i)
    {
        oldEnergy += before[(size_t) i] * before[(size_t) i];
        newEnergy += after[(size_t) moved (i)] * after[(size_t) moved (i)];
    }
    EXPECT_NEAR (10.0 * std::log10 (newEnergy / oldEnergy), -15.0, 0.05);

    // Everything else is as it was.
    for (juce::int64 i = 0; i < (juce::int64) before.size(); ++i)
    {
        // Removed samples have no place in the new audio, so they must be skipped before moved is
        // used on them.
        const bool edited = (i >= removals[0].first && i < removals[0].second) || (i >= breath.start && i < breath.end)
                            || (i >= bleep.start && i < bleep.end);
        if (! edited)
        {
            ASSERT_EQ (after[(size_t) moved (i)], before[(size_t) i]) << i;
        }
    }

    doc.undo();
    // Comparing whole vectors checks the restored length as well as the samples.
    EXPECT_EQ (samplesOf (doc), before);
}
