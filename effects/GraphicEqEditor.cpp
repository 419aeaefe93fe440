/*
 * Shows ten band sliders and reports what the user does through callbacks that the owner sets. The
 * sliders hold the gains: getGains reads them back, and setGains moves them for the preset list,
 * Reset and the starting values. A drag and a call of setGains both end in matchPreset and then
 * notifyChange, so the list already shows the right entry when onChange runs. A callback left
 * empty is skipped.
 */
#include "effects/GraphicEqEditor.h"

#include "fx/GraphicEq.h"
#include "ui/Palette.h"
#include "ui/ReturnKeyButton.h"

#include <cmath>

GraphicEqEditor::GraphicEqEditor (const Gains& initialGains, const juce::String& scopeMessage)
{
    // The children are filled in first, then setGains puts the starting values on the sliders, and
    // setSize comes last because it triggers resized, which places them all.
    scopeLabel.setText (scopeMessage, juce::dontSendNotification);
    scopeLabel.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (scopeLabel);

    presetLabel.setText ("Preset", juce::dontSendNotification);
    presetLabel.setColour (juce::Label::textColourId, Palette::text);
    addAndMakeVisible (presetLabel);

    presetList.addItem ("Custom", 1);
    const auto& presets = fx::eqPresets();
    // An entry's id is its table index plus 2, since 1 is "Custom". A preset without a name is
    // left out but still uses up its id, so id - 2 stays a valid index into the table.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name != nullptr && *presets[i].name != 0)
            presetList.addItem (presets[i].name, (int) i + 2);
    presetList.onChange = [this]
    {
        const int id = presetList.getSelectedId();
        // "Custom" (id 1) fails this test and leaves the sliders where they are.
        if (id >= 2 && (size_t) (id - 2) < fx::eqPresets().size())
            setGains (fx::eqPresets()[(size_t) (id - 2)].gains);
    };
    addAndMakeVisible (presetList);

    const auto& frequencies = fx::eqBandFrequencies();
    for (size_t band = 0; band < bandSliders.size(); ++band)
    {
        auto& slider = bandSliders[band];
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setRange (-15.0, 15.0, 0.5);
        slider.setValue (0.0, juce::dontSendNotification);
        slider.setDoubleClickReturnValue (true, 0.0);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
        slider.setTextValueSuffix (" dB");
        slider.onValueChange = [this]
        {
            if (settingGains)
                return;
            matchPreset();
            notifyChange();
        };
        addAndMakeVisible (slider);

        auto& label = bandLabels[band];
        label.setText (bandLabelText (frequencies[band]), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, Palette::textDim);
        addAndMakeVisible (label);
    }

    // Reset loads the first preset of the table, so the table must not be empty and its first
    // entry decides what Reset gives.
    resetButton.onClick = [this] { setGains (fx::eqPresets().front().gains); };
    addAndMakeVisible (resetButton);

    previewButton.setClickingTogglesState (true);
    previewButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3cc83c));
    previewButton.setTooltip ("Play through the EQ while you adjust it");
    previewButton.onClick = [this]
    {
        if (onPreview)
            onPreview (previewButton.getToggleState());
    };
    addAndMakeVisible (previewButton);

    ReturnKeyButton::attachTo (okButton);
    okButton.onClick = [this]
    {
        if (onOk)
            onOk (getGains());
    };
    addAndMakeVisible (okButton);

    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible (cancelButton);

    // onChange is still empty here, so the owner gets no report of the starting gains.
    setGains (initialGains);
    setSize (640, 380);
}

GraphicEqEditor::~GraphicEqEditor()
{
    // The members still exist while this body runs, so the callback can still read the sliders.
    if (onClosed)
        onClosed();
}

// From 1000 up the text is in rounded thousands: 16000 gives "16k", and 2400 would give "2k".
// Below that, 31.5 lies 0.5 from the nearest whole number and keeps one decimal, while 63 gives
// "63".
juce::String GraphicEqEditor::bandLabelText (float frequency)
{
    if (frequency >= 1000.0f)
        return juce::String (juce::roundToInt (frequency / 1000.0f)) + "k";

    if (std::abs (frequency - std::round (frequency)) > 0.01f)
        return juce::String (frequency, 1);

    return juce::String (juce::roundToInt (frequency));
}

void GraphicEqEditor::setGains (const Gains& gains)
{
    // The sliders move silently and one report follows at the end, so onChange never sees a
    // half-moved set of bands.
    settingGains = true;
    for (size_t band = 0; band < bandSliders.size(); ++band)
        bandSliders[band].setValue (gains[band], juce::dontSendNotification);
    settingGains = false;

    matchPreset();
    notifyChange();
}

GraphicEqEditor::Gains GraphicEqEditor::getGains() const
{
    Gains gains {};
    for (size_t band = 0; band < bandSliders.size(); ++band)
        gains[band] = (float) bandSliders[band].getValue();
    return gains;
}

void GraphicEqEditor::matchPreset()
{
    // The comparison is exact. The sliders snap to steps of 0.5, so a preset matches only if its
    // gains lie on those steps. If two presets are equal, the later one is shown.
    const auto gains = getGains();
    int id = 1;
    const auto& presets = fx::eqPresets();

    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].gains == gains)
            id = (int) i + 2;

    // Sent without notification, or the list's onChange would call setGains again.
    presetList.setSelectedId (id, juce::dontSendNotification);
}

void GraphicEqEditor::notifyChange()
{
    if (onChange)
        onChange (getGains());
}

void GraphicEqEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);

    if (bandArea.getWidth() < 1 || bandArea.getHeight() < 1)
        return;

    // The 0 dB reference line across all bands.
    const auto& first = bandSliders.front();
    // The slider gives the position in its own coordinates, so its top is added. One slider is
    // enough because resized gives them all the same top and height.
    const int y = first.getY() + juce::roundToInt (first.getPositionOfValue (0.0));
    g.setColour (Palette::border);
    g.fillRect (bandArea.getX(), y, bandArea.getWidth(), 1);
}

void GraphicEqEditor::resized()
{
    // Rows are cut from the top and bottom, and the sliders get the rest. At 640 x 380 that is 608
    // x 232, so each band is 60 wide and 8 pixels stay free on the right.
    auto area = getLocalBounds().withTrimmedLeft (16).withTrimmedRight (16).withTrimmedTop (14).withTrimmedBottom (14);

    scopeLabel.setBounds (area.removeFromTop (20));
    area.removeFromTop (6);
    auto presetRow = area.removeFromTop (26);
    presetLabel.setBounds (presetRow.removeFromLeft (60));
    presetList.setBounds (presetRow.removeFromLeft (230));
    presetRow.removeFromLeft (8);
    resetButton.setBounds (presetRow.removeFromLeft (70));
    area.removeFromTop (10);

    auto buttonRow = area.removeFromBottom (30);
    cancelButton.setBounds (buttonRow.removeFromRight (100));
    buttonRow.removeFromRight (8);
    okButton.setBounds (buttonRow.removeFromRight (100));
    previewButton.setBounds (buttonRow.removeFromLeft (100));
    area.removeFromBottom (10);
    auto labelRow = area.removeFromBottom (18);

    bandArea = area;
    const int width = bandArea.getWidth() / 10;
    for (size_t band = 0; band < bandSliders.size(); ++band)
    {
        const int x = bandArea.getX() + (int) band * width;
        bandSliders[band].setBounds (x, bandArea.getY(), width, bandArea.getHeight());
        bandLabels[band].setBounds (x, labelRow.getY(), width, labelRow.getHeight());
    }
}
