#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button that draws a vector symbol (transport and zoom glyphs 0 to 13)
    over the look-and-feel's button background instead of text. Its name and
    tooltip are the same text, and it never takes the keyboard focus, so the
    main window's key mappings keep working after a click. */
class GlyphButton : public juce::Button   // the framework's button is already a settable tooltip client
{
public:
    GlyphButton (int glyphNumber, const juce::String& tooltipText);

    int getGlyph() const noexcept { return glyph; }

    /** Draws glyph number `glyph` into the square centred in `box`; the record
        glyph (9) keeps its own red, or white when `toggled`. Any other number
        draws nothing. */
    static void drawGlyph (juce::Graphics& g, int glyph, juce::Rectangle<float> box,
                           juce::Colour colour, bool toggled);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    const int glyph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlyphButton)
};
