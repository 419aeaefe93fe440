#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The content of the "Graphic Equalizer" window: ten band sliders from
    -15 to +15 dB, a preset list, Reset, a Preview toggle, OK and Cancel.
    It only reports: the owner (EffectCommands) sets the callbacks and does
    the previewing and the applying. */
class GraphicEqEditor : public juce::Component
{
public:
    using Gains = std::array<float, 10>;

    GraphicEqEditor (const Gains& initialGains, const juce::String& scopeMessage);

    /** Calls onClosed, whatever closed the window. */
    ~GraphicEqEditor() override;

    std::function<void (const Gains&)> onOk;
    std::function<void()> onCancel;
    std::function<void (bool)> onPreview;
    std::function<void (const Gains&)> onChange;
    std::function<void()> onClosed;

    /** Moves the sliders (without their own notifications), shows the preset
        that matches and reports the change. */
    void setGains (const Gains& gains);

    Gains getGains() const;

    /** The preset list's selected id: 1 "Custom", 2 onward the presets in table order. */
    int getPresetId() const                                     { return presetList.getSelectedId(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The band label text of a frequency: 31.5, 63, 1k, 16k. */
    static juce::String bandLabelText (float frequency);

    // For tests: the parts a user presses.
    juce::Slider& getBandSlider (int band)                      { return bandSliders[(size_t) band]; }
    juce::ComboBox& getPresetList()                             { return presetList; }
    juce::TextButton& getPreviewButton()                        { return previewButton; }
    juce::TextButton& getResetButton()                          { return resetButton; }
    juce::TextButton& getOkButton()                             { return okButton; }
    juce::TextButton& getCancelButton()                         { return cancelButton; }

private:
    void matchPreset();
    void notifyChange();

    juce::Label scopeLabel;
    juce::Label presetLabel;
    juce::ComboBox presetList;
    std::array<juce::Slider, 10> bandSliders;
    std::array<juce::Label, 10> bandLabels;
    juce::TextButton resetButton { "Reset" }, previewButton { "Preview" }, okButton { "OK" }, cancelButton { "Cancel" };
    juce::Rectangle<int> bandArea;
    bool settingGains = false;

    JUCE_DECLARE_NON_COPYABLE (GraphicEqEditor)
};
