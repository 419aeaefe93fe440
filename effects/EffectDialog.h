#pragma once

#include "effects/EffectTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The parameter dialog every effect, generator and small Edit View
    dialog shares: its field texts, how typed text reads, the remembered
    values, and the window itself (a framework AlertWindow, one field per
    parameter, OK and Cancel). */
namespace EffectDialog
{
/** A value as its field shows it: within 1e-9 of a whole number without
    decimals (100), any other with two (1.50). */
juce::String fieldText (double value);

/** Typed text as a value: the leading decimal number of the text, 0 when
    there is none or when it is not finite ("1e999"). */
double readField (const juce::String& text);

/** The values remembered under title + "/" + key, or the defaults. */
EffectValues rememberedOrDefault (const juce::String& title, const std::vector<EffectParam>& params,
                                  const std::map<juce::String, double>& remembered);

/** The window: title, message, one field per parameter filled with its
    remembered value (or default), OK (Return) and Cancel (Escape). Not shown yet. */
std::unique_ptr<juce::AlertWindow> makeWindow (const juce::String& title, const juce::String& message,
                                               const std::vector<EffectParam>& params,
                                               const std::map<juce::String, double>& remembered,
                                               juce::Component* associatedComponent);

/** The values of the window's fields: a list gives its selected index (-1
    for none), a text field its text read by readField, a missing field 0. */
EffectValues readWindow (juce::AlertWindow* window, const std::vector<EffectParam>& params);
} // namespace EffectDialog
