#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The framework's WAV format behind a chunk walk of our own.

    Before the framework's reader sees a file, every chunk is checked against
    the file's real size, and the reader is handed a view of the file that
    holds only what the program reads: the format chunk, the audio, the cue
    points and the label and info lists. A chunk that runs past the end of the
    file is cut to the end, keeping its complete entries (cue points, labels,
    info texts); a cue count larger than its chunk keeps the entries that are
    there; no size field ever becomes an allocation larger than the file; no
    loop of the framework's parser can outrun the view. A data chunk cut short
    reads to its last complete frame, and the reader reports the rest as lost
    (DamageReportingReader). A data size of 0xFFFFFFFF (a file written as a
    stream) means the audio runs to the end of the file.

    Writing is the framework's (createWriterFor is passed on). */
class CheckedWavAudioFormat : public juce::WavAudioFormat
{
public:
    CheckedWavAudioFormat() = default;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    /** No memory-mapped reading: the framework's would parse the raw file. */
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File&) override { return nullptr; }
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream*) override { return nullptr; }

    /** Metadata chunks larger than this are left out of the view. */
    static constexpr juce::int64 maxMetadataChunkSize = 16 * 1024 * 1024;

    /** Cue points and list entries kept: the framework's reader files each
        under its own metadata keys, and looking keys up takes time that grows
        with the square of their number. */
    static constexpr int maxCuePoints = 500;

    /** Chunks walked before the walk gives up on the rest of the file. */
    static constexpr int maxChunks = 100000;

private:
    JUCE_DECLARE_NON_COPYABLE (CheckedWavAudioFormat)
};
