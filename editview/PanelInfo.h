#pragma once

#include <juce_core/juce_core.h>

/** What the transport panel shows of the current view, asked for on every
    paint: whether audio is open, its rate, the selection and view bounds in
    samples, and the details text at the right end of the status line. */
struct PanelInfo
{
    bool hasAudio = false;
    double sampleRate = 44100.0;
    juce::int64 selectionStart = 0, selectionEnd = 0;
    juce::int64 viewStart = 0, viewEnd = 0;
    juce::String details;
};
