#pragma once

#include "document/ExportFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The panel in which the user chooses how a file is saved before choosing
    where: a preset or the single settings (format, rate, channels, bit depth,
    FLAC compression, MP3 encoding, bitrate or quality, stereo mode, dither)
    and the tag texts, with a live line telling the result and its rough size.

    The format is never stored here: getFormat reads it from the controls.
    The panel sizes itself (480 wide, taller with every row shown); its owner
    sizes the dialog from it. Message thread only.
*/
class SaveOptions : public juce::Component
{
public:
    /** The drop-down lists, in row order. */
    enum class List
    {
        preset, format, sampleRate, channels, bitDepth, compression, encoding, bitrate, quality, stereoMode
    };

    /** The tag fields, in row order. */
    enum class Tag
    {
        title, artist, album, year, comment
    };

    /** A source rate or channel count of 0 means the sources vary (a batch
        of files): "Same as each file" then gives rate 0 and channels 0,
        which the writer reads as each file's own. */
    SaveOptions (const ExportFormat& initialFormat, double sourceRate, int sourceChannels,
                 juce::int64 sourceLength, const juce::String& headingText);
    ~SaveOptions() override;

    /** The format the controls describe; its label is describeExportFormat's line. */
    ExportFormat getFormat() const;

    /** Loads a format into the controls. */
    void setFormat (const ExportFormat& format);

    /** "Choose File..." hands over getFormat(); nothing happens when unset. */
    std::function<void (const ExportFormat&)> onChooseFile;

    /** "Cancel". */
    std::function<void()> onCancel;

    /** The rates offered besides the source's own, in Hz. */
    static const std::vector<int>& offeredRates();

    //==========================================================================
    // What the panel shows, for its owner's tests and pictures.
    juce::ComboBox& getList (List which) noexcept;
    juce::ToggleButton& getDitherBox() noexcept      { return ditherBox; }
    juce::TextEditor& getTagField (Tag which) noexcept;
    juce::TextButton& getChooseButton() noexcept     { return chooseButton; }
    juce::TextButton& getCancelButton() noexcept     { return cancelButton; }
    juce::String getEstimateText() const;

    /** The labels of the rows whose control is shown ("" for the dither box). */
    juce::StringArray getShownRows() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    struct Row
    {
        std::unique_ptr<juce::Label> label; // none for the dither box
        juce::Component* control = nullptr;
    };

    void addList (juce::ComboBox& list, const juce::String& rowLabel);
    void addRow (const juce::String& rowLabel, juce::Component& control);
    void applyColours();

    static juce::String describeForEachFile (const ExportFormat& format);
    int selectedKind() const;
    double selectedRate() const;
    void fillBitDepths (int wantedBits);
    void fillBitrates (int wantedKbps);
    void refresh();

    void presetChosen();
    void settingChanged();

    const bool sourcesVary;
    const double sourceRate;
    const int sourceChannels;
    const juce::int64 sourceLength;

    bool updating = false;
    int lastRefreshKind = ExportKind::wav;

    juce::Label heading;
    int headingHeight = 22;     // its text is set once, so its wrapped height is measured once
    juce::ComboBox presetList, formatList, rateList, channelsList, bitDepthList, compressionList,
                   encodingList, bitrateList, qualityList, stereoModeList;
    juce::ToggleButton ditherBox { "Dither (recommended when saving 16-bit or 8-bit)" };
    juce::TextEditor titleField, artistField, albumField, yearField, commentField;
    juce::Label estimate;
    juce::TextButton chooseButton { "Choose File..." }, cancelButton { "Cancel" };

    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveOptions)
};
