// Clean Up Speech through our deep-filter stand-in, which takes noise out
// with the editor's own noise reduction and can play every way the real
// program can go wrong.
#include "autoedit/SpeechCleanUp.h"
#include "document/TempFolder.h"
#include "support/CapturedLog.h"
#include "support/DeepFilterStandIn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const double rate = 48000.0;

/** Half-second tones with half-second gaps, and hiss everywhere. */
juce::AudioBuffer<float> speechAndHiss (int channels, double seconds)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    juce::Random random (9);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The tone sounds in the first half of each whole second, so t = 1.2 is voice and t =
            // 1.7 is hiss alone. Channel c has its own pitch, 200, 250 and 300 Hz for the first
            // three, so the channels differ in more than their hiss.
            const double t = i / rate;
            const float voice = std::fmod (t, 1.0) < 0.5 ? 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (200.0 + 50 * c) * t) : 0.0f;
            buffer.setSample (c, i, voice + 0.01f * (2.0f * random.nextFloat() - 1.0f));
        }
    return buffer;
}

/** The level in dB of one channel over the middle of every gap. */
double gapDb (const juce::AudioBuffer<float>& buffer, int channel)
{
    double sum = 0.0;
    int n = 0;
    // Each window runs from 0.6 to 0.9 s into a second, 0.1 s clear of the tone on both sides, so
    // that smearing at its edges doesn't count as noise. A 4 s buffer gives four windows. One of
    // 0.9 s or less gives none, and n would stay 0.
    for (double gap = 0.6; gap + 0.3 < buffer.getNumSamples() / rate; gap += 1.0)
        for (int i = (int) (gap * rate); i < (int) ((gap + 0.3) * rate); ++i, ++n)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    // The tiny addend keeps the logarithm finite: complete silence reads -200 dB. The untouched
    // hiss, spread evenly over ±0.01, reads about -45 dB.
    return 10.0 * std::log10 (sum / n + 1e-20);
}

int workFoldersLeft()
{
    return tempAudioFolder().findChildFiles (juce::File::findDirectories, false, "clean-*").size();
}

// Compares bit for bit, so even a change of rounding counts as a difference.
bool same (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return a.getNumSamples() == b.getNumSamples();
}
} // namespace

TEST (DeepFilterStandIn, TakesTheHissOutOfTheGapsAndKeepsTheLength)
{
    // Three channels go beyond mono and stereo, so each channel has to be cleaned by itself and
    // put back in its place.
    for (const int channels : { 1, 2, 3 })
    {
        DeepFilterStandIn standIn;
        auto buffer = speechAndHiss (channels, 4.0);
        const auto before = buffer;
        juce::String error;
        ASSERT_TRUE (autoedit::cleanUpSpeech (buffer, rate, 100.0f, error)) << channels << ": " << error;
        EXPECT_EQ (buffer.getNumSamples(), before.getNumSamples());
        // 10 dB is a tenth of the power: the gaps must fall from about -45 dB to below -55 dB.
        for (int c = 0; c < channels; ++c)
            EXPECT_LT (gapDb (buffer, c), gapDb (before, c) - 10.0) << channels << " channels, channel " << c;
        EXPECT_EQ (workFoldersLeft(), 0);
    }
}

TEST (DeepFilterStandIn, IsGivenTheLimitAsTheProgramWantsIt)
{
    // A whole number goes out without a decimal part, and a fraction keeps its own.
    for (const auto& [limit, text] : { std::pair<float, const char*> { 100.0f, "100" }, { 12.5f, "12.5" } })
    {
        DeepFilterStandIn standIn;
        const auto record = wavelot::test::makeScratchSubfolder ("record").getChildFile ("arguments.txt");
        wavelot::test::ScopedEnv recording ("WAVELOT_STANDIN_RECORD", record.getFullPathName());
        auto buffer = speechAndHiss (1, 1.0);
        juce::String error;
        ASSERT_TRUE (autoedit::cleanUpSpeech (buffer, rate, limit, error)) << error;

        // The record holds one argument to a line, starting with the program itself. Trimming the
        // end keeps a last line break from counting as one more.
        const auto args = juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
        ASSERT_EQ (args.size(), 8) << args.joinIntoString ("|");
        // Only the file names are compared here and below, as the folders they lie in are
        // temporary.
        EXPECT_EQ (juce::File (args[0]).getFileName(), "deep-filter");
        EXPECT_EQ (args[1], "-D");
        EXPECT_EQ (args[2], "-a");
        EXPECT_EQ (args[3], text);
        EXPECT_EQ (args[4], "-o");
        EXPECT_EQ (juce::File (args[5]).getFileName(), "out");
        EXPECT_EQ (juce::File (args[6]).getFileName(), "speech.wav");
        EXPECT_EQ (args[7], "--");
    }
}

TEST (DeepFilterStandIn, EveryFaultLeavesTheBufferAndNoWorkFolder)
{
    const juce::String failed = "The speech clean-up didn't work. Help > Show Log Folder has the details.";
    struct Case { const char* fault; juce::String logStart; };
    // The user sees one message for all of these, and only the log tells them apart. An exit code
    // of 0 without an output file is still a failure. The crash entry stops at the bracket,
    // leaving its code open. The short output has 48000 samples where 2 s at 48000 Hz need 96000.
    const Case cases[] = {
        { "exit1", "Clean Up Speech: deep-filter failed (1): deep-filter stand-in: cleaning speech.wav" },
        { "nooutput", "Clean Up Speech: deep-filter failed (0): deep-filter stand-in: cleaning speech.wav" },
        { "crash", "Clean Up Speech: deep-filter failed (" },
        { "short", "Clean Up Speech: deep-filter's output is too short (48000 samples for 96000)" },
    };
    for (const auto& c : cases)
    {
        DeepFilterStandIn standIn (c.fault);
        wavelot::test::CapturedLog log;
        auto buffer = speechAndHiss (2, 2.0);
        const auto before = buffer;
        juce::String error;
        EXPECT_FALSE (autoedit::cleanUpSpeech (buffer, rate, 18.0f, error)) << c.fault;
        EXPECT_EQ (error, failed) << c.fault;
        EXPECT_TRUE (same (buffer, before)) << c.fault;
        EXPECT_EQ (workFoldersLeft(), 0) << c.fault;
        ASSERT_FALSE (log.lines.isEmpty()) << c.fault;
        // Only the last line logged is checked, and only its start, so more detail may follow it.
        EXPECT_TRUE (log.lines[log.lines.size() - 1].startsWith (c.logStart)) << c.fault << ": " << log.lines.joinIntoString ("\n");
    }

    // A hang is stopped by the cancel that its first output line lets through.
    DeepFilterStandIn standIn ("hang");
    auto buffer = speechAndHiss (1, 1.0);
    const auto before = buffer;
    // A cancel is no failure: the call returns false but must leave this text alone, where even
    // clearing it would show.
    juce::String error = "untouched";
    // The callback refuses only the progress value 0.5, which a float holds exactly, and its false
    // is what cancels the run.
    EXPECT_FALSE (autoedit::cleanUpSpeech (buffer, rate, 18.0f, error, [] (float f) { return f != 0.5f; }));
    EXPECT_EQ (error, "untouched");
    EXPECT_TRUE (same (buffer, before));
    EXPECT_EQ (workFoldersLeft(), 0);
}
