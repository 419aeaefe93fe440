/*
 * Picks a view's target and viewport, and zooms out about the middle.
 */
#include "editor/ViewTargets.h"

ViewTargets::ViewTargets (View editView, View multitrackView) noexcept
    : edit (editView), multitrack (multitrackView)
{
}

const ViewTargets::View& ViewTargets::get (EditorView view) const noexcept
{
    return view == EditorView::multitrack ? multitrack : edit;
}

void ViewTargets::zoomOut()
{
    const auto shownRange = target().getVisibleRange();
    // Showing 1000 to 3000, it zooms about 2000.
    viewport().zoomAbout (2.0, (shownRange.getStart() + shownRange.getEnd()) / 2);
}
