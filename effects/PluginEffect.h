#pragma once

#include "editview/EditViewHost.h"
#include "effects/EffectCommands.h"
#include "effects/EffectsAppHost.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginWindow.h"

#include <map>
#include <memory>

/** The Edit View's plug-in effect: an entry of the Effects menu's "Plugins"
    submenu opens a plug-in's editor with a Preview / Apply / Cancel
    bar under it. Preview loops the selection (or the file) through the
    plug-in in the playback chain's PreviewSource; Apply renders it over the
    selection (or the whole file) as one undo step "Applied <name>",
    streamed block by block from the document's stores (PluginBlockEffect).
    A plug-in's settings are kept for the rest of the run and given back
    when it is opened again.

    The instance is made, prepared, asked for its state, released and
    deleted on the message thread; the Apply job only runs its blocks.
    Message thread only. */
class PluginEffect
{
public:
    /** The device's rate and block size; a rate of 0 when no device is open. */
    using DeviceFormat = std::function<std::pair<double, int>()>;

    PluginEffect (PluginHost& pluginHost, EditViewHost& host, EffectsAppHost& app, EffectCommands& effects,
                  DeviceFormat deviceFormat);

    /** Closes an open effect as Cancel. */
    ~PluginEffect();

    /** The "Plugins" submenu, ids CommandIds::pluginEffectBase + n; remembers its entries for open (n). */
    juce::PopupMenu buildMenu();
    int getNumEntries() const noexcept                                { return menuList.size(); }

    /** Opens entry n of the last menu built. */
    void open (int index);
    void open (const juce::PluginDescription& description);

    /** Ends the open effect: its state is kept; with apply the plug-in is
        rendered over the selection or the whole file as one undo step. */
    void close (bool apply);

    juce::AudioPluginInstance* getInstance() const noexcept          { return instance.get(); }
    PluginWindow* getWindow() const noexcept                          { return window.get(); }
    juce::Component* getStrip() const noexcept;

    /** The strip's buttons and label, for tests and the self test. */
    juce::Button* getPreviewButton() const;
    juce::Button* getApplyButton() const;
    juce::Button* getCancelButton() const;
    juce::String getStripText() const;

    static constexpr int menuBaseId = 1000;

private:
    struct Strip;
    void setPreview (bool on);
    void startApply (std::unique_ptr<juce::AudioPluginInstance> plugin);

    PluginHost& pluginHost;
    EditViewHost& host;
    EffectsAppHost& app;
    EffectCommands& effects;
    DeviceFormat deviceFormat;

    juce::Array<juce::PluginDescription> menuList;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<PluginWindow> window;
    std::unique_ptr<Strip> strip;

    /** Each plug-in's last state by its identifier string; this run only. */
    std::map<juce::String, juce::MemoryBlock> effectStates;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginEffect)
    JUCE_DECLARE_NON_COPYABLE (PluginEffect)
};
