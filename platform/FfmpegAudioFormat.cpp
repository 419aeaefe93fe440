#include "platform/FfmpegAudioFormat.h"

#include "platform/FfmpegAudioReader.h"

FfmpegAudioFormat::FfmpegAudioFormat()
    : FfmpegAudioFormat (mediaFoundationName, mediaFoundationExtensions)
{
}

FfmpegAudioFormat::FfmpegAudioFormat (const juce::String& nameOfFormat, const juce::String& extensions)
    : juce::AudioFormat (juce::StringRef (nameOfFormat), juce::StringRef (extensions))
{
    // FFmpeg's libraries are loaded (and quietened) by the first open, not here:
    // every start registers this format, and most never read a file through it.
}

FfmpegAudioFormat::~FfmpegAudioFormat() = default;

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    auto* fileStream = dynamic_cast<juce::FileInputStream*> (sourceStream);
    std::unique_ptr<FfmpegAudioReader> reader;

    if (fileStream != nullptr && fileStream->openedOk())
        reader = FfmpegAudioReader::open (fileStream, getFormatName());

    if (reader == nullptr)
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;
        return nullptr;
    }

    return reader.release();
}
