/*
 * Switches between the two views and asks the Files list's drag rule and the Split command's state
 * what each allows, without dragging a row or running the command.
 */
#include "app/SelfTestsViews.h"

#include "app/MainCommands.h"
#include "app/SelfTestTarget.h"
#include "services/CheckLine.h"
#include "ui/CommandIds.h"

namespace SelfTestsViews
{
namespace
{
// An unset canDrag counts as a refusal, so it would pass the Edit View check but fail the
// multitrack one.
bool filesListAllowsDrag (const SelfTestTarget& mc)
{
    const auto& canDrag = mc.getFileList().canDrag;
    return canDrag != nullptr && canDrag();
}
} // namespace

void checkViews (const SelfTestTarget& mc, int& failures)
{
    const auto viewBefore = mc.getCurrentView();

    mc.setView (EditorView::edit);
    printCheck (failures, ! filesListAllowsDrag (mc), "Files list: no drag out of the Edit View", {});

    // The command's info is filled in afresh after the view change, so its flags tell of the Edit
    // View.
    juce::ApplicationCommandInfo split (CommandIds::splitAtCursor);
    mc.getCommands().getCommandInfo (CommandIds::splitAtCursor, split);
    printCheck (failures, (split.flags & juce::ApplicationCommandInfo::isDisabled) != 0,
                "S (split) does nothing in the Edit View", {});

    mc.setView (EditorView::multitrack);
    printCheck (failures, filesListAllowsDrag (mc), "Files list: drag onto the multitrack", {});

    mc.setView (viewBefore);
}
} // namespace SelfTestsViews
