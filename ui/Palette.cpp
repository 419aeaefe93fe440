/*
 * Holds the colours the interface draws with as shared static values, and draws a framed box from
 * them. They start as transparent black, so setPalette has to run before the first painting. It
 * only stores values: what is already on the screen keeps its old colours until it is painted
 * again.
 */
#include "ui/Palette.h"

juce::Colour Palette::window;
juce::Colour Palette::field;
juce::Colour Palette::panel;
juce::Colour Palette::hover;
juce::Colour Palette::text;
juce::Colour Palette::textDim;
juce::Colour Palette::control;
juce::Colour Palette::controlHover;
juce::Colour Palette::controlPressed;
juce::Colour Palette::border;
juce::Colour Palette::borderStrong;
juce::Colour Palette::accent;
juce::Colour Palette::onAccent;
bool Palette::dark = false;

void setPalette (bool dark)
{
    auto pick = [dark] (juce::uint32 darkColour, juce::uint32 lightColour)
    {
        return juce::Colour (dark ? darkColour : lightColour);
    };

    Palette::window         = pick (0xff202020, 0xfff3f3f3);
    Palette::field          = pick (0xff1c1c1c, 0xffffffff);
    Palette::panel          = pick (0xff2b2b2b, 0xfffbfbfb);
    // The one translucent pair: a faint white or black that tints whatever lies beneath it, so it
    // must be drawn over a background.
    Palette::hover          = pick (0x18ffffff, 0x0c000000);
    Palette::text           = pick (0xffffffff, 0xff1a1a1a);
    Palette::textDim        = pick (0xffa8a8a8, 0xff616161);
    Palette::control        = pick (0xff2d2d2d, 0xfffdfdfd);
    Palette::controlHover   = pick (0xff353535, 0xfff5f5f5);
    Palette::controlPressed = pick (0xff272727, 0xffededed);
    Palette::border         = pick (0xff3a3a3a, 0xffe1e1e1);
    Palette::borderStrong   = pick (0xff505050, 0xffc8c8c8);
    Palette::accent         = pick (0xff60cdff, 0xff005fb8);
    Palette::onAccent       = pick (0xff000000, 0xffffffff);
    Palette::dark = dark;
}

void drawFramedRect (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour fill, float cornerRadius)
{
    // The half-pixel inset puts the 1 pixel outline on whole pixels inside the area: a width of
    // 100 at 0 gives 0.5 to 99.5, and the stroke covers 0 to 100. jmax keeps an empty area from
    // going negative.
    const juce::Rectangle<float> inset ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                        (float) juce::jmax (area.getWidth() - 1, 0),
                                        (float) juce::jmax (area.getHeight() - 1, 0));
    g.setColour (fill);
    g.fillRoundedRectangle (inset, cornerRadius);
    g.setColour (Palette::border);
    g.drawRoundedRectangle (inset, cornerRadius, 1.0f);
}
