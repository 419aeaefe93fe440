/*
 * Builds the parameter dialog and reads it back. Each control is named after its parameter's key,
 * and readWindow finds it again by that key, so both need the same parameter list. Every value
 * travels as a double, including a list choice, which is its index. Typed text is never refused:
 * what cannot be read counts as 0, and limits are left to the code that uses the values.
 */
#include "effects/EffectDialog.h"

#include "ui/ReturnKeyButton.h"

#include <cmath>

namespace EffectDialog
{
juce::String fieldText (double value)
{
    // The tolerance absorbs rounding residue: 99.9999999999 shows as 100, while 1.5 goes on to the
    // next line and shows as 1.50.
    if (std::abs (value - std::round (value)) < 1e-9)
        return juce::String (std::round (value));

    return juce::String (value, 2);
}

double readField (const juce::String& text)
{
    // The leading number: digits, a sign, a point and an exponent as typed,
    // whatever follows them.
    const auto trimmed = text.trimStart();
    const auto value = trimmed.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

EffectValues rememberedOrDefault (const juce::String& title, const std::vector<EffectParam>& params,
                                  const std::map<juce::String, double>& remembered)
{
    EffectValues values;
    for (const auto& p : params)
    {
        // The title is part of the key, so two dialogs can both use a key such as "secs" without
        // sharing its value.
        const auto found = remembered.find (title + "/" + p.key);
        values[p.key] = found != remembered.end() ? found->second : p.defaultValue;
    }
    return values;
}

std::unique_ptr<juce::AlertWindow> makeWindow (const juce::String& title, const juce::String& message,
                                               const std::vector<EffectParam>& params,
                                               const std::map<juce::String, double>& remembered,
                                               juce::Component* associatedComponent)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, associatedComponent);
    const auto values = rememberedOrDefault (title, params, remembered);

    for (const auto& p : params)
    {
        // The map has an entry for each parameter in the list, so at() finds one here.
        const auto value = values.at (p.key);

        if (! p.choices.isEmpty())
        {
            window->addComboBox (p.key, p.choices, p.label);
            // An index outside the list selects nothing.
            window->getComboBoxComponent (p.key)->setSelectedItemIndex ((int) value, juce::dontSendNotification);
            continue;
        }

        window->addTextEditor (p.key, fieldText (value), p.label);
        if (auto* editor = window->getTextEditor (p.key))
        {
            // The window owns this editor, so the callback refers to it weakly instead of keeping
            // it alive.
            juce::Component::SafePointer<juce::AlertWindow> safe (window.get());
            editor->onReturnKey = [safe]
            {
                // The same result the OK button gives, so whoever waits on the window sees no
                // difference.
                if (safe != nullptr)
                    safe->exitModalState (1);
            };
        }
    }

    // Return presses OK from a number field and from a closed drop-down
    // list alike, on the key press itself, so an Escape that closes an open
    // list never runs the effect.
    window->addButton ("OK", 1);
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            // Without keyboard focus on the buttons, Return cannot press Cancel just because it
            // was the last one used.
            button->setWantsKeyboardFocus (false);
            if (button->getButtonText() == "OK")
                ReturnKeyButton::attachTo (*button);
        }

    return window;
}

EffectValues readWindow (juce::AlertWindow* window, const std::vector<EffectParam>& params)
{
    EffectValues values;
    for (const auto& p : params)
    {
        // Stays 0 for a missing window or control, so each parameter still gets an entry.
        double value = 0.0;

        if (window != nullptr)
        {
            if (! p.choices.isEmpty())
            {
                if (auto* box = window->getComboBoxComponent (p.key))
                    value = box->getSelectedItemIndex();
            }
            else if (auto* editor = window->getTextEditor (p.key))
            {
                value = readField (editor->getText());
            }
        }

        values[p.key] = value;
    }
    return values;
}
} // namespace EffectDialog
