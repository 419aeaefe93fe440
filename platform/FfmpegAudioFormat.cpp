/*
 * Opens files through FFmpeg for JUCE's format interface and tells a file's kind by its content.
 * createReaderFor passes a file stream to FfmpegAudioReader and settles who owns the stream
 * afterwards; extensionForContent opens the file separately, just to read the container's name,
 * and closes it again.
 */
#include "platform/FfmpegAudioFormat.h"

#include "platform/FfmpegAudioReader.h"
#include "platform/FfmpegDecoder.h"

extern "C"
{
#include <libavformat/avformat.h>
}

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

    // One exit for a stream of another type, a file that did not open and a failed open(): the
    // caller keeps the stream unless it asked for deletion. The delete relies on open() not having
    // deleted the stream itself.
    if (reader == nullptr)
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;
        return nullptr;
    }

    return reader.release();
}

juce::String FfmpegAudioFormat::extensionForContent (const juce::File& file)
{
    FfmpegAudioReader::quietenLibraryLog();

    AVFormatContext* format = nullptr;
    if (FfmpegDecoder::openInput (&format, file) < 0)
        return {};

    // Taken before the close, which frees the context.
    const auto container = FfmpegDecoder::containerName (format);
    avformat_close_input (&format);

    // The demuxers' names (FfmpegDecoder::allowedContainers) and the ending
    // of the files each reads.
    const struct { const char* container; const char* extension; } kinds[] = {
        { "mov", ".m4a" }, { "aac", ".aac" }, { "asf", ".wma" }, { "mp3", ".mp3" }, { "flac", ".flac" }, { "ogg", ".ogg" },
    };
    // A demuxer may carry several names: "mov,mp4,m4a" is cut to "mov", which gives ".m4a".
    const auto first = container.upToFirstOccurrenceOf (",", false, false);
    for (const auto& kind : kinds)
        if (first == kind.container)
            return kind.extension;
    return {};
}
