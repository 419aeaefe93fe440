#include "ui/AlertQueue.h"

#include "ui/KeyFocus.h"

AlertQueue::~AlertQueue()
{
    waiting.clear();
    if (auto* box = shown.getComponent())
        delete box;
}

namespace
{
/** The framework's box makes itself a window on the desktop the moment it
    is built. One that waits its turn there, hidden and not yet modal, is
    met by whatever looks for the box on the screen (the window list, a
    screen reader, a test) before the box that is up, with the wrong text;
    it becomes a window again when its turn comes. */
std::unique_ptr<juce::AlertWindow> offTheDesktop (std::unique_ptr<juce::AlertWindow> box)
{
    if (box != nullptr)
        box->removeFromDesktop();
    return box;
}

/** A box with a field takes typing in its first field, else the box itself
    takes the keys (its buttons' keys). */
juce::Component& keyTarget (juce::AlertWindow& box)
{
    for (auto* child : box.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return *field;
    return box;
}
} // namespace

void AlertQueue::show (std::unique_ptr<juce::AlertWindow> box, std::function<void (int)> onResult)
{
    waiting.push_back ({ offTheDesktop (std::move (box)), std::move (onResult) });
    showNext();
}

void AlertQueue::showFirst (std::unique_ptr<juce::AlertWindow> box, std::function<void (int)> onResult)
{
    waiting.push_front ({ offTheDesktop (std::move (box)), std::move (onResult) });
    showNext();
}

void AlertQueue::show (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    auto* associated = options.getAssociatedComponent();
    auto& look = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    std::unique_ptr<juce::AlertWindow> box (look.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                    options.getButtonText (0), options.getButtonText (1),
                                                                    options.getButtonText (2), options.getIconType(),
                                                                    options.getNumButtons(), associated));
    show (std::move (box), std::move (onResult));
}

void AlertQueue::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, icon, associated);
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    show (std::move (box));
}

void AlertQueue::showWarning (const juce::String& title, const juce::String& message, juce::Component* associated)
{
    showMessage (juce::MessageBoxIconType::WarningIcon, title, message, associated);
}

void AlertQueue::hold()
{
    held = true;
}

void AlertQueue::release()
{
    held = false;
    showNext();
}

void AlertQueue::showNext()
{
    if (held || boxUp || waiting.empty())
        return;

    auto next = std::move (waiting.front());
    waiting.pop_front();

    auto* box = next.box.release();
    shown = box;

    // Over the windows that stay on top (the Cue List), as the framework's
    // own boxes come.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != box && c->isVisible() && c->isAlwaysOnTop())
            box->setAlwaysOnTop (true);
    box->addToDesktop();
    boxUp = true;

    juce::WeakReference<AlertQueue> self (this);
    box->enterModalState (true, juce::ModalCallbackFunction::create ([self, onResult = std::move (next.onResult)] (int result)
    {
        if (self != nullptr)
        {
            self->boxUp = false;
            // The next box comes up once this one has gone.
            juce::MessageManager::callAsync ([self]
            {
                if (self != nullptr)
                    self->showNext();
            });
        }
        if (onResult)
            onResult (result);
    }), true);

    box->toFront (true);
    keyfocus::grabWhenShown (keyTarget (*box));
}
