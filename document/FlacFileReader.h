#pragma once

#include "platform/DamageReportingReader.h"
#include "platform/FfmpegAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Reads a FLAC file through libFLAC, keeping every frame at the place its
    header names.

    The framework's FLAC reader hands out frames in the order they decode, so
    a frame that cannot be read shifts everything after it, and a stream that
    ends early reads as silence up to the length its header announced. Here a
    frame whose checksum fails reads as silence in its place, frames lost to
    damage leave a hole of silence the length of the gap, and a stream that
    ends before the announced length reports where it stopped (see
    DamageReportingReader). Samples are integers, as in the file.

    Once the stream has been read to its end, the decoded audio is checked
    against the MD5 signature in its header (failsItsChecksum): frames
    changed with checksums that still hold, or swapped and renumbered, show
    there. A header whose sample rate contradicts the first frame's is not
    believed: the frames' rate is taken, and the parts count as misaligned.

    Files whose header gives no total length are not opened (open returns
    nullptr and leaves the stream alone). */
class FlacFileReader : public juce::AudioFormatReader,
                       public DamageReportingReader
{
public:
    static std::unique_ptr<FlacFileReader> open (juce::InputStream* stream, const juce::String& formatName);

    ~FlacFileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::int64 getStoppedPosition() const override { return stoppedAt; }
    const std::vector<Hole>& getHoles() const override { return holes; }
    void finishReading() override;
    bool failsItsChecksum() const override { return checksumFailed; }

    /** True when the stream's header gives another sample rate than its
        frames do: the reader follows the frames. */
    bool hasMisalignedChunks() const override { return rateContradicted; }

private:
    struct Callbacks;

    FlacFileReader (juce::InputStream* stream, const juce::String& formatName);

    bool decodeNext();
    void seekTo (juce::int64 position);
    void endStream();
    void addHole (juce::int64 start, juce::int64 length);
    void markLongerThanAnnounced();
    bool openFallback();
    void takeFallbackDamage();
    void takeFrame (juce::int64 frameStart, int blockSize, int frameChannels, const int* const* samples, juce::uint64 bytePosition);

    void* decoder = nullptr;

    // Decoded samples not yet handed out: `silence` zeros, then `count`
    // samples from `queueHead` of each channel's queue, starting at `queueStart`.
    std::vector<std::vector<int>> queues;
    size_t queueHead = 0;
    juce::int64 queueStart = 0, silence = 0;
    int shift = 0;

    bool ended = false, frameDamaged = false, metadataBad = false;
    bool checksumFailed = false, rateContradicted = false;
    unsigned int firstFrameRate = 0;
    juce::int64 stoppedAt = -1;
    juce::uint64 lastFrameEndByte = 0;
    int idleDecodes = 0;

    // Where libFLAC silenced intact frames after a missing one; from there
    // on FFmpeg decodes the file (-1: not needed).
    juce::int64 fallbackFrom = -1, previousFrameStart = 0;
    bool previousFrameSilent = false;
    std::unique_ptr<FfmpegAudioReader> fallback;
    std::vector<Hole> holes;

    juce::int64 queuedEnd() const noexcept
    {
        return queueStart + silence + (juce::int64) (queues.empty() ? 0 : queues[0].size() - queueHead);
    }

    JUCE_DECLARE_NON_COPYABLE (FlacFileReader)
};
