/*
 * Turns an ExportFormat into control states and back, and keeps the panel in step with them. The
 * selected list ids, the dither box and the tag texts hold the settings: setFormat writes them,
 * getFormat reads them. A change to a single setting goes through settingChanged to refresh; a
 * preset goes through presetChosen to setFormat, which itself ends in refresh. That last step
 * refills dependent lists, shows and hides rows, rewrites the estimate and sizes the panel. While
 * code fills the controls, the updating flag makes both handlers return at once.
 */
#include "app/SaveOptions.h"

#include "ui/Palette.h"
#include "ui/ReturnKeyButton.h"

#include <cmath>

namespace
{
constexpr int panelWidth = 480;
// The sum of what resized places besides the heading and the rows: margins of 14 + 14, gaps of 6
// and 2, 40 for the estimate and 30 for the buttons make 106. A change to one of those there needs
// the same change here.
constexpr int fixedHeight = 106; // margins, estimate and buttons
constexpr int rowPitch = 29;     // a 24-pixel row and its 5-pixel gap

// Indexed by VBR quality, 0 to 9; the constructor reads exactly ten entries.
const char* const vbrQualityTexts[] = {
    "V0 - best, about 245 kbps", "V1 - about 225 kbps", "V2 - about 190 kbps", "V3 - about 175 kbps",
    "V4 - about 165 kbps",       "V5 - about 130 kbps", "V6 - about 115 kbps", "V7 - about 100 kbps",
    "V8 - about 85 kbps",        "V9 - smallest, about 65 kbps"
};

/** The heading's height: one 22-pixel line, and more where a long message
    (Export Between Cues names its file count and what comes next) wraps
    instead of being cut. */
int headingHeightFor (const juce::Label& heading)
{
    const auto font = heading.getFont();
    const auto border = heading.getBorderSize();
    // The width the heading will get: the panel less its two 16-pixel side margins and the label's
    // own border. It comes from panelWidth because the panel has no size yet when the constructor
    // measures.
    const float width = (float) (panelWidth - 32 - border.getLeftAndRight());

    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, heading.getText(), 0.0f, 0.0f, width, juce::Justification::topLeft);
    int lines = 0;
    float lastBaseline = -1.0f;
    // Counts lines by their baselines: a glyph sitting more than half a pixel below the last
    // counted baseline starts a new line, so glyphs on one line count once.
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph (i).getBaselineY() > lastBaseline + 0.5f)
        {
            lastBaseline = glyphs.getGlyph (i).getBaselineY();
            ++lines;
        }

    // The first line is covered by the 22 pixels and further lines add the font's height, rounded
    // up: with a font 15 pixels high, three lines give 22 + 2 * 15 = 52. An empty heading has no
    // glyphs and still gets 22.
    return 22 + std::max (0, lines - 1) * (int) std::ceil (font.getHeight());
}

int kindOfListId (int formatId)
{
    // These ids must match the ones the constructor gives formatList. Any other id, such as the 0
    // of an empty selection, counts as WAV.
    return formatId == 2 ? ExportKind::mp3 : formatId == 3 ? ExportKind::flac : ExportKind::wav;
}
} // namespace

/** The format's line when the sources vary: the rate and channels that
    follow each file say so instead of naming a value. */
juce::String SaveOptions::describeForEachFile (const ExportFormat& format)
{
    const double rate = format.sampleRate > 0.0 ? format.sampleRate : 48000.0;
    const int channels = format.channels > 0 ? format.channels : 2;
    auto parts = juce::StringArray::fromTokens (describeExportFormat (format, rate, channels), ",", {});
    parts.trim();
    // Relies on the description being a comma-separated line with the rate second and the channels
    // third. A shorter line is returned without replacements, and a change to that wording has to
    // be matched here.
    if (parts.size() >= 3)
    {
        if (format.sampleRate <= 0.0)
            parts.set (1, "each file's rate");
        if (format.channels <= 0)
            parts.set (2, "each file's channels");
    }
    return parts.joinIntoString (", ");
}

const std::vector<int>& SaveOptions::offeredRates()
{
    // A rate's position plus 2 is its item id in rateList, which selectedRate and setFormat both
    // count on. For example, 44100 is at index 7 and has id 9.
    static const std::vector<int> rates { 8000, 11025, 12000, 16000, 22050, 24000, 32000,
                                          44100, 48000, 88200, 96000, 176400, 192000 };
    return rates;
}

// The members are initialised in the order the class declares them, so sourcesVary has to stay
// declared ahead of the three that read it. One unknown value is enough to make both rate and
// channels 0, and a source of more than two channels is treated as stereo.
SaveOptions::SaveOptions (const ExportFormat& initialFormat, double rate, int channelCount,
                          juce::int64 length, const juce::String& headingText)
    : sourcesVary (rate <= 0.0 || channelCount <= 0),
      sourceRate (sourcesVary ? 0.0 : rate),
      sourceChannels (sourcesVary ? 0 : juce::jlimit (1, 2, channelCount)),
      sourceLength (length)
{
    heading.setText (headingText, juce::dontSendNotification);
    // Must follow setText, since it measures the text the label holds.
    headingHeight = headingHeightFor (heading);
    addAndMakeVisible (heading);

    // Id 1 is the entry for no preset and the presets start at 2. Ids can't start at 0, which a
    // ComboBox uses for nothing selected. The order of the addList and addRow calls from here on
    // is the order of the rows on the panel.
    presetList.addItem ("Custom", 1);
    const auto& presets = exportPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        presetList.addItem (presets[i].label, (int) i + 2);
    addList (presetList, "Preset");

    formatList.addItem ("WAV", 1);
    formatList.addItem ("MP3", 2);
    formatList.addItem ("FLAC", 3);
    addList (formatList, "Format");

    rateList.addItem (sourcesVary ? juce::String ("Same as each file") : "Same as source (" + kiloHertzText (sourceRate) + ")", 1);
    for (size_t i = 0; i < offeredRates().size(); ++i)
        rateList.addItem (kiloHertzText (offeredRates()[i]), (int) i + 2);
    addList (rateList, "Sample rate");

    channelsList.addItem (sourcesVary ? juce::String ("Same as each file")
                                      : juce::String ("Same as source (") + (sourceChannels == 1 ? "mono" : "stereo") + ")", 1);
    channelsList.addItem ("Mono (left and right mixed)", 2);
    channelsList.addItem ("Stereo", 3);
    addList (channelsList, "Channels");

    // Added without items: fillBitDepths supplies them once setFormat below has set the kind. The
    // bitrate list is filled the same way by fillBitrates.
    addList (bitDepthList, "Bit depth");

    // The item id is the compression level itself, so getFormat can read it back without a table.
    for (int level = 1; level <= 8; ++level)
        compressionList.addItem (juce::String (level) + (level == 1 ? " - fastest" : level == 5 ? " - default"
                                                         : level == 8 ? " - smallest" : ""), level);
    addList (compressionList, "Compression");

    encodingList.addItem ("Constant bitrate (CBR)", 1);
    encodingList.addItem ("Variable bitrate (VBR)", 2);
    addList (encodingList, "Encoding");

    addList (bitrateList, "Bitrate");

    // Ids are the quality plus 1, because quality 0 would otherwise collide with the id for
    // nothing selected.
    for (int q = 0; q < 10; ++q)
        qualityList.addItem (vbrQualityTexts[q], q + 1);
    addList (qualityList, "Quality");

    stereoModeList.addItem ("Joint stereo (recommended)", 1);
    stereoModeList.addItem ("Stereo", 2);
    addList (stereoModeList, "Stereo mode");

    ditherBox.onClick = [this] { settingChanged(); };
    addChildComponent (ditherBox);
    // The row has no label, so code that walks the rows has to check for null.
    rows.push_back ({ nullptr, &ditherBox });

    addRow ("Title", titleField);
    addRow ("Artist", artistField);
    addRow ("Album", albumField);
    yearField.setInputRestrictions (4, "0123456789");
    // Not in rows, so it adds nothing to the height; refresh shows and hides it by itself and
    // resized places it beside the album.
    addChildComponent (yearField); // shares the album row
    addRow ("Comment", commentField);

    // Return typed in a tag field goes on to the panel's Return button.
    for (auto* field : { &titleField, &artistField, &albumField, &yearField, &commentField })
        field->setEscapeAndReturnKeysConsumed (false);

    estimate.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (estimate);

    // Return chooses the file, also from a closed drop-down list (an
    // Escape that closes an open list never does).
    ReturnKeyButton::attachTo (chooseButton);
    chooseButton.onClick = [this]
    {
        if (onChooseFile)
            onChooseFile (getFormat());
    };
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible (chooseButton);
    addAndMakeVisible (cancelButton);

    applyColours();
    // Comes last because it ends in refresh, which needs the rows and lists in place and gives the
    // panel its first size.
    setFormat (initialFormat);
}

SaveOptions::~SaveOptions() = default;

void SaveOptions::addList (juce::ComboBox& list, const juce::String& rowLabel)
{
    // The preset list needs its own handler: settingChanged would put it back to "Custom" the
    // moment a preset was picked.
    if (&list == &presetList)
        list.onChange = [this] { presetChosen(); };
    else
        list.onChange = [this] { settingChanged(); };

    addRow (rowLabel, list);
}

void SaveOptions::addRow (const juce::String& rowLabel, juce::Component& control)
{
    // Label and control start hidden; refresh decides which rows show. The row owns its label,
    // while the control is a member of the panel and only pointed to.
    auto label = std::make_unique<juce::Label> (juce::String(), rowLabel);
    addChildComponent (*label);
    addChildComponent (control);
    rows.push_back ({ std::move (label), &control });
}

void SaveOptions::applyColours()
{
    heading.setColour (juce::Label::textColourId, Palette::text);
    for (auto& row : rows)
        if (row.label != nullptr)
            row.label->setColour (juce::Label::textColourId, Palette::text);

    // The placeholder's colour is stored along with its text, so both are set again whenever the
    // colours change.
    for (auto* field : { &titleField, &artistField, &albumField, &commentField })
        field->setTextToShowWhenEmpty ("optional", Palette::textDim);
    yearField.setTextToShowWhenEmpty ("year", Palette::textDim);

    estimate.setColour (juce::Label::textColourId, Palette::textDim);
}

void SaveOptions::lookAndFeelChanged()
{
    applyColours();
    repaint();
}

juce::ComboBox& SaveOptions::getList (List which) noexcept
{
    switch (which)
    {
        case List::preset:      return presetList;
        case List::format:      return formatList;
        case List::sampleRate:  return rateList;
        case List::channels:    return channelsList;
        case List::bitDepth:    return bitDepthList;
        case List::compression: return compressionList;
        case List::encoding:    return encodingList;
        case List::bitrate:     return bitrateList;
        case List::quality:     return qualityList;
        case List::stereoMode:  break;
    }
    return stereoModeList;
}

juce::TextEditor& SaveOptions::getTagField (Tag which) noexcept
{
    switch (which)
    {
        case Tag::title:   return titleField;
        case Tag::artist:  return artistField;
        case Tag::album:   return albumField;
        case Tag::year:    return yearField;
        case Tag::comment: break;
    }
    return commentField;
}

juce::String SaveOptions::getEstimateText() const
{
    return estimate.getText();
}

juce::StringArray SaveOptions::getShownRows() const
{
    juce::StringArray shown;
    // Reads each control's own visible flag, so the answer holds even when the panel itself isn't
    // on screen.
    for (auto& row : rows)
        if (row.control->isVisible())
            shown.add (row.label != nullptr ? row.label->getText() : juce::String());
    return shown;
}

//==============================================================================
int SaveOptions::selectedKind() const
{
    return kindOfListId (formatList.getSelectedId());
}

double SaveOptions::selectedRate() const
{
    const int id = rateList.getSelectedId();
    const auto& rates = offeredRates();
    // Id 1, "same as source", falls through to the source's rate, which is 0 when the sources
    // vary. Id 2 gives rates[0], 8000 Hz.
    if (id >= 2 && id - 2 < (int) rates.size())
        return rates[(size_t) id - 2];
    return sourceRate;
}

ExportFormat SaveOptions::getFormat() const
{
    ExportFormat format;

    format.kind = selectedKind();
    format.extension = format.kind == ExportKind::mp3 ? "mp3" : format.kind == ExportKind::flac ? "flac" : "wav";

    format.sampleRate = selectedRate();

    const int channelsId = channelsList.getSelectedId();
    // "Same as source" hands over the source's count, which is 0 when the sources vary.
    format.channels = channelsId == 2 ? 1 : channelsId == 3 ? 2 : sourceChannels;

    // The item ids are the bit depths and bitrates themselves. MP3 reports a fixed 16 bits, and a
    // kbps of 0 on an MP3 means variable bitrate, which setFormat reads back the same way.
    format.bits = format.kind == ExportKind::mp3 ? 16 : std::max (8, bitDepthList.getSelectedId());
    format.kbps = format.kind == ExportKind::mp3 && encodingList.getSelectedId() == 1
                      ? std::max (8, bitrateList.getSelectedId())
                      : 0;
    format.vbrQuality = juce::jlimit (0, 9, qualityList.getSelectedId() - 1);
    format.jointStereo = stereoModeList.getSelectedId() != 2;
    format.flacLevel = juce::jlimit (1, 8, compressionList.getSelectedId());
    // The box keeps its tick while it is hidden, so the tick counts only for a kind and depth that
    // show the box.
    format.dither = ditherBox.getToggleState() && format.kind != ExportKind::mp3 && format.bits <= 16;

    // FLAC hides the tag fields, so text left in them is not handed over. It stays in the fields
    // and counts again after a switch back to WAV or MP3.
    if (format.kind != ExportKind::flac)
    {
        format.tags.title = titleField.getText().trim();
        format.tags.artist = artistField.getText().trim();
        format.tags.album = albumField.getText().trim();
        format.tags.year = yearField.getText().trim();
        format.tags.comment = commentField.getText().trim();
    }

    // Made last, since the description is drawn from the fields filled in above.
    format.label = sourcesVary ? describeForEachFile (format) : describeExportFormat (format, sourceRate, sourceChannels);
    return format;
}

void SaveOptions::setFormat (const ExportFormat& format)
{
    updating = true;

    // The kind must be selected before fillBitDepths, and the rate before fillBitrates, because
    // those two read them from the lists.
    formatList.setSelectedId (format.kind == ExportKind::mp3 ? 2 : format.kind == ExportKind::flac ? 3 : 1,
                              juce::dontSendNotification);

    // Rates within half a hertz count as equal. With a 44100 source, 44100 or 0 gives id 1 and
    // 48000, at index 8, gives id 10. A rate that is not offered also ends at id 1.
    int rateId = 1;
    if (format.sampleRate > 0.0 && std::abs (format.sampleRate - sourceRate) >= 0.5)
    {
        const auto& rates = offeredRates();
        for (size_t i = 0; i < rates.size(); ++i)
            if (std::abs (format.sampleRate - rates[i]) < 0.5)
                rateId = (int) i + 2;
    }
    rateList.setSelectedId (rateId, juce::dontSendNotification);

    // A count equal to the source's shows as "same as source": 2 on a stereo source is id 1, but
    // on a mono source it is id 3.
    const int channelsId = format.channels == 0 || format.channels == sourceChannels ? 1
                         : format.channels == 1 ? 2 : 3;
    channelsList.setSelectedId (channelsId, juce::dontSendNotification);

    fillBitDepths (format.bits);
    compressionList.setSelectedId (juce::jlimit (1, 8, format.flacLevel), juce::dontSendNotification);
    encodingList.setSelectedId (format.kind == ExportKind::mp3 && format.kbps < 1 ? 2 : 1, juce::dontSendNotification);
    // A format without a constant bitrate still preselects one near 192, ready for when the user
    // switches to CBR.
    fillBitrates (format.kbps > 0 ? format.kbps : 192);
    qualityList.setSelectedId (juce::jlimit (0, 9, format.vbrQuality) + 1, juce::dontSendNotification);
    stereoModeList.setSelectedId (format.jointStereo ? 1 : 2, juce::dontSendNotification);
    ditherBox.setToggleState (format.dither, juce::dontSendNotification);

    titleField.setText (format.tags.title, false);
    artistField.setText (format.tags.artist, false);
    albumField.setText (format.tags.album, false);
    yearField.setText (format.tags.year, false);
    commentField.setText (format.tags.comment, false);

    // A preset shows only when the rate and channels follow the source. The
    // VBR quality tells MP3 rows apart; for WAV and FLAC it means nothing.
    int presetId = 1;
    if (rateId == 1 && channelsId == 1)
    {
        const auto& presets = exportPresets();
        // The loop stops at the first match, so of two presets with equal settings the earlier one
        // shows.
        for (size_t i = 0; i < presets.size() && presetId == 1; ++i)
        {
            const auto& p = presets[i];
            if (p.kind == format.kind && p.bits == format.bits && p.kbps == format.kbps
                && (format.kind != ExportKind::mp3 || format.kbps != 0 || p.vbrQuality == format.vbrQuality))
                presetId = (int) i + 2;
        }
    }
    presetList.setSelectedId (presetId, juce::dontSendNotification);

    updating = false;
    refresh();
}

void SaveOptions::fillBitDepths (int wantedBits)
{
    bitDepthList.clear (juce::dontSendNotification);

    if (selectedKind() == ExportKind::wav)
    {
        bitDepthList.addItem ("8-bit", 8);
        bitDepthList.addItem ("16-bit", 16);
        bitDepthList.addItem ("24-bit", 24);
        bitDepthList.addItem ("32-bit float", 32);
    }
    else
    {
        // FLAC has no 8-bit or float entry here, so a WAV choice of 32 becomes 24 and 8 becomes
        // 16. Switching back to WAV keeps the changed depth.
        wantedBits = juce::jlimit (16, 24, wantedBits);
        bitDepthList.addItem ("16-bit", 16);
        bitDepthList.addItem ("24-bit", 24);
    }

    // A depth between the entries falls back to 16: 20 passes the limits above but is not in the
    // list.
    bitDepthList.setSelectedId (bitDepthList.indexOfItemId (wantedBits) >= 0 ? wantedBits : 16,
                                juce::dontSendNotification);
}

void SaveOptions::fillBitrates (int wantedKbps)
{
    bitrateList.clear (juce::dontSendNotification);

    // Files of their own rates: the choices of the common rates.
    const auto rate = selectedRate() > 0.0 ? selectedRate() : 44100.0;
    // The choices belong to the rate the MP3 will really have, so the selected rate is snapped
    // first.
    const auto choices = mp3BitrateChoices (snapMp3SampleRate (rate));
    int best = 0;
    for (int kbps : choices)
    {
        bitrateList.addItem (juce::String (kbps) + " kbps", kbps);
        if (best == 0 || std::abs (kbps - wantedKbps) < std::abs (best - wantedKbps)) // a tie keeps the lower
            best = kbps;
    }

    // Picks the nearest bitrate on offer: if the list ends at 160, a wanted 320 becomes 160, and a
    // later return to a higher rate starts from that 160.
    bitrateList.setSelectedId (best, juce::dontSendNotification);
}

void SaveOptions::refresh()
{
    const int kind = selectedKind();

    updating = true;
    // Refilled only when the kind changed. The selected id is read as the argument before
    // fillBitDepths clears the list, so the old choice carries over where the new kind offers it.
    if (kind != lastRefreshKind)
        fillBitDepths (bitDepthList.getSelectedId());
    if (kind == ExportKind::mp3)
        fillBitrates (bitrateList.getSelectedId()); // the list follows the output rate
    lastRefreshKind = kind;
    updating = false;

    // Read after the refills, so that the rows and the estimate below follow the new selections.
    const auto format = getFormat();
    const bool mp3 = kind == ExportKind::mp3;
    const bool cbr = encodingList.getSelectedId() == 1;

    for (auto* always : { &presetList, &formatList, &rateList, &channelsList })
        always->setVisible (true);
    bitDepthList.setVisible (! mp3);
    compressionList.setVisible (kind == ExportKind::flac);
    encodingList.setVisible (mp3);
    bitrateList.setVisible (mp3 && cbr);
    qualityList.setVisible (mp3 && ! cbr);
    stereoModeList.setVisible (mp3 && format.outputChannels (sourceChannels) == 2);
    ditherBox.setVisible (! mp3 && format.bits <= 16);
    for (auto* field : { &titleField, &artistField, &albumField, &yearField, &commentField })
        field->setVisible (kind != ExportKind::flac);

    int shown = 0;
    for (auto& row : rows)
    {
        const bool visible = row.control->isVisible();
        if (row.label != nullptr)
            row.label->setVisible (visible);
        // Counts rows for the height: 16-bit WAV shows ten, so with a one-line heading the panel
        // is 106 + 22 + 290 = 418 pixels high; 24-bit FLAC shows six and comes to 302.
        shown += visible ? 1 : 0;
    }

    const auto size = estimateExportSize (format, sourceRate, sourceChannels, sourceLength);
    // With varying sources there is no single length and rate to measure, so the line leaves the
    // size out.
    auto text = sourcesVary ? "Saves as " + format.label + "."
                            : "Saves as " + format.label + ", about " + juce::File::descriptionOfSizeInBytes (size) + ".";

    const double rate = selectedRate();
    const int snapped = snapMp3SampleRate (rate);
    // A rate of 0, meaning each file's own, can't be judged here and brings no note. Only one note
    // appears, and the MP3 rate takes precedence over the converted copy.
    if (mp3 && rate > 0.0 && std::abs (rate - snapped) >= 0.5)
        text << "\nMP3 can't be saved at " << kiloHertzText (rate) << ": it will be " << kiloHertzText (snapped) << ".";
    else if (! sourcesVary && format.needsConversion (sourceRate, sourceChannels))
        text << "\nA converted copy: the file you're editing stays as it is.";

    estimate.setText (text, juce::dontSendNotification);

    setSize (panelWidth, fixedHeight + headingHeight + rowPitch * shown);
    // setSize lays out only when the size changes. Going from CBR to VBR swaps the bitrate row for
    // the quality row at the same height, so without this call the new row would keep old bounds.
    resized();
}

//==============================================================================
void SaveOptions::presetChosen()
{
    if (updating)
        return;

    const int id = presetList.getSelectedId();
    const auto& presets = exportPresets();
    // "Custom" is a state rather than a set of values, so choosing it leaves the controls as they
    // are.
    if (id <= 1 || id - 2 >= (int) presets.size())
        return;

    auto format = presets[(size_t) id - 2];
    // Dither follows the preset's depth: on for WAV or FLAC up to 16 bits, off for greater depths
    // and for MP3.
    format.dither = format.kind != ExportKind::mp3 && format.bits <= 16;
    setFormat (format);
}

void SaveOptions::settingChanged()
{
    if (updating)
        return;

    // A change by hand shows "Custom" even if the settings happen to equal a preset; only
    // setFormat looks for a match.
    presetList.setSelectedId (1, juce::dontSendNotification);
    refresh();
}

//==============================================================================
void SaveOptions::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);
}

void SaveOptions::resized()
{
    const int w = std::max (0, getWidth() - 32);
    // The 28 is the 14-pixel margin at top and bottom. The limits here and below keep sizes from
    // going negative when the panel is smaller than it asked for.
    const int h = std::max (0, getHeight() - 28);
    juce::Rectangle<int> area (16, 14, w, h);

    auto gap = [&area] (int pixels) { area.removeFromTop (std::min (area.getHeight(), pixels)); };

    heading.setBounds (area.removeFromTop (std::min (area.getHeight(), headingHeight)));
    gap (6);

    for (auto& row : rows)
    {
        if (! row.control->isVisible())
            continue;

        auto line = area.removeFromTop (std::min (area.getHeight(), 24));
        // Taken off the line even without a label, so the dither box lines up with the other
        // controls.
        auto labelArea = line.removeFromLeft (std::min (w, 110));
        if (row.label != nullptr)
            row.label->setBounds (labelArea);

        // At the full width of 480 the control part is 448 - 110 = 338 pixels; the year takes 70
        // and the gap 6, which leaves 262 for the album.
        if (row.control == &albumField)
        {
            yearField.setBounds (line.removeFromRight (std::min (line.getWidth(), 70)));
            line.removeFromRight (std::min (line.getWidth(), 6));
        }
        row.control->setBounds (line);
        gap (5);
    }

    gap (2);
    estimate.setBounds (area.removeFromTop (std::min (area.getHeight(), 40)));

    const int buttonHeight = std::min (area.getHeight(), 30);
    // Placed from the bottom edge rather than after the estimate. At the height refresh sets,
    // exactly 30 pixels are left there, so the two meet without overlapping.
    juce::Rectangle<int> buttons (16, 14 + h - buttonHeight, w, buttonHeight);
    cancelButton.setBounds (buttons.removeFromRight (std::min (w, 100)));
    buttons.removeFromRight (std::min (buttons.getWidth(), 8));
    chooseButton.setBounds (buttons.removeFromRight (std::min (buttons.getWidth(), 130)));
}
