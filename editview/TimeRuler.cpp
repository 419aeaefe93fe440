/*
 * Turns sample positions into clock text and draws a strip of time ticks over a range of samples.
 * drawTimeRuler() works out the scale in pixels per second, has timeRulerStep() choose a tick
 * spacing with room for a label, and writes the labels with formatTime(). The functions keep no
 * state between calls, so the owner passes the view in on each paint.
 */
#include "editview/TimeRuler.h"

#include "ui/Palette.h"

#include <cmath>

juce::String formatTime (juce::int64 samples, double sampleRate)
{
    const double seconds = sampleRate > 0.0 ? (double) samples / sampleRate : 0.0;
    // Rounding comes before the split into fields so that carries work: 59.9996 s becomes 60000 ms
    // and reads 1:00.000.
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
    // Takes the first step at least 90 pixels wide: at 100 pixels per second 0.5 s gives 50, so 1
    // s is chosen.
    for (auto step : steps)
        if (step * pixelsPerSecond >= 90.0)
            return step;

    return 3600.0;
}

void drawTimeRuler (juce::Graphics& g, juce::Rectangle<int> strip,
                    juce::int64 viewStart, juce::int64 viewEnd, double sampleRate)
{
    g.setColour (juce::Colour (Palette::window));
    g.fillRect (strip);

    if (viewStart >= viewEnd || sampleRate <= 0.0)
        return;

    const double span = (double) (viewEnd - viewStart);
    const double pixelsPerSecond = strip.getWidth() / std::max (span / sampleRate, 1e-9);
    const double step = timeRulerStep (pixelsPerSecond);

    g.setFont (juce::Font (11.0f));
    const juce::Colour tickColour (Palette::borderStrong), labelColour (Palette::textDim);

    // Starts at the first multiple of the step inside the view: a view from 1.5 s with a 1 s step
    // begins at 2 s.
    for (double t = std::ceil ((double) viewStart / sampleRate / step) * step;
         (double) viewEnd >= t * sampleRate;
         t += step)
    {
        const auto tickSample = (juce::int64) std::llround (t * sampleRate);
        const int x = strip.getX() + (int) ((double) (tickSample - viewStart) / span * strip.getWidth());

        g.setColour (tickColour);
        g.fillRect (x, strip.getY() + 2, 1, 5);

        g.setColour (labelColour);
        g.drawText (formatTime (tickSample, sampleRate),
                    juce::Rectangle<int> (x + 3, strip.getY() + 4, 90, std::max (strip.getHeight() - 4, 0)),
                    juce::Justification::centredLeft, true);
    }
}
