#include "document/AudioImport.h"

#include "document/BlockSampleReader.h"
#include "document/CheckedAiffAudioFormat.h"
#include "document/CheckedFlacAudioFormat.h"
#include "document/CheckedWavAudioFormat.h"
#include "document/StoreWriter.h"
#include "dsp/SincResampler.h"
#include "platform/DamageReportingReader.h"
#include "platform/FfmpegAudioFormat.h"
#include "platform/MpegHeaderFrame.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
constexpr int chunkSize = 65536;

// The sample rates an import accepts; anything else is a damaged or hostile header.
constexpr double minImportRate = 1000.0;
constexpr double maxImportRate = 768000.0;

const char* const unreadableText = "Unsupported or unreadable file";
const char* const noAudioText = "File contains no audio";
const char* const diskFullText = "Could not write to the temp folder (disk full?)";
const char* const cancelledText = "Cancelled";

// A position as the program's time readouts show it.
juce::String timeText (juce::int64 samples, double rate)
{
    const auto ms = (juce::int64) std::llround ((double) samples * 1000.0 / rate);
    const int hours = (int) (ms / 3600000), minutes = (int) (ms / 60000 % 60), seconds = (int) (ms / 1000 % 60), millis = (int) (ms % 1000);

    if (hours > 0)
        return juce::String::formatted ("%d:%02d:%02d.%03d", hours, minutes, seconds, millis);

    return juce::String::formatted ("%d:%02d.%03d", minutes, seconds, millis);
}

// The samples that are really in an uncompressed file: a WAV or AIFF file
// cut short keeps the length its header announced, and the framework's
// reader would give silence for the missing part.
juce::int64 samplesPresent (const juce::File& file, juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format->getFormatName() != reader.getFormatName())
            continue;

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));
        if (mapped == nullptr || mapped->lengthInSamples != reader.lengthInSamples || ! mapped->mapEntireFile())
            break;

        return std::min (reader.lengthInSamples, mapped->getMappedSection().getEnd());
    }

    return reader.lengthInSamples;
}

// Sets every sample that is not a finite number to 0; returns how many were.
juce::int64 silenceNonFiniteSamples (juce::AudioBuffer<float>& buffer, int count)
{
    juce::int64 found = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        // A sample is not finite when its exponent bits are all set; the
        // check on the bits runs as vector code over the whole chunk.
        juce::uint32 any = 0;
        for (int i = 0; i < count; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, data + i, sizeof (bits));
            any |= (juce::uint32) ((bits & 0x7f800000u) == 0x7f800000u);
        }

        if (any == 0)
            continue;

        for (int i = 0; i < count; ++i)
        {
            if (! std::isfinite (data[i]))
            {
                data[i] = 0.0f;
                ++found;
            }
        }
    }
    return found;
}

// Decodes a file's chunks on a thread of its own, a few chunks ahead of the
// caller, which writes them to the store: reading and converting overlap
// with writing, the larger part of a long import. The chunks come out in
// order; the end moves back to where a reader of ours broke off, as it is met.
class ChunkDecoder
{
public:
    struct Chunk
    {
        juce::AudioBuffer<float> buffer;
        juce::int64 start = 0, end = 0; // end: the import's end as known when the chunk was read
        int count = 0;
        juce::int64 nonFinite = 0;
    };

    ChunkDecoder (juce::AudioFormatReader& readerToUse, int numChannels, juce::int64 endToUse)
        : reader (readerToUse), channels (numChannels), end (endToUse),
          damage (dynamic_cast<DamageReportingReader*> (&readerToUse)),
          blocks (dynamic_cast<BlockSampleReader*> (&readerToUse))
    {
        if (blocks != nullptr && ! blocks->canReadFloatBlocks())
            blocks = nullptr;

        for (auto& chunk : chunks)
            chunk.buffer.setSize (channels, chunkSize);

        thread = std::thread ([this] { run(); });
    }

    ~ChunkDecoder()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    /** The next chunk in order, valid until release(); nullptr once the whole file is read. */
    const Chunk* next()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return filled > taken || finished; });
        return filled > taken ? &chunks[(size_t) (taken % numChunks)] : nullptr;
    }

    /** Hands the chunk next() gave back for reuse. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++taken;
        }
        changed.notify_all();
    }

private:
    static constexpr int numChunks = 4;

    void run()
    {
        for (juce::int64 start = 0; start < end;)
        {
            Chunk* chunk = nullptr;
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return filled - taken < numChunks || stopping; });
                if (stopping)
                    break;
                chunk = &chunks[(size_t) (filled % numChunks)];
            }

            int count = (int) std::min<juce::int64> (chunkSize, end - start);
            auto& buffer = chunk->buffer;
            if (blocks != nullptr)
                blocks->readFloatBlock (buffer.getArrayOfWritePointers(), channels, start, count);
            else
                reader.read (&buffer, 0, count, start, true, channels == 2);

            // The store ends where decoding broke off: its length comes from what
            // decoded, never from the header alone.
            if (damage != nullptr && damage->getStoppedPosition() >= 0 && damage->getStoppedPosition() < start + count)
            {
                end = std::max (start, damage->getStoppedPosition());
                count = (int) (end - start);
            }

            chunk->nonFinite = reader.usesFloatingPointData ? silenceNonFiniteSamples (buffer, count) : 0;
            chunk->start = start;
            chunk->count = count;
            chunk->end = end;
            start += count;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++filled;
            }
            changed.notify_all();

            if (count == 0)
                break;
        }

        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        changed.notify_all();
    }

    juce::AudioFormatReader& reader;
    const int channels;
    juce::int64 end;
    DamageReportingReader* const damage;
    BlockSampleReader* blocks;

    std::array<Chunk, numChunks> chunks;
    std::mutex mutex;
    std::condition_variable changed;
    juce::int64 filled = 0, taken = 0;
    bool finished = false, stopping = false;
    std::thread thread;
};

// The name's ending of the checked reader (WAV, AIFF, FLAC) whose kind of
// file the content shows: the RIFF, RF64 and IFF headers, and FLAC's stream
// marker, which may stand after ID3v2 tags as libFLAC reads them. Empty for
// any other content.
juce::String checkedExtensionForContent (const juce::File& file)
{
    auto stream = file.createInputStream();
    char header[12] = {};
    if (stream == nullptr || stream->read (header, sizeof (header)) != (int) sizeof (header))
        return {};

    const auto id = [&header] (int at, const char* text) { return std::memcmp (header + at, text, 4) == 0; };
    if ((id (0, "RIFF") || id (0, "RF64")) && id (8, "WAVE"))
        return ".wav";
    if (id (0, "FORM") && (id (8, "AIFF") || id (8, "AIFC")))
        return ".aiff";

    char marker[4] = {};
    const auto flacStart = MpegHeaderFrame::audioStart (file);
    if (stream->setPosition (flacStart) && stream->read (marker, 4) == 4 && std::memcmp (marker, "fLaC", 4) == 0)
        return ".flac";
    return {};
}

std::unique_ptr<juce::AudioFormatReader> openWithFormat (juce::AudioFormat& format, const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
}

juce::String damageWarning (juce::int64 stoppedAt, const std::vector<DamageReportingReader::Hole>& holes, double rate)
{
    juce::StringArray sentences;

    if (! holes.empty())
    {
        juce::int64 silent = 0;
        for (const auto& hole : holes)
            silent += hole.length;

        auto text = "The file is damaged at " + timeText (holes.front().start, rate);
        if (holes.size() > 1)
            text << " and in " << (int) holes.size() - 1 << " more " << (holes.size() == 2 ? "place" : "places");

        // Holes of no length stand for frames that were repeated or out of
        // order and were left out, with nothing lost around them.
        if (silent > 0)
            text << "; " << juce::String (std::llround ((double) silent * 1000.0 / rate))
                 << " ms there could not be read and are silent.";
        else
            text << "; frames there were repeated or out of order and were left out.";
        sentences.add (text);
    }

    if (stoppedAt >= 0)
        sentences.add ("The file is damaged at " + timeText (stoppedAt, rate) + "; the audio after that point could not be read.");

    return sentences.joinIntoString (" ");
}
} // namespace

void registerAudioFileFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new CheckedWavAudioFormat(), true);
    formats.registerFormat (new CheckedAiffAudioFormat(), false);
    formats.registerFormat (new CheckedFlacAudioFormat(), false);
    // Ogg files go by three names (opusenc writes ".opus", some recorders
    // ".oga" for audio-only Ogg), and MPEG audio layer II by its own and by
    // ".mpa", MPEG audio of any layer: FFmpeg tells the codec from the
    // content, whatever the name.
    formats.registerFormat (new FfmpegAudioFormat ("Ogg-Vorbis file", ".ogg .oga .opus"), false);
    formats.registerFormat (new FfmpegAudioFormat ("MP3 file", ".mp3 .mp2 .mpa"), false);
    formats.registerFormat (new FfmpegAudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (const juce::File& file, juce::AudioFormatManager& formats)
{
    // A WAV, AIFF or FLAC file goes to the reader that checks it, whatever
    // its name: FFmpeg would read a FLAC named ".ogg" without finding damage.
    auto* checked = formats.findFormatForFileExtension (checkedExtensionForContent (file));
    if (checked != nullptr)
        if (auto reader = openWithFormat (*checked, file))
            return reader;

    if (std::unique_ptr<juce::AudioFormatReader> byName (formats.createReaderFor (file)); byName != nullptr)
        return byName;

    // The checked reader the content named, or a format the name chose, has
    // refused the content already; what is left is FFmpeg's probe of it.
    if (checked != nullptr)
        return {};

    auto* format = formats.findFormatForFileExtension (FfmpegAudioFormat::extensionForContent (file));
    if (format == nullptr || format->canHandleFile (file))
        return {};

    return openWithFormat (*format, file);
}

std::shared_ptr<SampleStore> importAudioFile (const juce::File& file, juce::AudioFormatManager& formats,
                                              double targetRate, double& sourceRate, int& sourceBits,
                                              juce::String& error, const std::function<bool (float)>& progress,
                                              juce::String* warning)
{
    auto reader = openAudioFileReader (file, formats);
    if (reader == nullptr || reader->sampleRate <= 0.0)
    {
        error = unreadableText;
        return {};
    }

    if (reader->sampleRate < minImportRate || reader->sampleRate > maxImportRate)
    {
        error = "Unsupported sample rate " + juce::String ((juce::int64) std::llround (reader->sampleRate)) + " Hz";
        return {};
    }

    const juce::int64 length = reader->lengthInSamples;
    if (length <= 0)
    {
        error = noAudioText;
        return {};
    }

    // Where the audio really ends when the file was cut short; our own
    // readers report damage as they meet it.
    juce::int64 end = samplesPresent (file, formats, *reader);
    if (end <= 0)
    {
        error = noAudioText;
        return {};
    }

    auto* damage = dynamic_cast<DamageReportingReader*> (reader.get());

    sourceRate = reader->sampleRate;
    sourceBits = (int) reader->bitsPerSample;

    const int channels = reader->numChannels >= 2 ? 2 : 1;
    const bool convert = targetRate > 0.0 && std::abs (targetRate - sourceRate) >= 0.5;

    StoreWriter writer (channels);
    juce::int64 nonFinite = 0;

    std::unique_ptr<SincResampler> resampler;
    std::vector<std::vector<float>> pending;
    if (convert)
        resampler = std::make_unique<SincResampler> (sourceRate, targetRate, channels);

    {
        ChunkDecoder decoder (*reader, channels, end);

        while (const auto* chunk = decoder.next())
        {
            const int count = chunk->count;
            end = chunk->end;
            nonFinite += chunk->nonFinite;

            bool written = true;
            if (resampler != nullptr)
            {
                resampler->append (chunk->buffer.getArrayOfReadPointers(), count);
                resampler->process (false, 0, pending);
                if (! pending.empty() && ! pending[0].empty())
                    written = flushResamplerToWriter (pending, channels, writer);
            }
            else if (count > 0)
            {
                written = writer.appendBuffer (chunk->buffer, 0, count);
            }

            if (! written)
            {
                error = diskFullText;
                return {};
            }

            const auto done = chunk->start + count;
            decoder.release();

            if (progress && ! progress ((float) ((double) done / (double) end)))
            {
                error = cancelledText;
                return {};
            }
        }
    }

    if (end <= 0)
    {
        error = noAudioText;
        return {};
    }

    if (resampler != nullptr)
    {
        resampler->process (true, SincResampler::importLength (end, sourceRate, targetRate), pending);
        if (! flushResamplerToWriter (pending, channels, writer))
        {
            error = diskFullText;
            return {};
        }
    }

    auto store = writer.finish();
    if (store == nullptr)
    {
        error = diskFullText;
        return {};
    }

    juce::int64 stoppedAt = end < length ? end : -1;
    std::vector<DamageReportingReader::Hole> holes;
    if (damage != nullptr)
    {
        damage->finishReading();
        if (damage->getStoppedPosition() >= 0)
            stoppedAt = std::min (end, damage->getStoppedPosition());

        for (const auto& hole : damage->getHoles())
            if (hole.start < end || (hole.length == 0 && hole.start == end))
                holes.push_back ({ hole.start, std::min (hole.length, end - hole.start) });
    }

    if (warning != nullptr)
    {
        juce::StringArray sentences;
        if (stoppedAt >= 0 || ! holes.empty())
            sentences.add (damageWarning (stoppedAt, holes, reader->sampleRate));
        if (damage != nullptr && damage->hasMisalignedChunks() && stoppedAt < 0 && holes.empty())
            sentences.add ("The file is damaged: its parts do not line up after the audio, so some of the audio may be missing or out of place.");
        else if (damage != nullptr && damage->failsItsChecksum() && stoppedAt < 0 && holes.empty())
            sentences.add ("The file is damaged: its audio does not match the checksum it was saved with, so some of the audio may be wrong.");
        if (damage != nullptr && damage->leftLaterStreamsUnread())
            sentences.add ("The file holds more than one stream; only the first was read.");
        if (nonFinite > 0)
            sentences.add (juce::String (nonFinite) + (nonFinite == 1 ? " sample in the file was" : " samples in the file were")
                           + " not a number and now " + (nonFinite == 1 ? "is" : "are") + " silent.");
        if (! sentences.isEmpty())
            *warning = sentences.joinIntoString (" ");
    }

    if (convert)
        sourceRate = targetRate;

    return store;
}

bool isImportDiskFullError (const juce::String& error)
{
    return error == diskFullText;
}
