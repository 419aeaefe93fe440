/*
 * Drives the editor for self tests by commands, cursor moves and closing a document.
 */
#include "app/SelfTestSteps.h"

#include "app/MainCommands.h"
#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "ui/CommandIds.h"

namespace SelfTestSteps
{
void runCommand (const SelfTestTarget& mc, int commandId)
{
    // false asks for the command to run within this call, not from a later message.
    mc.getCommands().getCommandManager().invokeDirectly (commandId, false);
}

void placeCursor (AudioDocument& document, juce::int64 position)
{
    document.setSelection (position, position);
    document.setCursor (position);
}

void closeWithoutSaving (const SelfTestTarget& mc)
{
    // Cleared before closing, so the document no longer counts as modified by then.
    mc.getDocument().setModified (false);

    if (mc.getCurrentView() == EditorView::edit)
        runCommand (mc, CommandIds::closeFile);
    else
        mc.getFiles().closeCurrentFile();
}
} // namespace SelfTestSteps
