/*
 * Opens and closes the tool windows and dialogs that commands ask for, and passes what the user
 * picks in them on to the dispatcher, the document's views or the status line. The tool windows
 * are owned here, and a null pointer means the window is not there. Their callbacks refer back to
 * this object, so they must not outlive it, while work that finishes later holds a weak reference
 * and does nothing once this object is gone. Menus are refreshed after the undo history or cue
 * list changes.
 */
#include "app/CommandWindows.h"

#include "app/CommandDispatch.h"
#include "app/EffectsController.h"
#include "document/TempFolder.h"
#include "editview/CueListModel.h"
#include "editview/EditViewDialogs.h"
#include "editview/EditViewHost.h"
#include "editview/TransportPanel.h"
#include "multitrack/SessionProperties.h"
#include "services/AppFolders.h"

namespace
{
const char* const mixPasteTitle = "Mix Paste";
} // namespace

CommandWindows::CommandWindows (const Parts& partsToUse) : parts (partsToUse) {}

CommandWindows::~CommandWindows()
{
    // The windows go while the rest of the object is still whole, since their callbacks use this
    // and parts.
    closeAll();
}

void CommandWindows::closeAll()
{
    keysWindow.reset();
    cueListWindow.reset();
    undoHistoryWindow.reset();
}

juce::Component& CommandWindows::window() const noexcept
{
    return parts.services.window;
}

// The leading :: picks the free function; without it the method would call itself without end.
void CommandWindows::revealLogFolder()
{
    ::revealLogFolder();
}

//==============================================================================
void CommandWindows::passMainKeysOn (juce::Component& toolWindow)
{
    // A tool window with the focus hears the main window's keys: its own
    // toggle key, Ctrl+P and the rest work from inside it.
    toolWindow.addKeyListener (parts.commandManager.getKeyMappings());
}

void CommandWindows::showUndoHistory()
{
    // Noted before toggle, which may create the window: the main keys are attached just when this
    // call made it, not each time it is shown again.
    const bool made = undoHistoryWindow == nullptr;
    UndoHistoryWindow::toggle (undoHistoryWindow, parts.editView.getDocument(), window(),
                               [this] (int n) { parts.dispatcher.jumpToUndoStep (n); });
    if (made && undoHistoryWindow != nullptr)
        passMainKeysOn (*undoHistoryWindow);
    parts.editView.getShell().refreshMenus();
}

bool CommandWindows::isUndoHistoryVisible() const
{
    // A window that exists but is hidden counts as not visible.
    return undoHistoryWindow != nullptr && undoHistoryWindow->isVisible();
}

void CommandWindows::showCueList()
{
    // A second call closes the list by destroying the window, so the next one builds it anew from
    // the current document.
    if (cueListWindow != nullptr)
    {
        cueListWindow.reset();
        parts.editView.getShell().refreshMenus();
        return;
    }

    cueListWindow = std::make_unique<CueWindow> (parts.editView.getDocument(), parts.services.alerts,
                                                 [this] (juce::int64 p) { CueListModel::goTo (parts.editView, p); });
    cueListWindow->onCloseRequest = [this]
    {
        juce::WeakReference<CommandWindows> weak (this);
        // The window is destroyed from a later message, because this callback belongs to the
        // window and would otherwise delete itself while it runs. The weak reference covers this
        // object going away before that message arrives.
        juce::MessageManager::callAsync ([weak]
        {
            if (weak != nullptr)
            {
                weak->cueListWindow.reset();
                weak->parts.editView.getShell().refreshMenus();
            }
        });
    };
    passMainKeysOn (*cueListWindow);
    cueListWindow->placeBeside (window());
    cueListWindow->setVisible (true);
    parts.editView.getShell().refreshMenus();
}

void CommandWindows::showShortcuts()
{
    // Unlike the cue list this is no toggle: a second call brings the open window to the front.
    if (keysWindow != nullptr)
    {
        keysWindow->toFront (true);
        return;
    }

    keysWindow = std::make_unique<KeysWindow> (*parts.commandManager.getKeyMappings());
    keysWindow->onCloseRequest = [this]
    {
        juce::WeakReference<CommandWindows> weak (this);
        // Put off for the same reason as in showCueList. The status line is dealt with at once,
        // before the window goes, and is cleared only if it still shows this window's hint, so a
        // newer message stays.
        juce::MessageManager::callAsync ([weak]
        {
            if (weak != nullptr)
                weak->keysWindow.reset();
        });

        // The window's hint goes with it.
        if (parts.transportPanel.getStatus() == KeysWindow::statusText)
            parts.editView.getStatusLine().setStatus ({});
    };
    keysWindow->centreAroundComponent (&window(), keysWindow->getWidth(), keysWindow->getHeight());
    keysWindow->setVisible (true);
    parts.editView.getStatusLine().setStatus (KeysWindow::statusText);
}

void CommandWindows::showProperties()
{
    juce::String title, text;
    // The view on screen decides whether the session or the document is described.
    if (parts.services.views.currentView() == EditorView::multitrack)
        sessionPropertiesText (parts.session, title, text);
    else
        EditViewDialogs::propertiesText (parts.editView.getDocument(), title, text);

    // Without a display the text is still built, but no box is shown.
    if (! parts.services.headless)
        parts.services.alerts.show (juce::MessageBoxOptions()
                                        .withIconType (juce::MessageBoxIconType::InfoIcon)
                                        .withTitle (title)
                                        .withMessage (text)
                                        .withButton ("OK"));
}

void CommandWindows::showWarningBox (const juce::String& title, const juce::String& text)
{
    parts.services.status.showWarning (title, text);
}

//==============================================================================
void CommandWindows::showTempFolderDialog()
{
    if (parts.services.headless)
        return;

    juce::WeakReference<CommandWindows> weak (this);
    parts.services.alerts.show (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle ("Temp Audio Folder")
                                      .withMessage (EditViewDialogs::tempFolderText())
                                      .withButton ("Choose Folder...")
                                      .withButton ("Use Default")
                                      .withButton ("Close")
                                      .withAssociatedComponent (&window()),
                                [weak] (int result)
                                {
                                    if (weak == nullptr)
                                        return;

                                    // 1 is taken as Choose Folder and 2 as Use Default; any other
                                    // result leaves the folder as it is.
                                    if (result == 1)
                                        weak->chooseTempFolder();
                                    else if (result == 2)
                                        weak->parts.editView.getStatusLine().setStatus (EditViewDialogs::useDefaultTempFolder());
                                });
}

void CommandWindows::chooseTempFolder()
{
    const auto chosen = chosenTempFolder();
    // The chosen folder may have been removed since, in which case browsing starts from the home
    // folder.
    const auto start = chosen.isDirectory() ? chosen : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Held in a member because the chooser must stay alive until its asynchronous callback has
    // run; a local one would be destroyed on return and take the dialog with it.
    tempFolderChooser = std::make_unique<juce::FileChooser> (
        "Choose a folder for temp audio (a \"Wavelot Temp\" folder is made inside it)", start, "*", false);

    juce::WeakReference<CommandWindows> weak (this);
    tempFolderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                    [weak] (const juce::FileChooser& chooser)
                                    {
                                        if (weak == nullptr)
                                            return;

                                        juce::String status, warning;
                                        // On failure a warning appears only if there is text for
                                        // it; a false result with an empty warning passes in
                                        // silence.
                                        if (EditViewDialogs::applyChosenTempFolder (chooser.getResult(), status, warning))
                                            weak->parts.editView.getStatusLine().setStatus (status);
                                        else if (warning.isNotEmpty())
                                            weak->showWarningBox ("Temp Audio Folder", warning);
                                    });
}

//==============================================================================
void CommandWindows::repeatMixPaste()
{
    if (effects == nullptr)
        return;

    // The flag is on just for the length of the call below, so that dialogs opened later ask for
    // their values again. It is cleared even when showMixPasteDialog returns early because there
    // is nothing to paste or no audio to paste into.
    effects->setRepeatWithoutDialog (true);
    showMixPasteDialog();
    effects->setRepeatWithoutDialog (false);
}

void CommandWindows::showMixPasteDialog()
{
    // The dialog is the effects' own, with the values every dialog remembers.
    if (effects == nullptr || clipboards.getCurrent().isEmpty() || ! parts.editView.getDocument().isLoaded()
        || parts.services.views.currentView() != EditorView::edit)
        return;

    // These are the starting values: mode 1 and no change in volume. The keys "mode" and "db" must
    // match those read in the callback below.
    const std::vector<EffectParam> params { { "mode", "Mode", 1.0, { "Insert", "Overlap (mix)", "Replace" } },
                                            { "db", "Volume (dB)", 0.0, {} } };

    juce::WeakReference<CommandWindows> weak (this);
    // The paste happens in the callback, once values arrive, and not when this method is called;
    // hence the weak reference.
    effects->getEffects().showEffectDialog (mixPasteTitle, params, [weak] (EffectValues values)
    {
        if (weak == nullptr)
            return;

        // The mode is held within the three choices, 0 to 2, so a value of 5 would become 2; the
        // volume is passed on as given. Text that comes back goes to the status line, and an empty
        // one leaves the line alone.
        const auto text = weak->parts.dispatcher.getEditCommands().mixPaste (juce::jlimit (0.0, 2.0, values["mode"]), values["db"]);
        if (text.isNotEmpty())
            weak->parts.editView.getStatusLine().setStatus (text);
    }, {});
}
