#include "document/AudioFileWriter.h"

#include "document/CheckedFileStream.h"
#include "dsp/FiniteSamples.h"
#include "document/Mp3Encoder.h"
#include "dsp/StreamResampler.h"
#include "platform/FileWriteback.h"
#include "platform/PartialFile.h"
#include "services/LeftoverFiles.h"
#include "platform/SaveTarget.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
constexpr int blockSize = 65536;
constexpr size_t streamBufferSize = 16384;
constexpr juce::int64 writebackBytes = 8 << 20; // how much written data asks for the disk at a time
const char* const diskFullText = "Could not write the file (disk full?)";

// Triangular noise of one step either way, added to samples that are about
// to be cut to 16 bits or fewer. A sample that already lies on the output's
// grid (audio read from a file of that depth and never changed since) loses
// nothing in the cut, so it gets no noise and is written back bit for bit.
void addDither (juce::AudioBuffer<float>& buffer, int count, int bits, juce::Random& random)
{
    const float steps = (float) (1 << (juce::jlimit (8, 16, bits) - 1));
    const float step = 1.0f / steps;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < count; ++i)
        {
            // Two draws for every sample, on the grid or not, so that the
            // noise of the other samples does not depend on the content.
            const float first = random.nextFloat();
            const float second = random.nextFloat();
            const float scaled = data[i] * steps;
            if (scaled != std::nearbyint (scaled))
                data[i] += (second - first) * step;
        }
    }
}

// Integer samples as the framework's writers take them: left-justified in 32
// bits. The scale is exactly 2^31, so a value read from a file of 24 bits or
// fewer comes back as the same integer; the framework's own conversion
// scales by 2^31 - 1, which moves every positive value of 0.5 or more that
// lies on the grid one step down. Scaling by a power of two is exact in
// float, and the processor's conversion rounds to nearest even as
// nearbyint does, so the vector loop gives the scalar one's integers.
void toLeftJustifiedInts (const float* source, int* dest, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 top = _mm_set1_ps (2147483648.0f); // 2^31, the scale and the first value past the ints
    const __m128i maxInt = _mm_set1_epi32 (std::numeric_limits<int>::max());
    for (; i + 4 <= count; i += 4)
    {
        const __m128 scaled = _mm_mul_ps (_mm_loadu_ps (source + i), top);
        // Below -2^31 the conversion already gives the smallest int.
        __m128i ints = _mm_cvtps_epi32 (scaled);
        const __m128i over = _mm_castps_si128 (_mm_cmpge_ps (scaled, top));
        ints = _mm_or_si128 (_mm_andnot_si128 (over, ints), _mm_and_si128 (over, maxInt));
        const __m128i number = _mm_castps_si128 (_mm_cmpord_ps (scaled, scaled)); // NaN gives 0
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), _mm_and_si128 (ints, number));
    }
#endif
    constexpr double scale = 2147483648.0;
    for (; i < count; ++i)
    {
        const double scaled = std::nearbyint ((double) source[i] * scale);
        dest[i] = std::isnan (scaled)           ? 0
                : scaled >= 2147483647.0  ? std::numeric_limits<int>::max()
                : scaled <= -2147483648.0 ? std::numeric_limits<int>::min()
                : (int) scaled;
    }
}

// A rate as a plain number: "44100", or "44100.3" when it has a fraction.
juce::String rateText (double rate)
{
    if (rate == std::floor (rate))
        return juce::String ((juce::int64) rate);

    return juce::String (rate);
}

// Writes WAV or FLAC through the framework's writer into the stream.
bool writeWithFramework (CheckedFileStream& stream, const juce::File& file, int channels, juce::int64 length, const SampleSource& source,
                         double rate, double sourceRate, const ExportFormat& format, const std::vector<ExportCue>& cues,
                         juce::String& error, const std::function<bool (float)>& progress)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;
    juce::StringPairArray metadata;
    int quality = 0;

    if (format.kind == ExportKind::wav)
    {
        audioFormat = std::make_unique<juce::WavAudioFormat>();
        metadata = wavExportMetadata (format.tags, cues, sourceRate, rate, length);
    }
    else
    {
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
        quality = juce::jlimit (1, 8, format.flacLevel);
    }

    // The framework's writer deletes the stream it is given, but not when it
    // refuses; the real stream stays with the caller to be checked afterwards.
    auto forwarder = std::make_unique<ForwardingOutputStream> (stream);
    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (forwarder.get(), rate, (unsigned int) channels,
                                                                                   format.bits, metadata, quality));
    if (writer == nullptr)
    {
        error = format.label + " can't be written at " + rateText (rate) + " Hz";
        return false;
    }
    forwarder.release();

    const bool dither = format.dither && format.bits <= 16;
    juce::Random random (juce::Time::getHighResolutionTicks());
    juce::AudioBuffer<float> buffer (channels, (int) std::min<juce::int64> (blockSize, length));

    const bool integer = ! writer->isFloatingPoint();
    const auto stride = (size_t) buffer.getNumSamples();
    juce::HeapBlock<int> ints (integer ? (size_t) channels * stride : 0);
    std::vector<const int*> intChannels ((size_t) channels + 1, nullptr); // null-terminated, as the writer wants
    for (int c = 0; c < channels && integer; ++c)
        intChannels[(size_t) c] = ints.get() + (size_t) c * stride;

    juce::int64 writtenBack = 0;
    for (juce::int64 start = 0; start < length;)
    {
        const int n = (int) std::min<juce::int64> (blockSize, length - start);
        for (int c = 0; c < channels; ++c)
            source (c, start, n, buffer.getWritePointer (c));

        if (dither)
            addDither (buffer, n, format.bits, random);

        if (integer)
            for (int c = 0; c < channels; ++c)
                toLeftJustifiedInts (buffer.getReadPointer (c), ints.get() + (size_t) c * stride, n);

        if (! (integer ? writer->write (intChannels.data(), n) : writer->writeFromAudioSampleBuffer (buffer, 0, n)))
        {
            error = diskFullText;
            return false;
        }

        // What is written goes on to the disk while the rest is made, so the
        // sync at the end waits for a few megabytes instead of the whole file.
        if (stream.getPosition() - writtenBack >= writebackBytes)
        {
            platform::startWriteback (file, writtenBack, stream.getPosition() - writtenBack);
            writtenBack = stream.getPosition();
        }

        start += n;

        if (progress && ! progress ((float) ((double) start / (double) length)))
        {
            error = "Cancelled";
            return false;
        }
    }

    // Completes the file (header sizes, FLAC stream info); failures show up
    // in the stream, which the caller checks.
    writer.reset();
    return true;
}
} // namespace

juce::StringPairArray wavExportMetadata (const ExportTags& tags, const std::vector<ExportCue>& cues,
                                         double sourceRate, double outputRate, juce::int64 outputLength)
{
    juce::StringPairArray metadata;

    const auto setText = [&metadata] (const char* key, const juce::String& text)
    {
        if (text.isNotEmpty())
            metadata.set (key, text);
    };

    setText ("INAM", tags.title);
    setText ("IART", tags.artist);
    setText ("IPRD", tags.album);
    setText ("ICRD", tags.year);
    setText ("CMNT", tags.comment);

    int n = 0;
    for (const auto& cue : cues)
    {
        const auto position = (juce::int64) std::llround ((double) cue.position * outputRate / sourceRate);

        // A cue exactly at the end is kept: it is read back on import.
        if (position < 0 || position > outputLength || position > (juce::int64) 0xffffffff)
            continue;

        const juce::String index (n);
        const juce::String identifier (n + 1);
        metadata.set ("Cue" + index + "Identifier", identifier);
        metadata.set ("Cue" + index + "Order", index);
        // The framework parses this as a 32-bit int: offsets past 2^31 go in
        // as the negative number with the same bits.
        metadata.set ("Cue" + index + "Offset", juce::String ((int) (juce::uint32) position));
        metadata.set ("CueLabel" + index + "Identifier", identifier);
        metadata.set ("CueLabel" + index + "Text", cue.name.isNotEmpty() ? cue.name : "Cue " + identifier);
        ++n;
    }

    if (n > 0)
    {
        metadata.set ("NumCuePoints", juce::String (n));
        metadata.set ("NumCueLabels", juce::String (n));
    }

    return metadata;
}

bool writeAudioFile (const juce::File& target, int sourceChannels, juce::int64 length, const SampleSource& source,
                     double sourceRate, const ExportFormat& format, juce::String& error,
                     const std::function<bool (float)>& progress, const std::vector<ExportCue>& cues)
{
    if (length < 1)
    {
        error = "Nothing to save";
        return false;
    }

    const int inputChannels = juce::jlimit (1, 2, sourceChannels);
    const int channels = format.outputChannels (sourceChannels);

    // Samples that are not numbers are written as silence; before the channel
    // map and the resampler, so they cannot spread to their neighbours.
    SampleSource audio = finiteSamplesOf (source);
    if (channels != inputChannels)
        audio = ChannelMapSource (audio, inputChannels, channels);

    const double rate = format.outputRate (sourceRate);
    juce::int64 outputLength = length;
    if (std::abs (rate - sourceRate) >= 0.5)
    {
        auto resampler = std::make_shared<StreamResampler> (audio, channels, length, sourceRate, rate);
        outputLength = resampler->getOutputLength();
        audio = StreamResampler::asSource (resampler);
    }

    // A link is saved through: its file gets the new content, the link stays.
    const auto destination = platform::resolveSaveTarget (target);
    if (platform::isReadOnlyFile (destination))
    {
        error = "Can't save over " + target.getFileName() + ": the file is read-only";
        return false;
    }

    // What earlier saves left when they were killed goes first: those to
    // this file, and any other a record names.
    platform::PartialFile::removeStale (destination);
    removeKilledPartialFiles();

    const auto cannotWrite = "Can't write to " + destination.getParentDirectory().getFullPathName();
    platform::PartialFile partial (destination);
    if (! partial.isOpen())
    {
        error = cannotWrite;
        return false;
    }
    const PartialFileRecord record (partial.getFile());

    bool written = false;
    {
        CheckedFileStream stream (partial.getFile(), streamBufferSize);
        if (! stream.openedOk())
        {
            error = cannotWrite;
            return false;
        }

        if (format.kind == ExportKind::mp3)
            written = writeMp3 (stream, channels, outputLength, audio, rate, format, error, progress);
        else
            written = writeWithFramework (stream, partial.getFile(), channels, outputLength, audio, rate, sourceRate, format, cues, error, progress);

        // Only now, with the writer gone, has everything reached the stream.
        if (! stream.finishAndSync() && written)
        {
            error = diskFullText;
            written = false;
        }
    }

    if (! written)
        return false; // the partial file goes with `partial`

    if (! partial.replaceTarget())
    {
        error = "Could not replace " + target.getFileName();
        return false;
    }

    return true;
}

bool writeBufferToFile (const juce::File& target, const juce::AudioBuffer<float>& buffer, int numSamples,
                        double sampleRate, const ExportFormat& format, juce::String& error,
                        const std::function<bool (float)>& progress, const std::vector<ExportCue>& cues)
{
    if (numSamples < 0 || numSamples > buffer.getNumSamples())
    {
        error = "Range is outside the file";
        return false;
    }

    return writeAudioFile (target, buffer.getNumChannels(), numSamples, bufferSource (buffer), sampleRate,
                           format, error, progress, cues);
}
