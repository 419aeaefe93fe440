#pragma once

#include "app/CommandTable.h"
#include "app/RecordingCommandsHost.h"
#include "app/ShellHost.h"
#include "app/UpdateCheckHost.h"
#include "editview/EditViewHost.h"

/** What command dispatch needs of the main component: the Edit View's
    host the document, view and transport commands work through, and one
    interface per further part of the editor. Every operation is pure, and
    the main component's commands answer every one. Message thread only.
*/
class CommandHost : public ShellHost,
                    public UpdateCheckHost,
                    public RecordingCommandsHost
{
public:
    /** The document, the clipboards, the views and the transport. */
    virtual EditViewHost& getEditView() = 0;

    /** Gathers the context the enabling rules read from the document, the
        clipboards and the hosts' queries; the features' state sources in
        the registry fill the rest. */
    CommandContext makeCommandContext();
};
