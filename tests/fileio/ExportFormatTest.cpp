/*
 * Pins the export presets and the arithmetic built on them: the rate, channel count and bitrate a
 * written file gets, the line that describes it and its estimated size. The tests address presets
 * by row number and often change a copy of a row before querying it, so they lean on the row order
 * that the table test fixes. No audio is encoded and no file is opened; names are passed as plain
 * text.
 */
#include "document/ExportFormat.h"

#include <gtest/gtest.h>

TEST (ExportFormat, PresetTableHasElevenFixedRows)
{
    // kind is held as a bare number, and the checks after the loop tie 0, 1 and 2 to their names.
    // kbps is 0 where no fixed bitrate applies: PCM, FLAC and VBR.
    struct Row { const char* label; const char* extension; int kind; int bits; int kbps; };
    const Row expected[] = {
        { "WAV - 16-bit PCM", "wav", 0, 16, 0 },       { "WAV - 24-bit PCM", "wav", 0, 24, 0 },
        { "WAV - 32-bit float", "wav", 0, 32, 0 },     { "MP3 - 320 kbps CBR", "mp3", 2, 16, 320 },
        { "MP3 - 256 kbps CBR", "mp3", 2, 16, 256 },   { "MP3 - 192 kbps CBR", "mp3", 2, 16, 192 },
        { "MP3 - 128 kbps CBR", "mp3", 2, 16, 128 },   { "MP3 - 64 kbps CBR (speech)", "mp3", 2, 16, 64 },
        { "MP3 - VBR high quality (V2)", "mp3", 2, 16, 0 }, { "FLAC - 16-bit", "flac", 1, 16, 0 },
        { "FLAC - 24-bit", "flac", 1, 24, 0 },
    };

    const auto& presets = exportPresets();
    // Must be fatal: the loop below runs to presets.size() and would read past expected[] if the
    // table grew.
    ASSERT_EQ (presets.size(), 11u);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& p = presets[i];
        EXPECT_EQ (p.label, expected[i].label);
        EXPECT_EQ (p.extension, expected[i].extension);
        EXPECT_EQ (p.kind, expected[i].kind);
        EXPECT_EQ (p.bits, expected[i].bits);
        EXPECT_EQ (p.kbps, expected[i].kbps);
        EXPECT_EQ (p.vbrQuality, 2);
        // A sampleRate or channels of 0 leaves the choice to the source: the later tests get 44100
        // back for a 44100 source and no conversion for mono or stereo.
        EXPECT_EQ (p.sampleRate, 0.0);
        EXPECT_EQ (p.channels, 0);
        EXPECT_TRUE (p.jointStereo);
        EXPECT_EQ (p.flacLevel, 5);
        EXPECT_FALSE (p.dither);
        EXPECT_TRUE (p.tags.isEmpty());
    }
    EXPECT_EQ (ExportKind::wav, 0);
    EXPECT_EQ (ExportKind::flac, 1);
    EXPECT_EQ (ExportKind::mp3, 2);
}

TEST (ExportFormat, Mp3RatesSnapToMpegRates)
{
    // The nearest rate wins, and a tie goes to the lower one: 46050 lies 1950 from both 44100 and
    // 48000 and gives 44100, as 14000 gives 12000. Whole multiples come first, though: 88200 is
    // closer to 48000 but becomes 44100, half of it.
    const std::pair<double, int> cases[] = { { 44100.3, 44100 }, { 46000, 44100 }, { 50000, 48000 }, { 6000, 8000 },
                                             { 88200, 44100 }, { 96000, 48000 }, { 176400, 44100 }, { 192000, 48000 },
                                             { 11025, 11025 }, { 10000, 11025 }, { 14000, 12000 }, { 46050, 44100 } };
    for (auto [rate, snapped] : cases)
        EXPECT_EQ (snapMp3SampleRate (rate), snapped) << rate;

    EXPECT_EQ (mp3SampleRates(), (std::vector<int> { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 }));
    EXPECT_EQ (mp3BitrateChoices (44100).back(), 320);
    EXPECT_EQ (mp3BitrateChoices (32000).front(), 32);
    EXPECT_EQ (mp3BitrateChoices (22050), (std::vector<int> { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 }));
    EXPECT_EQ (mp3BitrateChoices (11025), (std::vector<int> { 8, 16, 24, 32, 40, 48, 56, 64 }));
}

TEST (ExportFormat, OutputRateChannelsAndConversion)
{
    auto mp3 = exportPresets()[3];
    // MP3 cannot carry 96 kHz: the file is written at 48 kHz, a converted copy.
    EXPECT_EQ (mp3.outputRate (96000), 48000.0);
    EXPECT_TRUE (mp3.needsConversion (96000, 2));
    EXPECT_EQ (mp3.outputRate (44100), 44100.0);
    EXPECT_FALSE (mp3.needsConversion (44100, 2));
    // The source's own rate is snapped too, with no rate set in the format.
    EXPECT_EQ (mp3.outputRate (44000), 44100.0);
    mp3.sampleRate = 96000;
    // A rate set in the format is snapped in the same way, 96000 to 48000. That differs from the
    // 44100 source, so a conversion is needed.
    EXPECT_EQ (mp3.outputRate (44100), 48000.0);
    EXPECT_TRUE (mp3.needsConversion (44100, 2));

    auto wav = exportPresets()[0];
    for (int channels : { 1, 2 })
        EXPECT_FALSE (wav.needsConversion (44100, channels));
    // The channel count is held to 1 or 2 whatever comes in: 0 gives 1, 6 gives 2, and the
    // explicit 5 further down gives 2 even for a mono source.
    EXPECT_EQ (wav.outputChannels (0), 1);
    EXPECT_EQ (wav.outputChannels (6), 2);
    // A difference of a fraction of a hertz does not count as another rate, so no resampling is
    // started for it.
    wav.sampleRate = 44100.3;
    EXPECT_FALSE (wav.needsConversion (44100, 2));
    wav.channels = 1;
    EXPECT_TRUE (wav.needsConversion (44100, 2));
    wav.channels = 5;
    EXPECT_EQ (wav.outputChannels (1), 2);
}

TEST (ExportFormat, DescriptionsReadAsOneLine)
{
    const auto& presets = exportPresets();
    EXPECT_EQ (describeExportFormat (presets[8], 22050, 1), "MP3 VBR V2, 22.05 kHz, mono");

    auto flac = presets[9];
    // The same flag is set on the 24-bit WAV and the MP3 below, whose descriptions leave it out.
    // The MP3 row also has 16 bits, so the bit depth alone does not decide whether dither is
    // named.
    flac.dither = true;
    EXPECT_EQ (describeExportFormat (flac, 44100, 2), "FLAC 16-bit, level 5, 44.1 kHz, stereo, dithered");

    auto wav24 = presets[1];
    wav24.dither = true;
    EXPECT_EQ (describeExportFormat (wav24, 48000, 2), "WAV 24-bit, 48 kHz, stereo");
    EXPECT_EQ (describeExportFormat (presets[2], 11025, 2), "WAV 32-bit float, 11.025 kHz, stereo");

    auto mp3 = presets[5];
    mp3.jointStereo = false;
    mp3.dither = true;
    // The description names the rate that is written, 48 kHz, not the 96 kHz asked for.
    mp3.sampleRate = 96000;
    EXPECT_EQ (describeExportFormat (mp3, 44100, 2), "MP3 192 kbps CBR, 48 kHz, stereo (not joint)");
}

TEST (ExportFormat, SizeEstimates)
{
    const auto& presets = exportPresets();
    // One second: 44100 frames of 2 channels at 2 bytes, plus a 44-byte header. In the compressed
    // rows 125 is the bytes per second of one kbps (1000 / 8), and VBR V2 counts as 95 kbps a
    // channel.
    EXPECT_EQ (estimateExportSize (presets[0], 44100, 2, 44100), 44100 * 4 + 44);
    EXPECT_EQ (estimateExportSize (presets[8], 44100, 1, 44100), 95 * 125);
    EXPECT_EQ (estimateExportSize (presets[8], 44100, 2, 44100), 190 * 125);
    EXPECT_EQ (estimateExportSize (presets[3], 48000, 2, 48000 * 10), 320 * 10 * 125);
    EXPECT_EQ (estimateExportSize (presets[10], 48000, 2, 48000), (juce::int64) (48000 * 2 * 3 * 0.6));
    // With a rate of 0 there is no duration to work out: WAV keeps its header's 44 bytes and the
    // others give 0.
    EXPECT_EQ (estimateExportSize (presets[0], 0, 2, 44100), 44);
    EXPECT_EQ (estimateExportSize (presets[3], 0, 2, 44100), 0);
    EXPECT_EQ (estimateExportSize (presets[9], 0, 2, 44100), 0);

    auto mp3 = presets[3];
    mp3.sampleRate = 96000;
    // The duration comes from the source's rate, 44100 frames at 44100 being one second, and not
    // from the 48000 of the output.
    EXPECT_EQ (estimateExportSize (mp3, 44100, 2, 44100), 320 * 125);

    // At low rates MP3 has lower bitrates: the estimate is of the file written.
    struct Case { int preset; double rate; int channels; int kbps; };
    // Each case lasts four seconds. VBR is capped by the rate's highest bitrate but not moved to a
    // listed one: mono at 22050 stays at 95, while mono at 8000 drops from 95 to 64 and stereo at
    // 11025 from 190 to 64.
    for (const auto& c : { Case { 3, 8000, 1, 64 }, Case { 3, 22050, 2, 160 }, Case { 4, 12000, 2, 64 },
                           Case { 6, 16000, 2, 128 }, Case { 8, 8000, 1, 64 }, Case { 8, 22050, 1, 95 },
                           Case { 8, 11025, 2, 64 }, Case { 8, 96000, 2, 190 } })
        EXPECT_EQ (estimateExportSize (presets[(size_t) c.preset], c.rate, c.channels, (juce::int64) c.rate * 4), c.kbps * 4 * 125)
            << presets[(size_t) c.preset].label << " at " << c.rate;
}

TEST (ExportFormat, Mp3BitratesMoveToTheNearestTheRateHas)
{
    struct Case { int kbps; double rate; int expected; };
    // A tie goes to the lower bitrate: at 44100, 144 lies midway between 128 and 160 and gives
    // 128, while 24000 has 144 itself. Values outside the list move to its ends, such as 8 to 32
    // at 48000.
    for (const auto& c : { Case { 320, 44100, 320 }, Case { 320, 22050, 160 }, Case { 320, 8000, 64 }, Case { 8, 48000, 32 },
                           Case { 144, 44100, 128 }, Case { 144, 24000, 144 }, Case { 150, 32000, 160 }, Case { 1000, 11025, 64 },
                           Case { 64, 96000, 64 } })
        EXPECT_EQ (nearestMp3Bitrate (c.kbps, c.rate), c.expected) << c.kbps << " at " << c.rate;

    // 0 means no fixed bitrate and must stay 0; moved to the nearest, it would turn into a real
    // one.
    auto vbr = exportPresets()[8];
    EXPECT_EQ (vbr.outputKbps (8000), 0);
    EXPECT_EQ (exportPresets()[0].outputKbps (8000), 0);
}

TEST (ExportFormat, DefaultPresetKeepsAFilesOwnFormat)
{
    struct Case { const char* name; int bits; int row; };
    // Only the extension of the last path part counts, in either case and after either kind of
    // slash, so the folder a.flac does not make its file a FLAC. The bit depth picks the WAV or
    // FLAC row, with 8 bits going to the 16-bit one. Other extensions fall back to row 0.
    for (const auto& c : { Case { "talk.wav", 24, 1 }, Case { "talk.wav", 32, 2 }, Case { "talk.wav", 8, 0 },
                           Case { "TALK.WAV", 24, 1 }, Case { "/a.b/talk.flac", 16, 9 }, Case { "talk.flac", 24, 10 },
                           Case { "talk.mp3", 16, 5 }, Case { "talk.m4a", 16, 0 }, Case { "talk.ogg", 16, 0 },
                           Case { "/home/a.flac/talk", 16, 0 }, Case { "C:\\calls\\talk.Flac", 16, 9 } })
        EXPECT_EQ (exportPresetIndexFor (c.name, c.bits), c.row) << c.name << " " << c.bits;
}
