#pragma once

#include "multitrack/Session.h"
#include "multitrack/TrackFxRack.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginWindow.h"

#include <functional>
#include <memory>

/** The session's insert plug-ins as the user reaches them: the rack window
    of one track (from a track header's FX button), the "Add Plugin..." menu
    that makes a plug-in and appends it to the chain, and the editor windows
    of the inserts, one per instance. Windows whose insert or track went
    away (an undo, a removed track) are closed on the session's next change
    message. No window is deleted inside its own close callback. Message
    thread only. */
class TrackInserts : private juce::ChangeListener
{
public:
    using StatusFn = std::function<void (const juce::String&)>;
    using MessageBoxFn = std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)>;

    TrackInserts (PluginHost& pluginHost, Session& session, juce::Component& centreOver,
                  StatusFn setStatus, MessageBoxFn showMessageBox);
    ~TrackInserts() override;

    void showTrackFx (int track);
    void showAddPluginMenu (int track, juce::Component& anchor);
    void insertPluginResult (int track, int menuId);
    void showPluginWindow (TrackFx* insert);
    void removeInsert (int track, TrackFx* insert);
    void closeOrphanPluginWindows();

    /** Deletes every insert editor window and the rack window. */
    void closePluginWindows();

    juce::DocumentWindow* getRackWindow() const noexcept;
    TrackFxRack* getRack() const noexcept;
    int getNumPluginWindows() const noexcept                          { return pluginWindows.size(); }
    PluginWindow* getPluginWindow (int index) const noexcept          { return pluginWindows[index]; }

private:
    class RackWindow;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    PluginHost& pluginHost;
    Session& session;
    juce::Component& centreOver;
    StatusFn setStatus;
    MessageBoxFn showMessageBox;

    juce::Array<juce::PluginDescription> insertMenuList;
    juce::OwnedArray<PluginWindow> pluginWindows;
    std::unique_ptr<RackWindow> rackWindow;
    size_t rackTrackCount = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TrackInserts)
    JUCE_DECLARE_NON_COPYABLE (TrackInserts)
};
