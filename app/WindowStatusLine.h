#pragma once

#include "editor/StatusLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AlertQueue;
class TransportPanel;

/** The main window's status line: the texts go to the transport panel's
    status area, the warnings to the window's message boxes, one at a time
    (none in a test run). Message thread only.
*/
class WindowStatusLine : public StatusLine
{
public:
    /** The panel, the queue and the window outlive this. */
    WindowStatusLine (TransportPanel& panel, AlertQueue& alerts, juce::Component& window, bool headless) noexcept;

    void setStatus (const juce::String& text) override;
    void showWarning (const juce::String& title, const juce::String& text) override;
    const juce::String& getLastWarning() const noexcept override    { return lastWarning; }

private:
    TransportPanel& panel;
    AlertQueue& alerts;
    juce::Component& window;
    const bool headless;
    juce::String lastWarning;
};
