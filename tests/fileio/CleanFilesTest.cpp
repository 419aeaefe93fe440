// Clean files from every encoder at hand import without the damage warning
// and at their full length: the checks that find damage must never fire on
// a well-made file.
#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
struct Source
{
    const char* name;      // the file made
    const char* command;   // a shell command with {in} (a 2 s 44.1 kHz stereo WAV) and {out}, or empty
    juce::int64 length;    // samples expected, at the file's own rate
};
} // namespace

TEST (CleanFiles, EveryEncoderAtHandImportsWithoutADamageWarning)
{
    const auto folder = makeScratchSubfolder ("clean-files");
    const auto wav = folder.getChildFile ("source.wav");
    const auto tones = makeTones (2, 88200, 44100.0);
    ASSERT_TRUE (writeWav (wav, tones, 44100.0));

    // The framework's writers.
    std::vector<juce::File> framework;
    {
        juce::WavAudioFormat wavFormat;
        juce::AiffAudioFormat aiff;
        juce::FlacAudioFormat flac;
        juce::OggVorbisAudioFormat ogg;
        struct Written { juce::AudioFormat* format; const char* name; int bits; };
        for (const auto& w : { Written { &wavFormat, "fw-8.wav", 8 }, Written { &wavFormat, "fw-24.wav", 24 },
                               Written { &wavFormat, "fw-32.wav", 32 }, Written { &aiff, "fw-8.aiff", 8 },
                               Written { &aiff, "fw-16.aiff", 16 }, Written { &aiff, "fw-24.aiff", 24 },
                               Written { &flac, "fw-16.flac", 16 }, Written { &flac, "fw-24.flac", 24 },
                               Written { &ogg, "fw.ogg", 16 } })
        {
            const auto file = folder.getChildFile (w.name);
            ASSERT_TRUE (writeWithFramework (*w.format, file, tones, 44100.0, w.bits, {}, w.format == &ogg ? 4 : 5)) << w.name;
            framework.push_back (file);
        }
    }

    // Debian's tools: MP3 with and without Xing/Info headers, at other
    // rates, AAC (MPEG-4 and ADTS), FLAC, Vorbis and Opus from their own
    // encoders, Windows Media, AIFF-C.
    const Source sources[] = {
        { "lame-vbr.mp3", "lame --quiet -V 4 {in} {out}", 88200 },
        { "lame-cbr.mp3", "lame --quiet -b 128 {in} {out}", 88200 },
        { "lame-abr.mp3", "lame --quiet --abr 96 {in} {out}", 64000 }, // lame picks 32 kHz
        { "lame-mono-22k.mp3", "lame --quiet -m m --resample 22.05 -b 48 {in} {out}", -1 },
        { "lame-no-header.mp3", "lame --quiet -t -b 128 {in} {out}", -1 },
        { "ffmpeg.mp3", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k {out}", 88200 },
        { "ffmpeg-vbr.mp3", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -q:a 2 {out}", 88200 },
        { "sox.mp3", "sox {in} {out}", -1 },
        { "ffmpeg.m4a", "ffmpeg -nostdin -y -i {in} -c:a aac -b:a 96k {out}", 88200 },
        { "ffmpeg-faststart.m4a", "ffmpeg -nostdin -y -i {in} -c:a aac -movflags +faststart {out}", 88200 },
        { "ffmpeg-fragmented.m4a", "ffmpeg -nostdin -y -i {in} -c:a aac -movflags +frag_keyframe+empty_moov {out}", -1 },
        { "ffmpeg-mono-22k.m4a", "ffmpeg -nostdin -y -i {in} -ac 1 -ar 22050 -c:a aac {out}", 44100 },
        { "ffmpeg-cut.m4a", "ffmpeg -nostdin -y -i {in} -t 1.2345 -c:a aac {out}", -1 },
        { "ffmpeg-alac.m4a", "ffmpeg -nostdin -y -i {in} -c:a alac {out}", 88200 },
        { "ffmpeg-quicktime.m4a", "ffmpeg -nostdin -y -i {in} -c:a aac -f mov {out}", 88200 },
        { "ffmpeg-video.mp4", "ffmpeg -nostdin -y -f lavfi -i color=c=black:s=64x64:r=10:d=3 -i {in} -c:v mpeg4 -c:a aac -shortest {out}", -1 },
        { "flac-cli.flac", "flac --silent -f -o {out} {in}", 88200 },
        { "ffmpeg.flac", "ffmpeg -nostdin -y -i {in} {out}", 88200 },
        { "ffmpeg.ogg", "ffmpeg -nostdin -y -i {in} -c:a libvorbis -q:a 3 {out}", 88200 },
        { "sox.ogg", "sox {in} {out}", 88200 },
        { "ffmpeg-opus.ogg", "ffmpeg -nostdin -y -i {in} -c:a libopus -b:a 64k {out}", 96000 }, // Opus decodes at 48 kHz
        { "opusenc.ogg", "opusenc --quiet {in} {out}", 96000 },
        { "ffmpeg-wmav2.wma", "ffmpeg -nostdin -y -i {in} -c:a wmav2 {out}", -1 },
        { "ffmpeg-adts.aac", "ffmpeg -nostdin -y -i {in} -c:a aac {out}", -1 },
        { "ffmpeg.3gp", "ffmpeg -nostdin -y -i {in} -ac 1 -ar 22050 -c:a aac {out}", 44100 },
        { "sox.aiff", "sox {in} {out}", 88200 },
        { "sox-24.aifc", "sox {in} -b 24 -t aifc {out}", 88200 },
        { "sox-float.wav", "sox {in} -e floating-point -b 32 {out}", 88200 },
        { "sox.flac", "sox {in} {out}", 88200 },
    };

    auto formats = makeFormats();
    auto check = [&] (const juce::File& file, juce::int64 expected)
    {
        double rate = 0.0;
        int bits = 0;
        juce::String error, warning;
        auto store = importAudioFile (file, *formats, 0.0, rate, bits, error, {}, &warning);
        ASSERT_NE (store, nullptr) << file.getFileName() << ": " << error;
        EXPECT_EQ (warning, "") << file.getFileName();
        if (expected > 0)
        {
            EXPECT_EQ (store->length, expected) << file.getFileName();
        }
    };

    for (const auto& file : framework)
        check (file, 88200);

    for (const auto& s : sources)
    {
        const auto out = folder.getChildFile (s.name);
        const auto command = juce::String (s.command).replace ("{in}", quoted (wav)).replace ("{out}", quoted (out));
        ASSERT_TRUE (runTool (command)) << command;
        check (out, s.length);
    }
}
