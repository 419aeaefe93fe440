/*
 * Turns two linear peaks into falling dB bars with held peak marks and draws them over a dB scale.
 * setLevels converts the input with toDecibels, moves the stored levels, peaks and holds, and asks
 * for a repaint only when a shown value changed; paint just reads those values. The fall is
 * counted in updates, not in time, so its speed depends on how regularly setLevels is called.
 */
#include "editview/LevelMeter.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
constexpr float floorDb = -60.0f;
constexpr float barFallPerUpdate = 1.5f;
constexpr float peakFallPerUpdate = 1.0f;
constexpr int peakHoldUpdates = 45;
} // namespace

LevelMeter::LevelMeter()
{
    setInterceptsMouseClicks (false, false);
}

float LevelMeter::toDecibels (float linear) noexcept
{
    // The negated test sends NaN to the floor too, along with zero and negative input. 0.5 gives
    // about -6 dB, and input above 1 gives positive dB.
    if (! (linear > 0.0f))
        return floorDb;

    return std::max (20.0f * std::log10 (linear), floorDb);
}

bool LevelMeter::isAtRest() const noexcept
{
    return levels[0] <= floorDb && levels[1] <= floorDb && peaks[0] <= floorDb && peaks[1] <= floorDb;
}

void LevelMeter::setLevels (float left, float right)
{
    const float input[2] = { left, right };
    const float shownLevels[2] = { levels[0], levels[1] };
    const float shownPeaks[2] = { peaks[0], peaks[1] };

    for (int side = 0; side < 2; ++side)
    {
        const float d = toDecibels (input[side]);
        // As d is never below floorDb, neither is the bar: from 0 dB in silence it goes to -1.5,
        // -3 and so on, landing exactly on -60 at the 40th update.
        levels[side] = std::max (levels[side] - barFallPerUpdate, d);

        if (d >= peaks[side])
        {
            peaks[side] = d;
            holds[side] = peakHoldUpdates;
        }
        else
        {
            // The count drops before it is tested: after a new peak sets 45, 44 quieter updates
            // leave the mark alone and the 45th takes off the first dB.
            holds[side] = std::max (holds[side] - 1, 0);
            if (holds[side] <= 0)
                peaks[side] = std::max (peaks[side] - peakFallPerUpdate, floorDb);
        }
    }

    // At rest (silence with the bars on the floor) nothing changes, and
    // nothing is drawn: the meter is fed every 33 ms whether or not anything plays.
    for (int side = 0; side < 2; ++side)
        if (levels[side] != shownLevels[side] || peaks[side] != shownPeaks[side])
        {
            repaint();
            return;
        }
}

void LevelMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    g.fillAll (juce::Colour (Palette::window));
    g.setColour (juce::Colour (0xff0a0f0b));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 5.0f);

    // With w = 326 and h = 48, the bars start at x = 20 and are 300 wide; the rows start at y = 4
    // and 18, each 12 high, and the scale begins at 32.
    const int inner = std::max (w - 12, 0);
    const int labelWidth = std::min (inner, 14);
    const int barX = labelWidth + 6;
    const int barWidth = inner - labelWidth;
    const int band = std::max (h - 8, 0) - 12;
    const int scaleY = band + 4;
    const int rowHeight = std::max (band, 0) / 2;
    const int barHeight = std::max (rowHeight - 2, 0);

    auto xOf = [=] (float db) { return (float) (barX + (int) ((db + 60.0f) / 60.0f * (float) barWidth)); };

    const juce::Colour green (0xff22d34a), red (0xffff453a);
    // The gradient spans the whole bar, not the filled part, so a colour stands for a level: green
    // up to -12 dB, yellow at -6, red at 0.
    juce::ColourGradient gradient (green, (float) barX, 0.0f, red, (float) (barX + barWidth), 0.0f, false);
    gradient.addColour (0.8, green);
    gradient.addColour (0.9, juce::Colour (0xffffd60a));

    g.setFont (juce::Font (10.0f, juce::Font::bold));

    for (int side = 0; side < 2; ++side)
    {
        const float y = (float) (4 + side * rowHeight);

        g.setColour (green.withAlpha ((juce::uint8) 178));
        g.drawText (side == 0 ? "L" : "R", juce::Rectangle<float> (6.0f, y, (float) labelWidth, (float) barHeight),
                    juce::Justification::centred, false);

        g.setColour (juce::Colour (0xff17201a));
        g.fillRoundedRectangle ((float) barX, y, (float) barWidth, (float) barHeight, 2.0f);

        const float fill = xOf (levels[side]) - (float) barX;
        if (fill > 0.5f)
        {
            g.setGradientFill (gradient);
            g.fillRoundedRectangle ((float) barX, y, fill, (float) barHeight, 2.0f);
        }

        if (peaks[side] > -59.0f)
        {
            g.setColour (peaks[side] > -3.0f ? red : juce::Colours::white.withAlpha ((juce::uint8) 230));
            g.fillRect (xOf (peaks[side]) - 1.0f, y, 2.0f, (float) barHeight);
        }
    }

    g.setFont (juce::Font (10.0f));
    g.setColour (green.withAlpha ((juce::uint8) 115));
    for (int v = -60; v <= 0; v += 3)
    {
        const float x = xOf ((float) v);
        g.fillRect (x, (float) scaleY, 1.0f, 3.0f);
        if (v % 6 == 0)
            g.drawText (juce::String (v), juce::Rectangle<float> (x - 12.0f, (float) (scaleY + 2), 24.0f, 11.0f),
                        juce::Justification::centred, false);
    }
}
