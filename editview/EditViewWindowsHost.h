#pragma once

/** The small windows and dialogs the Edit View commands open. Message
    thread only. */
class EditViewWindowsHost
{
public:
    virtual ~EditViewWindowsHost() = default;

    virtual void showUndoHistory() = 0;
    virtual void showCueList() = 0;
    virtual void showProperties() = 0;
    virtual void showShortcuts() = 0;
    virtual void showTempFolderDialog() = 0;
    virtual void showMixPasteDialog() = 0;
    virtual void revealLogFolder() = 0;
};
