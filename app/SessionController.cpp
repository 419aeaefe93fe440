#include "app/SessionController.h"

#include "app/OpenFiles.h"
#include "ui/CommandIds.h"

namespace
{
const int ownCommands[] = { CommandIds::newSession, CommandIds::openSession, CommandIds::saveSession,
                            CommandIds::saveSessionAs };
} // namespace

CommandRows SessionController::commandRows()
{
    using namespace CommandIds;
    using C = const CommandContext&;

    return { { { newSession, "New Session", "File", {} },
               { openSession, "Open Session...", "File", {} },
               { saveSession, "Save Session", "File", {} },
               { saveSessionAs, "Save Session As...", "File", {} } },
             { { { newSession, openSession }, nullptr, nullptr },
               { { saveSession, saveSessionAs }, [] (int, C c) { return c.clips; }, nullptr } } };
}

SessionController::SessionController (ControllerHost& hostToUse, Parts partsToUse, CommandRegistry& registryToUse)
    : host (hostToUse), parts (std::move (partsToUse)), registry (registryToUse)
{
    registry.setAction (CommandIds::newSession, [this] { commands().newSession(); });
    registry.setAction (CommandIds::openSession, [this] { commands().openSession(); });
    registry.setAction (CommandIds::saveSession, [this] { commands().saveSession (nullptr); });
    registry.setAction (CommandIds::saveSessionAs, [this] { commands().saveSessionAs (nullptr); });
}

SessionController::~SessionController()
{
    for (int id : ownCommands)
        registry.removeAction (id);
}

SessionCommands& SessionController::commands()
{
    if (sessionCommands == nullptr)
    {
        SessionCommands::Host& asHost = *this;
        sessionCommands = std::make_unique<SessionCommands> (parts.session, asHost, parts.saveUi(), parts.formats,
                                                             parts.knownPlugins, parts.pluginFactory);
    }
    return *sessionCommands;
}

bool SessionController::isRecording()                                { return host.isRecording(); }
void SessionController::stopTransport()                              { host.stopTransport(); }
void SessionController::closePluginWindows()                         { parts.closePluginWindows(); }
void SessionController::showMultitrackView()                         { host.setView (EditorView::multitrack); }
void SessionController::setStatus (const juce::String& text)         { host.setStatus (text); }
void SessionController::updateTitle()                                { host.updateTitle(); }

juce::File SessionController::liveDocumentFile()
{
    return OpenFiles::hasFile (parts.liveDocument) ? parts.liveDocument.getFile() : juce::File();
}

void SessionController::syncClipsFromEdits (SessionCommands::Continuation continuation)
{
    parts.syncClipsFromEdits (std::move (continuation));
}

void SessionController::runTask (const juce::String& title, std::function<bool (const std::function<bool (float)>&)> job,
                                 std::function<void (bool ok, bool cancelled)> completion)
{
    // How long a session takes to open shows only once its file is read, and
    // every source in it is decoded again: it always opens behind the window.
    host.runTask (title, true, std::move (job), std::move (completion));
}
