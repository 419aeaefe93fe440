#pragma once

#include "platform/FfmpegAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** FLAC files read through FlacFileReader, which keeps every frame in its
    place and reports damage; a file whose header gives no total length is
    read through FFmpeg, which counts it. Writing is the framework's. */
class CheckedFlacAudioFormat : public juce::FlacAudioFormat
{
public:
    CheckedFlacAudioFormat();

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

private:
    FfmpegAudioFormat uncounted;

    JUCE_DECLARE_NON_COPYABLE (CheckedFlacAudioFormat)
};
