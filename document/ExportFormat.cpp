/*
 * Turns a preset or a panel's choice of audio format into what a written file will really have:
 * rate, channel count and bitrate, plus a line of text and a size estimate. The output functions
 * resolve zero settings against the source. An MP3's rate is settled first, because the bitrates
 * it can use depend on it. The description and the size estimate both go through these functions,
 * so they agree with each other. The shared tables are built on first use and only read
 * afterwards.
 */
#include "document/ExportFormat.h"

#include <cmath>

namespace
{
ExportFormat makePreset (const char* label, const char* extension, int kind, int bits, int kbps)
{
    // Rate and channels keep their default of 0, so a preset follows the source in both.
    ExportFormat format;
    format.label = label;
    format.extension = extension;
    format.kind = kind;
    format.bits = bits;
    format.kbps = kbps;
    return format;
}

int clampedChannels (int count)
{
    return count > 0 ? std::min (count, 2) : 1;
}

} // namespace

ExportFormat wavFormat (int bits, double sampleRate, int channels)
{
    auto format = makePreset ("WAV", "wav", ExportKind::wav, bits, 0);
    format.sampleRate = sampleRate;
    format.channels = juce::jlimit (1, 2, channels);
    return format;
}

juce::String kiloHertzText (double rate)
{
    // Three decimals guarantee a point in the text, so stripping zeros stops there: 48000 gives
    // "48.000", then "48.", then "48".
    auto text = juce::String (rate / 1000.0, 3);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text + " kHz";
}

double ExportFormat::outputRate (double sourceRate) const
{
    const double rate = sampleRate > 0.0 ? sampleRate : sourceRate;

    // MP3 has nine rates; a source at any other rate is converted to the
    // nearest, so what is described is what is written.
    if (kind == ExportKind::mp3 && rate > 0.0)
        return (double) snapMp3SampleRate (rate);

    return rate;
}

int ExportFormat::outputKbps (double sourceRate) const
{
    if (kind != ExportKind::mp3 || kbps < 1)
        return 0;

    // The choice is made at the output rate, not the source's: 320 kbps from a 22050 Hz source
    // becomes 160.
    return nearestMp3Bitrate (kbps, outputRate (sourceRate));
}

int ExportFormat::outputChannels (int sourceChannels) const
{
    if (channels > 0)
        return std::min (channels, 2);

    return clampedChannels (sourceChannels);
}

bool ExportFormat::needsConversion (double sourceRate, int sourceChannels) const
{
    return std::abs (outputRate (sourceRate) - sourceRate) >= 0.5
        || outputChannels (sourceChannels) != clampedChannels (sourceChannels);
}

const std::vector<ExportFormat>& exportPresets()
{
    // The order matters: exportPresetIndexFor returns rows 0 and 5 by number, so moving a row
    // means changing it too.
    static const std::vector<ExportFormat> presets {
        makePreset ("WAV - 16-bit PCM", "wav", ExportKind::wav, 16, 0),
        makePreset ("WAV - 24-bit PCM", "wav", ExportKind::wav, 24, 0),
        makePreset ("WAV - 32-bit float", "wav", ExportKind::wav, 32, 0),
        makePreset ("MP3 - 320 kbps CBR", "mp3", ExportKind::mp3, 16, 320),
        makePreset ("MP3 - 256 kbps CBR", "mp3", ExportKind::mp3, 16, 256),
        makePreset ("MP3 - 192 kbps CBR", "mp3", ExportKind::mp3, 16, 192),
        makePreset ("MP3 - 128 kbps CBR", "mp3", ExportKind::mp3, 16, 128),
        makePreset ("MP3 - 64 kbps CBR (speech)", "mp3", ExportKind::mp3, 16, 64),
        makePreset ("MP3 - VBR high quality (V2)", "mp3", ExportKind::mp3, 16, 0),
        makePreset ("FLAC - 16-bit", "flac", ExportKind::flac, 16, 0),
        makePreset ("FLAC - 24-bit", "flac", ExportKind::flac, 24, 0),
    };
    return presets;
}

const std::vector<int>& mp3SampleRates()
{
    // Must stay ascending: snapMp3SampleRate starts from the front and lets the earlier rate win a
    // tie.
    static const std::vector<int> rates { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
    return rates;
}

const std::vector<int>& mp3VbrBitrates()
{
    // Indexed by VBR quality, so the ten entries must match the 0 to 9 clamp in
    // estimateExportSize.
    static const std::vector<int> bitrates { 245, 225, 190, 175, 165, 130, 115, 100, 85, 65 };
    return bitrates;
}

int snapMp3SampleRate (double rate)
{
    const auto& rates = mp3SampleRates();

    for (int r : rates)
        if (std::abs (rate - r) < 0.5)
            return r;

    // Rates above the table stay in their own family where they can: 88200 is a multiple of 11025
    // and gives 44100, while 96000 leaves 7800 and gives 48000.
    if (rate > 48000.0)
        return std::fmod (rate, 11025.0) < 0.5 ? 44100 : 48000;

    int best = rates.front();
    for (int r : rates)
        if (std::abs (rate - r) < std::abs (rate - best)) // on a tie the lower, earlier rate stays
            best = r;

    return best;
}

std::vector<int> mp3BitrateChoices (double rate)
{
    const int snapped = snapMp3SampleRate (rate);

    // Each list ascends, and estimateExportSize takes its last entry as the highest bitrate for
    // the rate.
    if (snapped >= 32000)
        return { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };

    if (snapped >= 16000)
        return { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };

    return { 8, 16, 24, 32, 40, 48, 56, 64 };
}

int nearestMp3Bitrate (int kbps, double rate)
{
    // 0 means nothing chosen yet. The lists are never empty and hold no 0, so the result is at
    // least 8, and outputKbps can use 0 for VBR.
    int best = 0;
    for (int choice : mp3BitrateChoices (rate))
        if (best == 0 || std::abs (choice - kbps) < std::abs (best - kbps)) // on a tie the lower, earlier one stays
            best = choice;
    return best;
}

juce::String describeExportFormat (const ExportFormat& format, double sourceRate, int sourceChannels)
{
    juce::String text;

    if (format.kind == ExportKind::wav)
        text << "WAV " << (format.bits == 32 ? juce::String ("32-bit float") : juce::String (format.bits) + "-bit");
    else if (format.kind == ExportKind::flac)
        text << "FLAC " << format.bits << "-bit, level " << format.flacLevel;
    else if (format.kbps < 1)
        text << "MP3 VBR V" << format.vbrQuality;
    else
        text << "MP3 " << format.outputKbps (sourceRate) << " kbps CBR";

    text << ", " << kiloHertzText (format.outputRate (sourceRate));

    if (format.outputChannels (sourceChannels) == 1)
        text << ", mono";
    else if (format.kind == ExportKind::mp3 && ! format.jointStereo)
        text << ", stereo (not joint)";
    else
        text << ", stereo";

    if (format.dither && format.kind != ExportKind::mp3 && format.bits <= 16)
        text << ", dithered";

    return text;
}

juce::int64 estimateExportSize (const ExportFormat& format, double sourceRate, int sourceChannels, juce::int64 lengthInSamples)
{
    // Duration comes from the source's rate and is then multiplied by the output rate: 441000
    // samples at 44100 Hz last 10 s, which as 48 kHz 16-bit stereo WAV makes 1,920,044 bytes with
    // the 44-byte header.
    const double seconds = sourceRate > 0.0 ? (double) lengthInSamples / sourceRate : 0.0;
    const double rate = format.outputRate (sourceRate);
    const double channels = format.outputChannels (sourceChannels);
    const double bytesPerSample = format.bits / 8;

    switch (format.kind)
    {
        case ExportKind::wav:
            return (juce::int64) (rate * seconds * channels * bytesPerSample) + 44;

        case ExportKind::flac:
            return (juce::int64) (rate * seconds * channels * bytesPerSample * 0.6);

        case ExportKind::mp3:
        {
            int bitrate = format.outputKbps (sourceRate);
            if (bitrate < 1)
            {
                // The nominal figures are for stereo, so mono takes half before the cap is
                // applied: V0 in mono at 11025 Hz goes from 245 to 122, then to 64.
                bitrate = mp3VbrBitrates()[(size_t) juce::jlimit (0, 9, format.vbrQuality)];
                if (channels == 1)
                    bitrate /= 2;

                // No frame of a low-rate MP3 is larger than its highest bitrate allows.
                bitrate = std::min (bitrate, mp3BitrateChoices (rate).back());
            }
            // 1000 bits per kilobit over 8 bits per byte: 192 kbps for 10 s is 240,000 bytes.
            return (juce::int64) (bitrate * seconds * 1000.0 * 0.125);
        }

        default:
            return 0;
    }
}

int exportPresetIndexFor (const juce::String& fileNameOrPath, int sourceBits)
{
    // Folders are cut off first, so a dot in a folder name is not taken for an extension.
    const auto name = fileNameOrPath.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const auto extension = name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false).toLowerCase() : juce::String();

    const auto& presets = exportPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& row = presets[i];
        if (row.bits == sourceBits
            && ((extension == ".wav" && row.kind == ExportKind::wav) || (extension == ".flac" && row.kind == ExportKind::flac)))
            return (int) i;
    }

    // An MP3 gets the 192 kbps row whatever its bits. A WAV or FLAC whose depth has no row, such
    // as 8-bit, falls back to 16-bit WAV.
    return extension == ".mp3" ? 5 : 0;
}
