/*
 * Paints buttons whose face is a small shape made of rectangles, triangles, ellipses and lines.
 * paintButton draws the background, works out a margin box and a colour from the button's state,
 * and passes both to drawGlyph, which centres a square in the box and picks the shape by number.
 * drawGlyph is static and works from its arguments alone, so a glyph can be drawn without a
 * button. Shapes scale with the square, while line widths keep their pixel size.
 */
#include "ui/GlyphButton.h"

#include "ui/Palette.h"

namespace
{
// The tip sits halfway down the right edge: 0, 0, 10, 10 gives the corners (0, 0), (0, 10) and
// (10, 5).
juce::Path rightTriangle (float x, float y, float w, float h)
{
    juce::Path p;
    p.addTriangle (x, y, x, y + h, x + w, y + h * 0.5f);
    return p;
}

juce::Path leftTriangle (float x, float y, float w, float h)
{
    juce::Path p;
    p.addTriangle (x + w, y, x + w, y + h, x, y + h * 0.5f);
    return p;
}

// The handle runs 1.5 past the square. With s = 10 at 0, 0 the lens is 7.8 wide and the handle
// goes from 5.8 to 11.5 on both axes.
void drawMagnifier (juce::Graphics& g, float x, float y, float s, bool plus)
{
    const float d = 0.78f * s;
    g.drawEllipse (x, y, d, d, 1.6f);
    g.drawLine (x + d - 2.0f, y + d - 2.0f, x + s + 1.5f, y + s + 1.5f, 2.4f);

    const float cx = x + d * 0.5f, cy = y + d * 0.5f, half = 0.28f * d;
    g.drawLine (cx - half, cy, cx + half, cy, 1.8f);
    if (plus)
        g.drawLine (cx, cy - half, cx, cy + half, 1.8f);
}
} // namespace

GlyphButton::GlyphButton (int glyphNumber, const juce::String& tooltipText)
    : juce::Button (tooltipText), glyph (glyphNumber)
{
    setTooltip (tooltipText);
    // The first call keeps the button itself from taking the focus; the second stops a click on it
    // from passing the focus to a parent.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void GlyphButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colour (Palette::window), highlighted, down);

    const float w = (float) getWidth(), h = (float) getHeight();
    // Margins are 30 percent with a floor, so a 30 by 24 button leaves a box of 12 by 9.6. A width
    // of 12 would leave -4, which the outer max turns into 0.
    const float mx = std::max (0.3f * w, 8.0f), my = std::max (0.3f * h, 7.0f);
    auto box = juce::Rectangle<float> (mx, my, std::max (w - 2.0f * mx, 0.0f), std::max (h - 2.0f * my, 0.0f));

    const bool toggled = getToggleState();
    if (down || toggled)
        box.translate (1.0f, 1.0f);

    auto colour = juce::Colour (toggled ? Palette::onAccent : Palette::text);
    // The cast picks the withAlpha overload that takes 0 to 255; an alpha of 255 becomes 102.
    if (! isEnabled())
        colour = colour.withAlpha ((juce::uint8) juce::roundToInt (colour.getAlpha() * 0.4f));

    drawGlyph (g, glyph, box, colour, toggled);
}

void GlyphButton::drawGlyph (juce::Graphics& g, int glyphNumber, juce::Rectangle<float> box,
                             juce::Colour colour, bool toggled)
{
    // The shorter side sets the square: a 12 by 9.6 box at (9, 7.2) gives s = 9.6, x = 10.2 and y
    // = 7.2.
    const float s = std::min (box.getWidth(), box.getHeight());
    const float x = box.getX() + box.getWidth() / 2.0f - s / 2.0f;
    const float y = box.getY() + box.getHeight() / 2.0f - s / 2.0f;

    g.setColour (colour);

    switch (glyphNumber)
    {
        case 0: // stop
            g.fillRect (x + 1.0f, y + 1.0f, s - 2.0f, s - 2.0f);
            break;

        case 1: // play
            g.fillPath (rightTriangle (x, y, s, s));
            break;

        case 2: // pause
            g.fillRect (x, y, 0.35f * s, s);
            g.fillRect (x + 0.65f * s, y, 0.35f * s, s);
            break;

        case 3: // play to end
        case 8: // go to end
            // With s = 10 the triangle ends at 7 and the bar covers 7.5 to 10, which keeps a
            // half-pixel gap.
            g.fillPath (rightTriangle (x, y, s - 3.0f, s));
            g.fillRect (x + s - 2.5f, y, 2.5f, s);
            break;

        case 4: // play looped
            g.fillPath (rightTriangle (x + 2.0f, y + 2.0f, s - 4.0f, s - 4.0f));
            // The frame lies 2 pixels outside the square and the triangle 2 inside, so the two
            // stay apart.
            g.drawRoundedRectangle (x - 2.0f, y - 2.0f, s + 4.0f, s + 4.0f, 3.0f, 1.2f);
            break;

        case 5: // go to beginning
            g.fillRect (x, y, 2.5f, s);
            g.fillPath (leftTriangle (x + 3.0f, y, s - 3.0f, s));
            break;

        case 6: // rewind
            g.fillPath (leftTriangle (x, y, s / 2.0f, s));
            g.fillPath (leftTriangle (x + s / 2.0f, y, s / 2.0f, s));
            break;

        case 7: // fast forward
            g.fillPath (rightTriangle (x, y, s / 2.0f, s));
            g.fillPath (rightTriangle (x + s / 2.0f, y, s / 2.0f, s));
            break;

        case 9: // record keeps its red whatever the theme
            g.setColour (toggled ? juce::Colours::white : juce::Colour (0xffe0312b));
            g.fillEllipse (x + 1.0f, y + 1.0f, s - 2.0f, s - 2.0f);
            break;

        case 10: // zoom in
        case 11: // zoom out
            drawMagnifier (g, x, y, s, glyphNumber == 10);
            break;

        case 12: // zoom out full
        {
            g.drawLine (x - 2.0f, y + 1.0f, x - 2.0f, y + s - 1.0f, 1.8f);
            g.drawLine (x + s + 2.0f, y + 1.0f, x + s + 2.0f, y + s - 1.0f, 1.8f);
            const float cx = x + s / 2.0f, cy = y + s / 2.0f;
            g.drawArrow ({ cx, cy, x, cy }, 1.6f, 6.0f, 4.5f);
            g.drawArrow ({ cx, cy, x + s, cy }, 1.6f, 6.0f, 4.5f);
            break;
        }

        case 13: // zoom to the selection
        {
            const juce::Rectangle<float> b (x - 2.0f, y, s + 4.0f, s);
            juce::Path brackets;
            brackets.startNewSubPath (b.getX() + 3.0f, b.getY() + 1.0f);
            brackets.lineTo (b.getX(), b.getY() + 1.0f);
            brackets.lineTo (b.getX(), b.getBottom() - 1.0f);
            brackets.lineTo (b.getX() + 3.0f, b.getBottom() - 1.0f);
            // A new subpath, or a line would join the left bracket to the right one.
            brackets.startNewSubPath (b.getRight() - 3.0f, b.getY() + 1.0f);
            brackets.lineTo (b.getRight(), b.getY() + 1.0f);
            brackets.lineTo (b.getRight(), b.getBottom() - 1.0f);
            brackets.lineTo (b.getRight() - 3.0f, b.getBottom() - 1.0f);
            g.strokePath (brackets, juce::PathStrokeType (1.8f));
            g.fillRect (b.reduced (0.28f * b.getWidth(), 0.22f * b.getHeight()));
            break;
        }

        default:
            break;
    }
}
