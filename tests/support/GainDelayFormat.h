#pragma once

#include "support/GainDelayPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelot::test
{
/** A plug-in format that makes GainDelayPlugin instances for the
    descriptions GainDelayPlugin::makeDescription gives, at once on the
    calling thread, so that a host made for real plug-ins makes test ones.
    It finds nothing when scanning. It counts the instances it made. */
class GainDelayFormat : public juce::AudioPluginFormat
{
public:
    juce::String getName() const override { return GainDelayPlugin::makeDescription (true).pluginFormatName; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String& identifier) override { return identifier.startsWith ("test:"); }
    juce::String getNameOfPluginFromIdentifier (const juce::String& identifier) override { return identifier; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    int made = 0;

protected:
    void createPluginInstance (const juce::PluginDescription& description, double, int,
                               PluginCreationCallback callback) override
    {
        for (const bool stereo : { false, true })
        {
            if (description.fileOrIdentifier == GainDelayPlugin::makeDescription (stereo).fileOrIdentifier)
            {
                ++made;
                callback (std::make_unique<GainDelayPlugin> (stereo, 0.0f, 0), {});
                return;
            }
        }

        callback (nullptr, "not a test plug-in");
    }
};
} // namespace wavelot::test
