#pragma once

#include "document/SampleStore.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Registers the readers every audio import uses, in this order: WAV (the
    default), AIFF, FLAC and Ogg Vorbis from the framework, then MP3 and the
    AAC / MPEG-4 family and Windows Media audio ("Media Foundation") through
    FFmpeg. MP3 goes through FFmpeg rather than the framework's decoder, which
    reads MPEG-2 files (22.05 kHz and below) at twice their length and keeps
    the encoder's padding. */
void registerAudioFileFormats (juce::AudioFormatManager& formats);

/** Decodes a whole audio file into a new sample store, keeping its first two
    channels and, when targetRate is above 0 and at least 0.5 Hz away from the
    file's rate, converting to targetRate on the way.

    sourceRate receives the file's rate (targetRate after a conversion) and
    sourceBits the reader's bits per sample; both stay untouched when the file
    cannot be read. On failure the result is nullptr, no store files remain
    and error holds one of: "Unsupported or unreadable file", "File contains
    no audio", "Could not write to the temp folder (disk full?)", "Cancelled".

    progress (may be empty) is called after every 65,536-sample chunk with the
    fraction done and cancels the import by returning false.

    A file that turns out to be damaged part-way (a decoding error, or a file
    cut short) still imports: the store holds the audio up to the damage, and
    warning (when given) receives a sentence telling the user where the file
    was damaged. warning is left untouched otherwise.

    Runs entirely on the calling thread. */
std::shared_ptr<SampleStore> importAudioFile (const juce::File& file, juce::AudioFormatManager& formats,
                                              double targetRate, double& sourceRate, int& sourceBits,
                                              juce::String& error,
                                              const std::function<bool (float)>& progress = {},
                                              juce::String* warning = nullptr);
