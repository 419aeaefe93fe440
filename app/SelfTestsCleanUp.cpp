/*
 * Judges clean-up, batch steps, cue export and batch processing by measuring what comes out:
 * loudness within 0.5 of the target, the level in the gaps, sample counts and the files found on
 * disk. The first half works in memory on the start of the test file, as a clean buffer and a copy
 * with noise added. The second half needs no test file: it makes its own tones and writes into a
 * folder of its own, which it returns. A failed import ends the first half early with one failed
 * check.
 */
#include "app/SelfTestsCleanUp.h"

#include "app/SelfTestProbes.h"
#include "autoedit/SpeechCleanUp.h"
#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "effects/BatchWorkers.h"
#include "fx/Loudness.h"
#include "fx/StudioVoice.h"
#include "services/CheckLine.h"

#include <cmath>

namespace SelfTestsCleanUp
{
namespace
{
    using SelfTestProbes::fileLoudness;
    using SelfTestProbes::gapLevelDb;
    using SelfTestProbes::testToneBuffer;

    juce::String oneDecimal (double value) { return juce::String (value, 1); }

    // Applies the steps to a copy, so the same audio can be used for the next chain. For a target
    // of -23 the result has to measure between -23.5 and -22.5. If the steps fail, the check fails
    // whatever the loudness is, and the error is printed in place of the measurement.
    void checkSteps (int& failures, const juce::String& label, const juce::AudioBuffer<float>& audio, double rate,
                     const BatchSteps& steps, double target)
    {
        auto copy = audio;
        juce::String error;
        const bool ok = BatchSteps::apply (copy, rate, steps, error);
        const auto loudness = fx::measureLoudness (copy, rate).integratedLufs;
        printCheck (failures, ok && std::abs (loudness - target) < 0.5, label,
                    ok ? oneDecimal (loudness) + " LUFS (" + steps.describe() + ")" : error);
    }

    ExportFormat plainWav()
    {
        auto format = wavFormat (16, 0.0, 0);
        format.label = "WAV";
        format.channels = 0; // as the source
        return format;
    }
} // namespace

void checkCleanUpAndBatchSteps (const juce::File& testFile, juce::AudioFormatManager& formats, int& failures)
{
    double rate = 0.0;
    int bits = 0;
    juce::String error;
    // The import fills in rate and bits; a null store means that it failed, with the reason in
    // error.
    auto store = importAudioFile (testFile, formats, 0.0, rate, bits, error);
    if (store == nullptr)
    {
        printCheck (failures, false, "Clean Up Speech / batch: couldn't read the test file", error);
        return;
    }

    // At most 20 s, which is 882000 samples at 44100 Hz; a shorter file is used whole.
    const int length = (int) std::min (store->length, (juce::int64) (rate * 20.0));
    juce::AudioBuffer<float> clean (store->numChannels, length);
    for (int c = 0; c < store->numChannels; ++c)
        store->read (c, 0, length, clean.getWritePointer (c));
    store.reset();

    auto noisy = clean;
    // The fixed seed gives the same noise on every run, so printed levels can be compared between
    // runs. nextFloat lies between 0 and 1, so the sum below adds between -0.01 and +0.01 to each
    // sample, a peak of about -40 dB.
    juce::Random random (11);
    for (int c = 0; c < noisy.getNumChannels(); ++c)
        for (int i = 0; i < length; ++i)
            noisy.addSample (c, i, (2.0f * random.nextFloat() - 1.0f) * 0.01f);

    juce::String missing;
    const bool present = autoedit::hasDeepFilter (missing);
    // A tool that isn't installed is accepted as long as the text says it is missing; any other
    // reason counts as a failure.
    printCheck (failures, present || missing.contains ("missing"), "Clean Up Speech isn't refused on this system", missing);

    if (present)
    {
        auto a = noisy;
        // Both levels are taken with the same clean buffer as reference, before and after, so only
        // the clean-up can account for the difference. It has to be more than 10 dB: from -45 dB,
        // for example, to below -55 dB. The length must not change either.
        const auto g0 = gapLevelDb (clean, rate, a);
        juce::String cleanUpError;
        const bool ok = autoedit::cleanUpSpeech (a, rate, 100.0f, cleanUpError);
        const auto g1 = gapLevelDb (clean, rate, a);
        printCheck (failures, ok && a.getNumSamples() == noisy.getNumSamples() && g1 < g0 - 10.0,
                    "Clean Up Speech takes the hiss out of the gaps",
                    ok ? oneDecimal (g0) + " -> " + oneDecimal (g1) + " dB" : cleanUpError);

        // Starts from the noisy buffer again, so nothing of the first pass carries over into this
        // one.
        auto b = noisy;
        cleanUpError.clear();
        const bool cleaned = autoedit::cleanUpSpeech (b, rate, 18.0f, cleanUpError);
        const auto report = fx::studioVoice (b, rate, -16.0);
        // Measured on the finished buffer, after both processes: the loudness must be within 0.5
        // of -16 LUFS and the true peak no higher than -0.9 dBTP.
        const auto loudness = fx::measureLoudness (b, rate);
        // The 4 kHz octave is band 7 of the ten (31.5 Hz up in octaves).
        printCheck (failures,
                    cleaned && report.spectrumValid && b.getNumSamples() == noisy.getNumSamples()
                        && std::abs (loudness.integratedLufs + 16.0) < 0.5 && loudness.truePeakDbtp <= -0.9,
                    "Clean Up Speech, then Studio voice to -16 LUFS",
                    cleaned ? oneDecimal (loudness.integratedLufs) + " LUFS, " + oneDecimal (loudness.truePeakDbtp)
                                  + " dBTP, EQ 4 kHz " + oneDecimal (report.eqGains[7]) + " dB"
                            : cleanUpError);
    }
    else
    {
        // Counted as passed, so a machine without the tool can still finish with no failures.
        printCheck (failures, true, "Clean Up Speech (skipped: " + missing + ")", {});
    }

    // The target goes into the steps and again into checkSteps as the expected value, so the two
    // have to be changed together.
    BatchSteps declipEq;
    declipEq.declip = true;
    declipEq.eqPreset = 0;
    declipEq.lufs = -23.0;
    checkSteps (failures, "Batch steps: DeClip, EQ, then -23 LUFS", clean, rate, declipEq, -23.0);

    BatchSteps studio;
    studio.studioVoice = true;
    studio.lufs = -16.0;
    checkSteps (failures, "Batch steps: Studio voice, -16 LUFS", clean, rate, studio, -16.0);
}

juce::File checkExportAndBatch (juce::AudioFormatManager& formats, int& failures)
{
    // Part of a random UUID gives each run its own folder, so files left by an earlier run can't
    // satisfy the checks below.
    const auto folder = tempAudioFolder().getChildFile ("selftest-tools-" + juce::Uuid().toString().substring (0, 8));
    folder.createDirectory();
    const auto format = plainWav();

    // At 44100 Hz over 441000 samples the cues lie at 0, 2 s, 5 s twice, and 20 s. Three stretches
    // are expected: 0 to 88200, 88200 to 220500 (132300 long) and 220500 to 441000. The doubled
    // cue would make an empty stretch, and the last one lies past the end.
    const std::vector<ExportCue> cues { { 0, "Intro" }, { 88200, "Call 1" }, { 220500, "Call 2" },
                                        { 220500, "Call 2 again" }, { 882000, "Past the end" } };
    const auto stretches = collectCueStretches (cues, 441000, 44100.0);
    printCheck (failures,
                stretches.size() == 3 && stretches[0].end - stretches[0].start == 88200 && stretches[0].name == "Intro"
                    && stretches[1].end - stretches[1].start == 132300 && stretches[2].end == 441000,
                "Export Between Cues: the stretches between awkward cues", juce::String ((int) stretches.size()) + " stretches");

    {
        // 10 s at 44100 Hz is 441000 samples, the length the stretches above were worked out for.
        const auto store = storeFromBuffer (testToneBuffer (2, 10.0, 440.0, 44100.0, 0.3f));
        CueExportSource source;
        // A null store leaves the layout null; ok tests that before the worker is called, so it
        // ends as a failed check and not as a crash.
        source.layout = store != nullptr ? makeLayout ({ { store, 0, store->length } }, 2) : nullptr;
        source.channels = 2;
        source.sampleRate = 44100.0;
        source.stretches = stretches;

        BatchSteps level;
        level.lufs = -23.0;
        juce::StringArray written;
        juce::String error;
        const bool ok = source.layout != nullptr
                     && exportBetweenCuesWorker (source, folder, "Show", format, level, written, error);
        // Stays true when nothing was written, so the check below also asks for exactly three
        // files.
        bool levelled = true;
        auto detail = error;
        for (const auto& name : written)
        {
            const auto loudness = fileLoudness (folder.getChildFile (name)).first;
            levelled = levelled && std::abs (loudness + 23.0) < 0.5;
            detail << (detail.isEmpty() ? "" : " ") << name << " " << oneDecimal (loudness) << " LUFS;";
        }
        printCheck (failures, ok && written.size() == 3 && folder.getChildFile ("Show 01 - Intro.wav").existsAsFile() && levelled,
                    "Export Between Cues: one levelled file each", detail);
    }

    {
        const auto a = folder.getChildFile ("a.wav"), b = folder.getChildFile ("b.wav"), c = folder.getChildFile ("c.wav");
        juce::String error;
        // 4 s at 22050 Hz is 88200 samples, the figure that the processed copy is compared with
        // further down.
        writeBufferToFile (a, testToneBuffer (1, 4.0, 220.0, 22050.0, 0.2f), 88200, 22050.0, format, error);
        // Made at 1.6 and cut off at 1.0 below, which gives the tone flat tops for the declip step
        // to work on.
        auto loud = testToneBuffer (2, 4.0, 300.0, 48000.0, 1.6f);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clip (loud.getWritePointer (ch), loud.getReadPointer (ch), -1.0f, 1.0f, loud.getNumSamples());
        writeBufferToFile (b, loud, loud.getNumSamples(), 48000.0, format, error);
        // Has the name of a WAV file but holds text, so the batch has to report it.
        c.replaceWithText ("not audio\r\n", false, false, "\r\n");
        // Read before the batch runs, to show afterwards that the original wasn't written to.
        const auto t0 = a.getLastModificationTime();

        BatchSteps steps;
        steps.declip = true;
        steps.lufs = -16.0;
        int done = 0;
        juce::StringArray problems;
        // One bad file must not fail the whole batch: the worker is expected to return true, count
        // two files as done and put one entry into problems that starts with the bad file's name.
        const bool ok = batchProcessWorker ({ a.getFullPathName(), b.getFullPathName(), c.getFullPathName() }, formats,
                                            folder, format, steps, done, problems);
        const auto la = fileLoudness (folder.getChildFile ("a (processed).wav"));
        const auto lb = fileLoudness (folder.getChildFile ("b (processed).wav"));
        printCheck (failures,
                    ok && done == 2 && problems.size() == 1 && problems[0].startsWith ("c.wav")
                        && a.getLastModificationTime() == t0 && std::abs (la.first + 16.0) < 0.5
                        && std::abs (lb.first + 16.0) < 0.5 && la.second == 88200,
                    "Batch Process: two files done beside their originals, the bad one reported",
                    juce::String (done) + " done, " + juce::String (problems.size()) + " failed; " + oneDecimal (la.first)
                        + " / " + oneDecimal (lb.first) + " LUFS");
    }

    // The folder isn't deleted here, as the caller goes on using it.
    return folder;
}
} // namespace SelfTestsCleanUp
