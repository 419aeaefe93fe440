// Clean files whose encoders frame them in ways a quick look misreads open
// whole, at the length FFmpeg decodes, without a warning: Windows Media
// packets whose durations are whole milliseconds (46 for 46.44), MP3s whose
// encoder tag FFmpeg's muxer checksums over a fixed span that does not fit
// a mono or low-rate frame, and 8 kHz MP3s whose encoder delay and padding
// outlast the shortfall allowed. A tag that fails its checksum lowers the
// trust in its counts and its delay and padding are not cut; it never
// reports missing audio that decodes.
#include "tests/fileio/Fixtures.h"

#include "document/AudioImport.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
// FFmpeg's own decode of the file: 32-bit floats, channels interleaved
// (with the encoder's delay and padding left in when asked).
std::vector<float> ffmpegDecode (const juce::File& file, bool untrimmed = false)
{
    const auto raw = file.getSiblingFile (file.getFileName() + ".f32");
    juce::MemoryBlock bytes;
    if (! runTool ("ffmpeg -nostdin -v error -y " + juce::String (untrimmed ? "-flags2 +skip_manual " : "") + "-i " + quoted (file)
                   + " -f f32le " + quoted (raw))
        || ! raw.loadFileAsData (bytes))
        return {};
    const auto* samples = static_cast<const float*> (bytes.getData());
    return { samples, samples + bytes.getSize() / sizeof (float) };
}

// Tones written as WAV at the rate and length given, encoded by the command
// ({in} and {out} stand for the files).
juce::File encode (const juce::File& folder, const juce::String& name, int channels, int rate, int length, const juce::String& command)
{
    const auto wav = folder.getChildFile (name + ".wav");
    const auto file = folder.getChildFile (name);
    if (! writeWav (wav, makeTones (channels, length, rate), rate)
        || ! runTool (command.replace ("{in}", quoted (wav)).replace ("{out}", quoted (file))))
        return {};
    return file;
}
} // namespace

TEST (EncoderFraming, CleanFilesOpenAtTheLengthFfmpegDecodesWithoutAWarning)
{
    const auto folder = makeScratchSubfolder ("framing");
    const juce::String ffmpeg = "ffmpeg -nostdin -v error -y -i {in} ";

    struct Case
    {
        const char* name;
        int channels, rate, length;
        juce::String command;
    };
    const std::vector<Case> cases {
        { "wmav2-stereo.wma", 2, 44100, 6 * 44100, ffmpeg + "-c:a wmav2 -b:a 128k {out}" },
        { "wmav1-mono-16k.wma", 1, 16000, 6 * 16000, ffmpeg + "-c:a wmav1 -b:a 32k {out}" },
        { "ffmpeg-mono-16k-vbr.mp3", 1, 16000, 3 * 16000, ffmpeg + "-c:a libmp3lame -q:a 6 {out}" },
        { "ffmpeg-stereo-22k-cbr.mp3", 2, 22050, 3 * 22050, ffmpeg + "-c:a libmp3lame -b:a 64k {out}" },
        { "ffmpeg-stereo-8k-vbr.mp3", 2, 8000, 125602, ffmpeg + "-c:a libmp3lame -q:a 6 {out}" },
        { "lame-mono-8k-cbr.mp3", 1, 8000, 125602, "lame --quiet -m m -b 48 {in} {out}" },
        { "lame-stereo-8k-vbr.mp3", 2, 8000, 125602, "lame --quiet -V 5 {in} {out}" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = encode (folder, c.name, c.channels, c.rate, c.length, c.command);
        ASSERT_TRUE (file.existsAsFile());
        const auto reference = ffmpegDecode (file);
        ASSERT_FALSE (reference.empty());

        const auto imported = import (file);
        ASSERT_NE (imported.store, nullptr) << imported.error;
        EXPECT_EQ (imported.warning, "");
        const auto channels = imported.store->numChannels;
        ASSERT_EQ (channels, c.channels);
        ASSERT_EQ (imported.store->length, (juce::int64) reference.size() / channels);

        float worst = 0.0f;
        std::vector<float> samples ((size_t) imported.store->length);
        for (int ch = 0; ch < channels; ++ch)
        {
            imported.store->read (ch, 0, (int) samples.size(), samples.data());
            for (size_t i = 0; i < samples.size(); ++i)
                worst = std::max (worst, std::abs (samples[i] - reference[i * (size_t) channels + (size_t) ch]));
        }
        EXPECT_LT (worst, 1.0e-6f);
    }
}

TEST (EncoderFraming, ATagThatFailsItsChecksumIsDoubtedNotCalledACut)
{
    // LAME's own tag with one byte of its version changed: its checksum
    // fails, every frame still decodes.
    const auto folder = makeScratchSubfolder ("framing-tag");
    const auto file = encode (folder, "lame.mp3", 2, 44100, 3 * 44100, "lame --quiet -V 4 {in} {out}");
    ASSERT_TRUE (file.existsAsFile());
    const auto clean = import (file);
    ASSERT_NE (clean.store, nullptr);
    ASSERT_EQ (clean.warning, "");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    const auto tag = std::search (data, data + std::min<size_t> (bytes.getSize(), 1000), "LAME", "LAME" + 4);
    ASSERT_NE (tag, data + std::min<size_t> (bytes.getSize(), 1000));
    tag[8] = (char) (tag[8] ^ 1);
    const auto damaged = folder.getChildFile ("damaged.mp3");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    // Its delay and padding are not cut: the audio is every sample the
    // frames decode to, as FFmpeg decodes them untrimmed, none lost.
    const auto reference = ffmpegDecode (damaged, true);
    const auto imported = import (damaged);
    ASSERT_NE (imported.store, nullptr) << imported.error;
    EXPECT_GT (imported.store->length, clean.store->length);
    ASSERT_EQ (imported.store->length * 2, (juce::int64) reference.size());
    float worst = 0.0f;
    std::vector<float> samples ((size_t) imported.store->length);
    for (int ch = 0; ch < 2; ++ch)
    {
        imported.store->read (ch, 0, (int) samples.size(), samples.data());
        for (size_t i = 0; i < samples.size(); ++i)
            worst = std::max (worst, std::abs (samples[i] - reference[i * 2 + (size_t) ch]));
    }
    EXPECT_LT (worst, 1.0e-6f);
    EXPECT_TRUE (imported.warning.startsWith ("The file is damaged")) << imported.warning;
    EXPECT_FALSE (imported.warning.contains ("could not be read")) << imported.warning;
}
