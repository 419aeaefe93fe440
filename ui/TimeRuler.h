#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The program's one way of writing a time: a sample count at a rate as
    "m:ss.mmm" under an hour and "h:mm:ss.mmm" from an hour on, rounded to the
    nearest millisecond (halves away from zero). Minutes are not padded in the
    short form, hours never. A negative count gets a leading "-"; a rate of 0
    or less reads as 0 ms. */
juce::String formatTime (juce::int64 samples, double sampleRate);

/** A sample rate for the Properties boxes: plain decimal, up to six
    significant digits (44100, 22050.5). */
juce::String sampleRateText (double rate);

/** The ruler's tick step in seconds for a scale: the first of 1 ms, 2 ms,
    5 ms ... 30 min, 1 h that puts ticks at least 90 px apart, else 1 h. */
double timeRulerStep (double pixelsPerSecond);

/** The sample positions of a ruler's ticks over [viewStart, viewEnd] on a
    strip this wide: multiples of the step for its scale, at least 90 px
    apart (beyond the last step of the table the step grows in whole hours),
    so never more than width / 90 + 2 of them whatever the range. */
std::vector<juce::int64> timeRulerTicks (juce::int64 viewStart, juce::int64 viewEnd, double sampleRate, int width);

/** Paints a horizontal time ruler over a strip for the visible range
    [viewStart, viewEnd): a tick and a formatTime label at each step multiple
    (labels at least 90 px apart). An empty or inverted range, or a rate of 0
    or less, leaves only the background. Keeps no state. */
void drawTimeRuler (juce::Graphics& g, juce::Rectangle<int> strip,
                    juce::int64 viewStart, juce::int64 viewEnd, double sampleRate);
