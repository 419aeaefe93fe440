#pragma once

#include "document/TempFolder.h"

#include <juce_core/juce_core.h>

namespace wavelot::test
{
/** A document state as the recovery snapshot writes it, over one store of
    1,000 mono samples left in the temp audio folder, with one cue. */
inline juce::var documentState (const juce::String& storeId, const juce::String& path)
{
    auto* segment = new juce::DynamicObject();
    segment->setProperty ("store", storeId);
    segment->setProperty ("storeChannels", 1);
    segment->setProperty ("storeDir", tempAudioFolder().getFullPathName());
    segment->setProperty ("offset", 0);
    segment->setProperty ("length", 1000);

    auto* state = new juce::DynamicObject();
    state->setProperty ("rate", 44100.0);
    state->setProperty ("channels", 1);
    state->setProperty ("file", path);
    state->setProperty ("segments", juce::Array<juce::var> { juce::var (segment) });
    state->setProperty ("cues", juce::Array<juce::var> { 500, "Cue 1" });
    return juce::var (state);
}
} // namespace wavelot::test
