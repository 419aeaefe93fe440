/*
 * Sends the editor's status texts straight to the transport panel and its warnings to the alert
 * queue.
 */
#include "app/WindowStatusLine.h"

#include "editview/TransportPanel.h"
#include "ui/AlertQueue.h"

WindowStatusLine::WindowStatusLine (TransportPanel& panelToUse, AlertQueue& alertsToUse,
                                    juce::Component& windowToUse, bool isHeadless) noexcept
    : panel (panelToUse), alerts (alertsToUse), window (windowToUse), headless (isHeadless)
{
}

void WindowStatusLine::setStatus (const juce::String& text)
{
    panel.setStatus (text);
}

void WindowStatusLine::showWarning (const juce::String& title, const juce::String& text)
{
    // Stored before the headless check, so getLastWarning still returns it in a test run.
    lastWarning = title + ": " + text;

    // A test run shows no boxes.
    if (headless)
        return;

    alerts.showWarning (title, text, &window);
}
