#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SelfTestTarget;

/** The self-test checks of the mouse on the waveform view: drag-selecting
    past the edge, scrubbing along the time ruler and a plain click. The
    gestures are synthetic mouse events handed to the view's mouseDown,
    mouseDrag and mouseUp directly, as the framework would deliver them. */
namespace SelfTestsGestures
{
/** An event in the waveform view's lanes: at (x, 0.4 height), pressed at
    (0.3 width, 0.4 height), no modifier keys, one click; `moved` says
    whether the mouse has been dragged since the press. */
juce::MouseEvent makeWaveMouseEvent (juce::Component& view, float x, bool moved);

/** An event on the view's time ruler band: at (x, height - 10), pressed
    at (downX, height - 10), no modifier keys, one click. */
juce::MouseEvent makeRulerMouseEvent (juce::Component& view, float x, float downX, bool moved);

/** The gestures on the generated file left on screen by the checks before;
    afterwards the file on screen is closed and a fresh copy of the test
    file is opened as the only open file. The transport plays muted
    throughout. */
void checkMouseGestures (const SelfTestTarget& mc, const juce::File& testFile, int& failures);
} // namespace SelfTestsGestures
