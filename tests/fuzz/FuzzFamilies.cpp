/*
 * Lists the file formats to fuzz, each with seed files, and makes a seed on request. A table row
 * gives a file name and an encoder command line; makeFuzzSeed() turns it into a real file in a
 * given folder. An empty command means the framework's own writers produce the file, chosen by
 * extension, while other rows run an outside tool on a shared WAV of test tones. An invalid
 * juce::File reports that a seed could not be made, so callers check for it before use.
 */
#include "FuzzFamilies.h"

#include "tests/fileio/Fixtures.h"

namespace wavelot::test
{
// True for the two structures whose checksums FormatMutator::repairChecksums() can recompute. The
// MPEG families answer false even where their frames carry a CRC. Building a juce::String makes ==
// compare characters rather than addresses.
bool FuzzFamily::repairsChecksums() const
{
    return juce::String (structure) == "flac" || juce::String (structure) == "ogg";
}

const std::vector<FuzzFamily>& fuzzFamilies()
{
    // Built on the first call and kept until the program ends, so callers may hold references into
    // it. In a command, {in} stands for the tones WAV and {out} for the seed file.
    static const std::vector<FuzzFamily> families {
        { "wav", "wav", { { "framework.wav", "", false } } },
        { "aiff", "aiff", { { "framework.aiff", "", false }, { "sox.aifc", "sox {in} -t aifc {out}", false } } },
        { "flac", "flac", { { "framework.flac", "", true }, { "flac-cli.flac", "flac --silent -f -o {out} {in}", true } } },
        { "mp3_cbr", "mp3", { { "lame-cbr.mp3", "lame --quiet -b 128 {in} {out}", true },
                              { "ffmpeg-cbr.mp3", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k {out}", true },
                              // Header frames shorter than the span FFmpeg's tag checksum
                              // covers (mono, low rates), from FFmpeg and from LAME.
                              { "ffmpeg-mono-16k.mp3", "ffmpeg -nostdin -y -i {in} -ac 1 -ar 16000 -c:a libmp3lame -b:a 32k {out}", true },
                              { "lame-mono-16k.mp3", "lame --quiet -m m --resample 16 -b 40 {in} {out}", true } } },
        { "mp3_vbr", "mp3", { { "lame-vbr.mp3", "lame --quiet -V 4 {in} {out}", true },
                              { "ffmpeg-vbr.mp3", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -q:a 2 {out}", true },
                              { "ffmpeg-mono-22k-vbr.mp3", "ffmpeg -nostdin -y -i {in} -ac 1 -ar 22050 -c:a libmp3lame -q:a 7 {out}", true } } },
        { "mp3_vbr_bare", "mp3", { { "lame-vbr-bare.mp3", "lame --quiet -t -V 4 {in} {out}", false },
                                   // Untagged with a CRC in every frame.
                                   { "lame-crc-bare.mp3", "lame --quiet -p -t -b 128 {in} {out}", false } }, true },
        // MPEG audio layer II with a CRC in every frame; nothing counts its frames.
        { "mp2_crc", "mp3", { { "twolame-crc.mp2", "twolame --quiet -p -b 192 {in} {out}", false, false, true } }, true },
        { "m4a", "mp4", { { "ffmpeg.m4a", "ffmpeg -nostdin -y -i {in} -c:a aac -b:a 96k {out}", false },
                          { "ffmpeg-faststart.m4a", "ffmpeg -nostdin -y -i {in} -c:a aac -movflags +faststart {out}", false } } },
        { "mp4", "mp4", { { "ffmpeg.mp4", "ffmpeg -nostdin -y -i {in} -c:a aac {out}", false },
                          { "ffmpeg.m4b", "ffmpeg -nostdin -y -i {in} -c:a aac {out}", false },
                          { "ffmpeg.3gp", "ffmpeg -nostdin -y -i {in} -ac 1 -ar 22050 -c:a aac {out}", false },
                          { "ffmpeg.3g2", "ffmpeg -nostdin -y -i {in} -ac 1 -ar 22050 -c:a aac {out}", false } } },
        { "aac", "aac", { { "ffmpeg.aac", "ffmpeg -nostdin -y -i {in} -c:a aac -b:a 96k {out}", false } }, true },
        { "ogg", "ogg", { { "framework.ogg", "", true },
                          { "ffmpeg-vorbis.ogg", "ffmpeg -nostdin -y -i {in} -c:a libvorbis -q:a 3 {out}", true },
                          { "ffmpeg-opus.ogg", "ffmpeg -nostdin -y -i {in} -c:a libopus -b:a 64k {out}", true, true },
                          { "opusenc.ogg", "opusenc --quiet {in} {out}", true, true } } },
        { "wma", "wma", { { "ffmpeg-wmav2.wma", "ffmpeg -nostdin -y -i {in} -c:a wmav2 -b:a 96k {out}", false },
                          { "ffmpeg-wmav1.wma", "ffmpeg -nostdin -y -i {in} -c:a wmav1 -b:a 96k {out}", false },
                          { "ffmpeg-wmav2-mono.wma", "ffmpeg -nostdin -y -i {in} -ac 1 -ar 22050 -c:a wmav2 -b:a 32k {out}", false },
                          { "ffmpeg-wmav2-128k.wma", "ffmpeg -nostdin -y -i {in} -c:a wmav2 -b:a 128k {out}", false } } },
    };
    return families;
}

namespace
{
// Two seconds at 44100 Hz, 88200 samples per channel, which leaves both cue offsets below (100 and
// 12000) inside the sound.
constexpr int seedLength = 2 * 44100;

// WAV with cue points and labels, AIFF with markers and an instrument chunk
// after the sound data, as some editors write it.
juce::File writeWithTheFramework (const juce::File& file, const juce::AudioBuffer<float>& tones)
{
    // Labels find their cue by identifier, not by position: label 1 has identifier 2, so "Talk"
    // belongs to the cue at sample 12000. The two counts must match the numbered entries that
    // follow them.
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

    if (file.hasFileExtension ("wav"))
        return writeWav (file, tones, 44100.0, 16, cues) ? file : juce::File();
    if (file.hasFileExtension ("aiff"))
    {
        juce::AiffAudioFormat aiff;
        if (! writeWithFramework (aiff, file, tones, 44100.0, 16, cues))
            return {};

        // Appends the instrument chunk by hand: a 4-byte name, a big-endian length of 20 and 20
        // zero bytes, 28 bytes in all. The even length needs no pad byte.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        juce::MemoryOutputStream out;
        out << bytes;
        out.write ("INST", 4);
        out.writeIntBigEndian (20);
        out.writeRepeatedByte (0, 20);
        auto block = out.getMemoryBlock();
        // The FORM length at byte 4 excludes its own 8-byte header and must grow with the new
        // chunk, or a reader would stop before it. A 1000-byte file becomes 1028 bytes and stores
        // 1020, big-endian.
        const auto formSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) (block.getSize() - 8));
        block.copyFrom (&formSize, 4, 4);
        return file.replaceWithData (block.getData(), block.getSize()) ? file : juce::File();
    }
    if (file.hasFileExtension ("flac"))
    {
        juce::FlacAudioFormat flac;
        return writeWithFramework (flac, file, tones, 44100.0, 16, {}, 5) ? file : juce::File();
    }
    if (file.hasFileExtension ("ogg"))
    {
        juce::OggVorbisAudioFormat ogg;
        return writeWithFramework (ogg, file, tones, 44100.0, 16, {}, 4) ? file : juce::File();
    }
    // An extension with no writer here yields an invalid file, the same result as a failed write.
    return {};
}
} // namespace

// Returns the seed's file inside the folder, or an invalid juce::File when writing or the tool
// fails.
juce::File makeFuzzSeed (const juce::File& folder, const FuzzSeed& seed)
{
    const auto file = folder.getChildFile (seed.name);
    const auto tones = makeTones (2, seedLength, 44100.0);
    if (juce::String (seed.command).isEmpty())
        return writeWithTheFramework (file, tones);

    // The first tool-made seed in a folder writes this input and later ones reuse it as it stands,
    // without comparing it to the tones.
    const auto wav = folder.getChildFile ("tones.wav");
    if (! wav.existsAsFile() && ! writeWav (wav, tones, 44100.0))
        return {};
    // Paths are quoted before they go in, so a folder with spaces stays one argument. Replacement
    // goes by name, so a command may put {out} before {in}, as the flac one does.
    const auto command = juce::String (seed.command).replace ("{in}", quoted (wav)).replace ("{out}", quoted (file));
    // A tool that reports success without leaving a file still counts as a failure.
    return runTool (command) && file.existsAsFile() ? file : juce::File();
}
} // namespace wavelot::test
