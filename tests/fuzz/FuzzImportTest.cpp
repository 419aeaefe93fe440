// Fuzz smoke: thousands of damaged copies of small WAV, AIFF, FLAC, MP3, M4A
// and Ogg files, each imported in a child process with time, memory and
// file-size limits. None may crash, hang, grow a file past the limit, grow
// the store past twice its clean length or leave a store behind, and each
// import is compared with the clean file's: the same audio (at most a few
// frames changed in place, which a format without checksums cannot show),
// refused with a message, or opened with the damage warning.
//
// Half the copies get random damage (flipped bits, odd values in size fields,
// cut, garbled, missing or repeated stretches; FLAC and Ogg checksums
// recomputed for half of those), half a change made with knowledge of the
// format (FormatMutator: chunk-size, sample-count, bit-depth and channel
// lies, granule and frame-number lies, removed, repeated, swapped and cut
// frames, pages and chunks).
//
// The run is seeded and reproducible: WAVELOT_FUZZ_SEED (default 1) and
// WAVELOT_FUZZ_CASES (cases per format, default 400, 100 under
// AddressSanitizer) choose the cases;
// WAVELOT_FUZZ_ONLY=<case> reruns one case of each format. A failing input is
// saved under fuzz-failures/ in the working folder, and
// WAVELOT_FUZZ_REPLAY=<file> imports that one file the same way:
//   WAVELOT_FUZZ_REPLAY=fuzz-failures/wav-123.wav tests/wavelot_tests_fuzz --gtest_filter='*wav'
// WAVELOT_FUZZ_MEASURE=1 imports every case in a child of its own and also
// fails a case that takes more than twice the clean file's memory or
// processor time; the summary line counts the outcomes.
#include "FormatMutator.h"
#include "Mutator.h"
#include "tests/fileio/Fixtures.h"
#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "document/WavCues.h"
#include "platform/FfmpegLibrary.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

using namespace wavelot::test;

namespace
{
const juce::StringArray fuzzFormats { "wav", "aiff", "flac", "mp3", "m4a", "ogg" };

juce::int64 environmentNumber (const char* name, juce::int64 fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0 ? juce::String (value).getLargeIntValue() : fallback;
}

constexpr int seedLength = 2 * 44100;

// Two seconds of stereo tones in the given format, made with the framework's
// writers (WAV with cue points and labels, AIFF with markers and an
// instrument chunk after the sound data, FLAC, Ogg) or Debian's tools.
juce::File makeSeed (const juce::File& folder, const juce::String& extension)
{
    const auto file = folder.getChildFile ("seed." + extension);
    const auto tones = makeTones (2, seedLength, 44100.0);

    juce::StringPairArray cues;
    cues.set ("NumCuePoints", "2");
    cues.set ("Cue0Identifier", "1");
    cues.set ("Cue0Offset", "100");
    cues.set ("Cue1Identifier", "2");
    cues.set ("Cue1Offset", "12000");
    cues.set ("NumCueLabels", "2");
    cues.set ("CueLabel0Identifier", "1");
    cues.set ("CueLabel0Text", "Intro");
    cues.set ("CueLabel1Identifier", "2");
    cues.set ("CueLabel1Text", "Talk");

    if (extension == "wav")
        return writeWav (file, tones, 44100.0, 16, cues) ? file : juce::File();
    if (extension == "aiff")
    {
        juce::AiffAudioFormat aiff;
        if (! writeWithFramework (aiff, file, tones, 44100.0, 16, cues))
            return {};

        // An instrument chunk after the sound data, as some editors write it.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        juce::MemoryOutputStream out;
        out << bytes;
        out.write ("INST", 4);
        out.writeIntBigEndian (20);
        out.writeRepeatedByte (0, 20);
        auto block = out.getMemoryBlock();
        const auto formSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) (block.getSize() - 8));
        block.copyFrom (&formSize, 4, 4);
        return file.replaceWithData (block.getData(), block.getSize()) ? file : juce::File();
    }
    if (extension == "flac")
    {
        juce::FlacAudioFormat flac;
        return writeWithFramework (flac, file, tones, 44100.0, 16, {}, 5) ? file : juce::File();
    }
    if (extension == "ogg")
    {
        juce::OggVorbisAudioFormat ogg;
        return writeWithFramework (ogg, file, tones, 44100.0, 16, {}, 4) ? file : juce::File();
    }

    const auto wav = folder.getChildFile ("tones.wav");
    if (! writeWav (wav, tones, 44100.0))
        return {};
    if (extension == "mp3")
        return runTool ("lame --quiet -V 4 " + quoted (wav) + " " + quoted (file)) ? file : juce::File();
    if (extension == "m4a")
        return runTool ("ffmpeg -nostdin -y -i " + quoted (wav) + " -c:a aac -b:a 96k " + quoted (file)) ? file : juce::File();
    return {};
}

int storeFilesLeft()
{
    // A released store's files go on the background deleter's thread.
    platform::drainFileDeletions();
    return tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
}

// A case's file, its number and whether it converts the rate on the way
// (every eighth does).
struct Case
{
    juce::File file;
    juce::int64 index = 0;
    bool converts() const noexcept { return index % 8 == 0; }
};

// The samples of an import, to compare a damaged copy's with its source's.
struct Imported
{
    int channels = 0;
    double rate = 0.0;
    std::vector<std::vector<float>> samples;
};

Imported keep (const SampleStore& store, double rate)
{
    Imported result { store.numChannels, rate, {} };
    for (int c = 0; c < store.numChannels; ++c)
    {
        result.samples.emplace_back ((size_t) store.length);
        store.read (c, 0, (int) store.length, result.samples.back().data());
    }
    return result;
}

// At most this many samples of a channel may differ, without a warning, from
// the source's: a few frames' worth of garbage that the format cannot show
// as damage (PCM bytes, lossy frames whose checksums were recomputed). A
// shift, a lost stretch or a changed length shows as far more.
constexpr juce::int64 inPlaceSamples = 4 * 4608;

// How an import compares with the clean file's: "refused", "warned",
// "same", "in place" (a few frames changed), "rate" (a rate field that lies,
// which no reader can tell), or "different: ..." (silent damage).
juce::String compare (const Imported& source, const std::shared_ptr<SampleStore>& store, double rate,
                      const juce::String& error, const juce::String& warning)
{
    if (store == nullptr)
        return error.isNotEmpty() ? "refused" : "different: failed without a message";
    if (store->length > 2 * (juce::int64) source.samples[0].size() + 44100)
        return "different: the store grew to " + juce::String (store->length) + " samples";
    if (warning.isNotEmpty())
        return "warned";
    if (std::abs (rate - source.rate) >= 0.5)
        return "rate";
    if (store->numChannels != source.channels)
        return "different: " + juce::String (store->numChannels) + " channels, no warning";
    if (store->length != (juce::int64) source.samples[0].size())
        return "different: " + juce::String (store->length) + " samples instead of " + juce::String ((juce::int64) source.samples[0].size())
             + ", no warning";

    juce::int64 worst = 0;
    std::vector<float> samples ((size_t) store->length);
    for (int c = 0; c < store->numChannels; ++c)
    {
        store->read (c, 0, (int) store->length, samples.data());
        juce::int64 differing = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            differing += samples[i] != source.samples[(size_t) c][i] ? 1 : 0;
        worst = std::max (worst, differing);
    }
    if (worst == 0)
        return "same";
    if (worst <= inPlaceSamples)
        return "in place";
    return "different: " + juce::String (worst) + " samples changed, no warning";
}

// What a child found: an empty problem when all went well, and each case's
// outcome by its number.
struct BatchResult
{
    juce::String problem;
    std::map<juce::int64, juce::String> outcomes;
    ChildOutcome child;
};

// Imports the seed, then the cases one after another in a child process,
// comparing each import with the seed's.
BatchResult importInChild (const juce::File& seed, const std::vector<Case>& cases)
{
    BatchResult result;
    result.child = runInChild ([&] (juce::String& text)
    {
        // FFmpeg's libraries load on first use, some 30 MB of them: loaded
        // here in every child, so that a damaged file read through FFmpeg
        // where its clean one is not (a FLAC file whose frames do not follow
        // on) is measured against a clean file that carries the same cost.
        std::string loadError;
        platform::loadFfmpegLibraries (loadError);

        auto formats = makeFormats();
        Imported source, converted;
        for (const bool convert : { false, true })
        {
            double rate = 0.0;
            int bits = 0;
            juce::String error;
            auto store = importAudioFile (seed, *formats, convert ? 48000.0 : 0.0, rate, bits, error);
            if (store == nullptr)
            {
                text = "the seed does not import: " + error;
                return 4;
            }
            (convert ? converted : source) = keep (*store, rate);
        }

        for (const auto& c : cases)
        {
            double rate = 0.0;
            int bits = 0;
            juce::String error, warning;
            {
                auto store = importAudioFile (c.file, *formats, c.converts() ? 48000.0 : 0.0, rate, bits, error, {}, &warning);
                text << c.index << " " << compare (c.converts() ? converted : source, store, rate, error, warning) << "\n";
            }
            if (storeFilesLeft() > 0)
            {
                text << "store files left behind";
                return 3;
            }
            readWavCues (c.file, *formats);
        }
        return 0;
    }, { 10.0 + 5.0 * (double) cases.size(), (juce::int64) 1536 * 1024 * 1024, (juce::int64) 64 * 1024 * 1024 });

    // A killed child leaves its files: clear them for the next case.
    const bool left = storeFilesLeft() > 0;
    for (const auto& file : tempAudioFolder().findChildFiles (juce::File::findFiles, false, "*.raw"))
        file.deleteFile();

    for (const auto& line : juce::StringArray::fromLines (result.child.text))
        if (line.containsChar (' ') && line.upToFirstOccurrenceOf (" ", false, false).containsOnly ("0123456789"))
            result.outcomes[line.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue()] = line.fromFirstOccurrenceOf (" ", false, false);

    if (! result.child.succeeded())
        result.problem = result.child.describe() + (result.child.text.isNotEmpty() ? ": " + result.child.text.trim().fromLastOccurrenceOf ("\n", false, false) : juce::String());
    else if (left)
        result.problem = "store files left behind";
    return result;
}

// Cases run in batches of this many per child process.
constexpr int batchSize = 16;

class FuzzImport : public testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (FuzzImport, DamagedCopiesNeitherCrashNorHangNorLoseAudioSilently)
{
    const juce::String extension (GetParam());
    const auto folder = makeScratchSubfolder ("fuzz-" + extension);
    const auto failures = juce::File::getCurrentWorkingDirectory().getChildFile ("fuzz-failures");

    const auto seedFile = makeSeed (folder, extension);
    ASSERT_TRUE (seedFile.existsAsFile()) << "could not make the " << extension << " seed";

    if (const char* replay = std::getenv ("WAVELOT_FUZZ_REPLAY"); replay != nullptr && *replay != 0)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (replay));
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        const auto type = file.getFileExtension().substring (1).toLowerCase();
        if (! fuzzFormats.contains (type))
        {
            ADD_FAILURE() << file.getFullPathName() << ": no fuzz format opens ." << type << " files";
            return;
        }
        if (type != extension)
            return; // another format's run replays it

        for (const juce::int64 index : { (juce::int64) 1, (juce::int64) 0 })
        {
            const auto result = importInChild (seedFile, { { file, index } });
            EXPECT_EQ (result.problem, "") << file.getFullPathName() << (index == 0 ? " (converted)" : "");
            const auto outcome = result.outcomes.count (index) > 0 ? result.outcomes.at (index) : juce::String ("no outcome");
            EXPECT_FALSE (outcome.startsWith ("different")) << file.getFullPathName() << (index == 0 ? " (converted)" : "") << ": " << outcome;
            std::cout << file.getFileName() << (index == 0 ? " (converted)" : "") << ": " << outcome << std::endl;
        }
        return;
    }

    juce::MemoryBlock seed;
    ASSERT_TRUE (seedFile.loadFileAsData (seed));

    // The seed itself imports cleanly, with no warning.
    const auto clean = importInChild (seedFile, { { seedFile, 1 }, { seedFile, 8 } });
    ASSERT_EQ (clean.problem, "");
    ASSERT_EQ (clean.outcomes.size(), 2u) << clean.child.text;
    for (const auto& [index, outcome] : clean.outcomes)
        ASSERT_EQ (outcome, "same") << "the clean " << extension << " file" << (index == 8 ? " (converted)" : "");

    const auto runSeed = environmentNumber ("WAVELOT_FUZZ_SEED", 1);
    // Under AddressSanitizer every case costs several times as much: the
    // sanitized suite runs a quarter of the cases by default.
    const auto cases = environmentNumber ("WAVELOT_FUZZ_CASES", runsUnderAddressSanitizer() ? 100 : 400);
    const auto only = environmentNumber ("WAVELOT_FUZZ_ONLY", -1);
    const bool measure = environmentNumber ("WAVELOT_FUZZ_MEASURE", 0) != 0;
    const auto formatSalt = (juce::int64) juce::DefaultHashFunctions::generateHash (extension, 1 << 30);
    int failed = 0;
    std::map<juce::String, int> tally;

    // The clean file's cost, for the runaway check of measured runs.
    const auto cleanMemory = clean.child.peakMemoryBytes;
    const auto cleanSeconds = importInChild (seedFile, { { seedFile, 1 } }).child.cpuSeconds;

    const auto first = only >= 0 ? only : 0, last = only >= 0 ? only + 1 : cases;
    for (auto batchStart = first; batchStart < last && failed < 10; batchStart += batchSize)
    {
        std::vector<Case> batch;
        std::map<juce::int64, juce::String> kinds;
        for (auto index = batchStart; index < std::min<juce::int64> (last, batchStart + batchSize); ++index)
        {
            const auto caseSeed = runSeed * 1000003 + formatSalt * 7919 + index;
            juce::MemoryBlock damaged;
            FormatMutator structural (caseSeed);
            if (index % 2 == 0)
                damaged = structural.mutate (seed, extension);

            if (structural.kind() != "none")
            {
                kinds[index] = structural.kind();
            }
            else
            {
                Mutator mutator (caseSeed);
                damaged = mutator.mutate (seed);
                kinds[index] = "random damage";
                if (index % 4 == 1 && (extension == "flac" || extension == "ogg"))
                {
                    FormatMutator::repairChecksums (damaged, extension);
                    kinds[index] << ", checksums recomputed";
                }
            }

            const auto input = folder.getChildFile ("case-" + juce::String (index) + "." + extension);
            ASSERT_TRUE (input.replaceWithData (damaged.getData(), damaged.getSize()));
            batch.push_back ({ input, index });
        }

        auto report = [&] (const Case& c, const juce::String& problem)
        {
            const auto kept = failures.getChildFile (extension + "-" + juce::String (runSeed) + "-" + juce::String (c.index) + "." + extension);
            failures.createDirectory();
            c.file.copyFileTo (kept);
            ADD_FAILURE() << extension << " case " << c.index << (c.converts() ? " (converted)" : "") << " (" << kinds[c.index] << "): " << problem
                          << "\n  saved as " << kept.getFullPathName()
                          << "\n  replay: WAVELOT_FUZZ_REPLAY=" << kept.getFullPathName() << " " << testing::internal::GetArgvs()[0]
                          << " --gtest_filter='*" << extension << "'";
            ++failed;
        };

        // A batch whose child fails is run again case by case to find the culprits.
        auto result = measure ? BatchResult { "measure", {}, {} } : importInChild (seedFile, batch);
        for (const auto& c : batch)
        {
            juce::String outcome;
            if (result.problem.isEmpty())
            {
                outcome = result.outcomes.count (c.index) > 0 ? result.outcomes[c.index] : juce::String ("different: no outcome");
            }
            else
            {
                const auto single = importInChild (seedFile, { c });
                outcome = single.outcomes.count (c.index) > 0 ? single.outcomes.at (c.index) : juce::String();
                if (single.child.timedOut)
                    outcome = "hang";
                else if (single.problem.isNotEmpty())
                    outcome = "crash: " + single.problem;
                else if (measure && (single.child.peakMemoryBytes > 2 * cleanMemory
                                     || single.child.cpuSeconds > 2.0 * cleanSeconds + 0.25))
                    outcome = "runaway: " + juce::String (single.child.peakMemoryBytes / (1024 * 1024)) + " MB, "
                              + juce::String (single.child.cpuSeconds, 2) + " s (clean: " + juce::String (cleanMemory / (1024 * 1024))
                              + " MB, " + juce::String (cleanSeconds, 2) + " s)";
            }

            const auto category = outcome.upToFirstOccurrenceOf (":", false, false);
            ++tally[category];
            if (category == "hang" || category == "crash" || category == "runaway" || category == "different")
                report (c, outcome);
        }

        for (const auto& entry : batch)
            entry.file.deleteFile();
    }

    juce::String summary;
    for (const auto& [category, count] : tally)
        summary << "  " << category << " " << count;
    std::cout << extension << " outcomes:" << summary << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Formats, FuzzImport, testing::Values ("wav", "aiff", "flac", "mp3", "m4a", "ogg"),
                          [] (const testing::TestParamInfo<const char*>& param) { return std::string (param.param); });
