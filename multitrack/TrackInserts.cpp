/*
 * Opens and closes the windows through which a user works on a track's insert chain, and makes new
 * inserts from a plug-in menu. The rack's callbacks lead back here to add, open or remove an
 * insert; a menu choice goes through insertPluginResult to the session and ends with the new
 * editor window. A change message from the session starts a sweep that drops windows whose
 * processor or track count no longer matches. A window the user closes is deleted by a later
 * message, which first checks a weak reference to this object.
 */
#include "multitrack/TrackInserts.h"

#include "ui/Palette.h"

/** The rack's window; its close button only calls onClose. */
class TrackInserts::RackWindow : public juce::DocumentWindow
{
public:
    explicit RackWindow (const juce::String& title)
        : juce::DocumentWindow (title, Palette::window, juce::DocumentWindow::closeButton, true) {}

    void closeButtonPressed() override { if (onClose) onClose(); }

    std::function<void()> onClose;
};

TrackInserts::TrackInserts (PluginHost& ph, Session& s, juce::Component& centre, StatusFn status, MessageBoxFn box)
    : pluginHost (ph), session (s), centreOver (centre), setStatus (std::move (status)), showMessageBox (std::move (box))
{
    session.addChangeListener (this);
}

TrackInserts::~TrackInserts()
{
    // Unregistering comes first, so no change message can start a sweep while the windows are
    // being torn down.
    session.removeChangeListener (this);
    closePluginWindows();
}

juce::DocumentWindow* TrackInserts::getRackWindow() const noexcept   { return rackWindow.get(); }

TrackFxRack* TrackInserts::getRack() const noexcept
{
    return rackWindow != nullptr ? dynamic_cast<TrackFxRack*> (rackWindow->getContentComponent()) : nullptr;
}

void TrackInserts::changeListenerCallback (juce::ChangeBroadcaster*)
{
    closeOrphanPluginWindows();
}

void TrackInserts::showTrackFx (int track)
{
    if (! juce::isPositiveAndBelow (track, (int) session.getTracks().size()))
        return;

    auto window = std::make_unique<RackWindow> ("Inserts - " + session.getTracks()[(size_t) track].name);
    auto rack = std::make_unique<TrackFxRack> (session, track);
    rack->setSize (460, 260);
    rack->onAdd = [this, track] (juce::Component& anchor) { showAddPluginMenu (track, anchor); };
    rack->onOpen = [this] (TrackFx* insert) { showPluginWindow (insert); };
    rack->onRemove = [this, track] (TrackFx* insert) { removeInsert (track, insert); };

    window->setUsingNativeTitleBar (true);
    // The window takes ownership of the rack and fits itself to it, so the rack needs its size
    // before this, and centring has to come after.
    window->setContentOwned (rack.release(), true);
    window->setResizable (false, false);
    juce::WeakReference<TrackInserts> weak (this);
    // Resetting rackWindow directly here would destroy the window and this very callback while
    // both are still running.
    window->onClose = [weak] { juce::MessageManager::callAsync ([weak] { if (weak != nullptr) weak->rackWindow.reset(); }); };
    window->centreAroundComponent (&centreOver, window->getWidth(), window->getHeight());
    window->setVisible (true);

    rackWindow = std::move (window);
    rackTrackCount = session.getTracks().size();
}

void TrackInserts::showAddPluginMenu (int track, juce::Component& anchor)
{
    auto menu = pluginHost.buildPluginsMenu (1, insertMenuList);

    if (! menu.containsAnyActiveItems())
    {
        showMessageBox (juce::MessageBoxIconType::InfoIcon, "Add Plugin",
                        "No plugins found yet. Open Effects > Plugin Manager... and scan for plugins first.");
        return;
    }

    juce::WeakReference<TrackInserts> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor), [weak, track] (int id)
    {
        if (weak != nullptr)
            weak->insertPluginResult (track, id);
    });
}

void TrackInserts::insertPluginResult (int track, int menuId)
{
    // Ids count from 1: with 5 entries, ids 1 to 5 give indexes 0 to 4, while 0 (a dismissed menu)
    // and 6 are turned away.
    if (menuId <= 0 || menuId > insertMenuList.size())
        return;

    auto insert = std::make_shared<TrackFx>();
    insert->description = insertMenuList[menuId - 1];

    juce::String error;
    insert->instance = pluginHost.createInstance (insert->description, session.getSampleRate(), Session::engineBlock, error);

    if (insert->instance == nullptr)
    {
        showMessageBox (juce::MessageBoxIconType::WarningIcon, "Plugin",
                        PluginHost::reportLoadFailure (insert->description, error));
        return;
    }

    // The tracks may have changed while the menu was open, so the index is checked before the
    // session is touched; on this return the shared pointer frees the new insert.
    if (! juce::isPositiveAndBelow (track, (int) session.getTracks().size()))
    {
        setStatus ("That track has gone - the plugin wasn't added");
        return;
    }

    // The track is valid and the instance made, so the session takes the insert.
    session.addInsert (track, insert);
    showPluginWindow (insert.get());
    setStatus ("Inserted " + insert->description.name + " on " + session.getTracks()[(size_t) track].name);
}

void TrackInserts::showPluginWindow (TrackFx* insert)
{
    if (insert == nullptr || insert->instance == nullptr)
        return;

    for (auto* window : pluginWindows)
    {
        if (window->getProcessor() == insert->instance.get())
        {
            window->toFront (true);
            return;
        }
    }

    auto* window = pluginWindows.add (new PluginWindow (*insert->instance, insert->description.name, nullptr));
    juce::WeakReference<TrackInserts> weak (this);
    window->onClose = [weak, window]
    {
        juce::MessageManager::callAsync ([weak, window]
        {
            // The window may have been deleted by another route since the click, so its pointer is
            // looked up in the list before it is used.
            if (weak != nullptr && weak->pluginWindows.contains (window))
                weak->pluginWindows.removeObject (window);
        });
    };
}

void TrackInserts::removeInsert (int track, TrackFx* insert)
{
    if (insert == nullptr)
        return;

    // The editor window was built on a reference to the instance, so it goes before the session
    // drops the insert.
    for (int i = pluginWindows.size(); --i >= 0;)
        if (pluginWindows[i]->getProcessor() == insert->instance.get())
            pluginWindows.remove (i);

    session.removeInsert (track, insert);
}

void TrackInserts::closeOrphanPluginWindows()
{
    // Counts down because a removal shifts the windows behind it: taking out 1 of 0, 1, 2 moves 2
    // to 1, which has already been checked.
    for (int i = pluginWindows.size(); --i >= 0;)
    {
        bool found = false;

        for (const auto& track : session.getTracks())
            for (const auto& fx : track.fx)
                found = found || (fx->instance != nullptr && fx->instance.get() == pluginWindows[i]->getProcessor());

        if (! found)
            pluginWindows.remove (i);
    }

    // The rack's callbacks hold a track index. If track 0 of three is removed, index 1 means the
    // former track 2, so a changed count closes the rack.
    if (rackWindow != nullptr && session.getTracks().size() != rackTrackCount)
        rackWindow.reset();
}

void TrackInserts::closePluginWindows()
{
    pluginWindows.clear();
    rackWindow.reset();
}
