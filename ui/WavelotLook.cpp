/*
 * Paints the application's controls in the colours of Palette, which is shared state: the drawing
 * methods read it afresh at each paint. The constructor makes sure a palette is loaded, then
 * applyColours copies its colours into the framework's colour ids for the parts that look colours
 * up by id. Those copies do not follow a later palette change, so applyColours has to run again
 * after one. Fills and outlines share one inset shape and one corner radius, so they line up. Some
 * methods also depend on each other's measurements: a combo box's label leaves room for its arrow,
 * and a menu item's ideal size has to cover the margins its drawing uses.
 */
#include "ui/WavelotLook.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
// The shape most controls share: the area inset by half a pixel so a 1 px
// outline falls on whole pixels.
juce::Rectangle<float> insetArea (int width, int height)
{
    // A 100 x 24 control gives 0.5 to 99.5 across and 0.5 to 23.5 down, so a 1 px stroke centred
    // on that edge stays inside the control. The lower limit of 0 keeps a control without any size
    // from producing a negative rectangle.
    return { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) };
}

// Fill and outline of a control must use the same radius, or the fill would show outside the
// outline at the corners.
constexpr float cornerRadius = 4.0f;

// Curved joints and rounded ends keep the small open paths (arrow, tick, chevron) from ending in
// hard corners at their thin stroke widths.
const juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

WavelotLook::WavelotLook()
{
    // The fonts below are built from a height alone and name no typeface, so this setting decides
    // their face.
    setDefaultSansSerifTypefaceName (defaultSansSerifFace);
    // A fully transparent window colour is the sign that no palette has been loaded. A palette
    // chosen earlier, light or dark, is kept. This has to come before applyColours, which would
    // otherwise copy the transparent colours.
    if (Palette::window.getAlpha() == 0)
        setPalette (false);
    applyColours();
}

void WavelotLook::applyColours()
{
    // Must come before the table below: setting the scheme makes the V4 look reset its colour ids
    // from these nine colours, which would overwrite entries made earlier. Ids the table does not
    // list keep the value derived from the scheme.
    setColourScheme ({ Palette::window, Palette::control, Palette::panel, Palette::border, Palette::text,
                       Palette::accent, Palette::text, Palette::hover, Palette::text });

    using namespace juce;
    // Built anew on each call, since the entries hold copies of the colours; a static table would
    // stay at the first palette. Alphas are out of 255: the text highlight's 76 is about 30 %, the
    // slider track's 140 about 55 % in the dark variant and 89 about 35 % in the light one.
    const std::pair<int, Colour> colourIds[] =
    {
        { ResizableWindow::backgroundColourId,              Palette::window },
        { DocumentWindow::textColourId,                     Palette::text },
        { TextButton::buttonColourId,                       Palette::control },
        { TextButton::textColourOffId,                      Palette::text },
        { TextButton::textColourOnId,                       Palette::onAccent },
        { ToggleButton::textColourId,                       Palette::text },
        { ToggleButton::tickColourId,                       Palette::accent },
        { Label::textColourId,                              Palette::text },
        { Label::textWhenEditingColourId,                   Palette::text },
        { Label::backgroundWhenEditingColourId,             Palette::field },
        { Label::outlineWhenEditingColourId,                Palette::accent },
        { PopupMenu::backgroundColourId,                    Palette::panel },
        { PopupMenu::textColourId,                          Palette::text },
        { PopupMenu::headerTextColourId,                    Palette::textDim },
        { PopupMenu::highlightedBackgroundColourId,         Palette::hover },
        { PopupMenu::highlightedTextColourId,               Palette::text },
        { AlertWindow::backgroundColourId,                  Palette::panel },
        { AlertWindow::textColourId,                        Palette::text },
        { AlertWindow::outlineColourId,                     Palette::border },
        { TextEditor::backgroundColourId,                   Palette::field },
        { TextEditor::textColourId,                         Palette::text },
        { TextEditor::outlineColourId,                      Palette::border },
        { TextEditor::focusedOutlineColourId,               Palette::accent },
        { TextEditor::highlightColourId,                    Palette::accent.withAlpha ((uint8) 76) },
        { TextEditor::highlightedTextColourId,              Palette::text },
        { CaretComponent::caretColourId,                    Palette::text },
        { ComboBox::backgroundColourId,                     Palette::control },
        { ComboBox::textColourId,                           Palette::text },
        { ComboBox::outlineColourId,                        Palette::border },
        { ComboBox::arrowColourId,                          Palette::textDim },
        { ComboBox::focusedOutlineColourId,                 Palette::accent },
        { ListBox::backgroundColourId,                      Palette::panel },
        { ListBox::textColourId,                            Palette::text },
        { ListBox::outlineColourId,                         Palette::border },
        { TableHeaderComponent::backgroundColourId,         Palette::window },
        { TableHeaderComponent::textColourId,               Palette::textDim },
        { TableHeaderComponent::outlineColourId,            Palette::border },
        { TableHeaderComponent::highlightColourId,          Palette::controlHover },
        { ScrollBar::thumbColourId,                         Palette::borderStrong },
        { ScrollBar::trackColourId,                         Colour (0x00000000) },
        { Slider::backgroundColourId,                       Palette::field },
        { Slider::trackColourId,                            Palette::accent.withAlpha ((uint8) (Palette::dark ? 140 : 89)) },
        { Slider::textBoxTextColourId,                      Palette::text },
        { Slider::textBoxOutlineColourId,                   Palette::border },
        { Slider::thumbColourId,                            Palette::accent },
        { TooltipWindow::backgroundColourId,                Palette::panel },
        { TooltipWindow::textColourId,                      Palette::text },
        { TooltipWindow::outlineColourId,                   Palette::border },
        { GroupComponent::outlineColourId,                  Palette::border },
        { GroupComponent::textColourId,                     Palette::textDim },
    };

    // This only stores the colours and repaints nothing. A colour set on a component itself still
    // wins over the one stored here.
    for (const auto& [id, colour] : colourIds)
        setColour (id, colour);
}

juce::Colour WavelotLook::textColourOn (juce::Colour c)
{
    // The three weights add up to 1, so brightness runs from 0 for black to 1 for white. Pure blue
    // gives about 0.26 and gets white text; pure red gives about 0.49 and gets near-black. Alpha
    // plays no part.
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return brightness < 0.45f ? juce::Colour (0xffffffff) : juce::Colour (0xff111111);
}

//==============================================================================
void WavelotLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool pressed)
{
    const bool on = button.getToggleState();
    juce::Colour colour;
    if (on)
    {
        // The check asks the button itself. Without it, findColour would fall back to the value
        // the colour scheme gave this id, which is not the accent, because applyColours does not
        // set it.
        colour = button.isColourSpecified (juce::TextButton::buttonOnColourId)
                     ? button.findColour (juce::TextButton::buttonOnColourId)
                     : Palette::accent;
        if (highlighted || pressed)
            colour = colour.brighter (Palette::dark ? 0.08f : 0.06f);
    }
    else
    {
        // Pressed is tested first because a button being pressed is usually under the mouse as
        // well.
        colour = pressed ? Palette::controlPressed : highlighted ? Palette::controlHover : Palette::control;
    }

    // Scales the alpha the colour already has. It affects the fill only; the border is drawn at
    // full strength.
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    const auto area = insetArea (button.getWidth(), button.getHeight());
    g.setColour (colour);
    g.fillRoundedRectangle (area, cornerRadius);

    // A toggled-on button is a plain fill, with neither border nor shadow line.
    if (on)
        return;

    g.setColour (Palette::border);
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);

    // A faint shadow line under light buttons; the dark variant has none.
    if (! pressed && ! Palette::dark)
    {
        // The line starts and stops 3.5 px from the sides, so it runs along the bottom edge
        // without reaching round the corners.
        const auto w = (float) button.getWidth(), h = (float) button.getHeight();
        g.setColour (Palette::borderStrong.withAlpha ((juce::uint8) 153));
        g.drawLine (3.5f, h - 1.0f, w - 3.5f, h - 1.0f, 1.0f);
    }
}

void WavelotLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Follows the same three cases as drawButtonBackground (off, on with the button's own colour,
    // on with the accent), so the text suits the fill behind it. Change the two together.
    juce::Colour colour;
    if (! button.getToggleState())
        colour = Palette::text;
    else if (button.isColourSpecified (juce::TextButton::buttonOnColourId))
        colour = textColourOn (button.findColour (juce::TextButton::buttonOnColourId));
    else
        colour = Palette::onAccent;

    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.45f);

    const int w = button.getWidth(), h = button.getHeight();
    g.setColour (colour);
    // The text grows with the button up to 14 px: a height of 20 gives 11.6, and from 25 upwards
    // the limit applies.
    g.setFont (juce::Font (juce::jmin ((float) h * 0.58f, 14.0f)));
    g.drawFittedText (button.getButtonText(), 4, 2, juce::jmax (w - 8, 0), juce::jmax (h - 4, 0),
                      juce::Justification::centred, 1);
}

//==============================================================================
void WavelotLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto area = insetArea (width, height);
    // Passing true counts the children too. The label covers most of the box, and in an editable
    // box the focus sits in the label's editor, so asking about the box alone would miss both.
    g.setColour (box.isMouseOver (true) ? Palette::controlHover : Palette::control);
    g.fillRoundedRectangle (area, cornerRadius);
    g.setColour (box.hasKeyboardFocus (true) ? Palette::accent : Palette::border);
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);

    const auto w = (float) width, midY = (float) height / 2.0f;
    juce::Path arrow;
    // The arrow spans from 15 to 7 px before the right edge, clear of the label that
    // positionComboBoxText ends 18 px before it.
    arrow.startNewSubPath (w - 15.0f, midY - 2.0f);
    arrow.lineTo (w - 11.0f, midY + 2.0f);
    arrow.lineTo (w - 7.0f, midY - 2.0f);
    g.setColour (Palette::textDim);
    g.strokePath (arrow, roundStroke (1.4f));
}

juce::Font WavelotLook::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (juce::jmin ((float) box.getHeight() * 0.62f, 14.0f));
}

void WavelotLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starts at 6 and ends 18 px before the right edge: in a box 120 wide the text runs from 6 to
    // 102 and the arrow from 105 to 113.
    label.setBounds (6, 1, box.getWidth() - 24, box.getHeight() - 2);
    // Set along with the bounds because the font size depends on the box's height.
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void WavelotLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (Palette::field);
    // The same rounded shape as the outline, so no square corners of field colour stick out behind
    // it.
    g.fillRoundedRectangle (insetArea (width, height), cornerRadius);
}

void WavelotLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (Palette::border);
    g.drawRoundedRectangle (insetArea (width, height), cornerRadius, 1.0f);

    // A read-only editor can hold the focus too, but gets no accent line, so the line means that
    // typing changes the text.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly() && editor.isEnabled())
    {
        // In a 100 x 24 editor these are 99 and 23, so the accent line covers 2.5 to 97.5 across
        // and 21.5 to 23.5 down, over the bottom of the outline.
        const auto w = (float) juce::jmax (width - 1, 0), h = (float) juce::jmax (height - 1, 0);
        g.setColour (Palette::accent);
        g.fillRect (juce::Rectangle<float> (2.5f, h - 1.5f, w - 4.0f, 2.0f));
    }
}

//==============================================================================
void WavelotLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the horizontal bar is drawn here; the other styles, the vertical bar included, keep the
    // V4 drawing.
    if (style != juce::Slider::LinearBar)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const float left = (float) x + 0.5f, top = (float) y + 0.5f;
    const float h = (float) juce::jmax (height - 1, 0);
    const juce::Rectangle<float> whole (left, top, (float) juce::jmax (width - 1, 0), h);

    // Background and track are looked up through the slider, so a single slider can have its own
    // colours; the border is the palette's.
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle (whole, cornerRadius);
    // Never narrower than 2 px, so a bar at its minimum still shows.
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    // sliderPos is a pixel position, not a value, so the width is its distance from the left edge.
    // With left at 0.5, a position of 60 gives 59.5 and a position of 0 gives 2.
    g.fillRoundedRectangle ({ left, top, juce::jmax (sliderPos, left + 2.0f) - left, h }, cornerRadius);
    g.setColour (Palette::border);
    g.drawRoundedRectangle (whole, cornerRadius, 1.0f);
}

//==============================================================================
void WavelotLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Palette::panel);
    g.setColour (Palette::border);
    g.drawRect (0, 0, width, height, 1);
}

void WavelotLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (Palette::border);
        // At the height of 9 that getIdealPopupMenuItemSize asks for, 9 / 2 = 4 leaves 4 px above
        // and 4 px below the line.
        g.fillRect (area.getX() + 8, area.getY() + area.getHeight() / 2, juce::jmax (area.getWidth() - 16, 0), 1);
        return;
    }

    // One pixel off the top and bottom of each row leaves a 2 px gap between the highlights of
    // neighbouring items.
    const juce::Rectangle<int> r (area.getX() + 4, area.getY() + 1,
                                  juce::jmax (area.getWidth() - 8, 0), juce::jmax (area.getHeight() - 2, 0));
    const int cy = r.getY() + r.getHeight() / 2;

    juce::Colour colour;
    if (! isActive)
    {
        // An inactive item ignores both the caller's text colour and the highlight.
        colour = Palette::text.withMultipliedAlpha (0.4f);
    }
    else
    {
        colour = textColour != nullptr ? *textColour : Palette::text;
        if (isHighlighted)
        {
            g.setColour (Palette::hover);
            g.fillRoundedRectangle (r.toFloat(), cornerRadius);
            g.setColour (Palette::accent);
            // A bar 14 px high, centred on the row; its radius is half its width, which rounds the
            // ends fully.
            g.fillRoundedRectangle ((float) r.getX(), (float) (cy - 7), 3.0f, 14.0f, 1.5f);
        }
    }

    g.setFont (juce::Font (14.0f));
    const auto x = (float) r.getX();

    if (isTicked)
    {
        juce::Path tick;
        tick.startNewSubPath (x + 9.5f, (float) cy);
        tick.lineTo (x + 12.5f, (float) cy + 3.0f);
        tick.lineTo (x + 18.5f, (float) cy - 3.5f);
        g.setColour (colour);
        g.strokePath (tick, roundStroke (1.6f));
    }

    // The text starts 28 px in whether or not the item is ticked, so all items line up and the
    // tick fits in front. The last 12 px are left for the submenu chevron. A row 200 wide has an
    // inner width of 192 and a text width of 152.
    const juce::Rectangle<int> textArea (r.getX() + 28, r.getY(),
                                         juce::jmax (juce::jmax (r.getWidth() - 28, 0) - 12, 0), r.getHeight());
    // Needed again, since the highlight may have left the accent as the current colour.
    g.setColour (colour);
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (Palette::textDim);
        // Shares the text's rectangle and is aligned to its right end, so the shortcuts of a menu
        // form a column.
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        const auto cx = (float) (r.getX() + r.getWidth() - 10);
        juce::Path chevron;
        chevron.startNewSubPath (cx - 2.0f, (float) cy - 4.0f);
        chevron.lineTo (cx + 2.0f, (float) cy);
        chevron.lineTo (cx - 2.0f, (float) cy + 4.0f);
        g.setColour (Palette::textDim);
        g.strokePath (chevron, roundStroke (1.4f));
    }
}

void WavelotLook::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                             int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }
    idealHeight = 30;
    // The font must match the one drawPopupMenuItem uses. Of the 64 px, 8 go to the row's inset,
    // 28 to the tick column and 12 to the chevron, which leaves 16 spare. A text 80.3 wide is
    // rounded up to 81 and asks for 145.
    idealWidth = (int) std::ceil (juce::Font (14.0f).getStringWidthFloat (text)) + 64;
}

//==============================================================================
void WavelotLook::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (Palette::window);
}

void WavelotLook::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                   bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent&)
{
    // An open menu keeps its title highlighted after the mouse has moved down into the menu.
    if (isMouseOverItem || isMenuOpen)
    {
        // Raising the alpha makes a translucent hover colour stronger here than in the menu rows;
        // an opaque one stays as it is.
        g.setColour (Palette::hover.withMultipliedAlpha (1.6f));
        g.fillRoundedRectangle (2.0f, 2.0f, (float) (width - 4), (float) (height - 4), cornerRadius);
    }
    g.setColour (Palette::text);
    g.setFont (juce::Font (14.0f));
    g.drawText (itemText, 0, 0, width, height, juce::Justification::centred, true);
}

//==============================================================================
void WavelotLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    drawFramedRect (g, { 0, 0, width, height }, Palette::panel, cornerRadius);
    g.setColour (Palette::text);
    g.setFont (juce::Font (13.0f));
    // The framework's own tooltip layout sets the size, as this class does not override it, so the
    // text is fitted into what remains inside the margins, on up to three lines.
    g.drawFittedText (text, 8, 4, juce::jmax (width - 16, 0), juce::jmax (height - 8, 0),
                      juce::Justification::centredLeft, 3);
}

//==============================================================================
void WavelotLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                 bool isMouseOver, bool)
{
    // The thumb takes the middle 40 % of the bar's thickness, with 30 % free on either side: a
    // vertical bar 10 px wide at x = 0 has its thumb from 3 to 7. Position and length along the
    // bar are used as given.
    const auto thumb = isScrollbarVertical
        ? juce::Rectangle<float> ((float) x + 0.3f * (float) width, (float) thumbStartPosition, 0.4f * (float) width, (float) thumbSize)
        : juce::Rectangle<float> ((float) thumbStartPosition, (float) y + 0.3f * (float) height, (float) thumbSize, 0.4f * (float) height);

    g.setColour (Palette::borderStrong.withAlpha ((juce::uint8) (isMouseOver ? 255 : 178)));
    // Half the shorter side gives fully rounded ends, and still fits when the thumb is shorter
    // than it is thick.
    g.fillRoundedRectangle (thumb, juce::jmin (thumb.getWidth(), thumb.getHeight()) / 2.0f);
}
