// The Save As options panel: what each format shows, what the controls give
// back, the estimate line and the panel's size and layout.
#include "support/MessagePump.h"
#include "SavingTestSupport.h"

#include "app/SaveOptions.h"

#include <gtest/gtest.h>

using saving_test::pumpMessages;
using List = SaveOptions::List;
using Tag = SaveOptions::Tag;

namespace
{
// The source rate for the panels built with tenSeconds; a panel at another rate is given its own
// length to match.
constexpr double cdRate = 44100.0;
// Ten seconds at cdRate, counted in frames: 44100 x 10. A stereo frame holds two samples, so
// 16-bit stereo takes 4 bytes for each.
constexpr juce::int64 tenSeconds = 441000;

// Copies a row of the shared preset table, so a test can change the result without touching the
// table. The dither flag is overwritten, so a test that says nothing gets it off. The row is not
// range-checked.
ExportFormat preset (int row, bool dither = false)
{
    auto format = exportPresets()[(size_t) row];
    format.dither = dither;
    return format;
}

/** A user's choice in a list, delivered as the list would deliver it. */
void pick (SaveOptions& panel, List list, int id)
{
    // The synchronous notification runs the panel's handlers before this call returns, so a test
    // can check the result on its next line. JUCE sends nothing when the id is already the
    // selected one, so picking the current item is not a change.
    panel.getList (list).setSelectedId (id, juce::sendNotificationSync);
}

// Finds the id of the first item with exactly this text, for lists whose ids a test should not
// have to know. With no match it returns 0, which a ComboBox takes as "nothing selected", so a
// misspelt text clears the list instead of failing here.
int idOfText (juce::ComboBox& list, const juce::String& text)
{
    for (int i = 0; i < list.getNumItems(); ++i)
        if (list.getItemText (i) == text)
            return list.getItemId (i);
    return 0;
}

// Gives the texts in list order, so a comparison checks the order of the items as well as their
// presence.
juce::StringArray itemTexts (juce::ComboBox& list)
{
    juce::StringArray texts;
    for (int i = 0; i < list.getNumItems(); ++i)
        texts.add (list.getItemText (i));
    return texts;
}
} // namespace

// The blank entry among the rows is the dither box, which has no label beside it. Year is missing
// from the names because its field shares the Album row.
TEST (SaveOptions, WavSixteenBitDitheredShowsTenRowsAndItsEstimate)
{
    SaveOptions panel (preset (0, true), cdRate, 2, tenSeconds, "Save the file as:");

    EXPECT_EQ (panel.getList (List::preset).getText(), "WAV - 16-bit PCM");
    EXPECT_EQ (panel.getShownRows(),
               juce::StringArray ({ "Preset", "Format", "Sample rate", "Channels", "Bit depth", "",
                                    "Title", "Artist", "Album", "Comment" }));
    EXPECT_EQ (panel.getWidth(), 480);
    // Ten rows of 29 pixels plus 128 for everything else: 128 + 290 = 418.
    EXPECT_EQ (panel.getHeight(), 418);

    // 10 s of 16-bit stereo: 1,764,000 bytes of samples and the 44-byte header.
    EXPECT_EQ (juce::File::descriptionOfSizeInBytes (1764044), "1.7 MB");
    // 1,764,044 bytes divided by 1,048,576 is 1.68, shown as 1.7 MB. The word "dithered" comes
    // from the flag passed to preset().
    EXPECT_EQ (panel.getEstimateText(), "Saves as WAV 16-bit, 44.1 kHz, stereo, dithered, about 1.7 MB.");
    EXPECT_TRUE (panel.getDitherBox().isVisible());
}

// Runs one panel per case. The dither row goes with 16-bit WAV and FLAC, Compression with FLAC,
// the tag rows with WAV and MP3, and Bitrate gives way to Quality for VBR.
TEST (SaveOptions, RowsFollowTheFormatAndTheHeightFollowsTheRows)
{
    struct Case
    {
        ExportFormat format;
        int sourceChannels;
        juce::StringArray rows;
    };

    auto vbr = preset (8);
    // Stereo mode has to disappear whenever the output is mono. This case gets there by mixing
    // down a stereo source, the last one by keeping a mono source as it is.
    auto mono = preset (5);
    mono.channels = 1;

    const Case cases[] = {
        { preset (9, true), 2, { "Preset", "Format", "Sample rate", "Channels", "Bit depth", "Compression", "" } },
        { preset (10), 2, { "Preset", "Format", "Sample rate", "Channels", "Bit depth", "Compression" } },
        { preset (1), 2, { "Preset", "Format", "Sample rate", "Channels", "Bit depth", "Title", "Artist", "Album", "Comment" } },
        { preset (3), 2, { "Preset", "Format", "Sample rate", "Channels", "Encoding", "Bitrate", "Stereo mode",
                           "Title", "Artist", "Album", "Comment" } },
        { vbr, 2, { "Preset", "Format", "Sample rate", "Channels", "Encoding", "Quality", "Stereo mode",
                    "Title", "Artist", "Album", "Comment" } },
        { mono, 2, { "Preset", "Format", "Sample rate", "Channels", "Encoding", "Bitrate", "Title", "Artist", "Album", "Comment" } },
        { preset (5), 1, { "Preset", "Format", "Sample rate", "Channels", "Encoding", "Bitrate", "Title", "Artist", "Album", "Comment" } },
    };

    for (const auto& c : cases)
    {
        SaveOptions panel (c.format, cdRate, c.sourceChannels, tenSeconds, "Save the file as:");
        SCOPED_TRACE (c.format.label);
        EXPECT_EQ (panel.getShownRows(), c.rows);
        // The 128 is what surrounds the rows: 42 above the first one, then a gap of 2, the
        // estimate's 40, the buttons' 30 and a bottom margin of 14.
        EXPECT_EQ (panel.getHeight(), 128 + 29 * c.rows.size());

        // A visible year field goes with the album row, and nothing else
        // shows without its label.
        EXPECT_EQ (panel.getTagField (Tag::year).isVisible(), c.rows.contains ("Album"));
    }
}

// Loading a preset and reading it back must lose nothing that defines the format, while the open
// choices of rate and channels come back filled in from the source.
TEST (SaveOptions, EveryPresetLoadsAsItselfAndReadsBackTheSame)
{
    const auto& presets = exportPresets();
    for (size_t row = 0; row < presets.size(); ++row)
    {
        SCOPED_TRACE (presets[row].label);
        SaveOptions panel (presets[row], 48000.0, 2, 48000, "Heading");

        // Id 1 is "Custom", so the table's rows start at id 2: row 0 has id 2 and row 10 has id
        // 12.
        EXPECT_EQ (panel.getList (List::preset).getSelectedId(), (int) row + 2);

        const auto format = panel.getFormat();
        EXPECT_EQ (format.kind, presets[row].kind);
        EXPECT_EQ (format.extension, presets[row].extension);
        EXPECT_EQ (format.bits, presets[row].bits);
        EXPECT_EQ (format.kbps, presets[row].kbps);
        EXPECT_EQ (format.vbrQuality, presets[row].vbrQuality);
        EXPECT_EQ (format.sampleRate, 48000.0); // the source's own rate, never 0 here
        EXPECT_EQ (format.channels, 2);
        // The label is written anew from the settings and is not the preset's own name, for
        // example "WAV 16-bit, 48 kHz, stereo" instead of "WAV - 16-bit PCM".
        EXPECT_EQ (format.label, describeExportFormat (format, 48000.0, 2));
    }
}

TEST (SaveOptions, TagsAreTrimmedAndFlacCarriesNone)
{
    auto format = saving_test::withTags (preset (0));
    // Spaces at both ends and a newline, with a space inside the title that has to survive the
    // trimming.
    format.tags.title = "  Morning Show \n";
    SaveOptions panel (format, cdRate, 2, tenSeconds, "Heading");

    auto read = panel.getFormat();
    EXPECT_EQ (read.tags.title, "Morning Show");
    EXPECT_EQ (read.tags.artist, "Ada Presenter");
    EXPECT_EQ (read.tags.album, "Phone-ins");
    EXPECT_EQ (read.tags.year, "2024");
    EXPECT_EQ (read.tags.comment, "Caller from Leeds");

    // Format ids are 1 for WAV, 2 for MP3 and 3 for FLAC. The tag fields keep their text when the
    // format changes, so the artist typed for a WAV goes with the MP3.
    pick (panel, List::format, 2);
    EXPECT_EQ (panel.getFormat().tags.artist, "Ada Presenter");

    pick (panel, List::format, 3);
    // The tags are left out of the format that is handed back, not just hidden on the panel.
    EXPECT_TRUE (panel.getFormat().tags.isEmpty());
    EXPECT_FALSE (panel.getTagField (Tag::title).isVisible());
}

TEST (SaveOptions, YearFieldTakesFourDigitsOnly)
{
    SaveOptions panel (preset (0), cdRate, 2, tenSeconds, "Heading");
    auto& year = panel.getTagField (Tag::year);

    // insertTextAtCaret passes the text through the field's input filter, as typing does. The
    // letters are dropped without using up the length: counting them would leave "202" from the
    // first four characters.
    year.insertTextAtCaret ("20a2b4");
    EXPECT_EQ (year.getText(), "2024");
    // The field is full at four digits, so a fifth is refused and does not push out an earlier
    // one.
    year.insertTextAtCaret ("5");
    EXPECT_EQ (year.getText(), "2024");
}

// MPEG audio layer III goes no higher than 48 kHz, so the panel accepts a higher choice but names
// the rate that will really be written, in the estimate as well as in the notice.
TEST (SaveOptions, Mp3AboveTheMpegRatesSaysWhatItBecomes)
{
    SaveOptions panel (preset (3), cdRate, 2, tenSeconds, "Heading");
    pick (panel, List::sampleRate, idOfText (panel.getList (List::sampleRate), "96 kHz"));

    const auto text = panel.getEstimateText();
    EXPECT_TRUE (text.contains ("\nMP3 can't be saved at 96 kHz: it will be 48 kHz.")) << text;
    // The output does differ from the 44.1 kHz source here, but the notice about the rate takes
    // the place of the converted copy line.
    EXPECT_FALSE (text.contains ("converted copy")) << text;
    EXPECT_TRUE (text.startsWith ("Saves as MP3 320 kbps CBR, 48 kHz, stereo, about ")) << text;

    // A source at 96 kHz saved "as the source" meets the same rule.
    SaveOptions highRate (preset (5), 96000.0, 2, 96000, "Heading");
    EXPECT_TRUE (highRate.getEstimateText().contains ("MP3 can't be saved at 96 kHz: it will be 48 kHz."));
}

TEST (SaveOptions, ConvertedCopyLineAppearsForMonoOrAnotherRate)
{
    SaveOptions panel (preset (0, true), cdRate, 2, tenSeconds, "Heading");
    EXPECT_FALSE (panel.getEstimateText().contains ("converted copy"));

    // Channel ids are 1 for the source's own, 2 for mono and 3 for stereo.
    pick (panel, List::channels, 2);
    EXPECT_TRUE (panel.getEstimateText().endsWith ("\nA converted copy: the file you're editing stays as it is."));
    EXPECT_TRUE (panel.getEstimateText().contains ("mono"));

    // Back to the source's channels first, so that the rate alone has to bring the converted copy
    // line back.
    pick (panel, List::channels, 1);
    pick (panel, List::sampleRate, idOfText (panel.getList (List::sampleRate), "22.05 kHz"));
    EXPECT_TRUE (panel.getEstimateText().contains ("22.05 kHz"));
    EXPECT_TRUE (panel.getEstimateText().contains ("converted copy"));
}

TEST (SaveOptions, SwitchingToFlacKeepsTheNearestBitDepth)
{
    struct Case { int wavBits; int flacBits; };
    // FLAC is offered at 16 and 24 bits, so 32 comes down to 24 and 8 goes up to 16. The last two
    // cases check that a depth FLAC does have is left alone.
    for (auto c : { Case { 32, 24 }, Case { 8, 16 }, Case { 24, 24 }, Case { 16, 16 } })
    {
        auto format = preset (0);
        format.bits = c.wavBits;
        SaveOptions panel (format, cdRate, 2, tenSeconds, "Heading");
        // The ids in this list are the bit depths themselves.
        EXPECT_EQ (panel.getList (List::bitDepth).getSelectedId(), c.wavBits);

        pick (panel, List::format, 3);
        EXPECT_EQ (panel.getList (List::bitDepth).getSelectedId(), c.flacBits) << c.wavBits;
        EXPECT_EQ (itemTexts (panel.getList (List::bitDepth)), juce::StringArray ({ "16-bit", "24-bit" }));
        EXPECT_EQ (panel.getFormat().bits, c.flacBits);
    }
}

// The MPEG version follows from the output rate and decides which bitrates exist. A bitrate that
// the new list lacks has to be replaced by one it has, or the panel would hand back a format that
// can't be encoded.
TEST (SaveOptions, BitrateListFollowsTheOutputRate)
{
    SaveOptions panel (preset (5), cdRate, 2, tenSeconds, "Heading");
    EXPECT_EQ (panel.getList (List::bitrate).getSelectedId(), 192);
    // The 14 bitrates of MPEG-1 layer III, from 32 to 320 kbps. The ids are the bitrates in kbps.
    EXPECT_EQ (panel.getList (List::bitrate).getNumItems(), 14);

    pick (panel, List::sampleRate, idOfText (panel.getList (List::sampleRate), "22.05 kHz"));
    auto& bitrates = panel.getList (List::bitrate);
    EXPECT_EQ (itemTexts (bitrates).joinIntoString (","),
               "8 kbps,16 kbps,24 kbps,32 kbps,40 kbps,48 kbps,56 kbps,64 kbps,80 kbps,96 kbps,112 kbps,128 kbps,144 kbps,160 kbps");
    // 192 is not in the list for 22.05 kHz, so the selection drops to its highest entry, 160.
    EXPECT_EQ (bitrates.getSelectedId(), 160);
    EXPECT_EQ (panel.getFormat().kbps, 160);

    // At 8 kHz (MPEG-2.5) 64 kbps is the most; 48 kHz offers 320 again.
    pick (panel, List::sampleRate, idOfText (panel.getList (List::sampleRate), "8 kHz"));
    EXPECT_EQ (bitrates.getSelectedId(), 64);
    pick (panel, List::sampleRate, idOfText (panel.getList (List::sampleRate), "48 kHz"));
    EXPECT_EQ (bitrates.getNumItems(), 14);
    // The earlier 192 is not remembered: 64 exists at 48 kHz too, so the selection stays where the
    // 8 kHz list left it.
    EXPECT_EQ (bitrates.getSelectedId(), 64);
}

TEST (SaveOptions, QualityAndEncodingAndStereoMode)
{
    SaveOptions panel (preset (8), cdRate, 2, tenSeconds, "Heading");
    EXPECT_EQ (panel.getList (List::encoding).getSelectedId(), 2);
    EXPECT_EQ (panel.getList (List::quality).getText(), "V2 - about 190 kbps");

    // Quality ids are one above the VBR quality, because a ComboBox item can't have id 0: V0 is id
    // 1 and id 10 is V9.
    pick (panel, List::quality, 10);
    pick (panel, List::stereoMode, 2);
    auto format = panel.getFormat();
    // A bitrate of 0 marks the format as VBR; the quality then decides the size.
    EXPECT_EQ (format.kbps, 0);
    EXPECT_EQ (format.vbrQuality, 9);
    EXPECT_FALSE (format.jointStereo);
    EXPECT_EQ (format.label, "MP3 VBR V9, 44.1 kHz, stereo (not joint)");

    pick (panel, List::encoding, 1);
    // The VBR preset brought no bitrate with it, so constant bitrate starts at 192 kbps.
    EXPECT_EQ (panel.getFormat().kbps, 192);
    EXPECT_TRUE (panel.getShownRows().contains ("Bitrate"));
    EXPECT_FALSE (panel.getShownRows().contains ("Quality"));

    SaveOptions flac (preset (9), cdRate, 2, tenSeconds, "Heading");
    pick (flac, List::compression, 8);
    EXPECT_EQ (flac.getFormat().flacLevel, 8);
    EXPECT_EQ (flac.getList (List::compression).getText(), "8 - smallest");
}

TEST (SaveOptions, AnyChangeAfterAPresetShowsCustom)
{
    SaveOptions panel (preset (0, true), cdRate, 2, tenSeconds, "Heading");

    pick (panel, List::preset, 12); // FLAC - 24-bit
    EXPECT_EQ (panel.getFormat().kind, ExportKind::flac);
    EXPECT_EQ (panel.getFormat().bits, 24);
    // Loading a preset fills the other lists too, and that must not count as the user's change, or
    // the preset would turn into "Custom" at once.
    EXPECT_EQ (panel.getList (List::preset).getSelectedId(), 12);

    // Choosing the same compression level again still counts as a change.
    pick (panel, List::compression, 1);
    pick (panel, List::compression, 5);
    EXPECT_EQ (panel.getList (List::preset).getSelectedId(), 1);
    EXPECT_EQ (panel.getList (List::preset).getText(), "Custom");

    // A preset of 16 bits or fewer comes with dither, and empties the tags.
    panel.getTagField (Tag::title).setText ("Kept?");
    pick (panel, List::preset, 2);
    EXPECT_TRUE (panel.getDitherBox().getToggleState());
    EXPECT_EQ (panel.getTagField (Tag::title).getText(), "");

    // The box counts like the lists: turning the dither off moves the preset from id 2 to
    // "Custom".
    panel.getDitherBox().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (panel.getList (List::preset).getSelectedId(), 1);
    EXPECT_FALSE (panel.getFormat().dither);

    // Loading only ever fires no change: nothing arrives later either.
    pumpMessages();
    EXPECT_EQ (panel.getList (List::preset).getSelectedId(), 1);
}

TEST (SaveOptions, MonoSourceNamesItselfAndHidesStereoModeUntilStereoIsChosen)
{
    SaveOptions panel (preset (5), 22050.0, 1, 22050, "Heading");
    // The first item stands for "as the source" and spells out what that is for this file.
    EXPECT_EQ (panel.getList (List::channels).getItemText (0), "Same as source (mono)");
    EXPECT_EQ (panel.getList (List::sampleRate).getItemText (0), "Same as source (22.05 kHz)");
    EXPECT_FALSE (panel.getShownRows().contains ("Stereo mode"));

    // Choosing stereo for a mono source makes the output stereo, so the joint or plain choice has
    // a meaning again.
    pick (panel, List::channels, 3);
    EXPECT_TRUE (panel.getShownRows().contains ("Stereo mode"));
    EXPECT_EQ (panel.getFormat().channels, 2);
}

TEST (SaveOptions, EstimateTextsAtTheEdgesOfTheSizeWording)
{
    // With no frames at all, what remains is the WAV header of 44 bytes.
    SaveOptions empty (preset (0), cdRate, 2, 0, "Heading");
    EXPECT_EQ (empty.getEstimateText(), "Saves as WAV 16-bit, 44.1 kHz, stereo, about 44 bytes.");

    // A 128 kbps MP3 of one second: 16,000 bytes.
    SaveOptions mp3 (preset (6), cdRate, 2, 44100, "Heading");
    // 128,000 bits are 16,000 bytes, and divided by 1024 that is 15.625, shown as 15.6 KB.
    EXPECT_EQ (mp3.getEstimateText(), "Saves as MP3 128 kbps CBR, 44.1 kHz, stereo, about 15.6 KB.");

    // VBR at 8 kHz: no MP3 frame there carries more than 64 kbps, whatever
    // the quality's nominal bitrate. One second: 8,000 bytes.
    auto best = preset (8);
    best.vbrQuality = 0;
    SaveOptions lowRate (best, 8000.0, 1, 8000, "Heading");
    EXPECT_EQ (lowRate.getEstimateText(), "Saves as MP3 VBR V0, 8 kHz, mono, about 7.8 KB.");

    // Two hours of 24-bit stereo at 48 kHz.
    SaveOptions big (preset (1), 48000.0, 2, (juce::int64) 48000 * 7200, "Heading");
    EXPECT_EQ (big.getEstimateText(), "Saves as WAV 24-bit, 48 kHz, stereo, about 1.9 GB.");
}

TEST (SaveOptions, ButtonsHandOverTheFormatOrCancel)
{
    SaveOptions panel (preset (5), cdRate, 2, tenSeconds, "Heading");
    ExportFormat chosen;
    int chooses = 0, cancels = 0;

    // Calling an empty std::function throws, so the panel has to check onChooseFile before it
    // calls it.
    panel.getChooseButton().onClick(); // nothing set: nothing happens
    panel.onChooseFile = [&] (const ExportFormat& f) { chosen = f; ++chooses; };
    panel.onCancel = [&] { ++cancels; };

    pick (panel, List::bitrate, 128);
    panel.getChooseButton().onClick();
    EXPECT_EQ (chooses, 1);
    EXPECT_EQ (chosen.kbps, 128);
    EXPECT_EQ (chosen.label, "MP3 128 kbps CBR, 44.1 kHz, stereo");

    panel.getCancelButton().onClick();
    EXPECT_EQ (cancels, 1);

    // Return chooses the file when nothing focused takes it.
    panel.addToDesktop (0);
    panel.setVisible (true);
    ASSERT_NE (panel.getPeer(), nullptr);
    EXPECT_TRUE (panel.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    // The click may arrive through the message queue, so messages are pumped until the count moves
    // from 1 to 2 or the time is up.
    EXPECT_TRUE (wavelot::test::pumpUntil ([&] { return chooses == 2; }, 3000));
    // The callbacks refer to locals declared after the panel, which are destroyed before it, so
    // the panel leaves the desktop while they still exist.
    panel.removeFromDesktop();
}

// The numbers used here: side margins of 16 leave 448 of the 480 for content, labels take the
// first 110 of that, and rows are 24 high at a pitch of 29, starting at 42.
TEST (SaveOptions, LayoutFillsThePanelExactly)
{
    SaveOptions panel (saving_test::withTags (preset (0, true)), cdRate, 2, tenSeconds, "Save the file as:");
    const int h = panel.getHeight();

    // This name hides the preset() helper for the rest of the test, so the panel has to be built
    // before it.
    auto& preset = panel.getList (List::preset);
    EXPECT_EQ (preset.getBounds(), juce::Rectangle<int> (16 + 110, 42, 448 - 110, 24));

    auto& album = panel.getTagField (Tag::album);
    auto& year = panel.getTagField (Tag::year);
    EXPECT_EQ (year.getRight(), 16 + 448);
    EXPECT_EQ (year.getWidth(), 70);
    EXPECT_EQ (album.getRight(), year.getX() - 6);
    EXPECT_EQ (album.getY(), year.getY());

    // The comment row is the last; the estimate follows it after a 5 + 2 gap.
    auto& comment = panel.getTagField (Tag::comment);
    // The tenth row, so nine pitches below the first: 42 + 261 = 303.
    EXPECT_EQ (comment.getY(), 42 + 29 * 9);

    // The buttons are placed from the right and bottom edges: Cancel at x 364 and the choose
    // button, 8 further left, at x 226.
    EXPECT_EQ (panel.getCancelButton().getBounds(), juce::Rectangle<int> (16 + 448 - 100, h - 14 - 30, 100, 30));
    EXPECT_EQ (panel.getChooseButton().getBounds(), juce::Rectangle<int> (16 + 448 - 100 - 8 - 130, h - 14 - 30, 130, 30));
    // Both sides come to 374: 327 + 5 + 2 + 40 from above and 418 - 14 - 30 from below. A change
    // to one height has to be matched in the panel's total.
    EXPECT_EQ (comment.getBottom() + 5 + 2 + 40, h - 14 - 30);
}

TEST (SaveOptions, FilesOfTheirOwnRatesAndChannelsKeepThem)
{
    // A batch of files gives no source rate or channel count: "Same as each
    // file" hands back 0 and 0, which the writer reads as each file's own.
    auto start = preset (0);
    start.sampleRate = 0.0;
    start.channels = 0;
    SaveOptions panel (start, 0.0, 0, 0, "3 files:");

    EXPECT_EQ (panel.getList (List::sampleRate).getText(), "Same as each file");
    EXPECT_EQ (panel.getList (List::channels).getText(), "Same as each file");
    auto format = panel.getFormat();
    EXPECT_EQ (format.sampleRate, 0.0);
    EXPECT_EQ (format.channels, 0);
    EXPECT_EQ (format.label, "WAV 16-bit, each file's rate, each file's channels");
    // With no source rate or length there is nothing to work a size out from, so the sentence ends
    // without one.
    EXPECT_EQ (panel.getEstimateText(), "Saves as WAV 16-bit, each file's rate, each file's channels.");

    pick (panel, List::sampleRate, idOfText (panel.getList (List::sampleRate), "48 kHz"));
    pick (panel, List::channels, idOfText (panel.getList (List::channels), "Mono (left and right mixed)"));
    format = panel.getFormat();
    EXPECT_EQ (format.sampleRate, 48000.0);
    EXPECT_EQ (format.channels, 1);
    EXPECT_EQ (format.label, "WAV 16-bit, 48 kHz, mono");

    // MP3 offers the bitrates of the common rates, and says nothing of a rate it can't have.
    pick (panel, List::sampleRate, 1);
    pick (panel, List::format, 2);
    EXPECT_TRUE (itemTexts (panel.getList (List::bitrate)).contains ("320 kbps"));
    EXPECT_FALSE (panel.getEstimateText().contains ("can't be saved"));
}
