/*
 * Ties the session commands to the editor: the registered actions call commands(), which makes the
 * SessionCommands object on first use and hands it this controller as its Host. Calls then come
 * back through the Host methods, which pass them on to the functions and the live document held in
 * parts. The references in parts and services must outlive the controller, since they are kept and
 * not copied.
 */
#include "app/SessionController.h"

#include "app/OpenFiles.h"
#include "ui/CommandIds.h"

void SessionController::registerCommands (CommandRegistry& registry, SessionController* target)
{
    using namespace CommandIds;
    using S = SessionController&;
    // Both save commands are enabled by the context's clips flag; New and Open have no rule and
    // stay enabled.
    const auto clips = [] (int, const CommandContext& c) { return c.clips; };

    registry.add ({ newSession, "New Session", "File", {}, nullptr, nullptr,
                    actionOn (target, [] (S s) { s.commands().newSession(); }) });
    registry.add ({ openSession, "Open Session...", "File", {}, nullptr, nullptr,
                    actionOn (target, [] (S s) { s.commands().openSession(); }) });
    // The null callback means nothing waits on the outcome; the save code tests it before calling.
    registry.add ({ saveSession, "Save Session", "File", {}, clips, nullptr,
                    actionOn (target, [] (S s) { s.commands().saveSession (nullptr); }) });
    registry.add ({ saveSessionAs, "Save Session As...", "File", {}, clips, nullptr,
                    actionOn (target, [] (S s) { s.commands().saveSessionAs (nullptr); }) });
}

SessionController::SessionController (EditorServices& servicesToUse, Parts partsToUse)
    : services (servicesToUse), parts (std::move (partsToUse))
{
}

SessionCommands& SessionController::commands()
{
    if (sessionCommands == nullptr)
    {
        // Host is a private base, so the conversion has to be made here, inside the class;
        // make_unique could not turn *this into a Host.
        SessionCommands::Host& asHost = *this;
        sessionCommands = std::make_unique<SessionCommands> (parts.session, asHost, services.shell, services.status,
                                                             services.tasks, parts.saveUi(), parts.formats,
                                                             parts.knownPlugins, parts.pluginFactory);
    }
    return *sessionCommands;
}

void SessionController::closePluginWindows()                         { parts.closePluginWindows(); }

juce::File SessionController::liveDocumentFile()
{
    // A document without a file gives a default File, which sends Save As to the home folder.
    return OpenFiles::hasFile (parts.liveDocument) ? parts.liveDocument.getFile() : juce::File();
}

void SessionController::syncClipsFromEdits (SessionCommands::Continuation continuation)
{
    parts.syncClipsFromEdits (std::move (continuation));
}
