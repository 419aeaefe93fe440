#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads compressed audio through FFmpeg (libavformat, libavcodec,
    libswresample): by default the AAC / MPEG-4 family and Windows Media
    audio, under the format name "Media Foundation" that the rest of the
    program knows these files by.

    The reader (FfmpegAudioReader) decodes to 32-bit float, takes its length
    from the media's duration, reports 16 bits per sample, and reads any
    position with sample accuracy, giving zeros past the end. Only reading is
    offered: createWriterFor always refuses.

    A second instance can be made for other extensions under another name
    (the program reads MP3 files this way, see registerAudioFileFormats).
*/
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    /** "Media Foundation" for ".m4a .aac .mp4 .m4b .3gp .3g2 .wma". */
    FfmpegAudioFormat();

    /** A format of another name over other extensions (space-separated, with dots). */
    FfmpegAudioFormat (const juce::String& formatName, const juce::String& extensions);

    ~FfmpegAudioFormat() override;

    /** The name's ending of the kind of file FFmpeg finds in this file's
        content, among the containers the program reads through it: ".m4a"
        (the MPEG-4 family), ".aac" (ADTS), ".wma", ".mp3", ".flac" or
        ".ogg"; empty when it finds none of them. The name is not looked at. */
    static juce::String extensionForContent (const juce::File& file);

    static constexpr const char* mediaFoundationName = "Media Foundation";
    static constexpr const char* mediaFoundationExtensions = ".m4a .aac .mp4 .m4b .3gp .3g2 .wma";

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** The stream must be a file input stream: the file is opened by its path.
        On success the reader owns the stream. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;

private:
    JUCE_DECLARE_NON_COPYABLE (FfmpegAudioFormat)
};
