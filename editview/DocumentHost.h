#pragma once

#include "editview/Clipboards.h"

#include <functional>

/** What the Edit View commands need of the owner of the open files: the
    live document, the clipboards, new and closed files and the file list.
    The edits themselves and the player around them go the editor's road
    of edits. Message thread only. */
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

    /** Runs a long job (a conversion) with a progress window and Cancel when
        asked for and there is a screen: the job then runs on a thread of its
        own, taking a progress function that answers false once Cancel was
        pressed, and the call returns at once. Without a window the job runs
        here before the call returns. Either way the completion gets
        (ok, cancelled) on the message thread. */
    virtual void runTask (const juce::String& title, bool showProgressWindow,
                          std::function<bool (const std::function<bool (float)>&)> job,
                          std::function<void (bool ok, bool cancelled)> completion) = 0;
};
