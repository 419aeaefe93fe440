#pragma once

#include "services/UpdateCheck.h"
#include "ui/AlertQueue.h"

/** The update check's boxes as the window shows them: each takes its turn in
    the window's box queue, so one that comes while another box is up waits
    until that one is answered, then comes on top with the keys. A queue that
    has gone shows nothing. */
class UpdateBoxes : public updates::Dialogs
{
public:
    explicit UpdateBoxes (AlertQueue& alerts) : queue (&alerts) {}

    void showMessage (bool warning, const juce::String& title, const juce::String& message,
                      juce::Component* associated) override;

    void showNewVersion (const juce::String& title, const juce::String& message, juce::Component* associated,
                         std::function<void (int)> onChoice) override;

private:
    juce::WeakReference<AlertQueue> queue;
};
