// The batch chain, the stretches between cues, the file names, and the two
// workers on small files made here.
#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/StoreWriter.h"
#include "effects/BatchWorkers.h"
#include "fx/Loudness.h"
#include "support/Scratch.h"
#include "support/DeepFilterStandIn.h"
#include "support/PeakyCall.h"
#include "tests/fileio/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The same sine on each channel, with level as its peak; a fraction of a sample at the end is cut
// off.
juce::AudioBuffer<float> tone (int channels, double seconds, double rate, float level = 0.3f, double hz = 440.0)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return buffer;
}

/** Speech-like bursts with quiet gaps, plus hiss of the given level. */
juce::AudioBuffer<float> burstsWithHiss (int channels, double seconds, double rate, float hiss)
{
    auto buffer = tone (channels, seconds, rate, 0.3f, 300.0);
    juce::Random random (5);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Each second has 0.6 s of tone and 0.4 s without: at 48 kHz, samples 28800 to 47999
            // of a second are zeroed. The hiss is added after that, so the gaps hold hiss alone.
            if (std::fmod (i / rate, 1.0) >= 0.6)
                buffer.setSample (c, i, 0.0f);
            // Evenly spread between -hiss and +hiss, which has an RMS of hiss / sqrt(3), or 0.577
            // times hiss. The deep-filter test builds its limit on that figure.
            buffer.addSample (c, i, hiss * (2.0f * random.nextFloat() - 1.0f));
        }
    return buffer;
}

// Replaces the channel count given to wavFormat with 0, which leaves each file with the channels
// of its source; a rate of 0.0 does the same for the sample rate.
ExportFormat sameAsSource (int bits = 16)
{
    auto format = wavFormat (bits, 0.0, 2);
    format.channels = 0;
    return format;
}

// Returns void because ASSERT needs it. A failed ASSERT leaves this helper alone, and the calling
// test runs on.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    juce::String error;
    ASSERT_TRUE (writeBufferToFile (file, buffer, buffer.getNumSamples(), rate, sameAsSource(), error)) << error;
}

// The zeros are what infoOf returns for a file it can't open, so the checks on rate and length
// fail with a plain message and no null reader is touched.
struct FileInfo
{
    double rate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
};

FileInfo infoOf (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the stream; the true has JUCE delete the stream if no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    return { reader->sampleRate, (int) reader->numChannels, reader->lengthInSamples };
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    // A folder listing comes in no fixed order, so the names are sorted, with regard to case,
    // before tests compare them with a list.
    names.sort (false);
    return names;
}

// Wraps the buffer as a layout of one piece and cuts it at the cues. The stretches are worked out
// with the same rate and length as the audio, so their bounds are samples of this layout.
CueExportSource sourceOf (const juce::AudioBuffer<float>& buffer, double rate, const std::vector<ExportCue>& cues)
{
    const auto store = storeFromBuffer (buffer);
    CueExportSource source;
    source.layout = makeLayout ({ { store, 0, store->length } }, buffer.getNumChannels());
    source.channels = buffer.getNumChannels();
    source.sampleRate = rate;
    source.stretches = collectCueStretches (cues, buffer.getNumSamples(), rate);
    return source;
}

// Gathers what the worker returns through references and pointers, so that a test can look at it
// after the call.
struct BatchRun
{
    bool ok = false;
    int saved = 0;
    juce::StringArray problems;
    juce::StringArray levelNotes;
    juce::StringArray readWarnings;
};

// Runs the worker with the notes and warnings both asked for. The default steps do no processing,
// which suits the tests that look at names and reports.
BatchRun runBatch (const juce::Array<juce::File>& files, const juce::File& folder, const BatchSteps& steps = {},
                   const EffectProgress& progress = {})
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    juce::StringArray paths;
    for (const auto& f : files)
        paths.add (f.getFullPathName());
    BatchRun run;
    run.ok = batchProcessWorker (paths, formats, folder, sameAsSource(), steps, run.saved, run.problems, progress, &run.levelNotes,
                                 &run.readWarnings);
    return run;
}
} // namespace

TEST (BatchSteps, DescribesTheStepsThatAreOn)
{
    struct Case { BatchSteps steps; const char* text; };
    BatchSteps all;
    all.declip = true;
    all.cleanUpDb = 12.5f;
    all.eqPreset = 0;
    all.studioVoice = true;
    all.lufs = -23.0;
    // The braces fill declip, cleanUpDb, eqPreset, studioVoice and lufs in that order. Preset 7
    // doesn't exist and reads like a step that is off. Whole numbers are shown without decimals,
    // 18 dB, while 12.5 dB keeps its own, and the text lists the steps in the order of the fields.
    const Case cases[] = {
        { {}, "no processing" },
        { { false, 18.0f, 1, false, -16.0 }, "Clean Up Speech (18 dB), EQ (Phone call clean-up), -16 LUFS" },
        { { false, 0.0f, 7, false, 0.0 }, "no processing" },
        { { false, 0.0f, -1, true, 0.0 }, "Studio voice" },
        { all, "DeClip, Clean Up Speech (12.5 dB), EQ (Flat), Studio voice, -23 LUFS" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.steps.describe(), c.text);
}

TEST (BatchSteps, TheDialogValuesAreClampedIntoSteps)
{
    struct Case { EffectValues values; bool declip; float clean; int eq; bool studio; double lufs; };
    // Values are choice numbers, with 0 for off. The fraction is dropped, so 1.9 switches declip
    // on, while 2 leaves it off. Choice 2 of eq is preset 1, as choice 0 is taken by off. For
    // clean and level a number past the last choice gives the last one, 7 becoming 30 dB and 9
    // becoming -14 LUFS, and a negative number or a NaN gives off.
    const Case cases[] = {
        { {}, false, 0.0f, -1, false, 0.0 },
        { { { "declip", 1.9 }, { "clean", 1 }, { "eq", 2 }, { "studio", 1 }, { "level", 2 } }, true, 18.0f, 1, true, -16.0 },
        { { { "declip", 2 }, { "clean", 7 }, { "level", 9 } }, false, 30.0f, -1, false, -14.0 },
        { { { "clean", -3 }, { "level", std::nan ("") } }, false, 0.0f, -1, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto s = batchStepsFromValues (c.values);
        EXPECT_EQ (s.declip, c.declip);
        EXPECT_EQ (s.cleanUpDb, c.clean);
        EXPECT_EQ (s.eqPreset, c.eq);
        EXPECT_EQ (s.studioVoice, c.studio);
        EXPECT_EQ (s.lufs, c.lufs);
    }

    // The argument decides what the second parameter offers: with false just Off, with true three
    // choices.
    EXPECT_EQ (batchStepsParams (false)[1].choices, juce::StringArray { "Off" });
    EXPECT_EQ (batchStepsParams (true)[1].choices.size(), 3);
    EXPECT_EQ (batchStepsParams (true)[4].defaultValue, 1.0);
}

TEST (BatchSteps, AllOffOnlyReportsAndSilenceWithATargetPassesUnchanged)
{
    const double rate = 48000.0;
    struct Case { const char* name; BatchSteps steps; bool silent; };
    BatchSteps level;
    level.lufs = -16.0;
    // Silence has no loudness from which a gain could be worked out, so the chain has to succeed
    // and hand the buffer back bit for bit.
    for (const auto& c : { Case { "all off", {}, false }, Case { "silence levelled", level, true } })
    {
        auto buffer = tone (2, 1.0, rate);
        if (c.silent)
            buffer.clear();
        const auto before = buffer;
        juce::Array<float> reported;
        juce::String error;
        EXPECT_TRUE (BatchSteps::apply (buffer, rate, c.steps, error, [&] (float f) { reported.add (f); return true; })) << c.name;
        EXPECT_TRUE (error.isEmpty()) << c.name;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), before.getReadPointer (ch), sizeof (float) * (size_t) buffer.getNumSamples()), 0)
                << c.name;
        if (! c.silent)
        {
            // The full list of reports is checked for the chain with no step on, where nothing
            // comes between these three.
            EXPECT_EQ (reported, (juce::Array<float> { 0.1f, 0.7f, 1.0f }));
        }
    }
}

TEST (BatchSteps, ACancelAtAnyReportStopsTheChainWithoutAnError)
{
    const double rate = 48000.0;
    BatchSteps studio;
    studio.studioVoice = true;
    for (const float stopAt : { 0.1f, 0.7f, 1.0f })
    {
        auto buffer = tone (1, 2.0, rate);
        juce::String error;
        // Refuses at one exact value and would accept the reports after it, so a chain that asked
        // again and went on would return true and fail here. The last report, 1.0, counts as well:
        // a refusal there still cancels.
        EXPECT_FALSE (BatchSteps::apply (buffer, rate, studio, error, [&] (float f) { return f != stopAt; })) << stopAt;
        EXPECT_TRUE (error.isEmpty()) << stopAt;
    }
}

TEST (BatchSteps, CleanUpSpeechRunsThroughDeepFilterOrFailsWithItsMessage)
{
    const double rate = 48000.0;
    BatchSteps clean;
    clean.cleanUpDb = 30.0f;
    {
        // The inner blocks end the life of one helper set-up before the next begins, so the two
        // can't affect each other.
        DeepFilterStandIn standIn;
        auto buffer = burstsWithHiss (2, 3.0, rate, 0.01f);
        juce::String error;
        ASSERT_TRUE (BatchSteps::apply (buffer, rate, clean, error)) << error;
        // The gap of the second second is much quieter than the hiss was.
        EXPECT_LT (buffer.getRMSLevel (0, (int) (1.7 * rate), (int) (0.2 * rate)), 0.01f * 0.577f * 0.3f);
    }
    {
        NoDeepFilter none;
        auto buffer = tone (1, 1.0, rate);
        juce::String error;
        // When the helper is missing the step fails and the chain with it; it doesn't pass the
        // audio on uncleaned.
        EXPECT_FALSE (BatchSteps::apply (buffer, rate, clean, error));
        EXPECT_EQ (error, "The noise remover deep-filter is missing: put it in the helpers folder or on PATH.");
    }
}

TEST (CueStretches, AreCutAtTheCuesLeavingOutWhatIsTooShort)
{
    using Stretches = std::vector<std::tuple<juce::int64, juce::int64, const char*>>;
    struct Case { const char* name; std::vector<ExportCue> cues; juce::int64 length; Stretches stretches; };
    const double rate = 1000.0;
    // At a rate of 1000 a sample is a millisecond, and a stretch under 500 samples is left out: in
    // the half-second case 0 to 500 stays and 500 to 999, one sample short, goes. Cues are sorted
    // and moved into the audio, so the one at -50 lands on 0 and names the first stretch, where
    // Start would otherwise stand. Of two cues at one place the later gives the name, since the
    // stretch between them is empty.
    const Case cases[] = {
        { "intro and interview", { { 10000, "Intro" }, { 60000, "Interview" } }, 120000,
          { { 0, 10000, "Start" }, { 10000, 60000, "Intro" }, { 60000, 120000, "Interview" } } },
        { "a cue at 0 and one at the end", { { 120000, "End" }, { 0, "Top" } }, 120000, { { 0, 120000, "Top" } } },
        { "two cues 0.3 s apart", { { 10000, "A" }, { 10300, "B" } }, 20000, { { 0, 10000, "Start" }, { 10300, 20000, "B" } } },
        { "0.2 s and 10 s", { { 200, "First" }, { 10000, "Second" } }, 20000,
          { { 200, 10000, "First" }, { 10000, 20000, "Second" } } },
        { "two at one place keep their order", { { 5000, "One" }, { 5000, "Two" } }, 10000,
          { { 0, 5000, "Start" }, { 5000, 10000, "Two" } } },
        { "out of range", { { -50, "Before" }, { 99999, "After" } }, 4000, { { 0, 4000, "Before" } } },
        { "exactly half a second", { { 500, "A" } }, 999, { { 0, 500, "Start" } } },
        { "an empty name", { { 1000, "" } }, 3000, { { 0, 1000, "Start" }, { 1000, 3000, "" } } },
    };
    for (const auto& c : cases)
    {
        const auto got = collectCueStretches (c.cues, c.length, rate);
        // Has to be fatal, as the loop below uses the index on both lists.
        ASSERT_EQ (got.size(), c.stretches.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].start, std::get<0> (c.stretches[i])) << c.name << " " << i;
            EXPECT_EQ (got[i].end, std::get<1> (c.stretches[i])) << c.name << " " << i;
            EXPECT_EQ (got[i].name, std::get<2> (c.stretches[i])) << c.name << " " << i;
        }
    }

    // The awkward cues of the self test, at 44.1 kHz.
    const auto awkward = collectCueStretches ({ { 0, "Intro" }, { 88200, "Call 1" }, { 220500, "Call 2" },
                                               { 220500, "Call 2 again" }, { 882000, "Past the end" } },
                                             441000, 44100.0);
    // Five cues leave three stretches: the two at 220500 share one, and the cue at 882000 lies
    // past the end at 441000, so the last stretch ends there.
    ASSERT_EQ (awkward.size(), 3u);
    EXPECT_EQ (awkward[0].end - awkward[0].start, 88200);
    EXPECT_EQ (awkward[0].name, "Intro");
    EXPECT_EQ (awkward[1].end - awkward[1].start, 132300);
    EXPECT_EQ (awkward[2].name, "Call 2 again");
    EXPECT_EQ (awkward[2].end, 441000);
}

TEST (BatchNames, LegalNamesLoseForbiddenCharactersAndKeepTheirExtension)
{
    const auto longStem = juce::String::repeatedString ("a", 140);
    struct Case { juce::String in, out; };
    // Forbidden characters are dropped without a substitute, so 5;<b> becomes 5b, while & and the
    // brackets of other tests' names stay. Names are cut to 128 characters. A short extension
    // survives the cut, 124 letters plus .wav making 128, but an overlong one counts as part of
    // the name and is cut off with the rest.
    const Case cases[] = {
        { "Show 01 - Q&A: \"Live\" #1 @home, 5;<b>*^|?\\/", "Show 01 - Q&A Live 1 home 5b" },
        { "Plain name", "Plain name" },
        { longStem + ".wav", juce::String::repeatedString ("a", 124) + ".wav" },
        { longStem + ".far too long an extension", longStem.substring (0, 128) },
        { longStem, longStem.substring (0, 128) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (legalFileName (c.in), c.out) << c.in;
}

TEST (BatchNames, TheFirstFreeNameCountsOnWithoutOverwriting)
{
    struct Case { const char* name; juce::StringArray existing; const char* free; };
    // How the number is added depends on the end of the name. A closing bracket gets another pair,
    // (2), unless the name already ends in a number in brackets, which is counted on: take(4)
    // gives take(5). A name that is nothing but (7) isn't counted on. After a digit comes _2, as
    // Show 012 would read as another number; after other letters the 2 follows directly.
    const Case cases[] = {
        { "a (processed)", {}, "a (processed).wav" },
        { "a (processed)", { "a (processed).wav" }, "a (processed)(2).wav" },
        { "a (processed)", { "a (processed).wav", "a (processed)(2).wav" }, "a (processed)(3).wav" },
        { "take(4)", { "take(4).wav" }, "take(5).wav" },
        { "(7)", { "(7).wav" }, "(7)(2).wav" },
        { "Show 01", { "Show 01.wav" }, "Show 01_2.wav" },
        { "Show 01 - Start", { "Show 01 - Start.wav", "Show 01 - Start2.wav" }, "Show 01 - Start3.wav" },
    };
    for (const auto& c : cases)
    {
        const auto folder = wavelot::test::makeScratchSubfolder ("names");
        // Empty files are enough, since it matters only that the name is taken.
        for (const auto& e : c.existing)
            folder.getChildFile (e).create();
        EXPECT_EQ (firstFreeFile (folder, c.name, ".wav").getFileName(), c.free) << c.name;
    }
}

TEST (ExportBetweenCuesWorker, WritesEachStretchNumberedAndNeverOverwrites)
{
    const double rate = 8000.0;
    const auto audio = tone (2, 120.0, rate);
    // Three cues in 120 s make four stretches. The last cue has no name, so its file is called by
    // its number alone, Show 04.wav.
    const auto source = sourceOf (audio, rate, { { (juce::int64) (10 * rate), "Intro" }, { (juce::int64) (60 * rate), "Interview" },
                                                 { (juce::int64) (100 * rate), "" } });
    const auto folder = wavelot::test::makeScratchSubfolder ("cues");

    // Both runs write into the same folder, so the second finds every name taken and has to move
    // on to new ones.
    for (int run = 0; run < 2; ++run)
    {
        juce::StringArray written;
        juce::String error;
        ASSERT_TRUE (exportBetweenCuesWorker (source, folder, "Show", sameAsSource(), {}, written, error)) << error;
        const juce::StringArray first { "Show 01 - Start.wav", "Show 02 - Intro.wav", "Show 03 - Interview.wav", "Show 04.wav" };
        const juce::StringArray again { "Show 01 - Start2.wav", "Show 02 - Intro2.wav", "Show 03 - Interview2.wav", "Show 04_2.wav" };
        EXPECT_EQ (written, run == 0 ? first : again);
    }
    const auto info = infoOf (folder.getChildFile ("Show 02 - Intro.wav"));
    // The stretch from 10 s to 60 s is 50 s, or 400000 samples at 8 kHz.
    EXPECT_EQ (info.length, (juce::int64) (50 * rate));
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (info.rate, rate);
}

TEST (ExportBetweenCuesWorker, ACancelOrAFailureKeepsWhatWasWritten)
{
    const double rate = 8000.0;
    const auto source = sourceOf (tone (1, 30.0, rate), rate, { { (juce::int64) (10 * rate), "B" }, { (juce::int64) (20 * rate), "C" } });

    {
        const auto folder = wavelot::test::makeScratchSubfolder ("cancel");
        juce::StringArray written;
        juce::String error;
        // Cancelled once the third stretch is under way.
        EXPECT_FALSE (exportBetweenCuesWorker (source, folder, "X", sameAsSource(), {}, written, error,
                                               [] (float f) { return f <= 2.0f / 3.0f; }));
        EXPECT_TRUE (error.isEmpty()) << error;
        // The list and the folder have to agree: two files, with no unfinished third one left
        // behind.
        EXPECT_EQ (written.size(), 2);
        EXPECT_EQ (namesIn (folder).size(), 2);
    }
    {
        const auto missing = wavelot::test::makeScratchSubfolder ("gone").getChildFile ("no such folder").getChildFile ("deeper");
        const auto blocked = missing.getParentDirectory();
        // The folder named gone becomes read-only, so the two levels missing below it can't be
        // created and the export has to fail.
        blocked.getParentDirectory().setReadOnly (true);
        juce::StringArray written;
        juce::String error;
        EXPECT_FALSE (exportBetweenCuesWorker (source, missing, "X", sameAsSource(), {}, written, error));
        EXPECT_FALSE (error.isEmpty());
        EXPECT_TRUE (written.isEmpty());
        // Write access comes back so that the scratch folder can be removed. The checks above are
        // EXPECTs, which let the test reach this line even when one fails.
        blocked.getParentDirectory().setReadOnly (false);
    }
}

TEST (BatchProcessWorker, NamesEachResultByItsFolderAndNeverOverwrites)
{
    const auto sources = wavelot::test::makeScratchSubfolder ("sources");
    // The second name has two extensions, to show that just the last is replaced: b.flac.wav
    // becomes b.flac (processed).wav.
    const auto a = sources.getChildFile ("a.wav"), b = sources.getChildFile ("b.flac.wav");
    writeWav (a, tone (1, 1.0, 8000.0), 8000.0);
    writeWav (b, tone (2, 1.0, 8000.0), 8000.0);

    // Results written next to their sources get (processed) in their name.
    const auto own = runBatch ({ a, b }, sources);
    EXPECT_TRUE (own.ok);
    EXPECT_EQ (own.saved, 2);
    const auto second = runBatch ({ a, b }, sources);
    EXPECT_EQ (second.saved, 2);
    // In a case-sensitive sort the bracket and the space come before the full stop, which is why
    // the (2) files stand ahead of the first results.
    EXPECT_EQ (namesIn (sources), (juce::StringArray { "a (processed)(2).wav", "a (processed).wav", "a.wav",
                                                       "b.flac (processed)(2).wav", "b.flac (processed).wav", "b.flac.wav" }));

    const auto elsewhere = wavelot::test::makeScratchSubfolder ("out");
    EXPECT_EQ (runBatch ({ a, b }, elsewhere).saved, 2);
    // In another folder the source's own name is used, and the second run over a.wav gives a2.wav.
    EXPECT_EQ (runBatch ({ a }, elsewhere).saved, 1);
    EXPECT_EQ (namesIn (elsewhere), (juce::StringArray { "a.wav", "a2.wav", "b.flac.wav" }));
}

TEST (BatchProcessWorker, AnUnreadableFileIsReportedAndTheOthersAreDone)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("mixed");
    const auto a = folder.getChildFile ("a.wav"), c = folder.getChildFile ("c.wav"), d = folder.getChildFile ("d.wav");
    writeWav (a, tone (1, 1.0, 8000.0), 8000.0);
    // Has the extension of a sound file but no header, so opening it fails.
    c.replaceWithText ("not audio\r\n");
    writeWav (d, tone (1, 1.0, 8000.0), 8000.0);

    const auto out = wavelot::test::makeScratchSubfolder ("results");
    const auto run = runBatch ({ a, c, d }, out);
    // One bad file doesn't make the run fail: ok stays true and the failure is listed under
    // problems with the file's name.
    EXPECT_TRUE (run.ok);
    EXPECT_EQ (run.saved, 2);
    ASSERT_EQ (run.problems.size(), 1);
    EXPECT_EQ (run.problems[0], "c.wav: Unsupported or unreadable file");
    EXPECT_EQ (namesIn (out), (juce::StringArray { "a.wav", "d.wav" }));
}

TEST (BatchProcessWorker, AFileReadOnlyInPartIsProcessedAndSaysWhatOpenSays)
{
    // Chained streams under opusenc's own name: the first is processed, and
    // the sentence Open gives is noted against the file.
    const auto folder = wavelot::test::makeScratchSubfolder ("chained");
    const auto first = folder.getChildFile ("first.wav"), second = folder.getChildFile ("second.wav");
    writeWav (first, tone (1, 1.0, 48000.0), 48000.0);
    // The second stream differs in rate and channels from the first, so the two can't pass for one
    // recording.
    writeWav (second, tone (2, 1.0, 44100.0), 44100.0);
    const auto chained = folder.getChildFile ("chained.opus"), plain = folder.getChildFile ("plain.wav");
    writeWav (plain, tone (1, 1.0, 8000.0), 8000.0);
    using wavelot::test::quoted;
    // Encodes each file to an Ogg stream of its own and joins the two with cat, which is a valid
    // way to chain them. The && ends the command at the first tool that fails, and the ASSERT then
    // stops the test.
    ASSERT_TRUE (wavelot::test::runTool ("opusenc --quiet " + quoted (first) + " " + quoted (chained) + ".a && oggenc -Q -o "
                                         + quoted (chained) + ".b " + quoted (second) + " && cat " + quoted (chained) + ".a "
                                         + quoted (chained) + ".b > " + quoted (chained)));

    const auto out = wavelot::test::makeScratchSubfolder ("chained-results");
    const auto run = runBatch ({ chained, plain }, out);
    EXPECT_TRUE (run.ok);
    EXPECT_EQ (run.saved, 2);
    EXPECT_TRUE (run.problems.isEmpty()) << run.problems.joinIntoString ("\n");
    // A partly read file is saved and counted, so its sentence goes to readWarnings and problems
    // stays empty.
    EXPECT_EQ (run.readWarnings, (juce::StringArray { "chained.opus: The file holds more than one stream; only the first was read." }));
    EXPECT_EQ (namesIn (out), (juce::StringArray { "chained.wav", "plain.wav" }));
}

TEST (BatchProcessWorker, ACancelInTheThirdOfFiveFilesLeavesTwo)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("five");
    juce::Array<juce::File> files;
    for (int i = 0; i < 5; ++i)
    {
        files.add (folder.getChildFile ("f" + juce::String (i) + ".wav"));
        writeWav (files.getLast(), tone (1, 1.0, 8000.0), 8000.0);
    }
    const auto out = wavelot::test::makeScratchSubfolder ("done");
    BatchSteps level;
    level.lufs = -16.0;
    // With a fifth of the progress for each file, the third runs from 0.4 to 0.6, so the refusal
    // at 0.5 comes in the middle of it.
    const auto run = runBatch (files, out, level, [] (float f) { return f < 0.5f; });
    EXPECT_FALSE (run.ok);
    EXPECT_EQ (run.saved, 2);
    // A cancel shows as ok being false; it isn't entered as a problem of the file it interrupted.
    EXPECT_TRUE (run.problems.isEmpty());
    EXPECT_EQ (namesIn (out).size(), 2);
}

TEST (BatchProcessWorker, AFileTheCeilingKeptBelowTheTargetIsNotedWithWhatItReached)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("loudness");
    const auto peaky = folder.getChildFile ("peaky.wav"), tame = folder.getChildFile ("tame.wav");
    writeWav (peaky, wavelot::test::peakyCall (16000.0), 16000.0);
    // A tone of 0.05 peaks near -26 dBFS, so the gain it needs for -16 LUFS, roughly 13 dB, leaves
    // it far below the ceiling. It must reach the target and get no note.
    writeWav (tame, tone (1, 2.0, 16000.0, 0.05f), 16000.0);

    const auto out = wavelot::test::makeScratchSubfolder ("levelled");
    BatchSteps level;
    level.lufs = -16.0;
    const auto run = runBatch ({ peaky, tame }, out, level);
    ASSERT_TRUE (run.ok);
    EXPECT_EQ (run.saved, 2);
    EXPECT_TRUE (run.problems.isEmpty());
    ASSERT_EQ (run.levelNotes.size(), 1) << run.levelNotes.joinIntoString ("\n");

    // The note gives the loudness the written file really has.
    const auto note = run.levelNotes[0];
    EXPECT_TRUE (note.startsWith ("peaky.wav: reached ")) << note;
    EXPECT_TRUE (note.endsWith (" LUFS, not -16.0 (the true-peak ceiling of -1.0 dBTP held the gain back)")) << note;
    // Takes the number between reached and the next space, to compare it with the file itself.
    const auto reached = note.fromFirstOccurrenceOf ("reached ", false, false).upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    // The miss has to be clear, more than half a decibel, so that rounding alone can't explain the
    // note.
    EXPECT_LT (reached, -16.5);
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out.getChildFile ("peaky.wav")));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> written (1, (int) reader->lengthInSamples);
    reader->read (&written, 0, written.getNumSamples(), 0, true, false);
    // The margin of 0.1 leaves room for rounding in the note and in the 16-bit file.
    EXPECT_NEAR (fx::measureLoudness (written, 16000.0).integratedLufs, reached, 0.1);

    // Without the note, when not asked for one.
    juce::StringArray paths { peaky.getFullPathName() };
    int saved = 0;
    juce::StringArray problems;
    // The progress callback and both lists are left out here, so the worker has to cope with the
    // defaults. peaky.wav is already in the folder from the run above, and the new result is still
    // saved, under another name.
    EXPECT_TRUE (batchProcessWorker (paths, formats, out, sameAsSource(), level, saved, problems));
    EXPECT_EQ (saved, 1);
}

TEST (BatchProcessWorker, EachFileKeepsItsOwnRateAndChannels)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("formats");
    const auto mono = folder.getChildFile ("mono.wav"), stereo = folder.getChildFile ("stereo.wav");
    writeWav (mono, tone (1, 1.0, 22050.0), 22050.0);
    writeWav (stereo, tone (2, 1.0, 48000.0), 48000.0);

    const auto out = wavelot::test::makeScratchSubfolder ("kept");
    BatchSteps level;
    // A target is set so that the files really go through the processing, each at its own rate,
    // and aren't just copied.
    level.lufs = -23.0;
    EXPECT_EQ (runBatch ({ mono, stereo }, out, level).saved, 2);

    struct Case { const char* name; double rate; int channels; juce::int64 length; };
    // One second of audio has as many samples as its rate, so 22050 and 48000 show that neither
    // file was resampled to match the other.
    for (const auto& c : { Case { "mono.wav", 22050.0, 1, 22050 }, Case { "stereo.wav", 48000.0, 2, 48000 } })
    {
        const auto info = infoOf (out.getChildFile (c.name));
        EXPECT_EQ (info.rate, c.rate) << c.name;
        EXPECT_EQ (info.channels, c.channels) << c.name;
        EXPECT_EQ (info.length, c.length) << c.name;
    }
}
