// DeClip on speech from two synthesizers: a limited voice that never
// clipped is left alone, a clipped one is rebuilt towards what it was, also
// when the clipping was dithered, turned down or given noise afterwards.
#include "fx/ClipTop.h"
#include "fx/Compressor.h"
#include "fx/DeClip.h"
#include "platform/ChildProcessRunner.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <random>

namespace
{
constexpr double rate = 44100.0;
const char* const sentence = "Good evening, this is the late news. The council met today to discuss the new bridge.";

/** The sentence spoken by a synthesizer (its command with the output file
    last), at 44.1 kHz mono with its peak at -1 dBFS; empty when it fails. */
juce::AudioBuffer<float> speak (juce::StringArray command, const juce::String& name)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("declip-speech");
    const auto spoken = folder.getChildFile (name + ".wav");
    const auto converted = folder.getChildFile (name + "-44.wav");
    command.add (spoken.getFullPathName());

    platform::ChildProcessRunner runner;
    juce::String error;
    const auto ignore = [] (const juce::String&) {};
    const auto goOn = [] { return true; };
    if (! runner.run (command, ignore, goOn, error)
        || ! runner.run ({ "sox", spoken.getFullPathName(), "-r", "44100", "-c", "1", "-b", "32", "-e", "floating-point",
                           converted.getFullPathName(), "norm", "-1" }, ignore, goOn, error))
    {
        ADD_FAILURE() << command.joinIntoString (" ") << ": " << error;
        return {};
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (converted.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> speech (1, (int) reader->lengthInSamples);
    reader->read (&speech, 0, speech.getNumSamples(), 0, true, false);
    return speech;
}

struct Voice
{
    const char* name;
    juce::StringArray command;
};

std::vector<Voice> voices()
{
    return {
        { "espeak-ng", { "espeak-ng", "-v", "en-us", sentence, "-w" } },
        { "espeak-ng female", { "espeak-ng", "-v", "en-us+f3", sentence, "-w" } },
        { "flite", { "flite", "-voice", "slt", "-t", sentence, "-o" } },
    };
}

/** The mono buffer through sox with the given effects, written to 16 bits (the same noise on every run); empty when it fails. */
juce::AudioBuffer<float> soxTo16Bits (const juce::AudioBuffer<float>& audio, const juce::StringArray& effects)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("declip-sox");
    const auto in = folder.getChildFile ("in.wav"), out = folder.getChildFile ("out.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (in.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    platform::ChildProcessRunner runner;
    juce::String error;
    juce::StringArray command { "sox", "-R", in.getFullPathName(), "-b", "16", out.getFullPathName() };
    command.addArray (effects);
    if (! runner.run (command, [] (const juce::String&) {}, [] { return true; }, error))
    {
        ADD_FAILURE() << command.joinIntoString (" ") << ": " << error;
        return {};
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> result (1, (int) reader->lengthInSamples);
    reader->read (&result, 0, result.getNumSamples(), 0, true, false);
    return result;
}

/** Each sample through f, with noise from a fixed seed. */
juce::AudioBuffer<float> eachSample (juce::AudioBuffer<float> audio, const std::function<float (float, std::mt19937&)>& f)
{
    std::mt19937 random (17);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, f (audio.getSample (0, i), random));
    return audio;
}

float to16Bits (float x)
{
    return juce::jlimit (-32768.0f, 32767.0f, std::round (x * 32768.0f)) / 32768.0f;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (0, i) != b.getSample (0, i))
            return false;
    return true;
}
} // namespace

TEST (DeClipSpeech, ALimitedVoiceIsNotClippedAndComesOutUnchanged)
{
    for (const auto& voice : voices())
    {
        SCOPED_TRACE (voice.name);
        auto limited = speak (voice.command, voice.name);
        ASSERT_GT (limited.getNumSamples(), 0);

        // 12 dB into a -1 dBFS limiter: its crests press against the ceiling
        // all along, smooth and never flat.
        limited.applyGain (4.0f);
        fx::limit (limited, rate, -1.0f, 50.0f);
        const auto before = limited;

        EXPECT_TRUE (fx::findClips (limited.getReadPointer (0), limited.getNumSamples()).empty());
        EXPECT_EQ (fx::deClip (limited, rate), 0);
        EXPECT_TRUE (sameSamples (limited, before));
    }
}

TEST (DeClipSpeech, AClippedVoiceIsRebuiltTowardsWhatWasCutOff)
{
    for (const auto& voice : voices())
    {
        SCOPED_TRACE (voice.name);
        auto original = speak (voice.command, voice.name);
        ASSERT_GT (original.getNumSamples(), 0);

        // Twice too loud into a 16-bit file: every crest above full scale is flat.
        original.applyGain (2.0f);
        auto clipped = original;
        for (int i = 0; i < clipped.getNumSamples(); ++i)
            clipped.setSample (0, i, std::round (juce::jlimit (-1.0f, 1.0f, clipped.getSample (0, i)) * 32767.0f) / 32767.0f);

        // The rebuild alone, before the gain that brings it under the ceiling.
        auto rebuilt = clipped;
        auto* x = rebuilt.getWritePointer (0);
        const int n = rebuilt.getNumSamples();
        const auto runs = fx::findClips (x, n);
        ASSERT_GE (runs.size(), 20u);
        std::vector<bool> marks ((size_t) n, false);
        for (const auto& run : runs)
            for (auto i = run.start; i < run.end; ++i)
                marks[(size_t) i] = true;
        const auto peak = fx::channelPeak (x, n);
        int count = 0;
        for (const auto& run : runs)
            count += fx::rebuildClip (x, n, run, marks, peak) ? 1 : 0;

        double missingBefore = 0.0, missingAfter = 0.0;
        int cutOff = 0, inRuns = 0;
        for (int i = 0; i < n; ++i)
            if (std::abs (original.getSample (0, i)) > 1.0f)
            {
                ++cutOff;
                inRuns += marks[(size_t) i] ? 1 : 0;
                missingBefore += juce::square (original.getSample (0, i) - clipped.getSample (0, i));
                missingAfter += juce::square (original.getSample (0, i) - rebuilt.getSample (0, i));
            }
        EXPECT_GE (inRuns, cutOff * 95 / 100) << "nearly every clipped sample lies in a run";
        EXPECT_GT (count, 0);
        EXPECT_LT (missingAfter, 0.8 * missingBefore) << "the rebuilt crests come closer to what was cut off";

        // The whole repair counts the same runs and ends under the ceiling.
        auto repaired = clipped;
        EXPECT_EQ (fx::deClip (repaired, rate), count);
        EXPECT_LE (repaired.getMagnitude (0, 0, n), fx::getDeClipCeiling());
    }
}

TEST (DeClipSpeech, ClippingDitheredTurnedDownOrUnderNoiseIsStillRebuilt)
{
    // Calls are clipped on the way to the station, and what arrives has been
    // through more: its flat tops now scatter by a few 16-bit steps or by the
    // noise laid over them. Each case clips the voice at -3 dBFS (its peak at
    // 0 dBFS), then does that.
    const auto clipLevel = juce::Decibels::decibelsToGain (-3.0f);
    const auto tpdf = [] (float x, std::mt19937& random)
    {
        std::uniform_real_distribution<float> half (-0.5f, 0.5f);
        return to16Bits (x + (half (random) + half (random)) / 32768.0f);
    };

    struct After
    {
        const char* name;
        std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>&)> apply;
        // Of the error the repair takes from exact flat tops (the first case), at
        // least. Noise-shaped dither scatters the tops by more than the slope
        // test lets through on some crests: there it need only be found.
        double leastShare;
    };

    const After afters[] = {
        { "16 bits, flat tops exact",
          [] (const juce::AudioBuffer<float>& a) { return eachSample (a, [] (float x, std::mt19937&) { return to16Bits (x); }); },
          1.0 },
        { "16 bits with TPDF dither", [&] (const juce::AudioBuffer<float>& a) { return eachSample (a, tpdf); }, 0.8 },
        { "16 bits with sox's noise-shaped dither", [] (const juce::AudioBuffer<float>& a) { return soxTo16Bits (a, { "dither", "-s" }); }, 0.03 },
        { "clipped at full scale in 16 bits, turned down and dithered",
          [&] (const juce::AudioBuffer<float>& a)
          {
              return eachSample (a, [&] (float x, std::mt19937& random)
                                 { return tpdf (clipLevel * to16Bits (juce::jlimit (-1.0f, 1.0f, x / clipLevel)), random); });
          },
          0.8 },
        { "noise at -90 dBFS in 16 bits",
          [] (const juce::AudioBuffer<float>& a)
          {
              return eachSample (a, [] (float x, std::mt19937& random)
                                 { return to16Bits (x + std::normal_distribution<float> (0.0f, 3.16e-5f) (random)); });
          },
          0.8 },
        { "noise at -80 dBFS in 16 bits",
          [] (const juce::AudioBuffer<float>& a)
          {
              return eachSample (a, [] (float x, std::mt19937& random)
                                 { return to16Bits (x + std::normal_distribution<float> (0.0f, 1.0e-4f) (random)); });
          },
          0.6 },
    };

    for (const auto& voice : voices())
    {
        auto original = speak (voice.command, voice.name);
        ASSERT_GT (original.getNumSamples(), 0);
        original.applyGain (0.999f / original.getMagnitude (0, 0, original.getNumSamples()));
        auto clipped = original;
        for (int i = 0; i < clipped.getNumSamples(); ++i)
            clipped.setSample (0, i, juce::jlimit (-clipLevel, clipLevel, clipped.getSample (0, i)));

        double exactDb = 0.0;
        for (const auto& after : afters)
        {
            SCOPED_TRACE (juce::String (voice.name) + ", " + after.name);
            const auto damaged = after.apply (clipped);
            ASSERT_EQ (damaged.getNumSamples(), original.getNumSamples());
            auto repaired = damaged;
            EXPECT_GT (fx::deClip (repaired, rate), 0);

            double before = 0.0, afterRepair = 0.0;
            for (int i = 0; i < original.getNumSamples(); ++i)
                if (std::abs (original.getSample (0, i)) > clipLevel)
                {
                    before += juce::square (original.getSample (0, i) - damaged.getSample (0, i));
                    afterRepair += juce::square (original.getSample (0, i) - repaired.getSample (0, i));
                }
            const auto db = 10.0 * std::log10 (before / afterRepair);
            if (&after == afters)
            {
                exactDb = db;
                EXPECT_GT (exactDb, 0.5);
            }
            EXPECT_GE (db, after.leastShare * exactDb);
        }
    }
}

TEST (DeClipSpeech, ClippingUnderNoiseAtMinus60DbfsIsMeasuredWithinTheCapAndLeftNoWorse)
{
    // Noise at -60 dBFS scatters the flat tops of clipping at -6 dBFS by
    // more than 0.1 dB: the spread measured at the top is held to that, so
    // the level stays near the tops and the slope test near what a clipped
    // crest shows, and what is rebuilt comes out no further from the voice.
    const auto clipLevel = juce::Decibels::decibelsToGain (-6.0f);
    int rebuilt = 0;

    for (const auto& voice : voices())
    {
        SCOPED_TRACE (voice.name);
        auto original = speak (voice.command, voice.name);
        ASSERT_GT (original.getNumSamples(), 0);
        original.applyGain (0.999f / original.getMagnitude (0, 0, original.getNumSamples()));
        const auto damaged = eachSample (original, [clipLevel] (float x, std::mt19937& random)
                                         { return to16Bits (juce::jlimit (-clipLevel, clipLevel, x) + std::normal_distribution<float> (0.0f, 1.0e-3f) (random)); });

        fx::ClipTop top;
        top.add (damaged.getReadPointer (0), damaged.getNumSamples());
        EXPECT_FLOAT_EQ (top.getTolerance(), (1.0f - 0.9886f) * top.getPeak());

        auto repaired = damaged;
        rebuilt += fx::deClip (repaired, rate);

        double cutBefore = 0.0, cutAfter = 0.0, wholeBefore = 0.0, wholeAfter = 0.0;
        for (int i = 0; i < original.getNumSamples(); ++i)
        {
            const auto before = juce::square ((double) original.getSample (0, i) - damaged.getSample (0, i));
            const auto after = juce::square ((double) original.getSample (0, i) - repaired.getSample (0, i));
            wholeBefore += before;
            wholeAfter += after;
            if (std::abs (original.getSample (0, i)) > clipLevel)
            {
                cutBefore += before;
                cutAfter += after;
            }
        }
        EXPECT_LE (cutAfter, cutBefore);
        EXPECT_LE (wholeAfter, wholeBefore);
    }
    EXPECT_GT (rebuilt, 0);
}
