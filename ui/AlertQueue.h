#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>

/** Shows message boxes one at a time. A box asked for while another is up
    (or while the queue is held) waits until the boxes before it have been
    answered; each comes up on top of the windows with the keyboard focus.

    Two modal boxes up at once leave one drawn over the other while the one
    underneath holds the modal state: no click or key reaches either. At
    start-up the check for a crashed run's work and the file named on the
    command line may each want a box within moments; the queue is held until
    the first has had its say, so the recovery offer comes first. */
class AlertQueue
{
public:
    AlertQueue() = default;

    /** Deletes the boxes still waiting and the one that is up, without
        calling their callbacks. */
    ~AlertQueue();

    /** Shows the box once the boxes before it are answered; onResult gets
        the box's result (may be empty). Until then the box is no window:
        it is not on the desktop. When it comes up, its first text field
        (else the box) has the keys. The queue owns the box and deletes it
        once it is answered, after onResult. */
    void show (std::unique_ptr<juce::AlertWindow> box, std::function<void (int)> onResult = {});

    /** The same, ahead of every box still waiting. */
    void showFirst (std::unique_ptr<juce::AlertWindow> box, std::function<void (int)> onResult = {});

    /** The framework's message box for these options (its buttons, their
        keys and results, as the look-and-feel makes them), shown in turn. */
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> onResult = {});

    /** A message box with the icon and one "OK" button (Return or Escape answers it). */
    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      juce::Component* associated);

    /** A warning box with one "OK" button. */
    void showWarning (const juce::String& title, const juce::String& message, juce::Component* associated);

    /** True while a box is up or waits its turn (held ones too). */
    bool isBusy() const noexcept { return boxUp || ! waiting.empty(); }

    /** Keeps new boxes waiting until release(). */
    void hold();
    void release();

private:
    struct Waiting
    {
        std::unique_ptr<juce::AlertWindow> box;
        std::function<void (int)> onResult;
    };

    void showNext();

    std::deque<Waiting> waiting;
    juce::Component::SafePointer<juce::AlertWindow> shown;
    bool boxUp = false;
    bool held = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AlertQueue)
    JUCE_DECLARE_NON_COPYABLE (AlertQueue)
};
