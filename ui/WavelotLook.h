#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's look-and-feel: the framework's V4 look with the colours
    of Palette and its own drawing of buttons, combo boxes, text editors, bar
    sliders, menus, tooltips and scroll bars. Fonts built with an empty
    typeface name come out in its default sans-serif face, "DejaVu Sans". */
class WavelotLook : public juce::LookAndFeel_V4
{
public:
    static constexpr const char* defaultSansSerifFace = "DejaVu Sans";

    /** Loads the light palette when none is loaded yet, then takes its colours. */
    WavelotLook();

    /** Sets the framework's colour scheme and colour ids from the current palette. */
    void applyColours();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool pressed) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool pressed) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool pressed,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    /** The text colour of a toggled-on button whose own on-colour is given:
        white on a dark colour, near-black on a light one. */
    static juce::Colour textColourOn (juce::Colour buttonColour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelotLook)
};
