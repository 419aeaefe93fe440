#pragma once

#include "document/SampleStore.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Registers the readers every audio import uses, in this order: WAV (the
    default; the framework's reader behind our own chunk walk), AIFF and
    AIFF-C through our own checked reader, FLAC through libFLAC with frames kept in place, then Ogg
    (Vorbis and Opus, as ".ogg", ".oga" or ".opus"), MPEG audio (".mp3",
    ".mp2", ".mpa") and the AAC / MPEG-4 family and Windows Media audio ("Media
    Foundation") through FFmpeg. MP3 goes through FFmpeg rather than the
    framework's decoder, which reads MPEG-2 files (22.05 kHz and below) at
    twice their length and keeps the encoder's padding; Ogg does because
    FFmpeg places each page by its position, where the framework's reader
    shifts the audio after damage. */
void registerAudioFileFormats (juce::AudioFormatManager& formats);

/** Opens a file with the reader that checks the kind its content shows
    (a WAV's RIFF or RF64 header, an AIFF's FORM header, FLAC's stream
    marker), whatever its name; other content with the reader its name's
    ending chooses; when that reader refuses it, or no reader knows the
    ending ("take.wav.part", "noext", a name ending in a blank), with the
    reader of the kind its content shows (an MP3's frames), so an MP3 named
    "call.wav" reads as the MP3 it is, checked as every MP3 is, and a FLAC
    named "call.ogg" as the FLAC it is. nullptr when no reader takes it.
    The name is used as it is, never trimmed. */
std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (const juce::File& file, juce::AudioFormatManager& formats);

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

    A rate outside 1,000-768,000 Hz gives "Unsupported sample rate N Hz".

    The store's length comes from what decodes, never from a header alone. A
    file that turns out to be damaged part-way still imports, every sample at
    its own place: where decoding broke off the store ends ("The file is
    damaged at m:ss.mmm; the audio after that point could not be read."), and
    where a reader could go on after damage the lost stretch is silent ("The
    file is damaged at m:ss.mmm[ and in K more places]; N ms there could not
    be read and are silent."). A file whose parts do not line up, or whose
    audio fails a checksum it carries (a FLAC stream's MD5 signature, an MP3
    encoder tag's music CRC), says so in a sentence of its own when nothing
    else was found; an MPEG frame that fails its own CRC is silent, a lost
    stretch as above. Samples that are not finite numbers become 0,
    with one sentence saying how many. warning (when given) receives these
    sentences, and is left untouched when there are none.

    The file is decoded on a thread of its own, a few chunks ahead of the
    store's writing; the store is written and progress is called on the
    calling thread, and the reader is done with when this returns. */
std::shared_ptr<SampleStore> importAudioFile (const juce::File& file, juce::AudioFormatManager& formats,
                                              double targetRate, double& sourceRate, int& sourceBits,
                                              juce::String& error,
                                              const std::function<bool (float)>& progress = {},
                                              juce::String* warning = nullptr);

/** True for the error importAudioFile gives when the temp audio folder
    could not take the audio (a full disk): every further import would fail
    the same way, so a caller importing many files stops at the first. */
bool isImportDiskFullError (const juce::String& error);
