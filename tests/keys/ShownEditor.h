#pragma once

#include "tests/app/AppFixture.h"
#include "app/MainCommands.h"

namespace keys_test
{
/** The main component in a window of its own, as the editor shows it. */
struct ShownEditor
{
    explicit ShownEditor (const juce::File& file) : window ("Wavelot", juce::Colours::black, 0, false)
    {
        window.setContentNonOwned (&mc, true);
        window.setSize (1000, 640);
        window.setTopLeftPosition (0, 0);
        window.addToDesktop();
        window.setVisible (true);
        // The editor's window hears the command keys too (the framework
        // may give the focus to the window itself).
        window.addKeyListener (mc.getCommands().getCommandManager().getKeyMappings());
        app_test::openNow (mc, file);
        wavelot::test::pumpFor (200);
    }

    ~ShownEditor()
    {
        window.removeKeyListener (mc.getCommands().getCommandManager().getKeyMappings());
        window.clearContentComponent();
    }

    MainComponent mc { false };
    juce::DocumentWindow window;
};

/** Waits until the component's window has the keyboard focus. */
inline bool windowHasFocus (juce::Component& c)
{
    return wavelot::test::pumpUntil ([&]
    {
        auto* peer = c.getPeer();
        return peer != nullptr && peer->isFocused();
    }, 5000);
}

template <typename Type>
Type* findChild (juce::Component& c)
{
    if (auto* found = dynamic_cast<Type*> (&c))
        return found;
    for (auto* child : c.getChildren())
        if (auto* found = findChild<Type> (*child))
            return found;
    return nullptr;
}

template <typename Type>
Type* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = findChild<Type> (*desktop.getComponent (i)))
            return found;
    return nullptr;
}
} // namespace keys_test
