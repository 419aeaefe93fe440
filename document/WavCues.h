#pragma once

#include "document/ExportFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** The cue points of a ".wav" or ".bwf" file with their label texts, sorted
    by position (samples at the file's own rate). A cue without a label text
    is named "Cue " and its number among the cues accepted. Cues past the
    audio's end are dropped; one exactly at the end is kept.

    Reports nothing: another extension, an unreadable file or a file without
    cues gives an empty list, and malformed counts give fewer cues. The
    entries are read only as far as they are present, so a cue count far
    larger than the file holds costs nothing. */
std::vector<ExportCue> readWavCues (const juce::File& file, juce::AudioFormatManager& formats);
