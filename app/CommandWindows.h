#pragma once

#include "app/KeysWindow.h"
#include "app/UndoHistoryWindow.h"
#include "editview/Clipboards.h"
#include "editview/CueListComponent.h"
#include "editview/EditViewWindowsHost.h"
#include "editor/EditorServices.h"

#include <memory>

class CommandDispatcher;
class EditViewHost;
class EffectsController;
class Session;
class TransportPanel;

/** The small windows and boxes the commands open (Undo History, Cue List,
    Keyboard Shortcuts, Mix Paste, Properties, Temp Audio Folder) and the
    six clipboards the Edit View's commands share.

    The main component's commands own one; the Edit View's commands reach
    its windows through their host. Boxes show only when there is a screen. Message
    thread only.
*/
class CommandWindows : public EditViewWindowsHost
{
public:
    /** What the windows work on and report to. */
    struct Parts
    {
        EditorServices& services;                   // the view, headless runs, warnings, the window boxes belong to
        EditViewHost& editView;                     // the document, the status line, the menus, the cue list's moves
        CommandDispatcher& dispatcher;              // undo steps and Mix Paste's edit
        juce::ApplicationCommandManager& commandManager;
        Session& session;
        TransportPanel& transportPanel;
    };

    /** Nothing of the parts is used while they are made, so the owner may
        hand over members it makes after this one. */
    explicit CommandWindows (const Parts& parts);
    ~CommandWindows() override;

    /** Closes the Keys, Cue List and Undo History windows. */
    void closeAll();

    /** The effects controller whose dialog and remembered values Mix Paste
        uses; given once it is made and taken back before it goes. */
    void setEffects (EffectsController* effectsToUse) noexcept     { effects = effectsToUse; }

    Clipboards& getClipboards() noexcept                            { return clipboards; }

    /** The windows while open (the Undo History window may be hidden). */
    UndoHistoryWindow* getUndoHistoryWindow() const noexcept        { return undoHistoryWindow.get(); }
    CueWindow* getCueListWindow() const noexcept                    { return cueListWindow.get(); }
    KeysWindow* getKeysWindow() const noexcept                      { return keysWindow.get(); }

    bool isCueListOpen() const noexcept                             { return cueListWindow != nullptr; }
    bool isUndoHistoryVisible() const;

    /** Runs Mix Paste again with its remembered values, showing no dialog. */
    void repeatMixPaste();

    /** Lets a window of the editor's own hear the main window's keys while it
        has the focus (the transport keys, the command shortcuts). */
    void passMainKeysOn (juce::Component& toolWindow);

    // EditViewWindowsHost
    void showUndoHistory() override;
    void showCueList() override;
    void showProperties() override;
    void showShortcuts() override;
    void showTempFolderDialog() override;
    void showMixPasteDialog() override;
    void revealLogFolder() override;

private:
    void chooseTempFolder();
    void showWarningBox (const juce::String& title, const juce::String& text);

    /** The main window's content: what the windows and boxes belong to. */
    juce::Component& window() const noexcept;

    Parts parts;
    Clipboards clipboards;
    EffectsController* effects = nullptr;

    std::unique_ptr<UndoHistoryWindow> undoHistoryWindow;
    std::unique_ptr<CueWindow> cueListWindow;
    std::unique_ptr<KeysWindow> keysWindow;
    std::unique_ptr<juce::FileChooser> tempFolderChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CommandWindows)
    JUCE_DECLARE_NON_COPYABLE (CommandWindows)
};
