#pragma once

#include <functional>

/** The one road by which a finished result changes the live document, and
    the player taken off and put back on the transport around a change of
    the audio under it. Message thread only.
*/
class EditApplier
{
public:
    virtual ~EditApplier() = default;

    /** Stops the transport, takes the player off, runs the edit (one
        document edit that records its own undo step), puts the player back
        and refreshes the title. Dropped without running when no document
        is loaded. */
    virtual void applyEdit (const std::function<void()>& edit) = 0;

    /** Puts the player of the view that shows on the transport again (after a change of file or view). */
    virtual void attachPlayer() = 0;

    /** Takes the player off the transport (before the audio under it is replaced). */
    virtual void detachPlayer() = 0;
};
