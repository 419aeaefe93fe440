#include "autoedit/SpeechCleanUp.h"

#include "autoedit/ChildProcess.h"
#include "autoedit/HelperPrograms.h"
#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/TempFolder.h"
#include "fx/DeClip.h"
#include "fx/GraphicEq.h"
#include "fx/Loudness.h"
#include "platform/ExecutableFiles.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace autoedit
{
namespace
{
    const char* const programName = "deep-filter";
    const char* const failedMessage = "The speech clean-up didn't work. Help > Show Log Folder has the details.";

    bool report (const CleanUpProgress& progress, float fraction)
    {
        return progress == nullptr || progress (fraction);
    }

    // The work folder of one clean-up, gone with everything in it on every return.
    struct WorkFolder
    {
        WorkFolder()
            : folder (tempAudioFolder().getChildFile ("clean-" + juce::Uuid().toString().substring (0, 8)))
        {
        }
        ~WorkFolder() { folder.deleteRecursively(); }

        const juce::File folder;
    };

    const std::array<float, 10>* phoneCallPreset()
    {
        const std::array<float, 10>* gains = nullptr;
        for (const auto& preset : fx::eqPresets())
            if (juce::String (preset.name) == "Phone call clean-up")
                gains = &preset.gains;
        return gains;
    }
} // namespace

bool hasDeepFilter (juce::String& error)
{
    if (platform::isExecutableFile (helperExecutable (programName)))
        return true;
    error = "The noise remover deep-filter is missing: put it in the helpers folder or on PATH.";
    return false;
}

bool cleanUpSpeech (juce::AudioBuffer<float>& buffer, double sampleRate, float limitDb, juce::String& error,
                    const CleanUpProgress& progress)
{
    if (! hasDeepFilter (error))
        return false;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
    {
        error = "There's no audio to clean up.";
        return false;
    }

    const WorkFolder work;
    const auto input = work.folder.getChildFile ("speech.wav");
    const auto outFolder = work.folder.getChildFile ("out");
    if (! outFolder.createDirectory())
    {
        error = "Can't write to " + work.folder.getParentDirectory().getFullPathName();
        return false;
    }
    if (! report (progress, 0.05f))
        return false;

    // The first two channels go out; the file holds one or two.
    if (! writeAudioFile (input, juce::jmin (numChannels, 2), numSamples, bufferSource (buffer), sampleRate,
                          wavFormat (32, 48000.0, numChannels), error))
        return false;
    if (! report (progress, 0.2f))
        return false;

    const auto limit = detail::limitText (limitDb);
    const juce::StringArray arguments { helperExecutable (programName).getFullPathName(), "-D", "-a", limit, "-o",
                                        outFolder.getFullPathName(), input.getFullPathName() };
    const auto run = runChildProcess (arguments, [&progress] (const juce::String&) { return report (progress, 0.5f); });
    if (run.terminated)
        return false;

    const auto output = outFolder.getChildFile ("speech.wav");
    if (run.exitCode != 0 || ! output.existsAsFile())
    {
        juce::Logger::writeToLog ("Clean Up Speech: deep-filter failed (" + juce::String (run.exitCode) + "): "
                                  + run.output.getLastCharacters (400));
        error = failedMessage;
        return false;
    }
    if (! report (progress, 0.8f))
        return false;

    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    double fileRate = 0.0;
    int fileBits = 0;
    const auto store = importAudioFile (output, formats, sampleRate, fileRate, fileBits, error);
    if (store == nullptr)
        return false;

    // A result shorter than the input by more than a 10 ms block is a failed
    // run, not a cleaned file with an uncleaned tail.
    const auto shortest = (juce::int64) numSamples - (juce::int64) (0.01 * sampleRate);
    if (store->length < shortest)
    {
        juce::Logger::writeToLog ("Clean Up Speech: deep-filter's output is too short (" + juce::String (store->length)
                                  + " samples for " + juce::String (numSamples) + ")");
        error = failedMessage;
        return false;
    }

    // Straight into the buffer: nothing above has changed it, and the store
    // read cannot fail part-way.
    const int n = (int) juce::jmin<juce::int64> (store->length, numSamples);
    for (int c = 0; c < numChannels; ++c)
        store->read (juce::jmin (c, store->numChannels - 1), 0, n, buffer.getWritePointer (c));

    juce::Logger::writeToLog ("Clean Up Speech: " + juce::String ((double) numSamples / sampleRate, 1) + " s, limit "
                              + limit + " dB");
    report (progress, 1.0f);
    return true;
}

bool cleanUpAfterCuts (juce::AudioBuffer<float>& buffer, double sampleRate, const std::vector<Turn>& turns,
                       bool phoneIn, double targetLufs, const CleanUpProgress& progress)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return false;

    const int rebuilt = fx::deClip (buffer, sampleRate);
    if (rebuilt > 0)
        juce::Logger::writeToLog ("Auto Edit clean-up: " + juce::String (rebuilt) + " clipped peaks rebuilt");

    const bool hasPresenter = std::any_of (turns.begin(), turns.end(), [] (const Turn& t) { return t.presenter; });
    const bool hasCaller = std::any_of (turns.begin(), turns.end(), [] (const Turn& t) { return ! t.presenter; });
    if (phoneIn && hasPresenter && hasCaller)
    {
        if (! report (progress, 0.05f))
            return false;

        const auto mask = detail::callerMask (detail::callerStretches (turns), sampleRate, numSamples);
        juce::AudioBuffer<float> cleaned (buffer);
        if (const auto* gains = phoneCallPreset())
            fx::graphicEq (cleaned, sampleRate, *gains);

        if (! report (progress, 0.3f))
            return false;

        const float gain = detail::levelMatchGain (detail::gatedLevel (buffer, mask, sampleRate, false),
                                                   detail::gatedLevel (cleaned, mask, sampleRate, true));
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto* eq = cleaned.getReadPointer (c);
            for (int i = 0; i < numSamples; ++i)
            {
                const float w = mask[(size_t) i];
                out[i] = gain * eq[i] * w + (1.0f - w) * out[i];
            }
        }

        if (! report (progress, 0.5f))
            return false;
    }

    fx::ProgressFn loudnessProgress;
    if (progress != nullptr)
    {
        if (phoneIn)
            loudnessProgress = [&progress] (float f) { return progress (0.5f + 0.5f * f); };
        else
            loudnessProgress = progress;
    }
    const auto measured = fx::normalizeLoudness (buffer, sampleRate, targetLufs, -1.0, loudnessProgress);
    return std::isfinite (measured.integratedLufs);
}

namespace detail
{
    juce::String limitText (float limitDb)
    {
        std::ostringstream text;
        text.imbue (std::locale::classic());
        text << (double) limitDb;
        return text.str();
    }

    std::vector<Turn> callerStretches (const std::vector<Turn>& turns)
    {
        auto sorted = turns;
        std::stable_sort (sorted.begin(), sorted.end(), [] (const Turn& a, const Turn& b) { return a.start < b.start; });

        std::vector<Turn> stretches;
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            const auto& turn = sorted[i];
            if (turn.presenter)
                continue;
            if (! stretches.empty() && i > 0 && ! sorted[i - 1].presenter && turn.start - stretches.back().end < 2.0)
                stretches.back().end = std::max (stretches.back().end, turn.end);
            else
                stretches.push_back (turn);
        }
        return stretches;
    }

    std::vector<float> callerMask (const std::vector<Turn>& stretches, double sampleRate, int numSamples)
    {
        std::vector<float> mask ((size_t) juce::jmax (0, numSamples), 0.0f);
        const double r = 0.01 * sampleRate;
        for (const auto& stretch : stretches)
        {
            const double a = stretch.start * sampleRate - r;
            const double b = stretch.end * sampleRate + r;
            const auto from = juce::jmax<juce::int64> (0, (juce::int64) a);
            const auto to = juce::jmin<juce::int64> ((juce::int64) b + 1, numSamples);
            for (auto i = from; i < to; ++i)
            {
                const double w = juce::jlimit (0.0, 1.0, std::min ((b - (double) i) / (2.0 * r), ((double) i - a) / (2.0 * r)));
                mask[(size_t) i] = std::max (mask[(size_t) i], (float) w);
            }
        }
        return mask;
    }

    double gatedLevel (const juce::AudioBuffer<float>& buffer, const std::vector<float>& mask, double sampleRate,
                       bool caller)
    {
        const int n = juce::jmax (1, (int) (0.01 * sampleRate));
        const int numSamples = buffer.getNumSamples();
        const int numChannels = buffer.getNumChannels();

        std::vector<double> values;
        for (int start = 0; start + n <= numSamples; start += n)
        {
            if ((mask[(size_t) (start + n / 2)] > 0.5f) != caller)
                continue;
            double sum = 0.0;
            for (int c = 0; c < numChannels; ++c)
            {
                const auto* x = buffer.getReadPointer (c, start);
                for (int i = 0; i < n; ++i)
                    sum += (double) (x[i] * x[i]);
            }
            values.push_back (sum / ((double) n * numChannels));
        }
        if (values.empty())
            return -100.0;

        const double loudest = *std::max_element (values.begin(), values.end());
        double total = 0.0;
        int counted = 0;
        for (const auto v : values)
            if (v > loudest * 0.001)
            {
                total += v;
                ++counted;
            }
        if (counted == 0)
            return -100.0;
        return 10.0 * std::log10 (total / counted + 1e-20);
    }

    float levelMatchGain (double presenterDb, double callerDb)
    {
        const double d = presenterDb - callerDb;
        if (std::abs (d) < 1.0)
            return 1.0f;
        return (float) std::pow (10.0, juce::jlimit (-9.0, 9.0, d) / 20.0);
    }
} // namespace detail
} // namespace autoedit
