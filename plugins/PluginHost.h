#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The VST3 effect plug-ins the editor hosts: the list of known plug-ins
    kept in "plugins.xml" of the settings folder, the Plugin Manager window
    that scans for them, the menu of usable effects, and the making and
    offline rendering of instances.

    Scanning loads each module in a helper program of our own
    ("wavelot-plugin-scan", beside the editor), so a plug-in that crashes or
    hangs while it is scanned only lands on the failed list.

    Plug-in instances follow the VST3 threading rules: they are made,
    prepared, reset, released, asked for or given their state and deleted on
    the message thread; only their processBlock runs on another thread.
    Everything here is message thread only, except renderBlocks. */
class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    juce::KnownPluginList& getKnownPlugins() noexcept                 { return knownPlugins; }
    juce::AudioPluginFormatManager& getFormatManager() noexcept       { return formatManager; }

    /** Shows the Plugin Manager centred over a component, or raises the one open. */
    void showManager (juce::Component* centreOver);
    juce::DocumentWindow* getManagerWindow() const;

    /** The usable effect plug-ins, one submenu per manufacturer; entry i of
        `list` (filled in menu order) has the id baseId + i. */
    juce::PopupMenu buildPluginsMenu (int baseId, juce::Array<juce::PluginDescription>& list) const;

    /** An instance at a rate and block size with its buses set, or none with the reason. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description,
                                                               double sampleRate, int blockSize,
                                                               juce::String& error);

    /** Logs why a plug-in failed to load (with its file) and gives the
        message the user is shown. */
    static juce::String reportLoadFailure (const juce::PluginDescription& description, const juce::String& error);

    /** Processes audio in place through the plug-in offline: the three steps
        below in a row, so it must run on the message thread for a real
        plug-in. False with the error set (audio unchanged) on failure or cancel. */
    static bool renderThrough (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, double sampleRate,
                               juce::String& error, const std::function<bool (float)>& progress);

    /** Message thread: refuses a plug-in without outputs or with more than 8
        channels, then switches it to offline processing at the rate and resets it. */
    static bool prepareRender (juce::AudioProcessor& plugin, double sampleRate, juce::String& error);

    /** Any thread, with an instance nobody else uses: the block loop, one
        PluginRenderStream over the whole buffer per pass. A plug-in
        with one input channel and one output channel runs over each channel
        of a multi-channel buffer in turn, with resetBetweenPasses called
        before every pass but the first (its false stops the render as a cancel). */
    static bool renderBlocks (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, juce::String& error,
                              const std::function<bool (float)>& progress,
                              const std::function<bool()>& resetBetweenPasses);

    /** Message thread: releases the plug-in and puts it back in realtime mode. */
    static void finishRender (juce::AudioProcessor& plugin);

    /** The scan helper and the silence after which a scan counts as hung;
        tests shorten it. */
    void setScanProgram (const juce::File& program, int silenceLimitMs);

    /** The most channels on either side an instance may have. */
    static constexpr int maxChannels = 8;

private:
    class ListSaver;
    class ManagerWindow;

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    std::unique_ptr<ListSaver> listSaver;
    std::unique_ptr<juce::PropertiesFile> scannerSettings;
    juce::Component::SafePointer<juce::DocumentWindow> managerWindow;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};

/** Sets one stereo, or else one mono, bus on each side; a plug-in that takes
    neither keeps all its buses enabled in their last layouts. */
void preparePluginBuses (juce::AudioProcessor& processor);

/** Whether a description is an effect the menus list (not an instrument,
    generator, mixer, output and the like). */
bool isUsableEffect (const juce::PluginDescription& description);
