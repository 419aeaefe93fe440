/*
 * Cleans up speech in a caller's audio buffer, in place, in two separate passes. The first sends
 * the buffer through the external deep-filter program by way of WAV files in a work folder, and
 * writes to the buffer only after the result has been imported and its length checked. The second
 * stays in memory: it rebuilds clipped peaks, levels a phone caller against the presenter in
 * steps, and normalises loudness last. Both report a rising fraction and stop when the callback
 * answers false. The detail functions hold the arithmetic for turns, masks and gains.
 */
#include "autoedit/SpeechCleanUp.h"

#include "autoedit/CallerLevelMatch.h"
#include "autoedit/ChildProcess.h"
#include "autoedit/HelperPrograms.h"
#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/LayoutReader.h"
#include "document/TempFolder.h"
#include "fx/DeClip.h"
#include "fx/Loudness.h"
#include "platform/ExecutableFiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <locale>
#include <sstream>

namespace autoedit
{
namespace
{
    const char* const programName = "deep-filter";
    const char* const failedMessage = "The speech clean-up didn't work. Help > Show Log Folder has the details.";

    // An empty function counts as "go on", so callers can report without testing for one first.
    bool report (const CleanUpProgress& progress, float fraction)
    {
        return progress == nullptr || progress (fraction);
    }

    // The work folder of one clean-up, gone with everything in it on every return.
    struct WorkFolder
    {
        // Only the name is made here. Part of a random UUID keeps two clean-ups running at once
        // from sharing a folder.
        WorkFolder()
            : folder (tempAudioFolder().getChildFile ("clean-" + juce::Uuid().toString().substring (0, 8)))
        {
        }
        ~WorkFolder() { folder.deleteRecursively(); }

        const juce::File folder;
    };

    // The phone pass's step through a whole buffer.
    constexpr juce::int64 phonePassStep = 65536;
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
    // The error text is already filled in by the check, so nothing is added here.
    if (! hasDeepFilter (error))
        return false;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
    {
        error = "There's no audio to clean up.";
        return false;
    }

    // Declared before the imported store and its reader: locals are destroyed in reverse order, so
    // both are gone before the folder is deleted.
    const WorkFolder work;
    const auto input = work.folder.getChildFile ("speech.wav");
    const auto outFolder = work.folder.getChildFile ("out");
    // Creates the missing parents too, so this also makes the work folder that the input file is
    // written to.
    if (! outFolder.createDirectory())
    {
        error = "Can't write to " + work.folder.getParentDirectory().getFullPathName();
        return false;
    }
    // A cancel returns without touching error, which is how callers tell it from a failure.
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
    // The child's text is ignored; each call only passes on the progress answer. A terminated run
    // then returns like a cancel, with error left alone.
    const auto run = runChildProcess (arguments, [&progress] (const juce::String&) { return report (progress, 0.5f); });
    if (run.terminated)
        return false;

    // The result is looked up under the input's own file name, so the separate "out" folder is
    // what keeps the two files apart.
    const auto output = outFolder.getChildFile ("speech.wav");
    // Both conditions are needed: an exit code of 0 without an output file is a failure as well.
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
    // Imported at the buffer's rate, not the file's 48 kHz, so that the store's length can be
    // compared with numSamples below.
    const auto store = importAudioFile (output, formats, sampleRate, fileRate, fileBits, error);
    if (store == nullptr)
        return false;

    // A result shorter than the input by more than a 10 ms block is a failed
    // run, not a cleaned file with an uncleaned tail.
    const auto shortest = (juce::int64) numSamples - (juce::int64) (0.01 * sampleRate);
    // At 48 kHz the allowance is 480 samples: for a buffer of 48000, a store of 47520 passes and
    // one of 47519 fails.
    if (store->length < shortest)
    {
        juce::Logger::writeToLog ("Clean Up Speech: deep-filter's output is too short (" + juce::String (store->length)
                                  + " samples for " + juce::String (numSamples) + ")");
        error = failedMessage;
        return false;
    }

    // Straight into the buffer: nothing above has changed it, and the store
    // read cannot fail part-way. Read from the files rather than through the
    // store's mapping, so the result is not resident twice.
    const int n = (int) juce::jmin<juce::int64> (store->length, numSamples);
    // A longer result is cut off at numSamples. A shorter one that passed the check leaves at most
    // the last 10 ms of the buffer as it was.
    LayoutReader reader (makeLayout ({ { store, 0, store->length } }, numChannels));
    for (int c = 0; c < numChannels; ++c)
        reader.read (c, 0, n, buffer.getWritePointer (c));

    juce::Logger::writeToLog ("Clean Up Speech: " + juce::String ((double) numSamples / sampleRate, 1) + " s, limit "
                              + limit + " dB");
    // The answer is ignored: the buffer already holds the result, so a cancel comes too late.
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

    // Runs first, so that the level match and the loudness pass both measure the rebuilt peaks.
    const int rebuilt = fx::deClip (buffer, sampleRate);
    if (rebuilt > 0)
        juce::Logger::writeToLog ("Auto Edit clean-up: " + juce::String (rebuilt) + " clipped peaks rebuilt");

    if (phoneIn && detail::hasBothSides (turns))
    {
        if (! report (progress, 0.05f))
            return false;

        // The phone pass in steps, so that no copy of the whole buffer or
        // per-sample weight is held beside it.
        const juce::int64 length = numSamples;
        CallerLevelMatch match (turns, sampleRate, length, numChannels);
        auto* const* channels = buffer.getArrayOfWritePointers();
        std::vector<float*> at ((size_t) numChannels);
        // Calls step for consecutive pieces, with channel pointers moved to the piece and its
        // absolute position. A buffer of 150000 samples gives counts of 65536, 65536 and 18928.
        const auto eachStep = [&] (const std::function<void (float* const*, juce::int64, int)>& step)
        {
            for (juce::int64 position = 0; position < length; position += phonePassStep)
            {
                for (int c = 0; c < numChannels; ++c)
                    at[(size_t) c] = channels[c] + position;
                step (at.data(), position, (int) std::min<juce::int64> (phonePassStep, length - position));
            }
        };
        // Measuring covers the whole buffer and is finished before processing starts, since
        // process changes the same samples in place.
        eachStep ([&] (float* const* x, juce::int64 position, int count) { match.measure (x, numChannels, position, count); });
        match.finishMeasuring();

        if (! report (progress, 0.3f))
            return false;

        eachStep ([&] (float* const* x, juce::int64 position, int count) { match.process (x, numChannels, position, count); });

        if (! report (progress, 0.5f))
            return false;
    }

    fx::ProgressFn loudnessProgress;
    if (progress != nullptr)
    {
        // Squeezes the loudness pass into the second half of the range: its 0.4 is reported as
        // 0.7. This goes by phoneIn alone, so it also holds when the turns have one side only.
        if (phoneIn)
            loudnessProgress = [&progress] (float f) { return progress (0.5f + 0.5f * f); };
        else
            loudnessProgress = progress;
    }
    const auto measured = fx::normalizeLoudness (buffer, sampleRate, targetLufs, -1.0, loudnessProgress);
    // Silence has no finite loudness and so gives false.
    return std::isfinite (measured.integratedLufs);
}

namespace detail
{
    bool hasBothSides (const std::vector<Turn>& turns)
    {
        return std::any_of (turns.begin(), turns.end(), [] (const Turn& t) { return t.presenter; })
            && std::any_of (turns.begin(), turns.end(), [] (const Turn& t) { return ! t.presenter; });
    }

    juce::String limitText (float limitDb)
    {
        // The classic locale keeps the decimal point a point: 12.5 gives "12.5" even where the
        // user's locale writes a comma, and 18 gives "18".
        std::ostringstream text;
        text.imbue (std::locale::classic());
        text << (double) limitDb;
        return text.str();
    }

    std::vector<Turn> callerStretches (const std::vector<Turn>& turns)
    {
        // Works on a sorted copy, because the joining test below looks at the turn just before in
        // order of start.
        auto sorted = turns;
        std::stable_sort (sorted.begin(), sorted.end(), [] (const Turn& a, const Turn& b) { return a.start < b.start; });

        std::vector<Turn> stretches;
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            const auto& turn = sorted[i];
            if (turn.presenter)
                continue;
            // Caller turns 0-5 s and 6.5-9 s become 0-9 s; one starting at 11 s opens a new
            // stretch, as a gap of exactly 2 s is too long. The maximum matters when a later turn
            // ends inside an earlier one.
            if (! stretches.empty() && i > 0 && ! sorted[i - 1].presenter && turn.start - stretches.back().end < 2.0)
                stretches.back().end = std::max (stretches.back().end, turn.end);
            else
                stretches.push_back (turn);
        }
        return stretches;
    }

    std::vector<float> callerMask (const std::vector<Turn>& stretches, double sampleRate, int numSamples)
    {
        // A negative sample count gives an empty mask.
        std::vector<float> mask ((size_t) juce::jmax (0, numSamples), 0.0f);
        CallerLevelMatch::fillWeights (stretches, sampleRate, numSamples, 0, (int) mask.size(), mask.data());
        return mask;
    }

    double gatedLevel (const juce::AudioBuffer<float>& buffer, const std::vector<float>& mask, double sampleRate,
                       bool caller)
    {
        CallerLevelMatch::GatedLevel level (sampleRate, buffer.getNumChannels(), caller);
        // Only a bare pointer to the mask is passed, so the mask must hold a weight for every
        // sample of the buffer.
        level.add (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), mask.data(), buffer.getNumSamples());
        return level.finish();
    }

    float levelMatchGain (double presenterDb, double callerDb)
    {
        // Presenter at -20 dB and caller at -26 dB give 6 dB, a gain of about 2.0. A difference of
        // 15 dB is held to 9 dB, about 2.82, and one of 0.5 dB gives 1.
        const double d = presenterDb - callerDb;
        if (std::abs (d) < 1.0)
            return 1.0f;
        return (float) std::pow (10.0, juce::jlimit (-9.0, 9.0, d) / 20.0);
    }
} // namespace detail
} // namespace autoedit
