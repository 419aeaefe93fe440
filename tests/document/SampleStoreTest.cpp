/*
 * Exercises the life of a store: a writer creates raw files and appends audio, finish turns them
 * into a readable store, and the last holder of that store has its files deleted. Deletion runs in
 * the background, so tests that look for missing files first drain it or go through openStoreById.
 * Other tests compare reads, min/max folds and page release with known ramps or random data, and
 * check which ids and leftover files may be reopened. Several tests count all raw files in the
 * shared temp folder, so stores left there by an earlier test would upset them.
 */
#include "document/SampleStore.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

namespace
{
// A ramp 0, 1, 2, ... scaled so every value is exact in a float.
juce::AudioBuffer<float> ramp (int channels, int length, float scale = 1.0f / 1024.0f)
{
    // Channel 1 holds twice the values of channel 0, so a mixed-up channel shows: sample 299 is
    // 299 / 1024 in one and 598 / 1024 in the other. Products below 2^24 are exact in a float, and
    // dividing by a power of two keeps them so.
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (float) (i * (c + 1)) * scale);
    return buffer;
}

int rawFilesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, "*.raw");
}
} // namespace

TEST (StoreWriter, ChannelCountsAreClampedToOneOrTwo)
{
    const std::pair<int, int> cases[] = { { -1, 1 }, { 0, 1 }, { 1, 1 }, { 2, 2 }, { 5, 2 } };
    for (auto [asked, made] : cases)
    {
        StoreWriter writer (asked);
        // Finishing without any append still gives a store, so an empty result is not treated as a
        // failure.
        auto store = writer.finish();
        ASSERT_NE (store, nullptr);
        EXPECT_EQ (store->numChannels, made) << "asked " << asked;
    }
}

TEST (StoreWriter, LifeCycleFromFilesToReleasedStore)
{
    const auto folder = tempAudioFolder();
    // Declared outside the block because the paths are still needed after the store that owned the
    // files is gone.
    juce::Array<juce::File> files;
    {
        StoreWriter writer (2);
        EXPECT_TRUE (isValidStoreId (writer.id));
        EXPECT_TRUE (isStoreIdLive (writer.id));
        EXPECT_EQ (writer.dir, folder);
        // One file per channel exists as soon as the writer does, before any audio arrives.
        EXPECT_EQ (rawFilesIn (folder), 2);

        auto buffer = ramp (2, 300);
        ASSERT_TRUE (writer.appendBuffer (buffer, 0, 100));
        // The arguments are start and count, so this appends samples 100 to 299 and brings the
        // total to 300.
        ASSERT_TRUE (writer.appendBuffer (buffer, 100, 200));
        EXPECT_EQ (writer.total, 300);

        auto store = writer.finish();
        ASSERT_NE (store, nullptr);
        EXPECT_EQ (store->length, 300);
        // The null pointer requires the finished state to be checked before the channel data is
        // touched.
        EXPECT_FALSE (writer.append (nullptr, 1)) << "a finished writer takes no more audio";

        files = store->getFiles();
        ASSERT_EQ (files.size(), 2);
        EXPECT_EQ (files[0].getFileName(), writer.id + ".ch0.raw");
        EXPECT_EQ (files[1].getSize(), 300 * 4);

        // 300 samples make a full block and a last block of 44.
        const auto& summary = store->getSummary (1);
        ASSERT_EQ (summary.size(), 2u);
        // Block 0 ends at sample 255 and block 1 runs from 256 to 299. The factor 2 is that of
        // channel 1 in the ramp.
        EXPECT_FLOAT_EQ (summary[0].max, 255.0f * 2 / 1024);
        EXPECT_FLOAT_EQ (summary[1].min, 256.0f * 2 / 1024);
        EXPECT_FLOAT_EQ (summary[1].max, 299.0f * 2 / 1024);

        float sample = 0;
        store->read (1, 299, 1, &sample);
        EXPECT_FLOAT_EQ (sample, 299.0f * 2 / 1024);
    }
    // Store and writer are gone at the end of the block, but the files are removed in the
    // background, so the check has to wait for it.
    platform::drainFileDeletions();
    for (auto& f : files)
        EXPECT_FALSE (f.exists()) << "the last holder deletes the files";
}

TEST (StoreWriter, UnfinishedWriterLeavesNoFiles)
{
    const auto folder = tempAudioFolder();
    {
        StoreWriter writer (2);
        auto buffer = ramp (2, 1000);
        ASSERT_TRUE (writer.appendBuffer (buffer, 0, 1000));
    }
    // Nothing is drained first: the files of a writer that never finished must be gone when its
    // destructor returns.
    EXPECT_EQ (rawFilesIn (folder), 0);
}

TEST (StoreWriter, MonoBufferFeedsBothChannelsOfAStereoWriter)
{
    StoreWriter writer (2);
    auto buffer = ramp (1, 600);
    ASSERT_TRUE (writer.appendBuffer (buffer, 0, 600));
    auto store = writer.finish();
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (store->getFiles()[0].loadFileAsString(), store->getFiles()[1].loadFileAsString());
}

TEST (StoreWriter, EmptyStoreReadsZeros)
{
    auto store = storeFromBuffer (juce::AudioBuffer<float> (2, 0));
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (store->length, 0);
    // Filled with 9 so that zeros can only come from the read itself.
    float out[4] = { 9, 9, 9, 9 };
    store->read (0, 0, 4, out);
    for (float v : out)
        EXPECT_EQ (v, 0.0f);
    float mn = 5, mx = 5;
    store->getMinMax (0, 0, 100, mn, mx);
    EXPECT_EQ (mn, 0.0f);
    EXPECT_EQ (mx, 0.0f);
}

TEST (SampleStore, ReadClampsChannelsAndPadsWithZeros)
{
    auto store = storeFromBuffer (ramp (2, 100));
    ASSERT_NE (store, nullptr);

    // firstData is the index in the output where real samples begin, and dataCount how many
    // follow. channelFactor is the ramp's multiplier for the channel that should answer: 1 for
    // channel 0 and 2 for channel 1.
    struct Case { int channel; juce::int64 start; int count; int firstData; int dataCount; int channelFactor; };
    const Case cases[] = {
        { 0, -10, 20, 10, 10, 1 },  // 10 zeros, then samples 0..9
        { 0, 95, 10, 0, 5, 1 },     // 5 samples, then zeros past the end
        { -1, 0, 4, 0, 4, 1 },      // channel -1 reads channel 0
        { 5, 0, 4, 0, 4, 2 },       // channel 5 reads the last channel
        { 1, -50, 20, 20, 0, 2 },   // all before the start
        { 1, 200, 8, 8, 0, 2 },     // all after the end
    };
    for (const auto& c : cases)
    {
        std::vector<float> out ((size_t) c.count, -7.0f);
        store->read (c.channel, c.start, c.count, out.data());
        for (int i = 0; i < c.count; ++i)
        {
            const bool isData = i >= c.firstData && i < c.firstData + c.dataCount;
            // For a start of -10, output index 10 is position 0 and index 19 is position 9, so 9 /
            // 1024 is expected there on channel 0.
            const auto position = c.start + i;
            const float expected = isData ? (float) (position * c.channelFactor) / 1024.0f : 0.0f;
            EXPECT_FLOAT_EQ (out[(size_t) i], expected) << "channel " << c.channel << " start " << c.start << " i " << i;
        }
    }
}

TEST (SampleStore, MinMaxReadsSamplesBelow512AndWholeBlocksFrom512)
{
    juce::AudioBuffer<float> buffer (1, 2048);
    buffer.clear();
    buffer.setSample (0, 100, 0.9f);   // in block 0, outside [300, 811) but inside its first block
    buffer.setSample (0, 400, -0.5f);  // inside every range below
    buffer.setSample (0, 1000, 1.5f);  // above 1.0, in block 3
    auto store = storeFromBuffer (buffer);
    ASSERT_NE (store, nullptr);

    // From 512 samples on, the range grows to whole blocks of 256: [200, 712) folds samples 0 to
    // 767, which brings in the 0.9 at 100 but not the 1.5 at 1000. The single sample 1.5 reports a
    // minimum of 1.0, because the fold starts there and 1.5 is not below it.
    struct Case { juce::int64 start, end; float min, max; };
    const Case cases[] = {
        { 300, 811, -0.5f, 0.0f },     // 511 samples: exact
        { 200, 712, -0.5f, 0.9f },     // 512 samples: whole blocks 0..2, sample 100 counts
        { 0, 2048, -0.5f, 1.5f },
        { 1000, 1001, 1.0f, 1.5f },    // the fold starts at (+1, -1)
        { 500, 500, 0.0f, 0.0f },      // empty
        { 3000, 4000, 0.0f, 0.0f },    // clamped to empty
        { -100, 450, -0.5f, 0.9f },    // clamped to [0, 450)
    };
    for (const auto& c : cases)
    {
        float mn = 0, mx = 0;
        store->getMinMax (0, c.start, c.end, mn, mx);
        EXPECT_FLOAT_EQ (mn, c.min) << c.start << ".." << c.end;
        EXPECT_FLOAT_EQ (mx, c.max) << c.start << ".." << c.end;
    }
}

TEST (SampleStore, AStoreLetGoOfIsNeverReopenedFromFilesAboutToBeDeleted)
{
    StoreWriter writer (2);
    const float left[] = { 0.25f, 0.5f }, right[] = { -0.25f, -0.5f };
    const float* channels[] = { left, right };
    ASSERT_TRUE (writer.append (channels, 2));
    auto store = writer.finish();
    ASSERT_NE (store, nullptr);
    // Id and paths are copied now, as the store can't be asked once it is released.
    const auto id = store->id;
    const auto files = store->getFiles();

    // The writer is still in scope, so a finished writer must not keep the store alive.
    store.reset();
    // The test drains nothing itself. Opening by id has to wait for the pending deletion, or it
    // could hand out a store whose files vanish a moment later.
    EXPECT_EQ (openStoreById (id, 2, {}), nullptr) << "its deletion finishes before the files are looked for";
    EXPECT_FALSE (files[0].exists());
    EXPECT_FALSE (files[1].exists());
}

TEST (SampleStore, ReopeningByIdGivesOneOwnerPerFile)
{
    auto written = storeFromBuffer (ramp (2, 1000));
    ASSERT_NE (written, nullptr);

    // A store made by a writer is the one handed out while it lives.
    auto reopened = openStoreById (written->id, 2, written->dir);
    // The pointers must be the same object: two separate stores on one pair of files would each
    // delete them, and the first to go would take the audio from the other.
    EXPECT_EQ (reopened.get(), written.get());
    EXPECT_EQ (openStoreById (written->id, 2, {}).get(), written.get());

    const auto files = written->getFiles();
    written.reset();
    EXPECT_TRUE (files[0].exists()) << "still held through the reopened pointer";
    reopened.reset();
    platform::drainFileDeletions();
    EXPECT_FALSE (files[0].exists());
    EXPECT_FALSE (files[1].exists());
}

TEST (SampleStore, OpenFromLeftoverFiles)
{
    const auto folder = tempAudioFolder();
    const auto id = makeStoreId();
    auto ch0 = storeChannelFile (folder, id, 0);
    auto ch1 = storeChannelFile (folder, id, 1);

    // Only channel 0 there: refused, and nothing is deleted.
    ASSERT_TRUE (ch0.replaceWithData (std::vector<char> (4000).data(), 4000));
    EXPECT_EQ (SampleStore::open (id, 2, folder), nullptr);
    EXPECT_TRUE (ch0.exists());

    // Files of 4,000 and 4,008 bytes reopen with the shorter length.
    ASSERT_TRUE (ch1.replaceWithData (std::vector<char> (4008).data(), 4008));
    {
        auto store = openStoreById (id, 2, {});
        ASSERT_NE (store, nullptr);
        // 4008 bytes would hold 1002 samples, but a store has one length for both channels, so the
        // shorter file decides.
        EXPECT_EQ (store->length, 1000);
        // An empty folder argument leads to the temp audio folder, and naming that folder must
        // find the same live store.
        EXPECT_EQ (store->dir, folder);
        EXPECT_EQ (openStoreById (id, 2, folder).get(), store.get());
        // 1000 samples make three full blocks of 256 and a last one of 232.
        EXPECT_EQ (store->getSummary (0).size(), 4u);
    }
    platform::drainFileDeletions();
    EXPECT_FALSE (ch0.exists()) << "a reopened store owns its files";
    EXPECT_FALSE (ch1.exists());
}

TEST (SampleStore, StoresOutsideTheTempFolderAreReadButNeverDeleted)
{
    // Recovery data may name stores in a temp folder used earlier: they are
    // read from there, but only the current temp audio folder is ours to clean.
    const auto elsewhere = wavelot::test::makeScratchSubfolder ("earlier-temp");
    const auto id = makeStoreId();
    const auto file = storeChannelFile (elsewhere, id, 0);
    ASSERT_TRUE (file.replaceWithData (std::vector<char> (4000).data(), 4000));
    {
        auto store = openStoreById (id, 1, elsewhere);
        ASSERT_NE (store, nullptr);
        EXPECT_EQ (store->dir, elsewhere);
        EXPECT_EQ (store->length, 1000);
    }
    EXPECT_TRUE (file.existsAsFile()) << "a store outside the temp audio folder is left where it is";
    file.deleteFile();
}

TEST (SampleStore, OpenRefusesIdsOfAnyOtherForm)
{
    const auto folder = tempAudioFolder();
    // This is the file the id "../victim" would reach from the temp folder once ".ch0.raw" is
    // added, so it would be opened and later deleted if ids were used unchecked.
    const auto outside = folder.getParentDirectory().getChildFile ("victim.ch0.raw");
    ASSERT_TRUE (outside.replaceWithText ("keep me"));

    // Besides the paths, the list has ids that are one character short or long, use capitals or
    // underscores, or start the third group with 3. The accepted id below differs from several of
    // them by a single character.
    const char* bad[] = { "", "../victim", "../../victim.ch0", "0123abcd-0123-412", "0123ABCD-0123-4123-",
                          "0123ABCD-0123-4123", "0123abcd-0123-3123", "0123abcd_0123_4123", "0123abcd-0123-4123x" };
    for (const char* id : bad)
    {
        EXPECT_FALSE (isValidStoreId (id)) << id;
        EXPECT_EQ (openStoreById (id, 1, folder), nullptr) << id;
    }
    // Shows that the check doesn't simply refuse everything.
    EXPECT_TRUE (isValidStoreId ("0123abcd-0123-4123"));
    EXPECT_TRUE (outside.existsAsFile());
    outside.deleteFile();
}

TEST (StoreWriter, FullDiskThroughTheSeamFailsAndLeavesNothing)
{
    const auto folder = tempAudioFolder();
    auto buffer = ramp (2, 70000);
    {
        // The stereo buffer needs 560000 bytes and the mono writer 280000, so both run into the
        // limit partway.
        ScopedStoreWriteLimit limit (100000);
        EXPECT_EQ (storeFromBuffer (buffer), nullptr);

        StoreWriter writer (1);
        EXPECT_FALSE (writer.appendBuffer (buffer, 0, 70000));
        EXPECT_TRUE (writer.failed);
        // Even a single sample is refused after a failure. Otherwise later audio could follow a
        // gap and finish would give a store with a hole in it.
        EXPECT_FALSE (writer.appendBuffer (buffer, 0, 1)) << "failure is sticky";
        EXPECT_EQ (writer.finish(), nullptr);
    }
    EXPECT_EQ (rawFilesIn (folder), 0);
    // Must come after the inner block, whose end lifts the limit.
    EXPECT_NE (storeFromBuffer (buffer), nullptr) << "the limit ends with its scope";
}

TEST (StoreWriter, RealWriteErrorIsReportedAndCleanedUp)
{
    // A file-size limit makes the kernel refuse writes the way a full disk
    // does (CI runs as root, so permissions can't be used). Run it in a child
    // so the limit never touches the rest of the test process.
    const auto folder = tempAudioFolder();
    // From here two processes run the same code: the child gets 0 and does the writing, the parent
    // gets the child's id and waits for it.
    const pid_t pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        // Passing the file-size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error that the writer can report.
        std::signal (SIGXFSZ, SIG_IGN);
        // The limit counts bytes per file: each channel of the 200000-sample buffer needs 800000.
        rlimit limit { 300000, 300000 };
        setrlimit (RLIMIT_FSIZE, &limit);

        bool ok = false;
        {
            // The inner block matters, because _exit runs no destructors: the buffer and the
            // unfinished writer have to be destroyed before it.
            auto buffer = ramp (2, 200000);
            const bool reported = storeFromBuffer (buffer) == nullptr;

            StoreWriter writer (2);
            bool appended = true;
            // The first append puts 262144 bytes in each file, which still fits. The second would
            // bring it to 524288, so the loop is expected to end well before five rounds.
            for (int i = 0; i < 5 && appended; ++i)
                appended = writer.appendBuffer (buffer, 0, 65536);
            ok = reported && ! appended && writer.finish() == nullptr;
        }
        // Leaves without the exit handlers and stream flushing inherited from the test process,
        // and keeps the child from running the remaining tests.
        _exit (ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_EQ (rawFilesIn (folder), 0);
}

TEST (StoreWriter, FlushResamplerOutput)
{
    std::vector<std::vector<float>> pending { { 1, 2, 3 }, { 4, 5, 6 } };
    StoreWriter writer (2);
    // Writes what is pending for each channel and empties the vectors, so a second call can't
    // append the same samples twice.
    EXPECT_TRUE (flushResamplerToWriter (pending, 2, writer));
    EXPECT_TRUE (pending[0].empty() && pending[1].empty());
    EXPECT_TRUE (flushResamplerToWriter (pending, 2, writer)) << "nothing pending";
    auto store = writer.finish();
    ASSERT_NE (store, nullptr);
    float out[3];
    store->read (1, 0, 3, out);
    EXPECT_EQ (out[2], 6.0f);
}

TEST (SampleStore, LongRangesFoldTheSameBlocksAsAPlainScan)
{
    // Long enough for several coarse groups; ranges start and end anywhere.
    const int length = 256 * 256 * 3 + 1234;
    // 197842 samples are three groups of 256 blocks, four more full blocks and a last block of
    // 210.
    juce::AudioBuffer<float> buffer (1, length);
    // A fixed seed gives the same audio and ranges in each run. Values from -2 to 2 also go beyond
    // the +1 and -1 where the fold starts.
    juce::Random random (7);
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, random.nextFloat() * 4.0f - 2.0f);
    auto store = storeFromBuffer (buffer);
    ASSERT_NE (store, nullptr);

    const float* data = buffer.getReadPointer (0);
    for (int trial = 0; trial < 200; ++trial)
    {
        const auto start = (juce::int64) random.nextInt (length);
        const auto end = std::min<juce::int64> (length, start + 512 + random.nextInt (length));
        float expectedMin = 1.0f, expectedMax = -1.0f;
        // Rounds the range out to whole blocks: 1000 to 2000 becomes 768 to 2048. The end is
        // capped because the last block is only partly filled.
        const auto from = (start / 256) * 256;
        const auto to = std::min<juce::int64> (length, ((end + 255) / 256) * 256);
        for (auto i = from; i < to; ++i)
        {
            expectedMin = std::min (expectedMin, data[i]);
            expectedMax = std::max (expectedMax, data[i]);
        }
        float mn = 0, mx = 0;
        store->getMinMax (0, start, end, mn, mx);
        // Compared exactly, since a fold only selects existing samples and never computes new
        // ones, whichever summaries it goes through.
        ASSERT_EQ (mn, expectedMin) << start << ".." << end;
        ASSERT_EQ (mx, expectedMax) << start << ".." << end;
    }
}

// The Temp Audio Folder dialog tells the size per hour from this figure.
TEST (SampleStore, BytesOnDiskIsWhatTheFilesTake)
{
    for (int channels : { 1, 2 })
    {
        StoreWriter writer (channels);
        auto buffer = ramp (channels, 4800);
        ASSERT_TRUE (writer.appendBuffer (buffer, 0, 4800));
        auto store = writer.finish();
        ASSERT_NE (store, nullptr);

        juce::int64 total = 0;
        for (const auto& file : store->getFiles())
            total += file.getSize();
        // The files hold nothing but samples: 4800 floats take 19200 bytes per channel, 38400 for
        // two.
        EXPECT_EQ (total, SampleStore::bytesOnDisk (4800, channels)) << channels << " channel(s)";
    }
    EXPECT_EQ (SampleStore::bytesOnDisk (48000LL * 3600, 1), 691200000) << "0.69 GB per mono hour at 48 kHz";
}

TEST (SampleStore, ReleasedPagesReadTheSameAudioAgain)
{
    const auto source = ramp (2, 100000);
    const auto store = storeFromBuffer (source);
    ASSERT_NE (store, nullptr);
    // Goes over the whole store first, so that the releases below act on pages that have been in
    // use.
    store->touchPages (0, store->length);

    // Odd bounds (not on page edges), a range past the end and an empty one.
    store->releasePages (1234, 77777);
    store->releasePages (90000, 500000);
    store->releasePages (50, 50);

    std::vector<float> samples ((size_t) store->length);
    for (int c = 0; c < 2; ++c)
    {
        store->read (c, 0, (int) store->length, samples.data());
        // The stride of 997 falls at changing places within a page. It ends at 99700, so the last
        // sample, 99999, is checked separately.
        for (int i = 0; i < (int) store->length; i += 997)
            ASSERT_EQ (samples[(size_t) i], source.getSample (c, i)) << c << " at " << i;
        EXPECT_EQ (samples.back(), source.getSample (c, (int) store->length - 1));
    }
}
