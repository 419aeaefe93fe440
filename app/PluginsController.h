#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"
#include "editview/EditViewHost.h"
#include "effects/PluginEffect.h"
#include "multitrack/Session.h"
#include "multitrack/TrackInserts.h"
#include "plugins/PluginHost.h"

#include <memory>

class EffectsController;
class MultitrackView;

/** The VST3 plug-ins as the editor uses them: the plug-in host (the known
    plug-ins and the Plugin Manager), the Edit View's plug-in effect (the
    Effects menu's "Plugins" submenu with its Preview / Apply / Cancel
    window) and the session's track inserts (the FX rack of a track header
    and the insert editors). Every change of the known plug-ins rebuilds
    the menus.

    The main component owns one, made after the effects (the plug-in effect
    applies through them) and gone before them; it adds the Plugin Manager's
    action. Message thread only.
*/
class PluginsController : private juce::ChangeListener
{
public:
    /** What the plug-ins work on besides the services (whose playback gives
        its device's format and its preview source): the Edit View's host, the
        effects and the session with its view. */
    struct Parts
    {
        EditViewHost& editView;
        EffectsController& effects;
        Session& session;
        MultitrackView& multitrackView;
    };

    PluginsController (EditorServices& services, const Parts& parts);

    /** Closes the plug-in effect as Cancel and every plug-in window. */
    ~PluginsController() override;

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, PluginsController* target);

    PluginHost& getHost() noexcept                                    { return *pluginHost; }
    PluginEffect& getEffect() noexcept                                { return *pluginEffect; }
    TrackInserts& getTrackInserts() noexcept                          { return *trackInserts; }

    /** The Plugin Manager, centred over the main window (or the open one raised). */
    void showManager();

    /** The Effects menu's "Plugins" submenu (item ids from CommandIds::pluginEffectBase),
        how many entries it had when last built, and opening entry n of it. */
    juce::PopupMenu buildEffectsMenu()                                { return pluginEffect->buildMenu(); }
    int getNumEffects() const noexcept                                { return pluginEffect->getNumEntries(); }
    void openEffect (int index)                                       { pluginEffect->open (index); }

    /** Closes an open plug-in effect as Cancel: before a file or view change. */
    void closeEffect();

    /** Closes every plug-in window: the effect (as Cancel), the rack and the insert editors. */
    void closeWindows();

    /** The user's known plug-ins: the only ones a session file or the recovery state may make. */
    juce::KnownPluginList& getKnownPlugins() noexcept                 { return pluginHost->getKnownPlugins(); }

    /** The one factory of a session's inserts, for loading a session file and
        for restoring the recovery state: an instance of a listed plug-in at
        the session's rate and the engine's block size. Once this controller
        is gone it makes none. */
    Session::PluginFactory sessionPluginFactory();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    EditorServices& services;
    Parts parts;

    /** The plug-in host, and what uses it (gone before it). */
    std::unique_ptr<PluginHost> pluginHost;
    std::unique_ptr<PluginEffect> pluginEffect;
    std::unique_ptr<TrackInserts> trackInserts;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginsController)
    JUCE_DECLARE_NON_COPYABLE (PluginsController)
};
