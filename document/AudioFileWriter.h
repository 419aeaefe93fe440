#pragma once

#include "document/ExportFormat.h"
#include "dsp/SampleSource.h"

#include <functional>

/** Writes an audio file (WAV, FLAC or MP3) from a source as the format says:
    maps the channel count, converts the rate, adds dither, and for WAV
    writes the RIFF INFO texts and the cues with their labels.

    The file is written into a temporary file beside the target, synced to
    disk and only then moved over the target, so a failed or cancelled export
    never changes an existing target and leaves no partial file.

    length is in source samples; cues are at source-rate positions and may
    include one at the very end. progress (may be empty) gets the finished
    fraction and cancels by returning false. Returns true when the target
    holds the new file; otherwise error holds one short sentence ("Nothing to
    save", "Can't write to <folder>", "<label> can't be written at <rate> Hz",
    "Could not write the file (disk full?)", "Cancelled", "Could not replace
    <name>", or an MP3 encoder message) and is left alone on success.

    The source is called on the calling thread only. */
bool writeAudioFile (const juce::File& target, int sourceChannels, juce::int64 length, const SampleSource& source,
                     double sourceRate, const ExportFormat& format, juce::String& error,
                     const std::function<bool (float)>& progress = {},
                     const std::vector<ExportCue>& cues = {});

/** The same for the first numSamples samples of a buffer; fails with "Range
    is outside the file" when numSamples is negative or beyond the buffer. */
bool writeBufferToFile (const juce::File& target, const juce::AudioBuffer<float>& buffer, int numSamples,
                        double sampleRate, const ExportFormat& format, juce::String& error,
                        const std::function<bool (float)>& progress = {},
                        const std::vector<ExportCue>& cues = {});

/** The framework metadata a WAV export carries: INFO texts, and the cue
    points and labels of the cues that fall inside [0, outputLength], at
    output-rate positions. */
juce::StringPairArray wavExportMetadata (const ExportTags& tags, const std::vector<ExportCue>& cues,
                                         double sourceRate, double outputRate, juce::int64 outputLength);
