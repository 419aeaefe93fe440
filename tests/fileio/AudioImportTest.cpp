/*
 * Drives the audio importer from end to end. Fixture tones are written by the framework, lame or
 * ffmpeg, imported, and compared with the same tones generated again or with another import of the
 * same bytes. Damaged, disguised, empty and non-audio inputs are built by editing bytes or writing
 * text, and the resulting error or warning is matched against its wording. Many tests end by
 * counting raw files in the temp folder, which must be zero once their stores are gone. The lossy
 * fixtures need the command-line tools to be installed.
 */
#include "Fixtures.h"
#include "document/AudioImport.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
// Counts what stores have left on disk. The tests expect zero, so they call this only after each
// store has gone out of scope or been reset.
int rawFilesInTempFolder()
{
    // A released store's files go on the background deleter's thread.
    platform::drainFileDeletions();
    return tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
}

// The RMS difference between a store's channel and the generated tone,
// relative to the tone's RMS.
double relativeError (const SampleStore& store, int channel, const juce::AudioBuffer<float>& expected)
{
    // The whole channel is read in one call with an int length, which suits short fixtures. The
    // expected buffer must be at least as long as the store, since the loop runs over the store's
    // length.
    std::vector<float> got ((size_t) store.length);
    store.read (channel, 0, (int) store.length, got.data());
    double err = 0.0, ref = 0.0;
    for (int i = 0; i < (int) store.length; ++i)
    {
        const double e = expected.getSample (channel, i);
        err += (got[(size_t) i] - e) * (got[(size_t) i] - e);
        ref += e * e;
    }
    // Both sums cover the same samples, so the count cancels and no mean is needed: an error of
    // RMS 0.01 against a tone of RMS 0.2 gives 0.05. A silent reference would divide by zero, so
    // the tones must not be silent.
    return std::sqrt (err / ref);
}

// The load's result is dropped, so a file that cannot be read gives an empty block rather than a
// failure here.
juce::MemoryBlock loadBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// 3,000 random bytes over the middle of the file.
void garbleTheMiddle (const juce::File& file)
{
    auto data = loadBytes (file);
    // The fixed seed garbles a given file with the same bytes on every run, so a failure can be
    // repeated.
    juce::Random random (1);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    // The file must hold at least 6,000 bytes for the range to fit. Four seconds of MP3 at 192
    // kb/s are about 96,000 bytes, so roughly bytes 48,000 to 51,000 change. The size stays as it
    // was, so only the content is wrong.
    for (size_t i = data.getSize() / 2; i < data.getSize() / 2 + 3000; ++i)
        bytes[i] = (juce::uint8) random.nextInt (256);
    file.replaceWithData (data.getData(), data.getSize());
}

// Picks the encoder from the name's extension and returns the written file, or an empty juce::File
// when a writer or tool fails. Callers that assert existsAsFile() thereby catch a failed encoder
// before they blame the importer.
juce::File makeFixture (const juce::String& name, int channels, int length, double rate)
{
    const auto folder = makeScratchSubfolder ("import");
    const auto file = folder.getChildFile (name);
    const auto tones = makeTones (channels, length, rate);
    // The input for lame and ffmpeg, written only for extensions the framework's own writers above
    // do not handle. Calls share this one name, so fixtures must be made one after another.
    const auto wav = folder.getChildFile ("source.wav");
    const auto extension = file.getFileExtension();

    if (extension == ".wav")
        return writeWav (file, tones, rate) ? file : juce::File();

    if (extension == ".aif")
    {
        juce::AiffAudioFormat aiff;
        return writeWithFramework (aiff, file, tones, rate, 24) ? file : juce::File();
    }
    if (extension == ".flac")
    {
        juce::FlacAudioFormat flac;
        return writeWithFramework (flac, file, tones, rate, 16, {}, 5) ? file : juce::File();
    }
    if (extension == ".ogg" || extension == ".oga")
    {
        juce::OggVorbisAudioFormat ogg;
        return writeWithFramework (ogg, file, tones, rate, 16, {}, 8) ? file : juce::File();
    }

    if (! writeWav (wav, tones, rate))
        return {};
    if (extension == ".mp3")
        return runTool ("lame --quiet -b 192 " + quoted (wav) + " " + quoted (file)) ? file : juce::File();
    // An extension not listed here falls through to AAC, and ffmpeg picks the container from the
    // output name; ".m4a" takes this path.
    const auto codec = extension == ".wma"    ? "-c:a wmav2 -b:a 128k"
                     : extension == ".opus" ? "-c:a libopus -b:a 128k"
                     : extension == ".mp2"  ? "-c:a mp2 -b:a 192k"
                                            : "-c:a aac -b:a 160k";
    return runTool ("ffmpeg -nostdin -y -i " + quoted (wav) + " " + codec + " " + quoted (file)) ? file : juce::File();
}
} // namespace

TEST (AudioImport, ReadsEveryFormatWithItsLengthRateAndChannels)
{
    // A negative maxError marks a format whose length and sample positions are not exact: the
    // length is then checked loosely and the samples are not compared at all.
    struct Case { const char* name; int channels; int length; double rate; int bits; double maxError; };
    // The bounds follow the sample format. Rounding to 16 bits leaves an RMS error near
    // 1/32768/√12, or 8.8e-6; against a tone of RMS 0.2 that is 4.4e-5, under the 1e-4 allowed. 24
    // bits allow a tighter bound, and lossy codecs need a far wider one.
    for (const auto& c : { Case { "pcm.wav", 2, 50000, 44100, 16, 1.0e-4 },
                           Case { "pcm.aif", 1, 48000, 48000, 24, 1.0e-5 },
                           Case { "lossless.flac", 2, 70000, 44100, 16, 1.0e-4 },
                           Case { "vorbis.ogg", 2, 44100, 44100, 16, 0.05 },
                           Case { "lame.mp3", 2, 44100, 44100, 16, 0.05 },
                           Case { "speech.mp3", 1, 22050, 22050, 16, 0.05 },
                           Case { "aac.m4a", 2, 48000, 48000, 16, 0.05 },
                           Case { "windows.wma", 2, 44100, 44100, 16, -1.0 },
                           // Ogg and MPEG audio by the other names they go by.
                           Case { "vorbis.oga", 2, 88200, 44100, 16, 0.05 },
                           Case { "opus.opus", 2, 48000, 48000, 16, 0.2 },
                           Case { "layer2.mp2", 2, 44100, 44100, 16, -1.0 } })
    {
        const auto file = makeFixture (c.name, c.channels, c.length, c.rate);
        ASSERT_TRUE (file.existsAsFile()) << c.name;

        // No target rate is given, so the rate expected below is the file's own.
        const auto result = import (file);
        ASSERT_NE (result.store, nullptr) << c.name << ": " << result.error;
        // Windows Media audio keeps no record of the encoder's delay and
        // padding: its length is known to within a couple of frames, and its
        // samples are shifted by the codec's delay.
        const bool exact = c.maxError > 0.0;
        // The loose branch allows 3 * 2048 = 6,144 samples either way, about 0.14 s at 44.1 kHz.
        if (exact)
            EXPECT_EQ (result.store->length, c.length) << c.name;
        else
            EXPECT_NEAR ((double) result.store->length, c.length, 3 * 2048) << c.name;
        EXPECT_EQ (result.store->numChannels, c.channels) << c.name;
        EXPECT_EQ (result.rate, c.rate) << c.name;
        EXPECT_EQ (result.bits, c.bits) << c.name;
        EXPECT_TRUE (result.warning.isEmpty()) << c.name;

        // The samples line up with what was encoded (lossy codecs only roughly).
        const auto tones = makeTones (c.channels, c.length, c.rate);
        // The tones are made again with the arguments the fixture used, so the comparison relies
        // on makeTones giving the same samples each time. A shift in time shows up as error too,
        // not only a change in level.
        for (int ch = 0; ch < c.channels && exact; ++ch)
            EXPECT_LT (relativeError (*result.store, ch, tones), c.maxError) << c.name << " channel " << ch;
    }
    EXPECT_EQ (rawFilesInTempFolder(), 0);

    // MP3 goes through the same decoder as the MPEG-4 family, under its own name.
    auto formats = makeFormats();
    EXPECT_EQ (formats->findFormatForFileExtension ("mp3")->getFormatName(), "MP3 file");
    for (const char* extension : { "m4a", "aac", "mp4", "m4b", "3gp", "3g2", "wma" })
        EXPECT_EQ (formats->findFormatForFileExtension (extension)->getFormatName(), "Media Foundation") << extension;

    // Ogg by every name it goes by (".opus" is what opusenc writes), and MPEG
    // audio layer II, are read by content and offered by the Open chooser.
    for (const char* extension : { "ogg", "oga", "opus" })
        EXPECT_EQ (formats->findFormatForFileExtension (extension)->getFormatName(), "Ogg-Vorbis file") << extension;
    EXPECT_EQ (formats->findFormatForFileExtension ("mp2")->getFormatName(), "MP3 file");
    // The wildcard string is split at its semicolons so that each pattern must match a whole
    // entry, not just part of a longer one.
    const auto patterns = juce::StringArray::fromTokens (formats->getWildcardForAllFormats(), ";", {});
    for (const char* pattern : { "*.ogg", "*.oga", "*.opus", "*.mp3", "*.mp2" })
        EXPECT_TRUE (patterns.contains (pattern)) << pattern << " in " << patterns.joinIntoString (";");
}

namespace
{
// Compares samples exactly, with no tolerance: the same bytes through the same reader must give
// identical floats. The rate is not part of a store comparison here, so callers check it
// separately.
bool sameStores (const SampleStore& a, const SampleStore& b)
{
    // Checked first because the loop below reads both stores by the channel count of the first.
    if (a.length != b.length || a.numChannels != b.numChannels)
        return false;
    std::vector<float> left ((size_t) a.length), right ((size_t) b.length);
    for (int ch = 0; ch < a.numChannels; ++ch)
    {
        a.read (ch, 0, (int) a.length, left.data());
        b.read (ch, 0, (int) b.length, right.data());
        if (left != right)
            return false;
    }
    return true;
}

// A copy of the file under another name imports as the file does: the same
// audio, rate, bits and word on damage.
void expectTheSameUnderAnotherName (const juce::File& file, const Imported& byName, const juce::String& name)
{
    // The brackets make a trailing blank in the name visible in a failure message.
    SCOPED_TRACE ("[" + name + "]");
    const auto renamed = file.getSiblingFile (name);
    // A fatal assertion leaves only this helper, so the caller still goes on to its next name. The
    // caller must already have checked that byName holds a store, as it is dereferenced below.
    ASSERT_TRUE (file.copyFileTo (renamed));
    const auto result = import (renamed);
    ASSERT_NE (result.store, nullptr) << result.error;
    EXPECT_TRUE (sameStores (*result.store, *byName.store));
    EXPECT_EQ (result.rate, byName.rate);
    EXPECT_EQ (result.bits, byName.bits);
    EXPECT_EQ (result.warning, byName.warning);
}
} // namespace

// A name that says nothing or lies: a download's ".part", no ending, an
// ending with a blank after it, another format's ending. The content chooses
// the reader, the same checked reader the format's own name chooses, with
// the same audio and the same word on damage.
TEST (AudioImport, TheContentChoosesTheReaderWhenTheNameDoesNot)
{
    struct Kind { const char* name; int channels; const char* wrongEnding; };
    for (const auto& kind : { Kind { "pcm.wav", 2, ".mp3" }, Kind { "pcm.aif", 1, ".wav" }, Kind { "lossless.flac", 2, ".wav" },
                              Kind { "vorbis.ogg", 2, ".m4a" }, Kind { "lame.mp3", 2, ".wav" }, Kind { "aac.m4a", 2, ".mp3" },
                              Kind { "windows.wma", 2, ".wav" }, Kind { "opus.opus", 2, ".flac" }, Kind { "layer2.mp2", 2, ".aif" } })
    {
        SCOPED_TRACE (kind.name);
        const auto file = makeFixture (kind.name, kind.channels, 44100, 44100);
        ASSERT_TRUE (file.existsAsFile());
        // The import under the proper name is the yardstick here; length and rate are not checked
        // against the source tones, so a codec that changes the rate does not matter.
        const auto byName = import (file);
        ASSERT_NE (byName.store, nullptr) << byName.error;

        const auto stem = file.getFileNameWithoutExtension();
        // For "pcm.wav" these are "pcm", "pcm.wav.part", "pcm.wav " and "pcm.mp3".
        for (const auto& other : { stem, file.getFileName() + ".part", file.getFileName() + " ", stem + kind.wrongEnding })
            expectTheSameUnderAnotherName (file, byName, other);
    }

    // Damage is found and said as under the file's own name.
    const auto folder = makeScratchSubfolder ("renamed damage");
    const auto wav = makeFixture ("cut.wav", 2, 88200, 44100);
    auto data = loadBytes (wav);
    const auto cutWav = folder.getChildFile ("cut.wav");
    // Two 16-bit channels take 4 bytes a frame, so 4 * 44100 = 176,400 bytes are one second: the
    // second half of the audio goes while the header still announces two seconds.
    cutWav.replaceWithData (data.getData(), data.getSize() - 4 * 44100);

    const auto mp3 = makeFixture ("garbled.mp3", 2, 4 * 44100, 44100);
    garbleTheMiddle (mp3);

    // The first 60 % of a FLAC and an AIFF cut short: the checked reader
    // reads them under an ending FFmpeg would otherwise take, too.
    const auto flac = makeFixture ("whole.flac", 2, 4 * 44100, 44100);
    data = loadBytes (flac);
    const auto cutFlac = folder.getChildFile ("cut.flac");
    cutFlac.replaceWithData (data.getData(), data.getSize() * 6 / 10);

    const auto aiff = makeFixture ("whole.aif", 1, 88200, 44100);
    data = loadBytes (aiff);
    const auto cutAiff = folder.getChildFile ("cut.aif");
    // This fixture is 24-bit mono, 3 bytes a frame, so 3 * 44100 = 132,300 bytes again remove one
    // second of the two.
    cutAiff.replaceWithData (data.getData(), data.getSize() - 3 * 44100);

    // The copies land beside the damaged file, and the cut files share a folder, so each name
    // carries its format ("cut-wav.mp3", "cut-flac.mp3") to keep the copies apart.
    struct Renamed { juce::File damaged; std::vector<juce::String> names; };
    for (const auto& [damaged, names] : { Renamed { cutWav, { "cut", "cut-wav.mp3", "cut-wav.ogg", "cut-wav.m4a" } },
                                          Renamed { mp3, { "garbled.wav" } },
                                          Renamed { cutFlac, { "cut-flac.ogg", "cut-flac.mp3", "cut-flac.opus", "cut-flac.m4a", "cut-flac" } },
                                          Renamed { cutAiff, { "cut-aiff.wav", "cut-aiff.mp3", "cut-aiff.ogg", "cut-aiff.flac" } } })
    {
        const auto byName = import (damaged);
        ASSERT_NE (byName.store, nullptr) << byName.error;
        // The baseline must carry a damage warning; without this check two empty warnings would
        // compare equal and the renamed imports would prove nothing about damage.
        ASSERT_TRUE (byName.warning.startsWith ("The file is damaged at ")) << damaged.getFileName() << ": " << byName.warning;
        for (const auto& renamed : names)
            expectTheSameUnderAnotherName (damaged, byName, renamed);
    }

    // An MP3 behind an ID3v2 tag longer than FFmpeg's probe reads (cover
    // art, say): the name's ending decides that probe, and a misleading one
    // must not stop the file.
    {
        const auto plain = makeFixture ("tagged.mp3", 2, 44100, 44100);
        const auto bare = loadBytes (plain);
        // One tag a little under 1 MiB (1,048,576 bytes) and two above it.
        for (const int tagBytes : { 1000 * 1000, 1100 * 1000, 3 * 1024 * 1024 })
        {
            juce::MemoryOutputStream tagged;
            // A version 2.3 title frame: the id, a size of 10 (octal 012), two flag bytes, then an
            // encoding byte and nine characters, 20 bytes in all. The embedded zeros rule out
            // strlen, so the length is taken as sizeof less the terminator.
            const char title[] = "TIT2\0\0\0\012\0\0\0Late show";
            // The tag's size field leaves out its own 10-byte header.
            const int size = tagBytes - 10;
            tagged.write ("ID3\003\0\0", 6);
            // The size is written syncsafe: seven bits to a byte, highest first, with the top bit
            // clear. For a tag of 1,000,000 bytes the size is 999,990, written as 0, 61, 4, 54.
            for (const int shift : { 21, 14, 7, 0 })
                tagged.writeByte ((char) ((size >> shift) & 0x7f));
            tagged.write (title, sizeof (title) - 1);
            // Zero padding fills the tag to the size it announces, so the audio starts exactly at
            // tagBytes: 10 + 20 + 999,970 = 1,000,000 for the first.
            tagged.writeRepeatedByte (0, (size_t) size - (sizeof (title) - 1));
            tagged.write (bare.getData(), bare.getSize());
            const auto file = folder.getChildFile ("tag-" + juce::String (tagBytes) + ".mp3");
            ASSERT_TRUE (file.replaceWithData (tagged.getData(), tagged.getDataSize()));

            const auto byName = import (file);
            ASSERT_NE (byName.store, nullptr) << tagBytes << ": " << byName.error;
            EXPECT_EQ (byName.warning, "") << tagBytes;
            for (const char* ending : { ".m4a", ".aac", ".wav", ".ogg", "" })
                expectTheSameUnderAnotherName (file, byName, "tag-" + juce::String (tagBytes) + "-renamed" + ending);
        }
    }

    // What no reader takes stays unreadable, whatever its name.
    for (const char* name : { "notes", "notes.part", "notes.wav ", "notes.mp3" })
    {
        const auto text = folder.getChildFile (name);
        ASSERT_TRUE (text.replaceWithText ("Dear listener, this is not audio.\n"));
        EXPECT_EQ (import (text).error, "Unsupported or unreadable file") << name;
    }
    EXPECT_EQ (rawFilesInTempFolder(), 0);
}

TEST (AudioImport, ConvertsTheRateOnlyWhenItDiffersByHalfAHertzOrMore)
{
    const auto file = makeFixture ("rate.wav", 2, 44100, 44100);

    // One second in must be one second out, so 44,100 samples become 48,000.
    const auto converted = import (file, 48000.0);
    ASSERT_NE (converted.store, nullptr) << converted.error;
    EXPECT_EQ (converted.store->length, 48000);
    EXPECT_EQ (converted.rate, 48000.0);
    const auto ideal = makeTones (2, 48000, 48000.0);
    std::vector<float> got (48000);
    converted.store->read (1, 0, 48000, got.data());
    // The ideal tone is generated directly at 48 kHz, so this checks both level and timing. The
    // outer 2,000 samples on each side, about 42 ms, are left out, because a resampling filter has
    // only part of its input near an edge.
    for (int i = 2000; i < 46000; i += 37)
        ASSERT_NEAR (got[(size_t) i], ideal.getSample (1, i), 2.0e-3) << i;

    // 0.4 Hz is under the threshold: the samples stay as they are, and the rate reported is the
    // file's own, not the one asked for.
    const auto kept = import (file, 44100.4);
    ASSERT_NE (kept.store, nullptr);
    EXPECT_EQ (kept.store->length, 44100);
    EXPECT_EQ (kept.rate, 44100.0);

    const auto down = import (makeFixture ("down.wav", 1, 96000, 96000), 16000.0);
    ASSERT_NE (down.store, nullptr);
    EXPECT_EQ (down.store->length, 16000);
    EXPECT_EQ (down.rate, 16000.0);
}

TEST (AudioImport, KeepsTheFirstTwoChannels)
{
    const auto folder = makeScratchSubfolder ("channels");
    const auto six = folder.getChildFile ("six.wav");
    const auto tones = makeTones (6, 1000, 44100);
    ASSERT_TRUE (writeWav (six, tones, 44100, 24));

    const auto result = import (six);
    ASSERT_NE (result.store, nullptr) << result.error;
    // Fatal, because channel 1 is read below.
    ASSERT_EQ (result.store->numChannels, 2);
    EXPECT_LT (relativeError (*result.store, 0, tones), 1.0e-5);
    EXPECT_LT (relativeError (*result.store, 1, tones), 1.0e-5);
}

TEST (AudioImport, BadInputGivesAClearMessageAndNoStore)
{
    const auto folder = makeScratchSubfolder ("bad");

    const auto text = folder.getChildFile ("letter.wav");
    text.replaceWithText ("Dear listener, this is not audio.\n");

    // A well-formed file with no frames gets a message of its own, apart from unreadable ones.
    const auto empty = folder.getChildFile ("silence.wav");
    ASSERT_TRUE (writeWav (empty, juce::AudioBuffer<float> (2, 0), 44100));

    const auto header = loadBytes (makeFixture ("good.wav", 2, 1000, 44100));
    const auto cutHeader = folder.getChildFile ("cut-header.wav");
    // Even the smallest PCM WAV header takes 44 bytes, so 30 bytes end before any audio data could
    // begin.
    cutHeader.replaceWithData (header.getData(), 30);

    // An ending no reader knows, and content no reader takes.
    const auto unknown = folder.getChildFile ("music.xyz");
    unknown.replaceWithText ("Dear listener, this is not audio either.\n");

    // A valid MPEG-4 container with a video stream only: the container opens, but there is no
    // audio in it to import.
    const auto video = folder.getChildFile ("video.mp4");
    ASSERT_TRUE (runTool ("ffmpeg -nostdin -y -f lavfi -i testsrc=duration=1:size=64x64:rate=10 -c:v mpeg4 " + quoted (video)));

    const auto noise = folder.getChildFile ("noise.mp3");
    // 9,000 bytes of plain ASCII, which can hold no MPEG frame sync, as that starts with a byte of
    // all ones.
    noise.replaceWithText (juce::String::repeatedString ("not an mpeg frame ", 500));

    struct Case { juce::File file; const char* message; };
    for (const auto& c : { Case { text, "Unsupported or unreadable file" }, Case { empty, "File contains no audio" },
                           Case { cutHeader, "Unsupported or unreadable file" }, Case { unknown, "Unsupported or unreadable file" },
                           Case { video, "Unsupported or unreadable file" }, Case { noise, "Unsupported or unreadable file" },
                           Case { folder.getChildFile ("missing.wav"), "Unsupported or unreadable file" } })
    {
        const auto result = import (c.file);
        EXPECT_EQ (result.store, nullptr) << c.file.getFileName();
        EXPECT_EQ (result.error, c.message) << c.file.getFileName();
        // A failed import reports -1 for both rate and bits, so a caller cannot take them for a
        // real format.
        EXPECT_EQ (result.rate, -1.0) << c.file.getFileName();
        EXPECT_EQ (result.bits, -1) << c.file.getFileName();
    }
    EXPECT_EQ (rawFilesInTempFolder(), 0);
}

TEST (AudioImport, CancelAndFullDiskLeaveNoStoreFiles)
{
    const auto file = makeFixture ("long.wav", 2, 200000, 44100);

    // Zero keeps the file's rate and 48000 goes through the converter, so both ways of writing a
    // store are cancelled and starved of space.
    for (const double target : { 0.0, 48000.0 })
    {
        int calls = 0;
        std::vector<float> fractions;
        // The callback returns true on its first call and false on its second, so exactly two
        // fractions are recorded before the import stops.
        const auto cancelled = import (file, target, [&] (float fraction) { fractions.push_back (fraction); return ++calls < 2; });
        EXPECT_EQ (cancelled.store, nullptr);
        EXPECT_EQ (cancelled.error, "Cancelled");
        ASSERT_EQ (fractions.size(), 2u);
        // Progress counts the file's own frames in blocks of 65,536, whatever the target rate, so
        // the first fraction is 0.32768 in both passes.
        EXPECT_FLOAT_EQ (fractions[0], 65536.0f / 200000.0f);
        EXPECT_EQ (rawFilesInTempFolder(), 0);

        {
            // The limit has to end with this block, or the complete import further down would fail
            // as well.
            ScopedStoreWriteLimit limit (300000);
            const auto full = import (file, target);
            EXPECT_EQ (full.store, nullptr);
            EXPECT_EQ (full.error, "Could not write to the temp folder (disk full?)");
        }
        EXPECT_EQ (rawFilesInTempFolder(), 0);

        std::vector<float> all;
        const auto whole = import (file, target, [&] (float fraction) { all.push_back (fraction); return true; });
        ASSERT_NE (whole.store, nullptr);
        // 200,000 frames make three full blocks and a last one of 3,392, hence four calls, the
        // last of which must report exactly 1.
        ASSERT_EQ (all.size(), 4u);
        EXPECT_FLOAT_EQ (all.back(), 1.0f);
    }
}

TEST (AudioImport, ADamagedFileKeepsWhatWasReadAndSaysWhere)
{
    const auto folder = makeScratchSubfolder ("damaged");

    // A WAV cut short: its header still announces the whole length.
    const auto wav = makeFixture ("cut.wav", 2, 88200, 44100);
    auto data = loadBytes (wav);
    const auto cutWav = folder.getChildFile ("cut.wav");
    // What is left after taking off 88,200 frames of 4 bytes, 352,800 bytes, is everything written
    // around the audio. Keeping that much plus 176,400 bytes leaves 44,100 frames, hence the
    // damage at exactly 0:01.000.
    const auto headerSize = data.getSize() - 4 * 88200;
    cutWav.replaceWithData (data.getData(), headerSize + 4 * 44100);

    auto result = import (cutWav);
    ASSERT_NE (result.store, nullptr) << result.error;
    EXPECT_EQ (result.store->length, 44100);
    EXPECT_EQ (result.warning, "The file is damaged at 0:01.000; the audio after that point could not be read.");

    // An MPEG-4 file cut short, converted on the way.
    const auto m4a = makeFixture ("whole.m4a", 2, 4 * 44100, 44100);
    const auto cutM4a = folder.getChildFile ("cut.m4a");
    // Copies the stream without encoding it again and moves the index to the front. With the index
    // at the end, cutting the file would remove it and leave nothing to open.
    ASSERT_TRUE (runTool ("ffmpeg -nostdin -y -i " + quoted (m4a) + " -c copy -movflags +faststart " + quoted (cutM4a)));
    data = loadBytes (cutM4a);
    cutM4a.replaceWithData (data.getData(), data.getSize() / 2);

    result = import (cutM4a, 22050.0);
    ASSERT_NE (result.store, nullptr) << result.error;
    // Half the bytes hold roughly two of the four seconds, but where a packet ends is not exact,
    // so any length between half a second and three seconds at the target rate passes.
    EXPECT_GT (result.store->length, 22050 / 2);
    EXPECT_LT (result.store->length, 3 * 22050);
    EXPECT_TRUE (result.warning.startsWith ("The file is damaged at 0:0")) << result.warning;
    EXPECT_EQ (result.rate, 22050.0);

    // Garbage in the middle of compressed audio: decoding stops there.
    for (const char* name : { "garbled.mp3", "garbled.m4a" })
    {
        const auto file = makeFixture (name, 2, 4 * 44100, 44100);
        garbleTheMiddle (file);

        result = import (file);
        ASSERT_NE (result.store, nullptr) << name << ": " << result.error;
        // The garbage begins near the two-second mark, so what was read must end between one and
        // three seconds.
        EXPECT_GT (result.store->length, 44100) << name;
        EXPECT_LT (result.store->length, 3 * 44100) << name;
        EXPECT_TRUE (result.warning.startsWith ("The file is damaged at 0:0")) << name << ": " << result.warning;
    }
    // Unlike the loops in other tests, this result lives outside the loop and still holds the last
    // store, whose files would otherwise be counted.
    result = {};
    EXPECT_EQ (rawFilesInTempFolder(), 0);
}

TEST (AudioImport, PlaylistsAndReferenceFilesUnderAudioNamesAreRefused)
{
    // A text file under an audio name that points at another file: FFmpeg
    // would follow it and import the other file.
    const auto folder = makeScratchSubfolder ("playlists");
    const auto other = makeFixture ("other.mp3", 2, 44100, 44100);
    // Moved beside the lists because the concat scripts name it by a relative path.
    ASSERT_TRUE (other.moveFileTo (folder.getChildFile ("other.mp3")));

    struct Case { const char* name; juce::String text; };
    // The cases cover an HLS playlist with a plain absolute path, one with a file URL, and concat
    // scripts with one and two entries. Each target exists, so a refusal cannot be put down to a
    // missing file.
    for (const auto& c : { Case { "call.mp3", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1.0,\n" + folder.getChildFile ("other.mp3").getFullPathName() + "\n#EXT-X-ENDLIST\n" },
                           Case { "call.m4a", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1.0,\nfile://" + folder.getChildFile ("other.mp3").getFullPathName() + "\n#EXT-X-ENDLIST\n" },
                           Case { "list.m4a", "ffconcat version 1.0\nfile other.mp3\n" },
                           Case { "list.wma", "ffconcat version 1.0\nfile other.mp3\nfile other.mp3\n" } })
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto result = import (file);
        EXPECT_EQ (result.store, nullptr) << c.name;
        EXPECT_EQ (result.error, "Unsupported or unreadable file") << c.name;
    }

    // The file they point at is a good one.
    EXPECT_NE (import (folder.getChildFile ("other.mp3")).store, nullptr);
}
