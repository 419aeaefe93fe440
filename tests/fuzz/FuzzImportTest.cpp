// Fuzz smoke: thousands of damaged copies of small WAV, FLAC, MP3, M4A and Ogg
// files, each imported in a child process with time, memory and file-size
// limits. None may crash, hang, grow a file past the limit or leave a store
// behind.
//
// The run is seeded and reproducible: WAVELOT_FUZZ_SEED (default 1) and
// WAVELOT_FUZZ_CASES (cases per format, default 600, 150 under
// AddressSanitizer) choose the cases;
// WAVELOT_FUZZ_ONLY=<case> reruns one case of each format. A failing input is
// saved under fuzz-failures/ in the working folder, and
// WAVELOT_FUZZ_REPLAY=<file> imports that one file the same way:
//   WAVELOT_FUZZ_REPLAY=fuzz-failures/wav-123.wav tests/wavelot_tests_fuzz --gtest_filter='*wav'
#include "Mutator.h"
#include "tests/fileio/Fixtures.h"
#include "document/TempFolder.h"
#include "document/WavCues.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
juce::int64 environmentNumber (const char* name, juce::int64 fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0 ? juce::String (value).getLargeIntValue() : fallback;
}

// Half a second of stereo tones in the given format, made with the framework's
// writers (WAV with cue points and labels, FLAC, Ogg) or Debian's tools.
juce::File makeSeed (const juce::File& folder, const juce::String& extension)
{
    const auto file = folder.getChildFile ("seed." + extension);
    const auto tones = makeTones (2, 22050, 44100.0);

    if (extension == "wav")
    {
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
        return writeWav (file, tones, 44100.0, 16, cues) ? file : juce::File();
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
    return runTool ("ffmpeg -nostdin -y -i " + quoted (wav) + " -c:a aac -b:a 96k " + quoted (file)) ? file : juce::File();
}

int storeFilesLeft()
{
    return tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
}

// Imports files one after another in a child process; empty when all went
// well, otherwise what went wrong. Every eighth file (by its case number)
// also converts the rate on the way.
juce::String importInChild (const std::vector<std::pair<juce::File, juce::int64>>& files)
{
    const auto outcome = runInChild ([&] (juce::String& text)
    {
        auto formats = makeFormats();
        for (const auto& [file, index] : files)
        {
            double rate = 0.0;
            int bits = 0;
            juce::String error, warning;
            {
                auto store = importAudioFile (file, *formats, index % 8 == 0 ? 48000.0 : 0.0, rate, bits, error, {}, &warning);
                if (store == nullptr && error.isEmpty())
                {
                    text = "failed without a message";
                    return 2;
                }
            }
            if (storeFilesLeft() > 0)
            {
                text = "store files left behind";
                return 3;
            }
            readWavCues (file, *formats);
        }
        return 0;
    }, { 10.0 + 5.0 * (double) files.size(), (juce::int64) 1536 * 1024 * 1024, (juce::int64) 64 * 1024 * 1024 });

    // A killed child leaves its files: clear them for the next case.
    const bool left = storeFilesLeft() > 0;
    for (const auto& file : tempAudioFolder().findChildFiles (juce::File::findFiles, false, "*.raw"))
        file.deleteFile();

    if (! outcome.succeeded())
        return outcome.describe() + (outcome.text.isNotEmpty() ? ": " + outcome.text : juce::String());
    return left ? "store files left behind" : "";
}

juce::String importInChild (const juce::File& file, juce::int64 index)
{
    return importInChild ({ { file, index } });
}

// Cases run in batches of this many per child process.
constexpr int batchSize = 16;

class FuzzImport : public testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (FuzzImport, DamagedCopiesNeitherCrashNorHangNorLeaveAStore)
{
    const juce::String extension (GetParam());
    const auto folder = makeScratchSubfolder ("fuzz-" + extension);
    const auto failures = juce::File::getCurrentWorkingDirectory().getChildFile ("fuzz-failures");

    if (const char* replay = std::getenv ("WAVELOT_FUZZ_REPLAY"); replay != nullptr && *replay != 0)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (replay));
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        if (! file.hasFileExtension (extension))
            return; // another format's run replays it
        EXPECT_EQ (importInChild (file, 1), "") << file.getFullPathName();
        EXPECT_EQ (importInChild (file, 0), "") << file.getFullPathName() << " (converted)";
        return;
    }

    const auto seedFile = makeSeed (folder, extension);
    ASSERT_TRUE (seedFile.existsAsFile()) << "could not make the " << extension << " seed";
    juce::MemoryBlock seed;
    ASSERT_TRUE (seedFile.loadFileAsData (seed));

    // The seed itself imports cleanly.
    ASSERT_EQ (importInChild (seedFile, 1), "");

    const auto runSeed = environmentNumber ("WAVELOT_FUZZ_SEED", 1);
    // Under AddressSanitizer every case costs several times as much: the
    // sanitized suite runs a quarter of the cases by default.
    const auto cases = environmentNumber ("WAVELOT_FUZZ_CASES", runsUnderAddressSanitizer() ? 150 : 600);
    const auto only = environmentNumber ("WAVELOT_FUZZ_ONLY", -1);
    const auto formatSalt = (juce::int64) juce::DefaultHashFunctions::generateHash (extension, 1 << 30);
    int failed = 0;

    const auto first = only >= 0 ? only : 0, last = only >= 0 ? only + 1 : cases;
    for (auto batchStart = first; batchStart < last && failed < 10; batchStart += batchSize)
    {
        std::vector<std::pair<juce::File, juce::int64>> batch;
        for (auto index = batchStart; index < std::min<juce::int64> (last, batchStart + batchSize); ++index)
        {
            Mutator mutator (runSeed * 1000003 + formatSalt * 7919 + index);
            const auto damaged = mutator.mutate (seed);
            const auto input = folder.getChildFile ("case-" + juce::String (index) + "." + extension);
            ASSERT_TRUE (input.replaceWithData (damaged.getData(), damaged.getSize()));
            batch.push_back ({ input, index });
        }

        // A batch that fails is run again case by case to find the culprits.
        if (importInChild (batch).isNotEmpty())
        {
            for (const auto& [input, index] : batch)
            {
                const auto problem = importInChild (input, index);
                if (problem.isEmpty())
                    continue;

                const auto kept = failures.getChildFile (extension + "-" + juce::String (runSeed) + "-" + juce::String (index) + "." + extension);
                failures.createDirectory();
                input.copyFileTo (kept);
                ADD_FAILURE() << extension << " case " << index << (index % 8 == 0 ? " (converted)" : "") << ": " << problem
                              << "\n  saved as " << kept.getFullPathName()
                              << "\n  replay: WAVELOT_FUZZ_REPLAY=" << kept.getFullPathName() << " " << testing::internal::GetArgvs()[0]
                              << " --gtest_filter='*" << extension << "'";
                ++failed;
            }
        }

        for (const auto& entry : batch)
            entry.first.deleteFile();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, FuzzImport, testing::Values ("wav", "flac", "mp3", "m4a", "ogg"),
                          [] (const testing::TestParamInfo<const char*>& param) { return std::string (param.param); });
