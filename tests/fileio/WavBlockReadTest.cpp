// A WAV import reads its chunks with large reads and one conversion of its
// own; the samples must be the very bits the framework's reader gives, for
// every sample format the block path takes, every frame width and any place
// in the file, including past its end.
#include "Fixtures.h"
#include "document/BlockSampleReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace wavelot::test;

namespace
{
struct Case
{
    int formatTag; // 1: integer PCM, 3: IEEE float
    int bits;
    int channels;
    bool cutShort; // the data chunk announces more frames than the file holds
};

// A WAV file of random bytes as audio: every sample value turns up,
// the extremes, and for float files infinities and NaNs too.
juce::File writeRandomWav (const juce::File& file, const Case& c, int frames)
{
    const int frameBytes = c.channels * c.bits / 8;
    const auto dataBytes = (juce::uint32) (frames * frameBytes);
    const auto announced = c.cutShort ? dataBytes + 4000u * (juce::uint32) frameBytes : dataBytes;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + announced));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) c.formatTag);
    out.writeShort ((short) c.channels);
    out.writeInt (44100);
    out.writeInt (44100 * frameBytes);
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) c.bits);
    out.write ("data", 4);
    out.writeInt ((int) announced);

    std::mt19937 random ((unsigned) (c.bits * 31 + c.channels * 7 + c.formatTag));
    for (juce::uint32 i = 0; i < dataBytes; ++i)
        out.writeByte ((char) (random() & 0xff));

    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}
} // namespace

TEST (WavBlockRead, GivesTheFrameworkReadersBitsForEverySampleFormat)
{
    const auto folder = makeScratchSubfolder ("wav-block-read");
    auto formats = makeFormats();
    const int frames = 70000; // more than one import chunk

    const Case cases[] = {
        { 1, 16, 1, false }, { 1, 16, 2, false }, { 1, 16, 3, false }, { 1, 24, 1, false }, { 1, 24, 2, false },
        { 1, 24, 5, false }, { 1, 32, 2, false }, { 3, 32, 1, false }, { 3, 32, 2, false }, { 1, 16, 2, true },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.formatTag == 3 ? "float" : "int") + juce::String (c.bits) + "-" + juce::String (c.channels)
                          + (c.cutShort ? "-cut" : "");
        const auto file = writeRandomWav (folder.getChildFile (name + ".wav"), c, frames);

        std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
        ASSERT_NE (reader, nullptr) << name;
        auto* blocks = dynamic_cast<BlockSampleReader*> (reader.get());
        ASSERT_NE (blocks, nullptr) << name;
        ASSERT_TRUE (blocks->canReadFloatBlocks()) << name;

        const int channels = c.channels >= 2 ? 2 : 1;
        struct Range { juce::int64 start; int count; };
        for (const auto& range : { Range { 0, 65536 }, Range { 65536, 65536 }, Range { 12345, 777 }, Range { frames - 10, 100 } })
        {
            juce::AudioBuffer<float> expected (channels, range.count), got (channels, range.count);
            got.clear();
            reader->read (&expected, 0, range.count, range.start, true, channels == 2);
            blocks->readFloatBlock (got.getArrayOfWritePointers(), channels, range.start, range.count);

            for (int ch = 0; ch < channels; ++ch)
                EXPECT_EQ (std::memcmp (expected.getReadPointer (ch), got.getReadPointer (ch), sizeof (float) * (size_t) range.count), 0)
                    << name << " channel " << ch << " from " << range.start;
        }
    }
}

TEST (WavBlockRead, LeavesFormatsItDoesNotConvertToTheFrameworksReader)
{
    const auto folder = makeScratchSubfolder ("wav-block-read-other");
    auto formats = makeFormats();
    const auto file = folder.getChildFile ("eight-bit.wav");
    ASSERT_TRUE (writeWav (file, makeTones (2, 1000, 44100.0), 44100.0, 8));

    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    auto* blocks = dynamic_cast<BlockSampleReader*> (reader.get());
    ASSERT_NE (blocks, nullptr);
    EXPECT_FALSE (blocks->canReadFloatBlocks());
}
