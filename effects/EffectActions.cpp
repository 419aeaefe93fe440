/*
 * Turns a command id and the values from its dialog into a plan that can be run later. dialogFor
 * describes the fields and plan reads the same keys back, so a key renamed in one must be renamed
 * in the other. Values are made finite, and most are limited to a range, before they go into used,
 * the label and the processing alike. process works on a whole buffer, while blocks, where set, is
 * a block effect built from the same settings. Results known only after the run reach doneStatus
 * through shared pointers.
 */
#include "effects/EffectActions.h"

#include "effects/BlockEffects.h"
#include "fx/BufferOps.h"
#include "fx/Compressor.h"
#include "fx/DeClip.h"
#include "fx/Filters.h"
#include "fx/Loudness.h"
#include "ui/CommandIds.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace EffectActions
{
namespace
{
// The position in a list is the value plan reads back, so the order of entries matters: S-curve is
// 3, and No is 1.
const juce::StringArray fadeCurves { "Linear", "Logarithmic (fast)", "Exponential (slow)", "S-curve" };
const juce::StringArray yesNo { "Yes", "No" };
const juce::StringArray filterSlopes { "12 dB/octave", "24 dB/octave" };
// The first four follow loudnessTargets entry by entry; the fifth, index 4, makes plan use the
// custom field instead.
const juce::StringArray loudnessChoices { "EBU R128  (-23 LUFS)", "ATSC A/85  (-24 LKFS)",
                                          "Streaming / podcast  (-16 LUFS)", "Loud streaming  (-14 LUFS)", "Custom" };

/** A list index as the actions read it: truncated, then limited to the list. */
int choice (double value, int last)
{
    // Truncation comes before the limit: with last 3, 2.9 gives 2 and 9 gives 3. finite goes first
    // because converting NaN or infinity to int is undefined.
    return juce::jlimit (0, last, (int) finite (value));
}

/** A ProcessFn that runs an operation on the buffer and always answers true. */
template <typename Operation>
ProcessFn always (Operation operation)
{
    // The operation is copied into the function, so it can run after plan has returned. Progress
    // is ignored, so such an operation cannot be cancelled part-way.
    return [operation] (juce::AudioBuffer<float>& buffer, double rate, const EffectProgress&)
    {
        operation (buffer, rate);
        return true;
    };
}

/** The largest absolute sample over all channels; 0 for a buffer flagged as cleared. */
float bufferPeak (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, fx::channelPeak (buffer, c));
    return peak;
}
} // namespace

// NaN and both infinities become 0, not the nearest limit, so an infinite gain reads as 0 dB
// rather than the 60 dB maximum.
double finite (double value)
{
    return std::isfinite (value) ? value : 0.0;
}

// The same rule as choice above, for callers elsewhere such as CleanUpSpeechEffect: -1 gives 0,
// and anything past the list gives last.
int choiceIndex (double value, int last)
{
    return juce::jlimit (0, last, (int) finite (value));
}

juce::String plainNumber (double value)
{
    return juce::String (value);
}

juce::String firstWord (const juce::String& label)
{
    // "Amplified 3.0 dB" gives "Amplified"; a label without a space comes back whole.
    const int space = label.indexOfChar (' ');
    return space < 0 ? label : label.substring (0, space);
}

const std::vector<double>& loudnessTargets()
{
    static const std::vector<double> targets { -23.0, -24.0, -16.0, -14.0 };
    return targets;
}

// Empty when the two loudnesses lie within 0.5 of each other or either is not finite. A target of
// -16 with -18.2 reached and a ceiling of -1 gives "reached -18.2 LUFS, not -16.0 (the true-peak
// ceiling of -1.0 dBTP held the gain back)". A result louder than the target gets the text without
// the bracket.
juce::String loudnessMissText (double targetLufs, double reachedLufs, double ceilingDbtp)
{
    if (! std::isfinite (reachedLufs) || ! std::isfinite (targetLufs) || std::abs (reachedLufs - targetLufs) <= 0.5)
        return {};

    auto text = "reached " + juce::String (reachedLufs, 1) + " LUFS, not " + juce::String (targetLufs, 1);
    // The gain itself always meets the target: only the limiter that holds
    // the true peak under the ceiling takes loudness away afterwards.
    if (reachedLufs < targetLufs)
        text << " (the true-peak ceiling of " << juce::String (ceilingDbtp, 1) << " dBTP held the gain back)";
    return text;
}

// Each field is a key, a caption, a starting value and a list of choices. With an empty list the
// value is a plain number, otherwise it is an index into the list. Ids without settings, such as
// invert, fall to the default and give an empty Dialog.
Dialog dialogFor (int id)
{
    switch (id)
    {
        case CommandIds::amplify: return { "Amplify", { { "db", "Gain (dB)", 3.0, {} } } };
        case CommandIds::normalize: return { "Normalize", { { "db", "Peak level (dBFS)", -1.0, {} }, { "link",
                                             "Same gain for both channels", 0.0, yesNo } } };
        case CommandIds::fadeIn: return { "Fade In", { { "curve", "Curve", 1.0, fadeCurves } } };
        case CommandIds::fadeOut: return { "Fade Out", { { "curve", "Curve", 1.0, fadeCurves } } };
        case CommandIds::highPassFilter: return { "High-Pass Filter", { { "hz", "Cut-off (Hz)", 100.0, {} },
                                                  { "slope", "Slope", 1.0, filterSlopes } } };
        case CommandIds::lowPassFilter: return { "Low-Pass Filter", { { "hz", "Cut-off (Hz)", 8000.0, {} },
                                                 { "slope", "Slope", 1.0, filterSlopes } } };
        case CommandIds::hardLimiter: return { "Hard Limiter", { { "ceil", "Ceiling (dBFS)", -1.0, {} }, { "rel",
                                               "Release (ms)", 80.0, {} } } };
        case CommandIds::dynamicsProcessing: return { "Dynamics Processing", { { "thr", "Threshold (dBFS)", -20.0,
                                                      {} }, { "ratio", "Ratio (:1)", 3.0, {} },
                                                    { "att", "Attack (ms)", 5.0, {} }, { "rel", "Release (ms)", 150.0, {} },
                                                    { "makeup", "Make-up gain (dB)", 6.0, {} } } };
        case CommandIds::noiseReduction: return { "Noise Reduction", { { "db", "Reduce noise by (dB)", 20.0, {} },
                                                  { "sens", "Sensitivity (1-4)", 1.5, {} } } };
        case CommandIds::normalizeToLoudness: return { "Normalize to Loudness", { { "preset", "Target", 0.0,
                                                       loudnessChoices },
                                                      { "custom", "Custom target (LUFS)", -18.0, {} },
                                                      { "tp", "True-peak ceiling (dBTP)", -1.0, {} } } };
        // This dialog and the two after it have no case in plan below, which returns an unfilled
        // Plan for their ids.
        case CommandIds::deleteSilence: return { "Delete Silence", { { "thr", "Silence is below (dBFS)", -45.0, {} },
                                                 { "min", "For longer than (ms)", 500.0, {} },
                                               { "keep", "Shorten each gap to (ms)", 250.0, {} } } };
        case CommandIds::stretch: return { "Stretch", { { "len", "New length (% of original)", 100.0, {} },
                                        { "secs", "or new length in seconds (0 = use the %)", 0.0, {} },
                                        { "pitch", "Pitch shift (semitones)", 0.0, {} } } };
        // CleanUpSpeechEffect depends on the order of both lists: amount indexes its reduction
        // limits, and tone 3 is the one that skips the voice chain.
        case CommandIds::cleanUpSpeech: return { "Clean Up Speech", { { "amount", "How much noise to take away", 0.0,
                                                  { "Natural (up to 18 dB less noise)", "Light (up to 12 dB)", "Strong (up to 30 dB)",
                                                    "All the noise it can find" } },
                                                { "tone", "Then", 0.0,
                                                  { "Studio voice, -16 LUFS (podcast, online)", "Studio voice, -23 LUFS (broadcast)",
                                                    "Studio voice, keep its loudness", "Noise only (no EQ or compression)" } } } };
        default: return {};
    }
}

// Names the effects that have no dialog and takes the rest from the dialog's title, so that each
// title is written in one place. An unknown id gets the title of an empty Dialog.
juce::String nameOf (int id)
{
    switch (id)
    {
        case CommandIds::silenceEffect:         return "Silence";
        case CommandIds::invert:                return "Invert";
        case CommandIds::reverse:               return "Reverse";
        case CommandIds::removeDcOffset:        return "Remove DC Offset";
        case CommandIds::captureNoiseProfile:   return "Capture Noise Profile";
        case CommandIds::graphicEqualizer:      return "Graphic Equalizer";
        case CommandIds::deClip:                return "DeClip";
        default:                                return dialogFor (id).title;
    }
}

juce::String failureTitle (const juce::String& effectName)
{
    return effectName + " failed";
}

// Nothing is processed here; the call only fills in a Plan. The lambdas stored in it hold copies
// or shared pointers, never references to values or profile, so the caller's arguments may be gone
// by the time process runs.
Plan plan (int id, EffectValues values, double rate, const fx::NoiseProfile& profile)
{
    Plan p;
    // finite must come before the limits below: a NaN fails both comparisons in jlimit and would
    // pass straight through.
    const auto read = [&values] (const char* key) { return finite (values[key]); };

    switch (id)
    {
        case CommandIds::amplify:
        {
            // A request of 100 is held to 60, and the label then says 60.0, not what was typed.
            const auto gain = juce::jlimit (-200.0, 60.0, read ("db"));
            p.used["db"] = gain;
            p.label = "Amplified " + juce::String (gain, 1) + " dB";
            p.process = always ([gain] (juce::AudioBuffer<float>& b, double) { fx::amplify (b, (float) gain); });
            p.blocks = BlockEffects::amplify ((float) gain);
            break;
        }
        case CommandIds::normalize:
        {
            const auto level = juce::jlimit (-200.0, 0.0, read ("db"));
            // The list puts Yes at 0, so index 0 means linked. used keeps the flag instead of the
            // index: 1 for linked.
            const bool linked = (int) read ("link") < 0.5;
            p.used["db"] = level;
            p.used["link"] = linked ? 1.0 : 0.0;
            p.label = "Normalized to " + juce::String (level, 1) + " dBFS";
            p.process = [level, linked] (juce::AudioBuffer<float>& b, double, const EffectProgress&)
            {
                // Below -150 dBFS there is nothing but noise floor to bring up.
                const auto peak = bufferPeak (b);
                // Answers false with the buffer untouched. A peak of 1e-8 is -160 dBFS and stops
                // here, while 1e-7 is -140 and goes on. A peak of 0 is caught before its logarithm
                // is taken.
                if (peak <= 0.0f || std::max (20.0 * std::log10 ((double) peak), -200.0) < -150.0)
                    return false;

                fx::normalizePeak (b, (float) level, linked);
                return true;
            };
            p.blocks = BlockEffects::normalize ((float) level, linked);
            break;
        }
        case CommandIds::fadeIn:
        case CommandIds::fadeOut:
        {
            const int curve = choice (read ("curve"), 3);
            const bool fadeIn = id == CommandIds::fadeIn;
            p.used["curve"] = curve;
            p.label = fadeIn ? "Faded in" : "Faded out";
            p.process = always ([curve, fadeIn] (juce::AudioBuffer<float>& b, double) { fx::fade (b, fadeIn, curve); });
            p.blocks = BlockEffects::fade (fadeIn, curve);
            break;
        }
        case CommandIds::silenceEffect:
            p.label = "Silenced";
            p.process = always ([] (juce::AudioBuffer<float>& b, double) { b.clear(); });
            p.blocks = BlockEffects::silence();
            break;
        case CommandIds::invert:
            p.label = "Inverted";
            p.process = always ([] (juce::AudioBuffer<float>& b, double) { fx::invert (b); });
            p.blocks = BlockEffects::invert();
            break;
        // No block effect is set: the first output sample is the last input one, so a pass from
        // front to back could not write it until it had read everything.
        case CommandIds::reverse:
            p.label = "Reversed";
            p.process = always ([] (juce::AudioBuffer<float>& b, double) { fx::reverse (b); });
            break;
        case CommandIds::removeDcOffset:
            p.label = "DC offset removed";
            p.process = always ([] (juce::AudioBuffer<float>& b, double) { fx::removeDcOffset (b); });
            p.blocks = BlockEffects::removeDcOffset();
            break;
        case CommandIds::highPassFilter:
        case CommandIds::lowPassFilter:
        {
            // The filters hold the cut-off under 0.45 x the rate: label what is used.
            const auto cutoff = juce::jlimit (10.0, std::max (10.0, 0.45 * rate), read ("hz"));
            const bool steep = read ("slope") > 0.5;
            const bool high = id == CommandIds::highPassFilter;
            p.used["hz"] = cutoff;
            p.used["slope"] = steep ? 1.0 : 0.0;
            p.label = (high ? "High-passed at " : "Low-passed at ") + plainNumber (cutoff) + " Hz";
            p.process = always ([cutoff, steep, high] (juce::AudioBuffer<float>& b, double sampleRate)
            {
                if (high)
                    fx::highPass (b, sampleRate, (float) cutoff, steep);
                else
                    fx::lowPass (b, sampleRate, (float) cutoff, steep);
            });
            p.blocks = BlockEffects::filter ((float) cutoff, steep, high);
            break;
        }
        case CommandIds::hardLimiter:
        {
            const auto ceiling = juce::jlimit (-200.0, 0.0, read ("ceil"));
            // A release of 0 or less becomes 1 ms; unlike the ceiling, it has no upper limit.
            const auto release = std::max (1.0, read ("rel"));
            p.used["ceil"] = ceiling;
            p.used["rel"] = release;
            p.label = "Limited to " + juce::String (ceiling, 1) + " dBFS";
            p.process = always ([ceiling, release] (juce::AudioBuffer<float>& b, double sampleRate)
            {
                fx::limit (b, sampleRate, (float) ceiling, (float) release);
            });
            p.blocks = BlockEffects::limit ((float) ceiling, (float) release);
            break;
        }
        case CommandIds::dynamicsProcessing:
        {
            const auto threshold = read ("thr");
            // A ratio under 1 would expand rather than compress, so 0.5 becomes 1. The other four
            // settings are used as read.
            const auto ratio = std::max (1.0, read ("ratio"));
            const auto attack = read ("att");
            const auto release = read ("rel");
            const auto makeUp = read ("makeup");
            p.used = { { "thr", threshold }, { "ratio", ratio }, { "att", attack }, { "rel", release }, { "makeup", makeUp } };
            p.label = "Compressed " + juce::String (ratio, 1) + ":1 at " + plainNumber (threshold) + " dB";
            p.process = always ([=] (juce::AudioBuffer<float>& b, double sampleRate)
            {
                fx::compress (b, sampleRate, (float) threshold, (float) ratio, (float) attack, (float) release, (float) makeUp);
            });
            p.blocks = BlockEffects::compress ((float) threshold, (float) ratio, (float) attack, (float) release, (float) makeUp);
            break;
        }
        case CommandIds::noiseReduction:
        {
            const auto reduction = juce::jlimit (0.0, 60.0, read ("db"));
            const auto sensitivity = juce::jlimit (0.5, 6.0, read ("sens"));
            p.used["db"] = reduction;
            p.used["sens"] = sensitivity;
            p.label = "Noise reduced " + plainNumber (reduction) + " dB";
            // Unlike the operations wrapped by always, this one hands progress on and returns the
            // answer of fx::reduceNoise.
            p.process = [profile, reduction, sensitivity] (juce::AudioBuffer<float>& b, double, const EffectProgress& progress)
            {
                return fx::reduceNoise (b, profile, (float) reduction, (float) sensitivity, progress);
            };
            p.blocks = BlockEffects::reduceNoise (profile, (float) reduction, (float) sensitivity);
            break;
        }
        case CommandIds::normalizeToLoudness:
        {
            const int preset = choice (read ("preset"), 4);
            const auto custom = juce::jlimit (-60.0, 0.0, read ("custom"));
            const auto ceiling = juce::jlimit (-12.0, 0.0, read ("tp"));
            // Preset 2 gives -16, while preset 4 takes custom, so -18 typed there becomes the
            // target. custom is limited and kept in used even when a preset overrides it.
            const auto target = preset < 4 ? loudnessTargets()[(size_t) preset] : custom;
            p.used = { { "preset", preset }, { "custom", custom }, { "tp", ceiling }, { "target", target } };
            p.label = "Loudness normalized to " + juce::String (target, 1) + " LUFS";
            // The loudness measured after the change, for the status line;
            // written by the job (by whichever road the runner takes), read
            // once it has finished.
            auto reached = std::make_shared<fx::Loudness>();
            p.process = [target, ceiling, reached] (juce::AudioBuffer<float>& b, double sampleRate, const EffectProgress& progress)
            {
                bool stopped = false;
                // The callback remembers a stop: after the first false, progress is not asked
                // again, and the return below can still tell that the run was cancelled.
                const auto result = fx::normalizeLoudness (b, sampleRate, target, ceiling, [&] (float f)
                {
                    stopped = stopped || (progress && ! progress (f));
                    return ! stopped;
                });
                *reached = result;
                // A cancel and a loudness that is not finite both answer false; reached has been
                // written by then either way.
                return ! stopped && std::isfinite (result.integratedLufs);
            };
            p.blocks = BlockEffects::normalizeLoudness (target, ceiling, reached);
            p.doneStatus = [label = p.label, target, ceiling, reached] (bool applied)
            {
                if (! applied)
                    return label + " did nothing";
                // An empty text means either close enough or not finite, and the check after this
                // one tells the two apart.
                const auto missed = loudnessMissText (target, reached->integratedLufs, ceiling);
                if (missed.isNotEmpty())
                    return "Loudness normalized: " + missed;
                // Near the target too, the text tells the loudness measured
                // after the change, not the one asked for.
                if (! std::isfinite (reached->integratedLufs))
                    return label;
                // A target of -16 with -16.3 reached ends here as "Loudness normalized to -16.3
                // LUFS".
                return "Loudness normalized to " + juce::String (reached->integratedLufs, 1) + " LUFS";
            };
            break;
        }
        case CommandIds::deClip:
        {
            // One counter held by process, the block effect and doneStatus, so the status line has
            // one place to read whichever of the two ran. Being atomic, it can be written on one
            // thread and read on another.
            auto count = std::make_shared<std::atomic<juce::int64>> (0);
            p.label = "DeClip";
            p.process = [count] (juce::AudioBuffer<float>& b, double sampleRate, const EffectProgress&)
            {
                count->store (fx::deClip (b, sampleRate));
                // Finding no peaks to rebuild answers false, which goes with the "nothing changed"
                // text below rather than a count of 0.
                return count->load() > 0;
            };
            p.blocks = BlockEffects::deClip (count);
            p.doneStatus = [count] (bool applied)
            {
                return applied ? "DeClip: " + juce::String (count->load()) + " clipped peaks rebuilt"
                               : juce::String ("DeClip: no clipping found - nothing changed");
            };
            break;
        }
        default:
            break;
    }

    return p;
}
} // namespace EffectActions
