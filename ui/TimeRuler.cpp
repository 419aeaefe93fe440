#include "ui/TimeRuler.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

juce::String sampleRateText (double rate)
{
    // Up to six significant digits: 44100, 22050.5.
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", rate);
    return text;
}

juce::String formatTime (juce::int64 samples, double sampleRate)
{
    const double seconds = sampleRate > 0.0 ? (double) samples / sampleRate : 0.0;
    juce::int64 ms = std::llround (seconds * 1000.0);

    juce::String sign;
    if (ms < 0)
    {
        sign = "-";
        ms = -ms;
    }

    const auto hours   = ms / 3600000;
    const auto minutes = (ms / 60000) % 60;
    const auto secs    = (ms / 1000) % 60;
    const auto millis  = ms % 1000;

    if (hours > 0)
        return sign + juce::String::formatted ("%d:%02d:%02d.%03d", (int) hours, (int) minutes, (int) secs, (int) millis);

    return sign + juce::String::formatted ("%d:%02d.%03d", (int) minutes, (int) secs, (int) millis);
}

double timeRulerStep (double pixelsPerSecond)
{
    static const double steps[] = { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5,
                                    10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600 };
    for (auto step : steps)
        if (step * pixelsPerSecond >= 90.0)
            return step;

    return 3600.0;
}

std::vector<juce::int64> timeRulerTicks (juce::int64 viewStart, juce::int64 viewEnd, double sampleRate, int width)
{
    std::vector<juce::int64> ticks;

    if (viewStart >= viewEnd || sampleRate <= 0.0 || width <= 0)
        return ticks;

    const double seconds = std::max ((double) (viewEnd - viewStart) / sampleRate, 1e-9);
    const double pixelsPerSecond = width / seconds;
    double step = timeRulerStep (pixelsPerSecond);

    // Past the table's last step (a view of days) the step grows in whole
    // hours, so the labels stay 90 px apart however long the view is.
    if (step * pixelsPerSecond < 90.0)
        step = std::ceil (90.0 / pixelsPerSecond / 3600.0) * 3600.0;

    // Ticks are counted, not summed: far into a long view adding a small
    // step to a large time would round away and never reach the end.
    const auto first = std::ceil ((double) viewStart / sampleRate / step);
    const auto last = std::floor ((double) viewEnd / sampleRate / step + 1.0e-9);
    const auto count = std::min (last - first, (double) width / 90.0 + 1.0);

    for (double k = 0.0; k <= count; k += 1.0)
        ticks.push_back ((juce::int64) std::llround ((first + k) * step * sampleRate));

    return ticks;
}

void drawTimeRuler (juce::Graphics& g, juce::Rectangle<int> strip,
                    juce::int64 viewStart, juce::int64 viewEnd, double sampleRate)
{
    g.setColour (juce::Colour (Palette::window));
    g.fillRect (strip);

    const double span = (double) (viewEnd - viewStart);
    const juce::Font font (11.0f);
    g.setFont (font);
    const juce::Colour tickColour (Palette::borderStrong), labelColour (Palette::textDim);

    int lastLabelEnd = strip.getX() - 6;

    for (const auto tickSample : timeRulerTicks (viewStart, viewEnd, sampleRate, strip.getWidth()))
    {
        const int x = strip.getX() + (int) ((double) (tickSample - viewStart) / span * strip.getWidth());
        g.setColour (tickColour);
        g.fillRect (x, strip.getY() + 2, 1, 5);

        // A label that would run past the strip's right end is moved left to
        // end there, so the last one is read whole; labels are 90 px apart,
        // which leaves room for that.
        const auto text = formatTime (tickSample, sampleRate);
        const int textWidth = font.getStringWidth (text) + 1;
        int labelX = x + 3;
        if (labelX + textWidth > strip.getRight())
            labelX = std::max (strip.getRight() - textWidth, lastLabelEnd + 6);

        g.setColour (labelColour);
        g.drawText (text, juce::Rectangle<int> (labelX, strip.getY() + 4, std::max (std::min (90, strip.getRight() - labelX), 0),
                                                std::max (strip.getHeight() - 4, 0)),
                    juce::Justification::centredLeft, true);
        lastLabelEnd = labelX + textWidth;
    }
}
