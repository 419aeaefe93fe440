#include "app/PluginsController.h"

#include "app/EffectsController.h"
#include "multitrack/MultitrackView.h"
#include "playback/PlaybackController.h"
#include "ui/CommandIds.h"

void PluginsController::registerCommands (CommandRegistry& registry, PluginsController* target)
{
    registry.add ({ CommandIds::pluginManager, "Plugin Manager...", "Effects", {}, nullptr, nullptr,
                    actionOn (target, [] (PluginsController& p) { p.showManager(); }) });
}

PluginsController::PluginsController (EditorServices& servicesToUse, const Parts& partsToUse)
    : services (servicesToUse), parts (partsToUse)
{
    pluginHost = std::make_unique<PluginHost>();

    auto& playback = services.playback;
    pluginEffect = std::make_unique<PluginEffect> (*pluginHost, parts.editView, parts.effects.getAppHost(),
                                                   parts.effects.getEffects(), [&playback]
    {
        auto* device = playback.getDeviceManager().getCurrentAudioDevice();
        return device != nullptr ? std::pair<double, int> { device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples() }
                                 : std::pair<double, int> { 0.0, 0 };
    });

    trackInserts = std::make_unique<TrackInserts> (*pluginHost, parts.session, services.window,
                                                   [this] (const juce::String& text) { services.status.setStatus (text); },
                                                   [this] (juce::MessageBoxIconType icon, const juce::String& title,
                                                           const juce::String& text)
                                                   { parts.effects.getAppHost().showMessageBox (icon, title, text); });
    parts.multitrackView.onShowTrackFx = [this] (int track) { trackInserts->showTrackFx (track); };

    // The menus list the known plug-ins: every change of the list rebuilds them.
    pluginHost->getKnownPlugins().addChangeListener (this);
}

PluginsController::~PluginsController()
{
    // The live preview and the plug-in windows go while the transport and the document are still there.
    pluginHost->getKnownPlugins().removeChangeListener (this);
    parts.multitrackView.onShowTrackFx = nullptr;
    trackInserts.reset();
    pluginEffect.reset();
    pluginHost.reset();
}

void PluginsController::showManager()
{
    pluginHost->showManager (&services.window);
}

void PluginsController::closeEffect()
{
    pluginEffect->close (false);
}

void PluginsController::closeWindows()
{
    pluginEffect->close (false);
    trackInserts->closePluginWindows();
}

Session::PluginFactory PluginsController::sessionPluginFactory()
{
    // Loading a file and restoring the recovery state make inserts the same
    // way: an instance of a plug-in the user's list knows, at the session's
    // current rate and the engine's largest block.
    juce::WeakReference<PluginsController> weak (this);

    return [weak] (const juce::PluginDescription& description, juce::String& error)
    {
        auto* self = weak.get();

        if (self == nullptr)
            return std::unique_ptr<juce::AudioPluginInstance>();

        return self->pluginHost->createInstance (description, self->parts.session.getSampleRate(), Session::engineBlock,
                                                 error);
    };
}

void PluginsController::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A scan changed the known plug-ins: the Plugins submenu is built again.
    services.shell.refreshMenus();
}
