#pragma once

#include "editview/Clipboards.h"

/** What the Edit View commands need of the owner of the open files: the
    live document, the clipboards, new and closed files and the file list.
    The edits themselves and the player around them go the editor's road
    of edits, and long jobs its task runner. Message thread only. */
class DocumentHost
{
public:
    virtual ~DocumentHost() = default;

    /** The live document of the Edit View (the same object while files are switched). */
    virtual AudioDocument& getDocument() = 0;

    virtual Clipboards& getClipboards() = 0;

    /** Makes a new empty document current (an empty current one is kept as it is). */
    virtual void newFile() = 0;

    /** Closes the current file, asking to save it first when it changed. */
    virtual void closeCurrentFile() = 0;

    virtual void refreshFileList() = 0;
};
