/*
 * Encodes generated tones with the ffmpeg tool and reads them back through FfmpegAudioFormat,
 * checking length, seeking, reads past the end, unreadable files and files cut short. The helpers
 * make a file, open a reader on it and decode it from start to end; that decode is the reference
 * for reads made elsewhere. A reader keeps its decoding position between reads, so the order of
 * the reads matters where repositions are counted. The last test inspects the libraries mapped
 * into the process, and so needs one in which nothing has used FFmpeg's yet.
 */
#include "Fixtures.h"
#include "document/AudioImport.h"
#include "platform/FfmpegAudioFormat.h"
#include "platform/FfmpegAudioReader.h"
#include "platform/FfmpegLibrary.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
// Encodes a generated WAV with Debian's ffmpeg (AAC in an MPEG-4 file unless
// the arguments say otherwise).
juce::File encode (const juce::String& name, int channels, int length, double rate,
                   const juce::String& codecArguments = "-c:a aac -b:a 128k")
{
    const auto folder = makeScratchSubfolder ("ffmpeg");
    const auto wav = folder.getChildFile ("source.wav");
    const auto out = folder.getChildFile (name);
    if (! writeWav (wav, makeTones (channels, length, rate), rate))
        return {};
    // -nostdin keeps the tool from waiting on the terminal and -y from asking before it
    // overwrites. A failure here or in writing the WAV gives an invalid File, which a caller's
    // existsAsFile() check catches.
    if (! runTool ("ffmpeg -nostdin -y -i " + quoted (wav) + " " + codecArguments + " " + quoted (out)))
        return {};
    return out;
}

std::unique_ptr<FfmpegAudioReader> openReader (const juce::File& file)
{
    FfmpegAudioFormat format;
    // The released stream belongs to the reader, or is deleted by the format when opening fails
    // (the true). The format itself is gone when this returns, so the reader must work without it.
    auto* reader = format.createReaderFor (file.createInputStream().release(), true);
    // The concrete type gives access to the reposition count and the damage position. A null
    // reader stays null through the cast, which the tests of unreadable files rely on.
    return std::unique_ptr<FfmpegAudioReader> (dynamic_cast<FfmpegAudioReader*> (reader));
}

juce::AudioBuffer<float> readRange (juce::AudioFormatReader& reader, juce::int64 start, int count, int channels = 2)
{
    // The buffer is not cleared, so what the tests compare has to come from the read itself.
    juce::AudioBuffer<float> buffer (channels, count);
    reader.read (&buffer, 0, count, start, true, channels > 1);
    return buffer;
}

juce::AudioBuffer<float> readSequentially (juce::AudioFormatReader& reader)
{
    // Blocks of 4096 in rising order, the last one shorter: 132300 samples take 32 full blocks and
    // one of 1228. Each block starts where the one before ended, so a fresh reader never has to
    // seek.
    const int length = (int) reader.lengthInSamples;
    juce::AudioBuffer<float> all (2, length);
    for (int start = 0; start < length; start += 4096)
    {
        const int n = std::min (4096, length - start);
        auto part = readRange (reader, start, n);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, start, part, c, 0, n);
    }
    return all;
}

// Sample i of part is sample start + i of the file. Equality is exact, since both come from the
// same decoder. A failed ASSERT leaves only this function, and the calling test goes on.
void expectSameSamples (const juce::AudioBuffer<float>& part, const juce::AudioBuffer<float>& all, juce::int64 start)
{
    for (int c = 0; c < part.getNumChannels(); ++c)
        for (int i = 0; i < part.getNumSamples(); ++i)
            ASSERT_EQ (part.getSample (c, i), all.getSample (c, (int) start + i)) << "read from " << start << ", channel " << c << ", sample " << i;
}
} // namespace

TEST (FfmpegAudioFormat, NameExtensionsAndNoWriter)
{
    FfmpegAudioFormat format;
    EXPECT_EQ (format.getFormatName(), "Media Foundation");
    EXPECT_EQ (format.getFileExtensions().joinIntoString (" "), ".m4a .aac .mp4 .m4b .3gp .3g2 .wma");
    // Only the name is looked at, without regard to case; neither file has to exist.
    EXPECT_TRUE (format.canHandleFile (juce::File ("/x/talk.M4A")));
    EXPECT_FALSE (format.canHandleFile (juce::File ("/x/talk.wav")));
    EXPECT_TRUE (format.isCompressed());
    EXPECT_TRUE (format.getPossibleSampleRates().isEmpty());
    // The stream can live on the stack because no writer is created; a writer would take ownership
    // and delete it.
    juce::MemoryOutputStream out;
    EXPECT_EQ (format.createWriterFor (&out, 44100, 2, 16, {}, 0), nullptr);
}

TEST (FfmpegAudioReader, ReportsRateChannelsAndTheLengthOfTheMedia)
{
    struct Case { const char* name; int channels; int length; double rate; const char* codec; };
    for (const auto& c : { Case { "stereo.m4a", 2, 88200, 44100, "-c:a aac -b:a 128k" },
                           Case { "mono.m4a", 1, 48000, 48000, "-c:a aac -b:a 96k" },
                           Case { "raw.aac", 1, 44100, 44100, "-c:a aac -b:a 96k" } })
    {
        const auto file = encode (c.name, c.channels, c.length, c.rate, c.codec);
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        auto reader = openReader (file);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->getFormatName(), "Media Foundation");
        EXPECT_EQ (reader->sampleRate, c.rate) << c.name;
        EXPECT_EQ ((int) reader->numChannels, c.channels) << c.name;
        // The depth is reported as 16 although the samples are handed over as floats, as the next
        // check shows.
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_TRUE (reader->usesFloatingPointData);

        // MPEG-4 files give the exact length; a raw AAC stream has no length
        // of its own and counts its frames (each 1024 samples, priming included).
        if (file.hasFileExtension ("m4a"))
            EXPECT_EQ (reader->lengthInSamples, c.length) << c.name;
        else
            EXPECT_NEAR ((double) reader->lengthInSamples, c.length, 3 * 1024) << c.name;
    }
}

TEST (FfmpegAudioReader, IntegerDecodersGoThroughTheConverterSampleForSample)
{
    // ALAC decodes to planar integers, which the converter turns into floats;
    // being lossless, the result is the 16-bit source exactly.
    const int length = 3 * 4096 + 100;
    // The length gives three full blocks of 4096 and a rest of 100, so a short last block is
    // decoded too.
    const auto file = encode ("lossless.m4a", 2, length, 44100, "-c:a alac");
    ASSERT_TRUE (file.existsAsFile());
    auto reader = openReader (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, length);

    const auto decoded = readSequentially (*reader);
    const auto source = makeTones (2, length, 44100);
    ASSERT_EQ (decoded.getNumSamples(), length);
    // makeTones() returns the floats before they were rounded to 16 bits, so one step of 1/32768
    // is allowed.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (decoded.getSample (c, i), source.getSample (c, i), 1.0 / 32768.0) << c << " " << i;
}

TEST (FfmpegAudioReader, SeeksGiveTheSamplesOfASequentialDecode)
{
    const auto file = encode ("seek.m4a", 2, 3 * 44100, 44100);
    auto reader = openReader (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 3 * 44100);
    // Reading the reference leaves the reader at the end of the file, so the read at 50000 that
    // follows is a jump back.
    const auto all = readSequentially (*reader);
    EXPECT_EQ (reader->getRepositionCount(), 0);

    // A read at another place seeks once; reading on from there does not.
    expectSameSamples (readRange (*reader, 50000, 1000), all, 50000);
    const int afterFirst = reader->getRepositionCount();
    EXPECT_EQ (afterFirst, 1);
    // The read before ended at 51000, exactly where this one starts, so the count must not move.
    expectSameSamples (readRange (*reader, 51000, 1000), all, 51000);
    EXPECT_EQ (reader->getRepositionCount(), afterFirst);

    // Backwards, to the very start, across frame boundaries and to the end.
    for (const juce::int64 start : { (juce::int64) 20000, (juce::int64) 0, (juce::int64) 1, (juce::int64) 1023,
                                     (juce::int64) 1024, (juce::int64) 44100, (juce::int64) 120000, (juce::int64) 3 * 44100 - 700,
                                     (juce::int64) 11025, (juce::int64) 100000, (juce::int64) 30000 })
        expectSameSamples (readRange (*reader, start, 700), all, start);

    // Going back from 52000 to 20000 has to seek. The exact count is left open, since a short gap
    // ahead, such as from 701 to 1023, may be crossed by decoding on.
    EXPECT_GT (reader->getRepositionCount(), afterFirst);
}

TEST (FfmpegAudioReader, ReadsPastTheEndGiveZerosAndMonoFillsBothChannels)
{
    const auto file = encode ("mono.m4a", 1, 44100, 44100);
    auto reader = openReader (file);
    ASSERT_NE (reader, nullptr);

    juce::AudioBuffer<float> buffer (2, 2000);
    buffer.clear();
    // JUCE passes float samples through int pointers when a reader uses floating-point data, so
    // the buffer's own memory is handed over under the other type.
    int* dest[] = { reinterpret_cast<int*> (buffer.getWritePointer (0)), reinterpret_cast<int*> (buffer.getWritePointer (1)) };
    // Starts 1000 samples before the end at 44100: the first half is audio, the second lies past
    // the end. Calling readSamples() directly leaves it to this reader, not to JUCE's read(), to
    // fill the second channel from the mono source.
    ASSERT_TRUE (reader->readSamples (dest, 2, 0, 43100, 2000));

    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
    EXPECT_GT (buffer.getMagnitude (0, 0, 1000), 0.1f);
    EXPECT_EQ (buffer.getMagnitude (0, 1000, 1000), 0.0f);
    // Running past the end is not damage; a negative position means none was met.
    EXPECT_LT (reader->getDamagedPosition(), 0);
}

TEST (FfmpegAudioReader, FilesWithoutDecodableAudioGiveNoReader)
{
    const auto folder = makeScratchSubfolder ("bad");

    const auto video = folder.getChildFile ("video.mp4");
    // A valid container holding only a generated picture: it has streams, but none of them is
    // audio.
    ASSERT_TRUE (runTool ("ffmpeg -nostdin -y -f lavfi -i testsrc=duration=1:size=64x64:rate=10 -c:v mpeg4 " + quoted (video)));
    EXPECT_EQ (openReader (video), nullptr);

    // The extension is one the format accepts, so the refusal has to come from the content.
    const auto text = folder.getChildFile ("notes.m4a");
    ASSERT_TRUE (text.replaceWithText ("These are not the sounds you are looking for.\n"));
    EXPECT_EQ (openReader (text), nullptr);

    // faststart puts the index ahead of the audio, so the 200 bytes kept below break off inside
    // the index.
    const auto good = encode ("good.m4a", 2, 44100, 44100, "-c:a aac -movflags +faststart");
    const auto cut = folder.getChildFile ("cut.m4a");
    juce::MemoryBlock head;
    good.loadFileAsData (head);
    ASSERT_TRUE (cut.replaceWithData (head.getData(), 200));
    EXPECT_EQ (openReader (cut), nullptr);

    const auto empty = folder.getChildFile ("empty.aac");
    ASSERT_TRUE (empty.create());
    EXPECT_EQ (openReader (empty), nullptr);

    // A failing format still deletes the stream when asked to, and leaves it otherwise.
    FfmpegAudioFormat format;
    // With false the caller keeps the stream. Had the format deleted it, openedOk() would touch
    // freed memory and the unique_ptr would delete it again.
    auto stream = text.createInputStream();
    EXPECT_EQ (format.createReaderFor (stream.get(), false), nullptr);
    EXPECT_TRUE (stream->openedOk());
}

TEST (FfmpegAudioReader, AFileCutShortReportsWhereTheDamageIs)
{
    // The index has to come first here: at the end of the file, its usual place, it would be lost
    // with the second half and the file would not open at all.
    const auto good = encode ("whole.m4a", 2, 4 * 44100, 44100, "-c:a aac -movflags +faststart");
    juce::MemoryBlock data;
    ASSERT_TRUE (good.loadFileAsData (data));
    const auto cut = good.getSiblingFile ("cut.m4a");
    ASSERT_TRUE (cut.replaceWithData (data.getData(), data.getSize() / 2));

    auto reader = openReader (cut);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4 * 44100); // the container still announces the whole length

    auto whole = openReader (good);
    const auto expected = readSequentially (*whole);
    const auto got = readSequentially (*reader);

    // Asked for only after the full read, because on opening the reader still announces all four
    // seconds. Half of the bytes is about two seconds of audio; the bounds of one and three leave
    // room for the index and for an uneven bitrate.
    const auto damage = reader->getDamagedPosition();
    EXPECT_GT (damage, 44100);
    EXPECT_LT (damage, 3 * 44100);

    // What was decoded matches the whole file; after the damage comes silence.
    for (int i = 0; i < (int) damage; i += 97)
        ASSERT_EQ (got.getSample (0, i), expected.getSample (0, i)) << i;
    // This form of getMagnitude() covers both channels, while the loop above samples the first one
    // only.
    EXPECT_EQ (got.getMagnitude ((int) damage, got.getNumSamples() - (int) damage), 0.0f);
}

namespace
{
bool processMaps (const char* libraryStem)
{
    // Linux lists each file mapped into the process here with its path, so a loaded library shows
    // up by name.
    return juce::File ("/proc/self/maps").loadFileAsString().contains (libraryStem);
}
} // namespace

// FFmpeg's libraries (and libcurl, which only downloads need) are mapped on
// first use, not at start: a start that reads only WAV files loads neither.
TEST (FfmpegAudioFormat, LoadsTheLibrariesOnlyWhenAFileIsReadThroughIt)
{
    juce::AudioFormatManager formats;
    // Registering makes the format available but must not load its libraries; the m4a opened below
    // goes through this same manager.
    registerAudioFileFormats (formats);
    EXPECT_FALSE (processMaps ("libavformat"));
    EXPECT_FALSE (processMaps ("libavcodec"));
    EXPECT_FALSE (processMaps ("libcurl"));
    EXPECT_FALSE (platform::ffmpegLibrariesLoaded());

    const auto wav = makeScratchSubfolder ("lazy").getChildFile ("plain.wav");
    ASSERT_TRUE (writeWav (wav, makeTones (2, 4410, 44100.0), 44100.0));
    {
        // The manager asks only formats that accept the file's extension, and .wav is not among
        // those of FfmpegAudioFormat.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
        ASSERT_NE (reader, nullptr);
    }
    EXPECT_FALSE (platform::ffmpegLibrariesLoaded());

    // The ffmpeg tool runs as a process of its own, so encoding maps nothing into this one.
    const auto m4a = encode ("lazy.m4a", 2, 44100, 44100.0);
    ASSERT_TRUE (m4a.existsAsFile());
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (m4a));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 44100);
    EXPECT_TRUE (platform::ffmpegLibrariesLoaded());
    EXPECT_TRUE (processMaps ("libavformat"));
}
