/*
 * Holds the parts of the effect commands that need no window or document: dialog descriptions,
 * turning typed values into limited plans, status and report texts, and the block loops that write
 * new stores. The plan functions clamp out-of-range input instead of rejecting it, and their
 * labels show the values really used. generateStore and convertLayout work block by block through
 * a StoreWriter and return null when a write fails or progress asks them to stop.
 */
#include "effects/EffectJobs.h"

#include "document/LayoutConverter.h"
#include "document/StoreWriter.h"
#include "dsp/SampleSource.h"
#include "dsp/StreamResampler.h"
#include "ui/TimeRuler.h"
#include "fx/Generators.h"
#include "ui/CommandIds.h"

#include <cmath>
#include <memory>

namespace EffectJobs
{
using EffectActions::finite;
using EffectActions::plainNumber;

namespace
{
// A name's position is the value the dialog gives back and the number passed to the generator, so
// reordering a list changes which sound is made.
const juce::StringArray waveforms { "Sine", "Square", "Triangle", "Sawtooth" };
const juce::StringArray colours { "White", "Pink", "Brown" };

/** A duration as the generators take it: 0.001 s to one hour. */
double clampDuration (double seconds)
{
    // Limits instead of refusing: 0 becomes 0.001 s and 5000 becomes 3600 s.
    return juce::jlimit (0.001, 3600.0, finite (seconds));
}

/** Three decimals with the trailing zeros (and a bare point) taken off: 1.5, 2, 0.001. */
juce::String shortSeconds (double seconds)
{
    auto text = juce::String (seconds, 3);
    // Trimming only after a point protects whole numbers, as "10" would otherwise become "1". With
    // one, "2.000" loses its zeros and then the point, giving "2".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}
} // namespace

//==============================================================================
EffectActions::Dialog generatorDialog (int id)
{
    switch (id)
    {
        case CommandIds::generateSilence: return { "Generate Silence", { { "secs", "Duration (seconds)", 1.0, {} } } };
        case CommandIds::generateTones: return { "Generate Tones", { { "hz", "Frequency (Hz)", 1000.0, {} }, { "db",
                                                 "Level (dBFS)", -18.0, {} },
                                               { "secs", "Duration (seconds)", 1.0, {} }, { "wave", "Waveform", 0.0, waveforms } } };
        case CommandIds::generateNoise: return { "Generate Noise", { { "colour", "Colour", 1.0, colours }, { "db",
                                                 "Level (dBFS RMS)", -30.0, {} },
                                               { "secs", "Duration (seconds)", 1.0, {} } } };
        // The empty title tells the caller that the id is not a generator.
        default: return {};
    }
}

// Turns the dialog's values into a sample count, a label and a fill function, and records in used
// the values after limiting. The map is taken by value because operator[] adds missing keys, which
// then read as 0.
GeneratorPlan planGenerator (int id, EffectValues values, double rate, int channels)
{
    GeneratorPlan p;
    const auto seconds = clampDuration (values["secs"]);
    // Samples per channel: 1.5 s at 44100 Hz gives 66150.
    p.count = (juce::int64) std::llround (seconds * rate);
    p.used["secs"] = seconds;

    switch (id)
    {
        case CommandIds::generateSilence:
            p.label = shortSeconds (seconds) + " s of silence";
            p.fill = [] (juce::AudioBuffer<float>& block, juce::int64) { block.clear(); };
            break;

        case CommandIds::generateTones:
        {
            const auto typed = finite (values["hz"]);
            // Kept between 1 Hz and half the sample rate, above which a tone cannot be
            // represented. At 44100 Hz, a typed 30000 becomes 22050.
            const auto frequency = typed < 1.0 ? 1.0 : std::min (typed, rate / 2.0);
            const auto level = std::min (0.0, finite (values["db"]));
            // A list with nothing selected gives -1, which becomes 0, the sine.
            const int wave = juce::jlimit (0, 3, (int) finite (values["wave"]));
            p.used["hz"] = frequency;
            p.used["db"] = level;
            p.used["wave"] = wave;
            p.label = plainNumber (frequency) + " Hz " + waveforms[wave].toLowerCase() + " at " + juce::String (level, 1) + " dBFS";
            // first is the block's position in the whole tone, which lets the waveform carry on
            // across block borders instead of restarting in each.
            p.fill = [rate, frequency, level, wave] (juce::AudioBuffer<float>& block, juce::int64 first)
            {
                for (int c = 0; c < block.getNumChannels(); ++c)
                    fx::generateTone (block.getWritePointer (c), block.getNumSamples(), first, rate, frequency, (float) level, wave);
            };
            break;
        }

        case CommandIds::generateNoise:
        {
            const int colour = juce::jlimit (0, 2, (int) finite (values["colour"]));
            const auto level = std::min (0.0, finite (values["db"]));
            p.used["colour"] = colour;
            p.used["db"] = level;
            p.label = colours[colour].toLowerCase() + " noise at " + juce::String (level, 1) + " dBFS";

            // One generator per channel, each with its own random seed, so the channels differ.
            auto generators = std::make_shared<std::vector<fx::NoiseGen>> ((size_t) juce::jmax (1, channels));
            for (auto& g : *generators)
            {
                g.colour = colour;
                // Turns decibels into a linear level: -20 gives 0.1. At -100 or below, the target
                // is exactly 0.
                g.targetRms = level <= -100.0 ? 0.0f : (float) std::pow (10.0, level / 20.0);
            }

            // The generators live in a shared_ptr, so copies of this function go on with the same
            // ones from block to block.
            p.fill = [generators] (juce::AudioBuffer<float>& block, juce::int64)
            {
                // A block with more channels than were planned uses the last generator for the
                // extra ones, keeping the index in range.
                for (int c = 0; c < block.getNumChannels(); ++c)
                    (*generators)[(size_t) std::min (c, (int) generators->size() - 1)].fill (block.getWritePointer (c), block.getNumSamples());
            };
            break;
        }

        default:
            return {};
    }

    return p;
}

SampleStorePtr generateStore (juce::int64 count, int channels, const FillFn& fill, const EffectProgress& progress)
{
    StoreWriter writer (channels);
    juce::AudioBuffer<float> block (writer.getNumChannels(), generatorBlock);

    for (juce::int64 start = 0; start < count; start += generatorBlock)
    {
        const int n = (int) std::min<juce::int64> (generatorBlock, count - start);
        // Shrinks the last block without allocating again. The old content is not cleared, so fill
        // has to write every sample.
        block.setSize (block.getNumChannels(), n, false, false, true);
        fill (block, start);

        // A failed write gives null, just as a stop does below. The caller has to know from
        // elsewhere which it was.
        if (! writer.appendBuffer (block, 0, n))
            return nullptr;

        // Reports the share done including this block, so the last call passes 1. Without a
        // progress function the loop runs to its end.
        if (progress && ! progress ((float) ((double) (start + n) / (double) count)))
            return nullptr;
    }

    return writer.finish();
}

//==============================================================================
double stretchRatio (EffectValues values, double currentSeconds)
{
    const auto seconds = finite (values["secs"]);
    // A typed target length wins over the percentage. For 20 s of audio, 30 seconds gives 1.5, and
    // so does 150 percent with the seconds left at 0. The lower bound avoids dividing by zero on
    // an empty range.
    if (seconds > 0.0)
        return seconds / std::max (currentSeconds, 1e-6);

    return finite (values["len"]) / 100.0;
}

StretchPlan planStretch (double ratio, double semitones)
{
    StretchPlan p;
    p.ratio = juce::jlimit (0.25, 4.0, finite (ratio));
    p.semitones = juce::jlimit (-24.0, 24.0, finite (semitones));
    // Smaller shifts count as none, both for skipping the work and for the label.
    const bool pitched = std::abs (p.semitones) >= 0.001;
    // Judged after limiting and only when both parts are idle: a ratio of 1 with a shift of 2
    // semitones still runs.
    p.nothingToDo = std::abs (p.ratio - 1.0) < 1e-4 && ! pitched;
    p.label = "Stretched to " + juce::String (p.ratio * 100.0, 1) + " %";
    if (pitched)
        p.label << ", pitch " << juce::String (p.semitones, 1) << " semitones";
    return p;
}

//==============================================================================
SilencePlan planDeleteSilence (EffectValues values)
{
    SilencePlan p;
    // The threshold stays between -90 and -10 dB: a typed 0 becomes -10. The two durations below
    // have only a lower limit.
    p.thresholdDb = (float) juce::jlimit (-90.0, -10.0, finite (values["thr"]));
    p.minimumMs = std::max (20.0, finite (values["min"]));
    p.keptMs = std::max (0.0, finite (values["keep"]));
    return p;
}

juce::String deleteSilenceStatus (int gaps, juce::int64 removed, double rate)
{
    return "Deleted silence: " + juce::String (gaps) + " gap" + (gaps == 1 ? "" : "s") + " shortened, "
         + formatTime (removed, rate) + " removed";
}

//==============================================================================
juce::String formatDb (double value, const juce::String& unit)
{
    // Infinite or undefined values, and anything at or below -150, read as "-inf" without a unit.
    if (std::isfinite (value) && value > -150.0)
        return juce::String (value, 1) + " " + unit;

    return "-inf";
}

juce::String loudnessReport (const fx::Loudness& l, bool selection, juce::int64 count, double rate)
{
    juce::String text;
    // The loudness range is a width and not a level, so it skips formatDb and prints as a plain
    // number.
    text << (selection ? "Selection" : "Whole file") << ", " << formatTime (count, rate) << "\n"
         << "\n"
         << "Integrated loudness:  " << formatDb (l.integratedLufs, "LUFS") << "\n"
         << "Short-term max (3 s):  " << formatDb (l.shortTermMaxLufs, "LUFS") << "\n"
         << "Momentary max (400 ms):  " << formatDb (l.momentaryMaxLufs, "LUFS") << "\n"
         << "Loudness range:  " << juce::String (finite (l.loudnessRangeLu), 1) << " LU\n"
         << "True peak:  " << formatDb (l.truePeakDbtp, "dBTP") << "\n"
         << "Sample peak:  " << formatDb (l.samplePeakDbfs, "dBFS") << "\n"
         << "\n"
         << "ITU-R BS.1770-4 / EBU R128 (gated).";
    return text;
}

juce::String loudnessStatus (const fx::Loudness& l)
{
    return "Integrated " + formatDb (l.integratedLufs, "LUFS") + ", true peak " + formatDb (l.truePeakDbtp, "dBTP");
}

//==============================================================================
const juce::StringArray& convertRates()
{
    // convertDialog shows this list and convertTarget reads the chosen index from it, so both must
    // use the same order.
    static const juce::StringArray rates { "8000", "11025", "16000", "22050", "32000", "44100", "48000", "88200", "96000" };
    return rates;
}

EffectActions::Dialog convertDialog (double rate, int channels)
{
    // A rate that is not in the list, such as 12000, gives -1 and so preselects the first entry,
    // 8000.
    const int rateIndex = std::max (0, convertRates().indexOf (juce::String ((int) rate)));
    return { "Convert Sample Type", { { "rate", "Sample rate (Hz)", (double) rateIndex, convertRates() },
                                      { "ch", "Channels", channels == 1 ? 0.0 : 1.0, { "Mono", "Stereo" } } } };
}

void convertTarget (EffectValues values, double& newRate, int& newChannels)
{
    // Without a selection the index is -1, which becomes 0 and gives 8000 Hz.
    const int index = juce::jlimit (0, convertRates().size() - 1, (int) finite (values["rate"]));
    newRate = convertRates()[index].getDoubleValue();

    // An empty channel list gives -1: the count stays 1 or 2.
    newChannels = juce::jlimit (1, 2, (int) finite (values["ch"]) + 1);
}

// Pulls the layout through a channel map and, if the rates differ, a resampler, and writes the
// result to a new store. A null result with cancelled still false means that writing failed.
SampleStorePtr convertLayout (const Layout& layout, double oldRate, double newRate, int newChannels,
                              const EffectProgress& progress, bool& cancelled)
{
    cancelled = false;
    constexpr int block = 32768;
    const auto length = layout.totalLength;
    // Rounded up so the tail is not cut: 1000 samples from 44100 to 48000 Hz make 1088.4, so 1089
    // are written.
    const auto outLength = (juce::int64) std::ceil ((double) length * newRate / oldRate);

    // Holds the layout by reference, which is enough because the sources are used only within this
    // call.
    SampleSource source = [&layout] (int channel, juce::int64 start, int count, float* dest)
    {
        layout.read (channel, start, count, dest);
    };
    // Channels are mapped before resampling, so the resampler already works with the new count.
    SampleSource mapped = ChannelMapSource (source, layout.numChannels, newChannels);

    if (! ratesMatch (oldRate, newRate))
        mapped = StreamResampler::asSource (std::make_shared<StreamResampler> (mapped, newChannels, length, oldRate, newRate));

    StoreWriter writer (newChannels);
    juce::AudioBuffer<float> buffer (newChannels, block);

    for (juce::int64 done = 0; done < outLength;)
    {
        const int n = (int) std::min<juce::int64> (block, outLength - done);
        // Each channel is read for the same span before done moves on, so the sources are asked
        // for positions in rising order.
        for (int c = 0; c < newChannels; ++c)
            mapped (c, done, n, buffer.getWritePointer (c));

        if (! writer.appendBuffer (buffer, 0, n))
            return nullptr;

        done += n;
        if (progress && ! progress ((float) ((double) done / (double) outLength)))
        {
            // Set only here, so a disk failure above is not taken for a cancel.
            cancelled = true;
            return nullptr;
        }
    }

    return writer.finish();
}
} // namespace EffectJobs
