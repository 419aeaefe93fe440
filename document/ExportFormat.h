#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The container and encoding of an exported file; the numbers are fixed. */
struct ExportKind
{
    enum : int
    {
        wav = 0,
        flac = 1,
        mp3 = 2
    };
};

/** The five tag texts of an export: WAV files carry them as RIFF INFO texts,
    MP3 files in an ID3v2 tag; FLAC files get none. */
struct ExportTags
{
    juce::String title, artist, album, year, comment;

    bool isEmpty() const noexcept
    {
        return title.isEmpty() && artist.isEmpty() && album.isEmpty() && year.isEmpty() && comment.isEmpty();
    }
};

/** A cue as exchanged with audio files: position in samples at the source's
    rate, and name. */
struct ExportCue
{
    juce::int64 position = 0;
    juce::String name;
};

/** How one audio file is written: an export preset, or the Save As panel's
    choice. A plain value, copied freely. */
struct ExportFormat
{
    juce::String label;      // the preset's label, or describeExportFormat's line
    juce::String extension;  // "wav", "flac" or "mp3", without the dot
    int kind = ExportKind::wav;
    int bits = 16;           // 8, 16, 24, or 32 meaning 32-bit float (WAV only); ignored for MP3
    int kbps = 0;            // MP3 constant bitrate; below 1 means VBR
    int vbrQuality = 2;      // MP3 VBR quality, 0 (best) to 9 (smallest)
    double sampleRate = 0.0; // 0 keeps the source's rate
    int channels = 0;        // 0 keeps the source's count; above 2 acts as 2
    bool jointStereo = true; // MP3 joint stereo (true) or plain stereo
    int flacLevel = 5;       // FLAC compression level, clamped to 1..8 when written
    bool dither = false;     // TPDF dither when writing integer samples of 16 bits or less
    ExportTags tags;

    /** The written file's rate: sampleRate when set, else the source's rate;
        for MP3 that rate snapped to the MPEG rate the file really has. */
    double outputRate (double sourceRate) const;

    /** The constant bitrate an MP3 is really written at: kbps moved to the
        nearest bitrate MP3 has at the output rate. 0 for VBR and for other
        kinds. */
    int outputKbps (double sourceRate) const;

    /** The written file's channel count, 1 or 2. */
    int outputChannels (int sourceChannels) const;

    /** True when the written file differs from the source in rate (by 0.5 Hz
        or more) or channel count. */
    bool needsConversion (double sourceRate, int sourceChannels) const;
};

/** A plain WAV of the given depth (32 meaning float), rate and channel count
    (1 or 2), for the files the editor writes for its helper programs. */
ExportFormat wavFormat (int bits, double sampleRate, int channels);

/** The eleven export presets, in their fixed order. Built once, read-only. */
const std::vector<ExportFormat>& exportPresets();

/** The nine MPEG audio sample rates, from 8000 to 48000 Hz. */
const std::vector<int>& mp3SampleRates();

/** The nominal bitrate of each VBR quality, V0 to V9, in kbit/s. */
const std::vector<int>& mp3VbrBitrates();

/** The MPEG rate an MP3 written at this rate uses. */
int snapMp3SampleRate (double rate);

/** The constant bitrates (kbit/s) offered for an MP3 at this rate. */
std::vector<int> mp3BitrateChoices (double rate);

/** Of mp3BitrateChoices (rate), the one nearest to kbps; of two equally
    near, the lower. */
int nearestMp3Bitrate (int kbps, double rate);

/** One line such as "WAV 16-bit, 44.1 kHz, stereo, dithered". */
juce::String describeExportFormat (const ExportFormat& format, double sourceRate, int sourceChannels);

/** A rate as kHz text with up to three decimals and no trailing zeros:
    "44.1 kHz", "48 kHz", "11.025 kHz". */
juce::String kiloHertzText (double rate);

/** The expected size in bytes of a file written in this format. */
juce::int64 estimateExportSize (const ExportFormat& format, double sourceRate, int sourceChannels, juce::int64 lengthInSamples);

/** The preset row that best keeps an open file's own format. */
int exportPresetIndexFor (const juce::String& fileNameOrPath, int sourceBits);
