// Fuzz smoke: thousands of damaged copies of small files of twelve families
// (WAV, AIFF and AIFF-C, FLAC, MP3 CBR, MP3 VBR with and without a Xing
// header, MP2 with CRCs, M4A, MP4/M4B/3GP/3G2, ADTS AAC, Ogg Vorbis and
// Opus, WMA; each
// from the encoders at hand, FuzzFamilies), each imported in a child process
// with time, memory and file-size limits. None may crash, hang, grow a file
// past the limit, grow the store past twice its clean length or leave a
// store behind, and each import is compared with its clean file's: the same
// audio (at most a few frames changed in place, which a format without
// checksums cannot show), refused with a message, or opened with the damage
// warning. Where a checksum in the file covers the audio (FLAC's MD5, an MP3
// encoder tag's music CRC, Ogg's page checksums when the damage did not
// recompute them, an MPEG frame's CRC over the bits flipped under it), no
// sample may change without the warning.
//
// Half the copies get random damage (flipped bits, odd values in size fields,
// cut, garbled, missing or repeated stretches; FLAC and Ogg checksums
// recomputed for half of those), half a change made with knowledge of the
// format (FormatMutator: chunk-size, sample-count, bit-depth and channel
// lies, granule and frame-number lies, time-scale, duration, edit-list and
// sample-table lies, removed, repeated, swapped and cut frames, pages,
// packets and chunks).
//
// The run is seeded and reproducible: WAVELOT_FUZZ_SEED (default 1) and
// WAVELOT_FUZZ_CASES (cases per family, default 400, 100 under
// AddressSanitizer) choose the cases;
// WAVELOT_FUZZ_ONLY=<case> reruns one case of each family. A failing input is
// saved under fuzz-failures/ in the working folder, named after its family
// and seed, and WAVELOT_FUZZ_REPLAY=<file> imports that one file the same way:
//   WAVELOT_FUZZ_REPLAY=fuzz-failures/ogg-s2c-1-123.ogg tests/wavelot_tests_fuzz --gtest_filter='*ogg'
// Whole frames removed, repeated or swapped in a stream that counts none
// (ADTS, MP3 without a Xing header), and an MPEG-4 edit's priming lowered,
// change the audio with nothing in the file to show it: they count as
// "undetectable", the one silent difference allowed.
// WAVELOT_FUZZ_MEASURE=1 imports every case in a child of its own and also
// fails a case that takes more than twice the clean file's memory or
// processor time; the summary line counts the outcomes.
#include "FormatMutator.h"
#include "FuzzFamilies.h"
#include "Mutator.h"
#include "tests/fileio/Fixtures.h"
#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "document/WavCues.h"
#include "platform/FfmpegLibrary.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

using namespace wavelot::test;

namespace wavelot::test
{
// Names the family in the test's messages.
void PrintTo (const FuzzFamily& family, std::ostream* out)
{
    *out << family.name;
}
} // namespace wavelot::test

namespace
{
juce::int64 environmentNumber (const char* name, juce::int64 fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0 ? juce::String (value).getLargeIntValue() : fallback;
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
    int seed = 0;             // which of the family's seeds it was made from
    bool checksummed = false; // a checksum the damage left alone covers the audio
    bool undetectable = false; // whole frames moved in a stream that counts none
    bool errorsLinger = false; // its decoder carries a change on for a while
    bool roundingCarries = false; // its decoder carries its rounding on (FuzzSeed)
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
// "same", "in place" (a few frames changed where no checksum covers them),
// "rate" (a rate field that lies, which no reader can tell), or
// "different: ..." (silent damage).
juce::String compare (const Imported& source, const std::shared_ptr<SampleStore>& store, double rate,
                      const juce::String& error, const juce::String& warning, bool checksummed, bool errorsLinger,
                      bool roundingCarries)
{
    if (store == nullptr)
        return error.isNotEmpty() ? "refused" : "different: failed without a message";
    if (store->length > 2 * (juce::int64) source.samples[0].size() + 44100)
        return "different: the store grew to " + juce::String (store->length) + " samples";
    if (warning.isNotEmpty())
        return "warned";
    if (std::abs (rate - source.rate) >= 0.5)
        return checksummed ? "different: the rate changed, no warning" : "rate";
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
        // Where no checksum covers the audio, a sample moved by the
        // decoder's carried rounding alone (two least steps of 16 bits, after
        // a rate conversion too) is no change.
        const float rounding = roundingCarries && ! checksummed ? 2.0f / 32768.0f : 0.0f;
        for (size_t i = 0; i < samples.size(); ++i)
            differing += std::abs (samples[i] - source.samples[(size_t) c][i]) > rounding ? 1 : 0;
        worst = std::max (worst, differing);
    }
    if (worst == 0)
        return "same";
    if (worst <= (errorsLinger ? std::max (inPlaceSamples, (juce::int64) source.rate) : inPlaceSamples) && ! checksummed)
        return "in place";
    if (checksummed)
        return "different: " + juce::String (worst) + " samples changed under a checksum, no warning";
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

// Imports the seeds, then the cases one after another in a child process,
// comparing each import with its seed's.
BatchResult importInChild (const std::vector<juce::File>& seeds, const std::vector<Case>& cases)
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
        std::vector<Imported> sources, converted;
        // Only the seeds (and the rate conversion) the cases compare with.
        sources.resize (seeds.size());
        converted.resize (seeds.size());
        for (size_t k = 0; k < seeds.size(); ++k)
        {
            const auto& seed = seeds[k];
            for (const bool convert : { false, true })
            {
                if (std::none_of (cases.begin(), cases.end(), [&] (const Case& c) { return (size_t) c.seed == k && c.converts() == convert; }))
                    continue;

                double rate = 0.0;
                int bits = 0;
                juce::String error;
                auto store = importAudioFile (seed, *formats, convert ? 48000.0 : 0.0, rate, bits, error);
                if (store == nullptr)
                {
                    text = "the seed " + seed.getFileName() + " does not import: " + error;
                    return 4;
                }
                (convert ? converted : sources)[k] = keep (*store, rate);
            }
        }

        for (const auto& c : cases)
        {
            double rate = 0.0;
            int bits = 0;
            juce::String error, warning;
            {
                auto store = importAudioFile (c.file, *formats, c.converts() ? 48000.0 : 0.0, rate, bits, error, {}, &warning);
                const auto& source = (c.converts() ? converted : sources)[(size_t) c.seed];
                text << c.index << " " << compare (source, store, rate, error, warning, c.checksummed, c.errorsLinger, c.roundingCarries) << "\n";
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

class FuzzImport : public testing::TestWithParam<FuzzFamily>
{
};

// Which of its family's seeds a case damages: spread by the case's own seed,
// so that neither the kind of damage (every other case) nor the rate
// conversion (every eighth) follows one seed. The framework's generator
// gives neighbouring seeds the same first choice for thousands of cases,
// so the seed is scrambled first.
int seedFor (juce::int64 caseSeed, size_t seeds)
{
    return (int) ((juce::uint64) FormatMutator::scramble (caseSeed) % (juce::uint64) seeds);
}

// A reproducer's file name: family, seed ("c" when a checksum covers the
// case's audio), run and case ("ogg-s2c-1-123.ogg").
juce::File reproducerFile (const juce::File& folder, const FuzzFamily& family, int seed, bool checksummed, juce::int64 runSeed, juce::int64 index)
{
    const auto extension = juce::File (family.seeds[(size_t) seed].name).getFileExtension();
    return folder.getChildFile (juce::String (family.name) + "-s" + juce::String (seed) + (checksummed ? "c" : "") + "-" + juce::String (runSeed)
                                + "-" + juce::String (index) + extension);
}

// An MPEG-4 edit list whose media time (the encoder's priming it skips)
// was lowered, or raised by less than one tick of a movie's usual clock (a
// millisecond, 44 ticks of a 44.1 kHz track), still fits its media: the
// priming differs by encoder, and nothing in the file gives it.
bool editStartUndetectable (const juce::String& kind)
{
    if (! kind.startsWith ("elst media time "))
        return false;
    const auto lie = kind.fromFirstOccurrenceOf ("elst media time ", false, false).getLargeIntValue();
    const auto truth = kind.fromFirstOccurrenceOf (" instead of ", false, false).getLargeIntValue();
    return lie < truth + 44;
}
} // namespace

TEST_P (FuzzImport, DamagedCopiesNeitherCrashNorHangNorLoseAudioSilently)
{
    const auto& family = GetParam();
    const juce::String name (family.name);
    const auto folder = makeScratchSubfolder ("fuzz-" + name);
    const auto failures = juce::File::getCurrentWorkingDirectory().getChildFile ("fuzz-failures");

    std::vector<juce::File> seedFiles;
    std::vector<juce::MemoryBlock> seeds;
    for (const auto& recipe : family.seeds)
    {
        seedFiles.push_back (makeFuzzSeed (folder, recipe));
        ASSERT_TRUE (seedFiles.back().existsAsFile()) << "could not make the seed " << recipe.name;
        seeds.emplace_back();
        ASSERT_TRUE (seedFiles.back().loadFileAsData (seeds.back()));
    }

    if (const char* replay = std::getenv ("WAVELOT_FUZZ_REPLAY"); replay != nullptr && *replay != 0)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (replay));
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

        // "<family>-s<seed>-...": another family's run replays it.
        const auto parts = juce::StringArray::fromTokens (file.getFileNameWithoutExtension(), "-", "");
        const bool known = std::any_of (fuzzFamilies().begin(), fuzzFamilies().end(), [&] (const FuzzFamily& f) { return parts[0] == f.name; });
        if (! known)
        {
            ADD_FAILURE() << file.getFullPathName() << ": its name names no fuzz family";
            return;
        }
        if (parts[0] != name)
            return;

        const int seed = juce::jlimit (0, (int) seedFiles.size() - 1, parts[1].substring (1).getIntValue());
        const bool checksummed = parts[1].endsWith ("c");
        for (const juce::int64 index : { (juce::int64) 1, (juce::int64) 0 })
        {
            const auto result = importInChild (seedFiles, { { file, index, seed, checksummed, false, family.seeds[(size_t) seed].errorsLinger,
                                                                 family.seeds[(size_t) seed].roundingCarries } });
            EXPECT_EQ (result.problem, "") << file.getFullPathName() << (index == 0 ? " (converted)" : "");
            const auto outcome = result.outcomes.count (index) > 0 ? result.outcomes.at (index) : juce::String ("no outcome");
            EXPECT_FALSE (outcome.startsWith ("different")) << file.getFullPathName() << (index == 0 ? " (converted)" : "") << ": " << outcome;
            std::cout << file.getFileName() << (index == 0 ? " (converted)" : "") << ": " << outcome << std::endl;
        }
        return;
    }

    // Every seed itself imports cleanly, with no warning.
    std::vector<Case> cleanCases;
    for (int k = 0; k < (int) seedFiles.size(); ++k)
        for (const juce::int64 index : { 1, 8 })
            cleanCases.push_back ({ seedFiles[(size_t) k], index + 16 * k, k, family.seeds[(size_t) k].checksummed });
    const auto clean = importInChild (seedFiles, cleanCases);
    ASSERT_EQ (clean.problem, "");
    ASSERT_EQ (clean.outcomes.size(), cleanCases.size()) << clean.child.text;
    for (const auto& c : cleanCases)
        ASSERT_EQ (clean.outcomes.at (c.index), "same") << "the clean " << family.seeds[(size_t) c.seed].name << (c.converts() ? " (converted)" : "");

    const auto runSeed = environmentNumber ("WAVELOT_FUZZ_SEED", 1);
    // Under AddressSanitizer every case costs several times as much: the
    // sanitized suite runs a quarter of the cases by default.
    const auto cases = environmentNumber ("WAVELOT_FUZZ_CASES", runsUnderAddressSanitizer() ? 100 : 400);
    const auto only = environmentNumber ("WAVELOT_FUZZ_ONLY", -1);
    const bool measure = environmentNumber ("WAVELOT_FUZZ_MEASURE", 0) != 0;
    const auto familySalt = (juce::int64) juce::DefaultHashFunctions::generateHash (name, 1 << 30);
    int failed = 0;
    std::map<juce::String, int> tally;

    // The clean files' cost, for the runaway check of measured runs.
    // The clean files' cost, for the runaway check of measured runs: each
    // case's child imports its seed and the case, as this one does twice.
    std::vector<juce::int64> cleanMemory;
    std::vector<double> cleanSeconds;
    for (const auto& c : cleanCases)
        if (! c.converts())
        {
            const auto cost = importInChild (seedFiles, { c }).child;
            cleanMemory.push_back (cost.peakMemoryBytes);
            cleanSeconds.push_back (cost.cpuSeconds);
        }

    const auto first = only >= 0 ? only : 0, last = only >= 0 ? only + 1 : cases;
    for (auto batchStart = first; batchStart < last && failed < 10; batchStart += batchSize)
    {
        std::vector<Case> batch;
        std::map<juce::int64, juce::String> kinds;
        for (auto index = batchStart; index < std::min<juce::int64> (last, batchStart + batchSize); ++index)
        {
            const auto caseSeed = runSeed * 1000003 + familySalt * 7919 + index;
            const int seed = seedFor (caseSeed, seeds.size());
            const auto& source = seeds[(size_t) seed];
            auto checksummed = family.seeds[(size_t) seed].checksummed;

            juce::MemoryBlock damaged;
            FormatMutator structural (caseSeed);
            if (index % 2 == 0)
                damaged = structural.mutate (source, family.structure);

            bool undetectable = false;
            if (structural.kind() != "none")
            {
                kinds[index] = structural.kind();
                undetectable = (family.framesUncounted
                                && (kinds[index].endsWith (" removed") || kinds[index].endsWith (" repeated")
                                    || kinds[index].endsWith (" swapped") || kinds[index].contains (" cut before ")))
                            || editStartUndetectable (kinds[index]);
                // The format mutator recomputes FLAC's frame checksums (the
                // MD5 over the audio stays) and Ogg's page checksums; a bit
                // flipped under an MPEG frame's CRC is under a checksum.
                checksummed = (checksummed && juce::String (family.structure) != "ogg") || kinds[index].contains ("CRC-covered");
            }
            else
            {
                Mutator mutator (caseSeed);
                damaged = mutator.mutate (source);
                kinds[index] = "random damage";
                if (index % 4 == 1 && family.repairsChecksums())
                {
                    FormatMutator::repairChecksums (damaged, family.structure);
                    kinds[index] << ", checksums recomputed";
                    checksummed = checksummed && juce::String (family.structure) != "ogg";
                }
            }
            kinds[index] << " (" << family.seeds[(size_t) seed].name << ")";

            const auto input = folder.getChildFile ("case-" + juce::String (index) + juce::File (family.seeds[(size_t) seed].name).getFileExtension());
            ASSERT_TRUE (input.replaceWithData (damaged.getData(), damaged.getSize()));
            batch.push_back ({ input, index, seed, checksummed, undetectable, family.seeds[(size_t) seed].errorsLinger,
                               family.seeds[(size_t) seed].roundingCarries });
        }

        auto report = [&] (const Case& c, const juce::String& problem)
        {
            const auto kept = reproducerFile (failures, family, c.seed, c.checksummed, runSeed, c.index);
            failures.createDirectory();
            c.file.copyFileTo (kept);
            ADD_FAILURE() << name << " case " << c.index << (c.converts() ? " (converted)" : "") << " (" << kinds[c.index] << "): " << problem
                          << "\n  saved as " << kept.getFullPathName()
                          << "\n  replay: WAVELOT_FUZZ_REPLAY=" << kept.getFullPathName() << " " << testing::internal::GetArgvs()[0]
                          << " --gtest_filter='*" << name << "'";
            ++failed;
        };

        // A batch whose child fails is run again case by case to find the culprits.
        auto result = measure ? BatchResult { "measure", {}, {} } : importInChild (seedFiles, batch);
        for (const auto& c : batch)
        {
            juce::String outcome;
            if (result.problem.isEmpty())
            {
                outcome = result.outcomes.count (c.index) > 0 ? result.outcomes[c.index] : juce::String ("different: no outcome");
            }
            else
            {
                const auto single = importInChild (seedFiles, { c });
                outcome = single.outcomes.count (c.index) > 0 ? single.outcomes.at (c.index) : juce::String();
                if (single.child.timedOut)
                    outcome = "hang";
                else if (single.problem.isNotEmpty())
                    outcome = "crash: " + single.problem;
                else if (measure && (single.child.peakMemoryBytes > 2 * cleanMemory[(size_t) c.seed]
                                     || single.child.cpuSeconds > 2.0 * cleanSeconds[(size_t) c.seed] + 0.25))
                    outcome = "runaway: " + juce::String (single.child.peakMemoryBytes / (1024 * 1024)) + " MB, "
                              + juce::String (single.child.cpuSeconds, 2) + " s (clean: " + juce::String (cleanMemory[(size_t) c.seed] / (1024 * 1024))
                              + " MB, " + juce::String (cleanSeconds[(size_t) c.seed], 2) + " s)";
            }

            // Whole frames moved where nothing counts them are the one
            // silent difference a reader cannot help.
            if (c.undetectable && outcome.startsWith ("different"))
                outcome = "undetectable" + outcome.fromFirstOccurrenceOf ("different", false, false);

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
    std::cout << name << " outcomes:" << summary << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Families, FuzzImport, testing::ValuesIn (fuzzFamilies()),
                          [] (const testing::TestParamInfo<FuzzFamily>& param) { return std::string (param.param.name); });
