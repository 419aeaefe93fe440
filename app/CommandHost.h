#pragma once

#include "app/CommandTable.h"
#include "app/RecordingCommandsHost.h"
#include "app/ShellHost.h"
#include "app/UpdateCheckHost.h"
#include "editview/EditViewHost.h"

/** What command dispatch needs of the main component: the Edit View's
    hosts and one interface per further part of the editor. Every operation
    is pure, and the main component answers every one. Message thread only.
*/
class CommandHost : public EditViewHost,
                    public ShellHost,
                    public UpdateCheckHost,
                    public RecordingCommandsHost
{
public:
    /** Gathers the context the enabling rules read from the document, the
        clipboards and the hosts' queries; the features' state sources in
        the registry fill the rest. */
    CommandContext makeCommandContext();
};
