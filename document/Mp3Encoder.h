#pragma once

#include "document/ExportFormat.h"
#include "dsp/SampleSource.h"

#include <functional>

/** Encodes an MP3 through LAME into an open, seekable stream: an ID3v2 tag
    with the format's texts first (only when a text is set), then the frames,
    the first of which is rewritten at the end with LAME's info frame. The
    source is already channel-mapped and resampled; closing the stream and
    replacing the target are the caller's (writeAudioFile).

    Returns true on success; on failure error holds one short sentence:
    "Could not start the MP3 encoder", "The MP3 encoder does not support this
    sample rate / bitrate", "Could not write the file", "MP3 encoding failed
    (n)", "Could not write the file (disk full?)" or "Cancelled". */
bool writeMp3 (juce::OutputStream& stream, int channels, juce::int64 length, const SampleSource& source,
               double outputRate, const ExportFormat& format, juce::String& error,
               const std::function<bool (float)>& progress);

/** A text as LAME's UTF-16 tag functions take it: the byte-order mark 0xFEFF,
    the text in UTF-16 (surrogate pairs above U+FFFF), and a 0 terminator. */
std::vector<unsigned short> toUtf16WithBom (const juce::String& text);
