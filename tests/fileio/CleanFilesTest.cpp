// Clean files from every encoder and setting at hand open as FFmpeg's own
// decode gives them: without a warning, at the same length, and with the
// same samples within the codec's rounding. The checks that find damage
// must never fire on a well-made file, and placing decoded audio must never
// move or drop any of it. Real speech goes in (three synthesizers' voices,
// mono and stereo, 8 to 48 kHz), since a steady tone hides what speech
// shows: window switches, silences, short files, low bitrates.
#include "Fixtures.h"

#include "platform/MpegHeaderFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <cstring>
#include <thread>
#include <map>

using namespace wavelot::test;

namespace
{
const char* const lines[] = {
    "Good evening, and welcome to the programme. Tonight we talk to the people who keep the archive running.",
    "The first caller is on the line from the coast, where the storm took the roof off the old boat shed.",
    "Silence, a breath, then a short word. Yes. No. Perhaps. We will be back after the news at ten.",
};

// The speech every row encodes, made once for the whole table: each
// synthesizer's own rate, and stereo pairs of two voices at other rates.
// {espeak}, {flite} and {festival} are the voices as their programs write
// them; the others are derived with FFmpeg.
struct Derived
{
    const char* name;
    const char* command; // {out}, and voices in braces
};

const Derived derived[] = {
    { "m8", "ffmpeg -nostdin -y -i {flite} -ar 8000 -t 11 {out}" },
    { "m16", "ffmpeg -nostdin -y -i {festival} -ar 16000 -af apad -t 11 {out}" },
    { "m22", "ffmpeg -nostdin -y -i {espeak} -af apad -t 11 {out}" },
    { "m32", "ffmpeg -nostdin -y -i {festival} -ar 32000 -af apad -t 11 {out}" },
    { "s44", "ffmpeg -nostdin -y -i {espeak} -i {festival} -filter_complex "
             "\"[0]aresample=44100,apad[a];[1]aresample=44100,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 11 {out}" },
    { "s48", "ffmpeg -nostdin -y -i {festival} -i {flite} -filter_complex "
             "\"[0]aresample=48000,apad[a];[1]aresample=48000,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 11 {out}" },
    { "s22", "ffmpeg -nostdin -y -i {flite} -i {espeak} -filter_complex "
             "\"[0]aresample=22050,apad[a];[1]aresample=22050,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 11 {out}" },
    // The other rates layer II is made at: MPEG-1's three, mono and
    // stereo, and MPEG-2's half rates.
    { "m24", "ffmpeg -nostdin -y -i {festival} -ar 24000 -af apad -t 11 {out}" },
    { "m44", "ffmpeg -nostdin -y -i {flite} -ar 44100 -af apad -t 11 {out}" },
    { "m48", "ffmpeg -nostdin -y -i {espeak} -ar 48000 -af apad -t 11 {out}" },
    { "s16", "ffmpeg -nostdin -y -i {espeak} -i {festival} -filter_complex "
             "\"[0]aresample=16000,apad[a];[1]aresample=16000,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 11 {out}" },
    { "s24", "ffmpeg -nostdin -y -i {festival} -i {espeak} -filter_complex "
             "\"[0]aresample=24000,apad[a];[1]aresample=24000,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 11 {out}" },
    { "s32", "ffmpeg -nostdin -y -i {flite} -i {festival} -filter_complex "
             "\"[0]aresample=32000,apad[a];[1]aresample=32000,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 11 {out}" },
    // Stereo starting in the middle of speech, as a clip cut from a longer
    // recording does: TwoLAME's first frame is then often joint stereo.
    { "j24", "ffmpeg -nostdin -y -ss 0.2 -i {espeak} -ss 0.2 -i {flite} -filter_complex "
             "\"[0]aresample=24000,apad[a];[1]aresample=24000,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 8 {out}" },
    { "j32", "ffmpeg -nostdin -y -ss 0.3 -i {espeak} -ss 0.3 -i {flite} -filter_complex "
             "\"[0]aresample=32000,apad[a];[1]aresample=32000,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 8 {out}" },
    { "j44", "ffmpeg -nostdin -y -ss 0.3 -i {espeak} -ss 0.3 -i {flite} -filter_complex "
             "\"[0]aresample=44100,apad[a];[1]aresample=44100,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 8 {out}" },
    { "j48", "ffmpeg -nostdin -y -ss 0.3 -i {espeak} -ss 0.3 -i {flite} -filter_complex "
             "\"[0]aresample=48000,apad[a];[1]aresample=48000,apad[b];[a][b]join=inputs=2:channel_layout=stereo\" -t 8 {out}" },
    // Jingles and stings.
    { "short50ms", "ffmpeg -nostdin -y -i {espeak} -ss 0.3 -t 0.05 {out}" },
    { "short300ms", "ffmpeg -nostdin -y -i {flite} -ss 0.2 -t 0.3 {out}" },
    { "short1s", "ffmpeg -nostdin -y -i {espeak} -t 1 {out}" },
    { "short1500ms", "ffmpeg -nostdin -y -i {festival} -ar 44100 -ac 2 -t 1.5 {out}" },
};

enum class Kind
{
    lossless, // the very samples
    lossy     // FFmpeg's decoder, through the program's reader: equal within rounding
};

struct Row
{
    juce::String name;    // the file made
    juce::String source;  // a derived speech file
    juce::String command; // a shell command with {in} and {out} (and voices or derived files in braces)
    Kind kind;
    bool firstStreamOnly = false;     // chained streams: the first is read whole, and the warning says the rest was not

    // The file the command writes beside the row's (its name and this)
    // whose FFmpeg decode the row must give: the stream as its encoder
    // wrote it, before tags were put in front.
    const char* reference = nullptr;

    // FFmpeg's demuxer may step over the first frame (TwoLAME may write it
    // as joint stereo and the next as stereo): the row must give every
    // frame, as FFmpeg decodes them after a silent frame of the first
    // one's kind put in front, which the demuxer takes with them.
    bool firstFrameStepped = false;
};

// ID3v2 tags to put in front of a stream (printf's octal escapes; sizes
// are syncsafe): a version 2.3 tag with a title, and a version 2.4 tag
// with a title and the footer flag, followed by its footer.
const char* const id3v23Title = "printf 'ID3\\003\\000\\000\\000\\000\\000\\024TIT2\\000\\000\\000\\012\\000\\000\\000Late show'";
const char* const id3v24TitleWithFooter = "printf 'ID3\\004\\000\\020\\000\\000\\000\\024TIT2\\000\\000\\000\\012\\000\\000\\003Late show"
                                          "3DI\\004\\000\\020\\000\\000\\000\\024'";

// Tags taggers put after the last frame: an APEv2 tag with one item and its
// footer only (no header), a Lyrics3 version 2 tag with an ID3v1 tag after
// it, and the version 2.4 tag above appended with its footer.
const char* const apeFooterOnly = "printf '\\011\\000\\000\\000\\000\\000\\000\\000Title\\000Late show"
                                  "APETAGEX\\320\\007\\000\\000\\067\\000\\000\\000\\001\\000\\000\\000'; head -c 12 /dev/zero";
const char* const lyrics3BeforeId3v1 = "printf 'LYRICSBEGININD0000210LYR00009Late show000038LYRICS200TAGLate show'; head -c 116 /dev/zero";

const juce::String laterStreamsUnread = "The file holds more than one stream; only the first was read.";

const Row rows[] = {
    // WAV, AIFF and FLAC.
    { "sox-24.wav", "s48", "sox {in} -b 24 {out}", Kind::lossless },
    { "sox-float.wav", "m22", "sox {in} -e floating-point -b 32 {out}", Kind::lossless },
    { "ffmpeg-u8.wav", "m8", "ffmpeg -nostdin -y -i {in} -c:a pcm_u8 {out}", Kind::lossless },
    { "sox.aiff", "m16", "sox {in} {out}", Kind::lossless },
    { "sox-24.aifc", "s44", "sox {in} -b 24 -t aifc {out}", Kind::lossless },
    { "flac.flac", "s44", "flac --silent -f -o {out} {in}", Kind::lossless },
    { "flac-8.flac", "m16", "flac --silent -8 -f -o {out} {in}", Kind::lossless },
    { "flac-24.flac", "m32", "sox {in} -b 24 {out}.wav && flac --silent -f -o {out} {out}.wav", Kind::lossless },
    { "ffmpeg.flac", "s48", "ffmpeg -nostdin -y -i {in} {out}", Kind::lossless },
    { "sox.flac", "m22", "sox {in} {out}", Kind::lossless },
    { "ffmpeg-alac.m4a", "s44", "ffmpeg -nostdin -y -i {in} -c:a alac {out}", Kind::lossless },
    // MP3, with and without Xing/Info headers, mono and under 32 kHz.
    { "lame-vbr.mp3", "s44", "lame --quiet -V 4 {in} {out}", Kind::lossy },
    { "lame-cbr.mp3", "s48", "lame --quiet -b 128 {in} {out}", Kind::lossy },
    { "lame-abr-mono.mp3", "m22", "lame --quiet --abr 56 {in} {out}", Kind::lossy },
    { "lame-mono-16k.mp3", "m16", "lame --quiet -m m -b 32 {in} {out}", Kind::lossy },
    { "lame-8k.mp3", "m8", "lame --quiet -b 16 {in} {out}", Kind::lossy },
    { "lame-no-header.mp3", "s44", "lame --quiet -t -b 128 {in} {out}", Kind::lossy },
    { "ffmpeg.mp3", "s44", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k {out}", Kind::lossy },
    { "ffmpeg-vbr.mp3", "s48", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -q:a 2 {out}", Kind::lossy },
    { "ffmpeg-mono-22k.mp3", "m22", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 48k {out}", Kind::lossy },
    { "ffmpeg-mono-16k.mp3", "m16", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -q:a 5 {out}", Kind::lossy },
    { "sox.mp3", "m22", "sox {in} {out}", Kind::lossy },
    // FFmpeg's mono header frames at low rates are shorter than its tag's
    // checksum span; the tag's music CRC is checked all the same.
    { "ffmpeg-mono-16k-32k.mp3", "m16", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 32k {out}", Kind::lossy },
    { "ffmpeg-mono-22k-vbr.mp3", "m22", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -q:a 7 {out}", Kind::lossy },
    { "ffmpeg-mono-8k.mp3", "m8", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 16k {out}", Kind::lossy },
    // MPEG audio layer II, the radio contribution format: FFmpeg's two
    // encoders (at their default 384 kb/s too) and TwoLAME, 160 to 384 kb/s
    // at MPEG-1's rates and 144 to 160 at MPEG-2's half rates, mono and
    // stereo, with CRCs, padding, DAB's energy levels and varying rates;
    // jingles; a layer II stream under an MP3's name and the other way round.
    { "ffmpeg.mp2", "s44", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 192k {out}", Kind::lossy },
    { "ffmpeg-mono-22k.mp2", "m22", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 64k {out}", Kind::lossy },
    { "ffmpeg-mp2fixed-mono-48k.mp2", "m48", "ffmpeg -nostdin -y -i {in} -c:a mp2fixed {out}", Kind::lossy },
    { "ffmpeg-mp2fixed-44k.mp2", "s44", "ffmpeg -nostdin -y -i {in} -c:a mp2fixed {out}", Kind::lossy },
    { "ffmpeg-mp2-384k-mono-32k.mp2", "m32", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 384k {out}", Kind::lossy },
    { "ffmpeg-mp2-384k-48k.mp2", "s48", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 384k {out}", Kind::lossy },
    { "ffmpeg-mp2-256k-mono-44k.mp2", "m44", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 256k {out}", Kind::lossy },
    { "ffmpeg-mp2fixed-320k-32k.mp2", "s32", "ffmpeg -nostdin -y -i {in} -c:a mp2fixed -b:a 320k {out}", Kind::lossy },
    { "ffmpeg-mp2-224k-44k.mp2", "s44", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 224k {out}", Kind::lossy },
    { "ffmpeg-mp2fixed-160k-mono-48k.mp2", "m48", "ffmpeg -nostdin -y -i {in} -c:a mp2fixed -b:a 160k {out}", Kind::lossy },
    { "ffmpeg-mp2-160k-mono-16k.mp2", "m16", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 160k {out}", Kind::lossy },
    { "ffmpeg-mp2-160k-16k.mp2", "s16", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 160k {out}", Kind::lossy },
    { "ffmpeg-mp2fixed-160k-22k.mp2", "s22", "ffmpeg -nostdin -y -i {in} -c:a mp2fixed -b:a 160k {out}", Kind::lossy },
    { "ffmpeg-mp2-144k-24k.mp2", "s24", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 144k {out}", Kind::lossy },
    { "ffmpeg-mp2fixed-mono-24k.mp2", "m24", "ffmpeg -nostdin -y -i {in} -c:a mp2fixed {out}", Kind::lossy },
    { "ffmpeg-mp2-384k-1500ms.mp2", "short1500ms", "ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 384k {out}", Kind::lossy },
    { "twolame-384k-48k.mp2", "s48", "twolame --quiet -b 384 {in} {out}", Kind::lossy },
    { "twolame-192k-mono-44k.mp2", "m44", "twolame --quiet -m m -b 192 {in} {out}", Kind::lossy },
    { "twolame-160k-mono-32k.mp2", "m32", "twolame --quiet -b 160 {in} {out}", Kind::lossy },
    { "twolame-320k-joint-44k.mp2", "s44", "twolame --quiet -m j -b 320 {in} {out}", Kind::lossy },
    { "twolame-crc-energy-256k-48k.mp2", "s48", "twolame --quiet -p -E -b 256 {in} {out}", Kind::lossy },
    { "twolame-padding-224k-32k.mp2", "s32", "twolame --quiet -d -b 224 {in} {out}", Kind::lossy },
    { "twolame-vbr-44k.mp2", "s44", "twolame --quiet -v {in} {out}", Kind::lossy },
    { "twolame-160k-mono-16k.mp2", "m16", "twolame --quiet -b 160 {in} {out}", Kind::lossy },
    { "twolame-160k-22k.mp2", "s22", "twolame --quiet -b 160 {in} {out}", Kind::lossy },
    { "twolame-144k-mono-24k.mp2", "m24", "twolame --quiet -b 144 {in} {out}", Kind::lossy },
    // CRCs at the half rates, whose bit allocation has a table of its own.
    { "twolame-crc-96k-mono-16k.mp2", "m16", "twolame --quiet -p -b 96 {in} {out}", Kind::lossy },
    { "twolame-crc-160k-16k.mp2", "s16", "twolame --quiet -p -b 160 {in} {out}", Kind::lossy },
    { "twolame-crc-160k-22k.mp2", "s22", "twolame --quiet -p -b 160 {in} {out}", Kind::lossy },
    { "twolame-crc-64k-mono-22k.mp2", "m22", "twolame --quiet -p -b 64 {in} {out}", Kind::lossy },
    { "twolame-crc-144k-mono-24k.mp2", "m24", "twolame --quiet -p -b 144 {in} {out}", Kind::lossy },
    { "twolame-crc-joint-128k-24k.mp2", "s24", "twolame --quiet -p -m j -b 128 {in} {out}", Kind::lossy },
    { "twolame-160k-1s.mp2", "short1s", "twolame --quiet -b 160 {in} {out}", Kind::lossy },
    { "twolame-384k-named.mp3", "s48", "twolame --quiet -b 384 {in} {out}", Kind::lossy },
    { "ffmpeg-lame-named.mp2", "s44", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k -f mp3 {out}", Kind::lossy },
    // Joint stereo from TwoLAME, alone and through FFmpeg, whose first
    // frame may be joint stereo and the next stereo: FFmpeg's demuxer then
    // steps over the first frame.
    { "twolame-joint-128k-24k.mp2", "j24", "twolame --quiet -m j -b 128 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-128k-24k.mp2", "j24", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 128k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-128k-32k.mp2", "j32", "twolame --quiet -m j -b 128 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-128k-32k.mp2", "j32", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 128k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-192k-32k.mp2", "j32", "twolame --quiet -m j -b 192 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-192k-32k.mp2", "j32", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 192k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-128k-44k.mp2", "j44", "twolame --quiet -m j -b 128 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-128k-44k.mp2", "j44", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 128k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-192k-44k.mp2", "j44", "twolame --quiet -m j -b 192 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-192k-44k.mp2", "j44", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 192k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-224k-44k.mp2", "j44", "twolame --quiet -m j -b 224 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-224k-44k.mp2", "j44", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 224k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-128k-48k.mp2", "j48", "twolame --quiet -m j -b 128 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-128k-48k.mp2", "j48", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 128k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-160k-48k.mp2", "j48", "twolame --quiet -m j -b 160 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-160k-48k.mp2", "j48", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 160k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-192k-48k.mp2", "j48", "twolame --quiet -m j -b 192 {in} {out}", Kind::lossy, false, nullptr, true },
    { "libtwolame-joint-192k-48k.mp2", "j48", "ffmpeg -nostdin -y -i {in} -c:a libtwolame -mode joint_stereo -b:a 192k {out}", Kind::lossy, false, nullptr, true },
    { "twolame-joint-crc-padding-224k-48k.mp2", "j48", "twolame --quiet -m j -b 224 -p -d {in} {out}", Kind::lossy, false, nullptr, true },
    // MPEG audio under the name ".mpa", layer III and layer II.
    { "ffmpeg-lame.mpa", "s44", "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k -f mp3 {out}", Kind::lossy },
    { "twolame.mpa", "s48", "twolame --quiet -b 256 {in} {out}", Kind::lossy },
    // ID3v2 tags as taggers put them in front of an FFmpeg MP3: a second
    // tag before FFmpeg's own, a version 2.4 tag with a footer, and zero
    // bytes between the tag and the header frame, which hide the header
    // frame from FFmpeg's demuxer (its delay and padding are cut all the
    // same).
    { "two-id3v2-tags.mp3", "s44",
      juce::String ("ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k {out}.one.mp3 && { ") + id3v23Title + "; cat {out}.one.mp3; } > {out}",
      Kind::lossy },
    { "two-id3v2-tags-mono-16k.mp3", "m16",
      juce::String ("ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 32k {out}.one.mp3 && { ") + id3v23Title + "; cat {out}.one.mp3; } > {out}",
      Kind::lossy },
    { "id3v24-footer.mp3", "m22",
      juce::String ("ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 64k -id3v2_version 0 {out}.bare.mp3 && { ") + id3v24TitleWithFooter
          + "; cat {out}.bare.mp3; } > {out}",
      Kind::lossy, false, ".bare.mp3" },
    { "zeros-before-header-frame.mp3", "s48",
      juce::String ("ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k -id3v2_version 0 {out}.bare.mp3 && { ") + id3v23Title
          + "; head -c 100 /dev/zero; cat {out}.bare.mp3; } > {out}",
      Kind::lossy, false, ".bare.mp3" },
    { "zeros-before-header-frame-mono-22k.mp3", "m22",
      juce::String ("ffmpeg -nostdin -y -i {in} -c:a libmp3lame -q:a 7 -id3v2_version 0 {out}.bare.mp3 && { ") + id3v24TitleWithFooter
          + "; head -c 7 /dev/zero; cat {out}.bare.mp3; } > {out}",
      Kind::lossy, false, ".bare.mp3" },
    // The same shape from lame itself, whose header frame the demuxer then
    // takes for audio: zeros alone before it, and after an ID3v2 tag.
    { "lame-zeros-before-info-mono-48k.mp3", "m48",
      "lame --quiet -b 128 {in} {out}.bare.mp3 && { head -c 100 /dev/zero; cat {out}.bare.mp3; } > {out}", Kind::lossy, false, ".bare.mp3" },
    { "lame-vbr-tag-zeros-before-info.mp3", "s44",
      juce::String ("lame --quiet -V 4 {in} {out}.bare.mp3 && { ") + id3v23Title + "; head -c 7 /dev/zero; cat {out}.bare.mp3; } > {out}",
      Kind::lossy, false, ".bare.mp3" },
    // Tags after the last frame of MP3 and layer II, stepped over as ID3v1 is.
    { "lame-ape-footer-only.mp3", "s44",
      juce::String ("lame --quiet -b 128 {in} {out}.bare.mp3 && { cat {out}.bare.mp3; ") + apeFooterOnly + "; } > {out}", Kind::lossy,
      false, ".bare.mp3" },
    { "lame-lyrics3-id3v1.mp3", "m22",
      juce::String ("lame --quiet -V 5 {in} {out}.bare.mp3 && { cat {out}.bare.mp3; ") + lyrics3BeforeId3v1 + "; } > {out}", Kind::lossy,
      false, ".bare.mp3" },
    { "ffmpeg-id3v24-appended.mp3", "s48",
      juce::String ("ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k {out}.bare.mp3 && { cat {out}.bare.mp3; ") + id3v24TitleWithFooter
          + "; } > {out}",
      Kind::lossy, false, ".bare.mp3" },
    { "twolame-ape-footer-only.mp2", "s48",
      juce::String ("twolame --quiet -b 256 {in} {out}.bare.mp2 && { cat {out}.bare.mp2; ") + apeFooterOnly + "; } > {out}", Kind::lossy,
      false, ".bare.mp2" },
    { "twolame-lyrics3-id3v1.mp2", "m32",
      juce::String ("twolame --quiet -b 160 {in} {out}.bare.mp2 && { cat {out}.bare.mp2; ") + lyrics3BeforeId3v1 + "; } > {out}", Kind::lossy,
      false, ".bare.mp2" },
    { "ffmpeg-id3v24-appended.mp2", "s44",
      juce::String ("ffmpeg -nostdin -y -i {in} -c:a mp2 -b:a 192k {out}.bare.mp2 && { cat {out}.bare.mp2; ") + id3v24TitleWithFooter
          + "; } > {out}",
      Kind::lossy, false, ".bare.mp2" },
    // Vorbis: window switches in speech, each encoder and quality.
    { "oggenc-q3.ogg", "m22", "oggenc -Q -q 3 -o {out} {in}", Kind::lossy },
    { "oggenc-q0.ogg", "m16", "oggenc -Q -q 0 -o {out} {in}", Kind::lossy },
    { "oggenc-q-1.ogg", "m8", "oggenc -Q -q -1 -o {out} {in}", Kind::lossy },
    { "oggenc-q6.ogg", "s44", "oggenc -Q -q 6 -o {out} {in}", Kind::lossy },
    { "oggenc-q3-stereo.ogg", "s22", "oggenc -Q -q 3 -o {out} {in}", Kind::lossy },
    { "ffmpeg-vorbis.ogg", "s48", "ffmpeg -nostdin -y -i {in} -c:a libvorbis -q:a 3 {out}", Kind::lossy },
    { "ffmpeg-vorbis-mono.ogg", "m16", "ffmpeg -nostdin -y -i {in} -c:a libvorbis -q:a 1 {out}", Kind::lossy },
    { "sox.ogg", "m22", "sox {in} {out}", Kind::lossy },
    // Short Vorbis.
    { "oggenc-50ms.ogg", "short50ms", "oggenc -Q -q 3 -o {out} {in}", Kind::lossy },
    { "oggenc-300ms.ogg", "short300ms", "oggenc -Q -q 3 -o {out} {in}", Kind::lossy },
    { "oggenc-1s.ogg", "short1s", "oggenc -Q -q 3 -o {out} {in}", Kind::lossy },
    { "ffmpeg-vorbis-300ms.ogg", "short300ms", "ffmpeg -nostdin -y -i {in} -c:a libvorbis {out}", Kind::lossy },
    { "ffmpeg-vorbis-1500ms.ogg", "short1500ms", "ffmpeg -nostdin -y -i {in} -c:a libvorbis {out}", Kind::lossy },
    // Opus, down to the lowest bitrates.
    { "opusenc.opus.ogg", "s48", "opusenc --quiet {in} {out}", Kind::lossy },
    { "opusenc-44k.opus.ogg", "s44", "opusenc --quiet --bitrate 48 {in} {out}", Kind::lossy },
    { "opusenc-6k.opus.ogg", "m16", "opusenc --quiet --bitrate 6 {in} {out}", Kind::lossy },
    { "opusenc-8k-at-8k.opus.ogg", "m8", "opusenc --quiet --bitrate 8 {in} {out}", Kind::lossy },
    { "opusenc-300ms.opus.ogg", "short300ms", "opusenc --quiet {in} {out}", Kind::lossy },
    { "ffmpeg-opus.ogg", "s48", "ffmpeg -nostdin -y -i {in} -c:a libopus -b:a 64k {out}", Kind::lossy },
    { "ffmpeg-opus-6k.ogg", "m16", "ffmpeg -nostdin -y -i {in} -c:a libopus -b:a 6k {out}", Kind::lossy },
    { "ffmpeg-opus-8k.ogg", "m8", "ffmpeg -nostdin -y -i {in} -c:a libopus -b:a 8k {out}", Kind::lossy },
    // The other names of Ogg files: ".opus" (opusenc's own), ".oga" (audio only).
    { "opusenc.opus", "m16", "opusenc --quiet {in} {out}", Kind::lossy },
    { "ffmpeg-opus-32k.opus", "s48", "ffmpeg -nostdin -y -i {in} -c:a libopus -b:a 32k {out}", Kind::lossy },
    { "opusenc-300ms.opus", "short300ms", "opusenc --quiet {in} {out}", Kind::lossy },
    { "oggenc.oga", "s22", "oggenc -Q -q 3 -o {out} {in}", Kind::lossy },
    { "ffmpeg-vorbis.oga", "m32", "ffmpeg -nostdin -y -i {in} -c:a libvorbis {out}", Kind::lossy },
    { "opusenc.oga", "m22", "opusenc --quiet {in} {out}", Kind::lossy },
    // Chained Ogg, as stream recorders write it (cat a.ogg b.ogg): the first
    // stream whole, even where the next has another rate or layout.
    { "chained-alike.ogg", "m16",
      "oggenc -Q -q 3 -o {out}.a.ogg {in} && oggenc -Q -q 3 -o {out}.b.ogg {m16} && cat {out}.a.ogg {out}.b.ogg > {out}", Kind::lossy,
      true },
    { "chained-other-rate.ogg", "s44",
      "oggenc -Q -q 3 -o {out}.a.ogg {in} && oggenc -Q -q 3 -o {out}.b.ogg {m8} && cat {out}.a.ogg {out}.b.ogg > {out}", Kind::lossy,
      true },
    { "chained-opus.ogg", "m16",
      "opusenc --quiet {in} {out}.a.ogg && opusenc --quiet --bitrate 8 {s48} {out}.b.ogg && cat {out}.a.ogg {out}.b.ogg > {out}",
      Kind::lossy, true },
    { "chained-opus-vorbis.ogg", "m16",
      "opusenc --quiet {in} {out}.a.ogg && oggenc -Q -q 3 -o {out}.b.ogg {s44} && cat {out}.a.ogg {out}.b.ogg > {out}", Kind::lossy,
      true },
    { "chained-opus-vorbis.opus", "s48",
      "opusenc --quiet {in} {out}.a.ogg && oggenc -Q -q 3 -o {out}.b.ogg {s22} && cat {out}.a.ogg {out}.b.ogg > {out}", Kind::lossy,
      true },
    // Opus decoded below 48 kHz keeps its last samples in the decoder's
    // resampler until the stream ends; the next stream must not take them.
    { "chained-opus-8k-opus.ogg", "m8",
      "opusenc --quiet --bitrate 8 {in} {out}.a.ogg && opusenc --quiet {m16} {out}.b.ogg && cat {out}.a.ogg {out}.b.ogg > {out}",
      Kind::lossy, true },
    { "chained-opus-stereo-opus.ogg", "m16",
      "opusenc --quiet {in} {out}.a.ogg && opusenc --quiet {s48} {out}.b.ogg && cat {out}.a.ogg {out}.b.ogg > {out}", Kind::lossy,
      true },
    { "chained-ffmpeg-opus-vorbis.ogg", "s48",
      "ffmpeg -nostdin -y -i {in} -c:a libopus {out}.a.ogg && ffmpeg -nostdin -y -i {s44} -c:a libvorbis {out}.b.ogg && "
      "cat {out}.a.ogg {out}.b.ogg > {out}",
      Kind::lossy, true },
    // AAC in MPEG-4 and ADTS.
    { "ffmpeg.m4a", "s44", "ffmpeg -nostdin -y -i {in} -c:a aac -b:a 96k {out}", Kind::lossy },
    { "ffmpeg-mono-16k.m4a", "m16", "ffmpeg -nostdin -y -i {in} -c:a aac {out}", Kind::lossy },
    { "ffmpeg-faststart.m4a", "s48", "ffmpeg -nostdin -y -i {in} -c:a aac -movflags +faststart {out}", Kind::lossy },
    { "ffmpeg-fragmented.m4a", "m22", "ffmpeg -nostdin -y -i {in} -c:a aac -movflags +frag_keyframe+empty_moov {out}", Kind::lossy },
    { "ffmpeg-8k.3gp", "m8", "ffmpeg -nostdin -y -i {in} -c:a aac {out}", Kind::lossy },
    { "ffmpeg-adts.aac", "s44", "ffmpeg -nostdin -y -i {in} -c:a aac {out}", Kind::lossy },
    // Windows Media.
    { "ffmpeg-wmav2.wma", "s44", "ffmpeg -nostdin -y -i {in} -c:a wmav2 {out}", Kind::lossy },
    { "ffmpeg-wmav2-mono.wma", "m22", "ffmpeg -nostdin -y -i {in} -c:a wmav2 -b:a 32k {out}", Kind::lossy },
};

// The first of the streams a chained row's command writes one after another.
juce::File firstStreamOf (const juce::File& chained)
{
    return chained.getSiblingFile (chained.getFileName() + ".a.ogg");
}

// The command that decodes a file with FFmpeg into raw interleaved floats
// beside it (run with the encoder, so that the table's tools can run side
// by side), less the samples of its first frame when asked.
juce::String ffmpegDecodeCommand (const juce::File& file, int firstFrameSamples = 0)
{
    return "ffmpeg -nostdin -y -v error -i " + quoted (file) + (firstFrameSamples > 0 ? " -af atrim=start_sample=" + juce::String (firstFrameSamples) : juce::String())
         + " -f f32le " + quoted (file.getSiblingFile (file.getFileName() + ".f32"));
}

// A copy of an MPEG audio layer II stream with a silent frame in front: the
// first frame's header (without a CRC), and every bit after it zero, so no
// subband is coded. The decoder's state after it is as at the start.
juce::File withSilentFrameInFront (const juce::File& file, int& frameSamples)
{
    juce::MemoryBlock bytes;
    const auto copy = file.getSiblingFile (file.getFileName() + ".silent-first.mp2");
    const auto start = (size_t) MpegHeaderFrame::audioStart (file);
    if (! file.loadFileAsData (bytes) || bytes.getSize() < start + 4)
        return {};

    uint8_t header[4];
    std::memcpy (header, static_cast<const uint8_t*> (bytes.getData()) + start, 4);
    header[1] |= 1;
    const int size = MpegHeaderFrame::frameBytes (header, true);
    frameSamples = 1152; // every layer II frame's
    if (size < 4)
        return {};

    juce::MemoryOutputStream out;
    out.write (bytes.getData(), start);
    out.write (header, 4);
    out.writeRepeatedByte (0, (size_t) size - 4);
    out.write (static_cast<const uint8_t*> (bytes.getData()) + start, bytes.getSize() - start);
    return copy.replaceWithData (out.getData(), out.getDataSize()) ? copy : juce::File();
}

std::vector<float> ffmpegDecode (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.getSiblingFile (file.getFileName() + ".f32").loadFileAsData (bytes);
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

struct Outcome
{
    juce::String warning, error;
    juce::int64 length = -1, reference = -1;
    float worst = -1.0f;
    double rate = 0.0;

    /** The same length as FFmpeg's decode. FFmpeg's command line keeps the
        encoder's padding after the last frame's audio where the container
        marks where the audio ends (an MPEG-4 edit list, the last Ogg page's
        position, in a stream the demuxer does not trim): there the reader
        ends where the container says, short of FFmpeg by less than a frame,
        and never short of what went into the encoder. */
    bool sameLength (juce::int64 encoded) const
    {
        constexpr juce::int64 longestFrame = 2048;
        return length == reference || (length < reference && reference - length < longestFrame && length >= encoded);
    }
};

// `decoded`: the file whose FFmpeg decode the import is compared with (the
// file itself unless given).
Outcome compareWithFfmpeg (const juce::File& file, juce::AudioFormatManager& formats, juce::File decoded = {})
{
    Outcome outcome;
    double rate = 0.0;
    int bits = 0;
    auto store = importAudioFile (file, formats, 0.0, rate, bits, outcome.error, {}, &outcome.warning);
    outcome.rate = rate;

    // Every file here has one or two channels, as the store keeps them.
    const auto reference = ffmpegDecode (decoded == juce::File() ? file : decoded);
    if (store == nullptr)
        return outcome;
    const int channels = store->numChannels;

    outcome.length = store->length;
    outcome.reference = (juce::int64) reference.size() / channels;

    const auto count = (int) std::min (outcome.length, outcome.reference);
    std::vector<float> mine ((size_t) count);
    outcome.worst = 0.0f;
    for (int c = 0; c < store->numChannels; ++c)
    {
        store->read (c, 0, count, mine.data());
        for (int i = 0; i < count; ++i)
            outcome.worst = std::max (outcome.worst, std::abs (mine[(size_t) i] - reference[(size_t) i * (size_t) channels + (size_t) std::min (c, channels - 1)]));
    }
    return outcome;
}

// The length of a WAV file that went into an encoder, at the rate it came out at.
juce::int64 lengthAtRate (const juce::File& wav, juce::AudioFormatManager& formats, double rate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    if (reader == nullptr || rate <= 0.0)
        return -1;
    return (juce::int64) std::floor ((double) reader->lengthInSamples * rate / reader->sampleRate);
}

juce::String withFiles (juce::String command, const std::map<juce::String, juce::File>& files)
{
    for (const auto& [name, file] : files)
        command = command.replace ("{" + name + "}", quoted (file));
    return command;
}

// Every difference from FFmpeg's decode that a lossy codec's rounding could
// explain; more is a change to the audio.
constexpr float lossyRounding = 1.0e-5f;

// Runs job (0 .. count - 1) on three threads: the tools' start-up is most of their time.
void inParallel (size_t count, const std::function<void (size_t)>& job)
{
    std::atomic<size_t> next { 0 };
    auto work = [&]
    {
        for (size_t i; (i = next++) < count;)
            job (i);
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back (work);
    for (auto& w : workers)
        w.join();
}

class CleanFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = makeScratchSubfolder ("clean-files");
        const auto text = folder.getChildFile ("speech.txt");
        text.replaceWithText (juce::StringArray (lines, 3).joinIntoString (" "));

        const auto espeak = folder.getChildFile ("espeak.wav");
        const auto flite = folder.getChildFile ("flite.wav");
        const auto festival = folder.getChildFile ("festival.wav");
        ASSERT_TRUE (runTool ("espeak-ng -v en -s 150 -f " + quoted (text) + " -w " + quoted (espeak)));
        ASSERT_TRUE (runTool ("flite -f " + quoted (text) + " -o " + quoted (flite)));
        ASSERT_TRUE (runTool ("text2wave -o " + quoted (festival) + " " + quoted (text)));
        files = { { "espeak", espeak }, { "flite", flite }, { "festival", festival } };

        makeDerived ({ std::begin (derived), std::end (derived) });
    }

    // Makes speech files from the voices (three at a time), each known by its name afterwards.
    static void makeDerived (const std::vector<Derived>& wanted)
    {
        std::vector<int> made (wanted.size(), 0);
        inParallel (wanted.size(), [&] (size_t i)
        {
            const auto out = folder.getChildFile (juce::String (wanted[i].name) + ".wav");
            made[i] = runTool (withFiles (wanted[i].command, files).replace ("{out}", quoted (out))) ? 1 : 0;
        });
        for (size_t i = 0; i < wanted.size(); ++i)
        {
            ASSERT_TRUE (made[i]) << wanted[i].name;
            files[wanted[i].name] = folder.getChildFile (juce::String (wanted[i].name) + ".wav");
        }
    }

    // Encodes each row's file and FFmpeg's decode of it, then opens it and
    // compares: no warning, FFmpeg's length, FFmpeg's samples.
    static void checkRows (const std::vector<Row>& chosen)
    {
        auto formats = makeFormats();

        // Encoding and FFmpeg's decode first, three rows at a time: the tools'
        // start-up is most of their time.
        std::vector<int> made (chosen.size(), 0);
        inParallel (chosen.size(), [&] (size_t i)
        {
            const auto& row = chosen[i];
            const auto out = folder.getChildFile (row.name);
            const auto command = withFiles (row.command, files).replace ("{in}", quoted (files.at (row.source))).replace ("{out}", quoted (out));
            if (! runTool (command))
                return;
            int frameSamples = 0;
            const auto decoded = row.firstFrameStepped ? withSilentFrameInFront (out, frameSamples) : referenceOf (row);
            made[i] = decoded.existsAsFile() && runTool (ffmpegDecodeCommand (decoded, frameSamples)) ? 1 : 0;
        });

        for (size_t i = 0; i < chosen.size(); ++i)
        {
            const auto& row = chosen[i];
            SCOPED_TRACE (row.name);
            ASSERT_TRUE (made[i]) << row.command;
            const auto out = folder.getChildFile (row.name);

            const auto o = compareWithFfmpeg (out, *formats, row.firstFrameStepped ? out.getSiblingFile (row.name + ".silent-first.mp2") : referenceOf (row));
            const auto encoded = lengthAtRate (files.at (row.source), *formats, o.rate);
            std::printf ("%-32s %-12s length %8lld (ffmpeg %+lld)  largest difference %.3g  %s%s\n", row.name.toRawUTF8(),
                         row.source.toRawUTF8(), (long long) o.length, (long long) (o.length - o.reference), (double) o.worst,
                         o.error.toRawUTF8(), o.warning.toRawUTF8());

            // Chained streams: FFmpeg's decode of the chain runs on into the
            // later streams (and hands the first one's last samples, which a
            // decoder still holds, through the next one's start); the first
            // stream opens as FFmpeg decodes it alone, and says the rest was not read.
            EXPECT_EQ (o.error, "");
            EXPECT_EQ (o.warning, row.firstStreamOnly ? laterStreamsUnread : juce::String());
            EXPECT_TRUE (o.sameLength (encoded)) << o.length << " samples, FFmpeg's decode " << o.reference << ", encoded " << encoded;
            EXPECT_GE (o.worst, 0.0f);
            EXPECT_LE (o.worst, row.kind == Kind::lossless ? 0.0f : lossyRounding);
        }
    }

    // The file whose FFmpeg decode a row is compared with.
    static juce::File referenceOf (const Row& row)
    {
        const auto out = folder.getChildFile (row.name);
        return row.firstStreamOnly ? firstStreamOf (out) : row.reference != nullptr ? out.getSiblingFile (row.name + row.reference) : out;
    }

    static juce::File folder;
    static std::map<juce::String, juce::File> files;
};

juce::File CleanFiles::folder;
std::map<juce::String, juce::File> CleanFiles::files;

} // namespace

TEST_F (CleanFiles, EveryEncoderAndSettingOpensAsFfmpegDecodesIt)
{
    // WAVELOT_CLEAN_ONLY=<part of a file name> narrows the table, to look into one row.
    const auto only = juce::SystemStats::getEnvironmentVariable ("WAVELOT_CLEAN_ONLY", {});
    std::vector<Row> chosen;
    for (const auto& row : rows)
        if (only.isEmpty() || row.name.contains (only))
            chosen.push_back (row);

    checkRows (chosen);
}

TEST_F (CleanFiles, ShortVorbisAtEveryRateOpensAsFfmpegDecodesIt)
{
    // Jingles, stings and single words: from a fiftieth of a second to a
    // second and a half, whose audio mostly lies on one page, at every rate
    // Vorbis is encoded at, mono and stereo, from both encoders.
    const char* const durations[] = { "0.02", "0.05", "0.1", "0.2", "0.3", "0.6", "1", "1.2", "1.5" };
    const int rates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000 };
    const char* const voices[] = { "espeak", "flite", "festival" };

    std::vector<Derived> sources;
    std::vector<juce::String> names, commands;
    std::vector<Row> generated;
    int n = 0;
    for (const auto rate : rates)
    {
        for (const auto* duration : durations)
        {
            for (const bool ffmpeg : { false, true })
            {
                const int channels = (n++ % 2) + 1;
                const auto source = "short-" + juce::String (rate) + "-" + juce::String (channels) + "-" + duration
                                  + (ffmpeg ? "-f" : "-o");
                const juce::String voice = voices[n % 3];
                names.push_back (source);
                commands.push_back ("ffmpeg -nostdin -y -i {" + voice + "} -ss 0.25 -t " + duration + " -ar " + juce::String (rate)
                                    + " -ac " + juce::String (channels) + " {out}");
                generated.push_back ({ source + ".ogg", source,
                                       ffmpeg ? "ffmpeg -nostdin -y -i {in} -c:a libvorbis {out}" : "oggenc -Q -q 3 -o {out} {in}",
                                       Kind::lossy });
            }
        }
    }
    for (size_t i = 0; i < names.size(); ++i)
        sources.push_back ({ names[i].toRawUTF8(), commands[i].toRawUTF8() });
    makeDerived (sources);

    checkRows (generated);
}

TEST_F (CleanFiles, MinutesOfVorbisSpeechOpenAsFfmpegDecodesThem)
{
    // A long talk: thousands of window switches, every one of which once
    // moved the audio.
    const auto talk = folder.getChildFile ("talk.txt");
    juce::StringArray paragraphs;
    for (int i = 0; i < 24; ++i)
        paragraphs.add (lines[i % 3]);
    talk.replaceWithText (paragraphs.joinIntoString (" "));

    const auto wav = folder.getChildFile ("talk.wav");
    const auto ogg = folder.getChildFile ("talk.ogg");
    ASSERT_TRUE (runTool ("espeak-ng -v en-us -s 170 -f " + quoted (talk) + " -w " + quoted (wav)));
    ASSERT_TRUE (runTool ("oggenc -Q -q 3 -o " + quoted (ogg) + " " + quoted (wav)));

    ASSERT_TRUE (runTool (ffmpegDecodeCommand (ogg)));
    auto formats = makeFormats();
    const auto o = compareWithFfmpeg (ogg, *formats);
    EXPECT_EQ (o.error, "");
    EXPECT_EQ (o.warning, "");
    EXPECT_GT (o.reference, 22050 * 120);
    EXPECT_EQ (o.length, o.reference);
    EXPECT_GE (o.worst, 0.0f);
    EXPECT_LE (o.worst, lossyRounding);
}

TEST_F (CleanFiles, TheFrameworksOwnWritersOpenWithoutAWarning)
{
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Written { juce::AudioFormat* format; const char* name; int bits; const char* source; };
    auto formats = makeFormats();

    for (const auto& w : { Written { &wavFormat, "fw-8.wav", 8, "m16" }, Written { &wavFormat, "fw-24.wav", 24, "s44" },
                           Written { &wavFormat, "fw-32.wav", 32, "m22" }, Written { &aiff, "fw-8.aiff", 8, "m8" },
                           Written { &aiff, "fw-16.aiff", 16, "s48" }, Written { &aiff, "fw-24.aiff", 24, "m32" },
                           Written { &flac, "fw-16.flac", 16, "s22" }, Written { &flac, "fw-24.flac", 24, "s44" },
                           Written { &ogg, "fw.ogg", 16, "s44" }, Written { &ogg, "fw-mono.ogg", 16, "m22" } })
    {
        SCOPED_TRACE (w.name);
        const auto speech = readAll (*formats, files.at (w.source));
        std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (files.at (w.source)));
        ASSERT_NE (reader, nullptr);

        const auto file = folder.getChildFile (w.name);
        ASSERT_TRUE (writeWithFramework (*w.format, file, speech, reader->sampleRate, w.bits, {}, w.format == &ogg ? 4 : 5));

        ASSERT_TRUE (runTool (ffmpegDecodeCommand (file)));
        const auto o = compareWithFfmpeg (file, *formats);
        EXPECT_EQ (o.error, "");
        EXPECT_EQ (o.warning, "");
        EXPECT_EQ (o.length, speech.getNumSamples());
        EXPECT_EQ (o.length, o.reference);
        EXPECT_GE (o.worst, 0.0f);
        EXPECT_LE (o.worst, w.format == &ogg ? lossyRounding : 0.0f);
    }
}
