/*
 * Replaces the .vst3 folder under the user's home with the test bundles asked for and returns that
 * folder. gainBundle() does no more than build a path, so installBundles() has to copy
 * WavelotTestGain there first.
 */
#pragma once

#include "support/Scratch.h"

#include <juce_core/juce_core.h>

namespace plugins_test
{
/** The scratch ~/.vst3 with copies of the test bundles named, made afresh. */
inline juce::File installBundles (const juce::StringArray& names)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
    // Without this a bundle from an earlier call would still turn up in the next scan.
    folder.deleteRecursively();
    folder.createDirectory();

    for (const auto& name : names)
    {
        const auto source = name == "WavelotTestGain"
                                ? juce::File (WAVELOT_TEST_GAIN_BUNDLE)
                                : juce::File (WAVELOT_BROKEN_BUNDLES_DIR).getChildFile (name + ".vst3");
        source.copyDirectoryTo (folder.getChildFile (name + ".vst3"));
    }

    return folder;
}

inline juce::File gainBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/WavelotTestGain.vst3");
}
} // namespace plugins_test
