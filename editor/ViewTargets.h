#pragma once

#include "document/EditTarget.h"
#include "ui/Viewport.h"

/** The two views as the transport and the commands act on them: each
    view's edit target (where its cursor and selection are) and viewport
    (how its visible range moves), and which view shows. The code that plays,
    moves or zooms asks for the current one instead of testing the view.
    The targets and viewports outlive this. Message thread only.
*/
class ViewTargets
{
public:
    /** What one view brings. */
    struct View
    {
        EditTarget& target;
        Viewport& viewport;
    };

    ViewTargets (View editView, View multitrackView) noexcept;

    EditorView currentView() const noexcept                 { return shown; }
    void setCurrentView (EditorView view) noexcept          { shown = view; }

    /** The edit target and viewport of the view that shows. */
    EditTarget& target() noexcept                           { return get (shown).target; }
    const EditTarget& target() const noexcept               { return get (shown).target; }
    Viewport& viewport() noexcept                           { return get (shown).viewport; }

    /** Zooms the view that shows out by two about the middle of what it shows. */
    void zoomOut();

private:
    /** The edit target and viewport of one view, shown or not. */
    const View& get (EditorView view) const noexcept;

    View edit;
    View multitrack;
    EditorView shown = EditorView::edit;
};
