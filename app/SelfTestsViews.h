#pragma once

class SelfTestTarget;

/** The self-test checks of what depends on the view showing: dragging
    rows out of the Files list and the multitrack-only Split at Cursor. */
namespace SelfTestsViews
{
/** Runs in the Edit View and then the Multitrack View, and shows the view
    that was showing before again. */
void checkViews (const SelfTestTarget& mc, int& failures);
} // namespace SelfTestsViews
