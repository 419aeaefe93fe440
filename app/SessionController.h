#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"
#include "app/SessionCommands.h"

#include <functional>
#include <memory>

class AudioDocument;

/** The session files: New, Open, Save and Save As Session, the "Save
    session?" prompt and a session file that comes from elsewhere. The work
    is SessionCommands', made on first use (its questions come through the
    save roads' SaveUi, also made on first use); this side adds the four
    commands' actions, and gives SessionCommands the editor's shell, status
    line and task runner, and what it needs of the other features (the
    plug-in windows, the live document's file, the clips taken from edited
    files). Message thread only.
*/
class SessionController : private SessionCommands::Host
{
public:
    struct Parts
    {
        Session& session;
        AudioDocument& liveDocument;
        juce::AudioFormatManager& formats;
        const juce::KnownPluginList& knownPlugins;

        /** The one factory of a session's inserts (see MainComponent::sessionPluginFactory). */
        Session::PluginFactory pluginFactory;

        /** The save roads' question boxes. */
        std::function<SaveUi&()> saveUi;

        /** Closes the editor windows of the session's plug-ins. */
        std::function<void()> closePluginWindows;

        /** Brings clips taken from Edit View documents up to date, then runs the continuation. */
        std::function<void (SessionCommands::Continuation)> syncClipsFromEdits;
    };

    SessionController (EditorServices& services, Parts parts);

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, SessionController* target);

    /** The session commands; made on first use. */
    SessionCommands& commands();

private:
    void closePluginWindows() override;
    juce::File liveDocumentFile() override;
    void syncClipsFromEdits (SessionCommands::Continuation continuation) override;

    EditorServices& services;
    Parts parts;
    std::unique_ptr<SessionCommands> sessionCommands;

    JUCE_DECLARE_NON_COPYABLE (SessionController)
};
