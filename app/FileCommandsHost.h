#pragma once

/** The File menu's commands beyond the Edit View's own: opening and
    saving. Message thread only. */
class FileCommandsHost
{
public:
    virtual ~FileCommandsHost() = default;

    virtual void chooseFileToOpen() = 0;
    virtual void save() = 0;
    virtual void saveAs (bool selectionOnly) = 0;
};
