#include "document/AudioImport.h"

#include "dsp/SincResampler.h"
#include "document/StoreWriter.h"
#include "platform/FfmpegAudioFormat.h"
#include "platform/FfmpegAudioReader.h"

namespace
{
constexpr int chunkSize = 65536;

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
        if (format->getFormatName() != reader.getFormatName() || ! format->canHandleFile (file))
            continue;

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));
        if (mapped == nullptr || mapped->lengthInSamples != reader.lengthInSamples || ! mapped->mapEntireFile())
            break;

        return std::min (reader.lengthInSamples, mapped->getMappedSection().getEnd());
    }

    return reader.lengthInSamples;
}
} // namespace

void registerAudioFileFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (new FfmpegAudioFormat ("MP3 file", ".mp3"), false);
    formats.registerFormat (new FfmpegAudioFormat(), false);
}

std::shared_ptr<SampleStore> importAudioFile (const juce::File& file, juce::AudioFormatManager& formats,
                                              double targetRate, double& sourceRate, int& sourceBits,
                                              juce::String& error, const std::function<bool (float)>& progress,
                                              juce::String* warning)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0)
    {
        error = unreadableText;
        return {};
    }

    const juce::int64 length = reader->lengthInSamples;
    if (length <= 0)
    {
        error = noAudioText;
        return {};
    }

    // Where the audio really ends when the file was cut short; decoders
    // report damage as they meet it.
    juce::int64 end = samplesPresent (file, formats, *reader);
    if (end <= 0)
    {
        error = noAudioText;
        return {};
    }

    auto* decoded = dynamic_cast<FfmpegAudioReader*> (reader.get());

    sourceRate = reader->sampleRate;
    sourceBits = (int) reader->bitsPerSample;

    const int channels = reader->numChannels >= 2 ? 2 : 1;
    const bool convert = targetRate > 0.0 && std::abs (targetRate - sourceRate) >= 0.5;

    StoreWriter writer (channels);
    juce::AudioBuffer<float> buffer (channels, chunkSize);

    std::unique_ptr<SincResampler> resampler;
    std::vector<std::vector<float>> pending;
    if (convert)
        resampler = std::make_unique<SincResampler> (sourceRate, targetRate, channels);

    for (juce::int64 start = 0; start < end;)
    {
        int count = (int) std::min<juce::int64> (chunkSize, end - start);
        reader->read (&buffer, 0, count, start, true, channels == 2);

        if (decoded != nullptr && decoded->getDamagedPosition() >= 0 && decoded->getDamagedPosition() < start + count)
        {
            end = std::max (start, decoded->getDamagedPosition());
            count = (int) (end - start);
        }

        bool written = true;
        if (resampler != nullptr)
        {
            resampler->append (buffer.getArrayOfReadPointers(), count);
            resampler->process (false, 0, pending);
            if (! pending.empty() && ! pending[0].empty())
                written = flushResamplerToWriter (pending, channels, writer);
        }
        else if (count > 0)
        {
            written = writer.appendBuffer (buffer, 0, count);
        }

        if (! written)
        {
            error = diskFullText;
            return {};
        }

        start += count;

        if (progress && ! progress ((float) ((double) start / (double) end)))
        {
            error = cancelledText;
            return {};
        }

        if (count == 0)
            break;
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

    if (end < length && warning != nullptr)
        *warning = "The file is damaged at " + timeText (end, sourceRate)
                 + "; the audio after that point could not be read.";

    if (convert)
        sourceRate = targetRate;

    return store;
}
