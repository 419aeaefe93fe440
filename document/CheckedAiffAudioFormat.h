#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** AIFF and AIFF-C files read through a chunk walk and a sample reader of
    our own; writing is the framework's.

    Every field is checked against the file before anything is allocated or
    read: the walk covers the whole file (a COMM chunk may follow the sound
    data), a chunk whose size runs past the end of the file ends the walk, and
    no size field ever becomes an allocation. The file is refused (no reader)
    unless it has a COMM chunk with 1 to 64 channels, a finite positive rate,
    and samples of 1 to 32 bits as integers (big-endian, or little-endian for
    "sowt"; sizes that are no multiple of 8 stand left-justified in whole
    bytes, as the format stores them) or 32- or 64-bit floats.

    The length is what the sound data chunk really holds. When that differs
    from the frame count of the COMM chunk (a file cut short, or a count, bit
    depth or channel count that lies), the reader reads what is there and
    reports the damage (DamageReportingReader) at the point where the two
    part. */
class CheckedAiffAudioFormat : public juce::AudioFormat
{
public:
    CheckedAiffAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return writer.getPossibleSampleRates(); }
    juce::Array<int> getPossibleBitDepths() override { return writer.getPossibleBitDepths(); }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    /** No memory-mapped reading: the framework's would parse the raw file. */
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File&) override { return nullptr; }
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream*) override { return nullptr; }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues, int qualityOptionIndex) override
    {
        return writer.createWriterFor (streamToWriteTo, sampleRateToUse, numberOfChannels, bitsPerSample,
                                       metadataValues, qualityOptionIndex);
    }

    using juce::AudioFormat::createWriterFor;

    static constexpr int maxChannels = 64;

    /** Chunks walked before the walk gives up on the rest of the file. */
    static constexpr int maxChunks = 100000;

private:
    juce::AiffAudioFormat writer;

    JUCE_DECLARE_NON_COPYABLE (CheckedAiffAudioFormat)
};
