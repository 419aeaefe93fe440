// The session file commands of MainComponent: New, Open, Save and Save As
// Session, the "Save session?" prompt and a dropped session file. The work
// is SessionCommands'; this side gives it the transport, the views and the
// status line, and the one plug-in factory of the session's inserts.
#include "app/MainComponent.h"

#include "app/MainCommands.h"
#include "app/SessionCommands.h"

/** What the session commands see of the main component. */
class MainComponent::SessionHost : public SessionCommands::Host
{
public:
    explicit SessionHost (MainComponent& owner) : mc (owner) {}

    bool isRecording() override                          { return mc.isRecording(); }
    void stopTransport() override                        { mc.stopTransport(); }
    void closePluginWindows() override                   { mc.closePluginWindows(); }
    void showMultitrackView() override                   { mc.setView (EditorView::multitrack); }
    void setStatus (const juce::String& text) override   { mc.setStatus (text); }
    void updateTitle() override                          { mc.updateTitle(); }

    juce::File liveDocumentFile() override
    {
        const auto& document = mc.getDocument();
        return OpenFiles::hasFile (document) ? document.getFile() : juce::File();
    }

    void syncClipsFromEdits (SessionCommands::Continuation continuation) override
    {
        mc.syncClipsFromEdits (std::move (continuation));
    }

private:
    MainComponent& mc;
};

SessionCommands& MainComponent::sessionCommands()
{
    if (sessionCommandsObject == nullptr)
    {
        saving(); // the questions come through the save roads' SaveUi
        sessionHost = std::make_shared<SessionHost> (*this);
        sessionCommandsObject = std::make_shared<SessionCommands> (session, *sessionHost, *saveUi, formatManager,
                                                                   getKnownPlugins(), sessionPluginFactory());
    }
    return *sessionCommandsObject;
}

Session::PluginFactory MainComponent::sessionPluginFactory()
{
    // Loading a file and restoring the recovery state make inserts the same
    // way: an instance of a plug-in the user's list knows, at the session's
    // current rate and the engine's largest block.
    return [this] (const juce::PluginDescription& description, juce::String& error)
    {
        if (commands == nullptr)
            return std::unique_ptr<juce::AudioPluginInstance>();

        return commands->getPluginHost().createInstance (description, session.getSampleRate(), Session::engineBlock, error);
    };
}

void MainComponent::newSession()                                            { sessionCommands().newSession(); }
void MainComponent::openSession()                                           { sessionCommands().openSession(); }

void MainComponent::askToSaveSession (std::function<void()> continuation)
{
    sessionCommands().askToSaveSession (std::move (continuation));
}

void MainComponent::saveSession (std::function<void (bool)> continuation)
{
    sessionCommands().saveSession (std::move (continuation));
}

void MainComponent::saveSessionAs (std::function<void (bool)> continuation)
{
    sessionCommands().saveSessionAs (std::move (continuation));
}

void MainComponent::openSessionFromElsewhere (const juce::File& file)
{
    sessionCommands().openSessionFromElsewhere (file);
}

void MainComponent::closePluginWindows()
{
    if (commands != nullptr)
        commands->closePluginWindows();
}
