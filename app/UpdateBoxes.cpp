/*
 * Passes the update check's messages and its new-version question to the alert queue, which it
 * holds only weakly and so looks up on each call.
 */
#include "app/UpdateBoxes.h"

void UpdateBoxes::showMessage (bool warning, const juce::String& title, const juce::String& message,
                               juce::Component* associated)
{
    if (auto* alerts = queue.get())
        alerts->showMessage (warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
                             title, message, associated);
}

void UpdateBoxes::showNewVersion (const juce::String& title, const juce::String& message, juce::Component* associated,
                                  std::function<void (int)> onChoice)
{
    auto* alerts = queue.get();
    // With the queue gone, onChoice is dropped without being called.
    if (alerts == nullptr)
        return;

    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::InfoIcon, associated);
    box->addButton ("Download", 1);
    box->addButton ("Skip This Version", 2);
    // Escape triggers this button, so it gives 0, the same as Later, and never skips the version.
    box->addButton ("Later", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    alerts->show (std::move (box), std::move (onChoice));
}
