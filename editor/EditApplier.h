#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class AudioDocument;

/** The one road by which a finished result changes a document, and the
    player taken off and put back on the transport around a change of the
    audio under it. Message thread only.
*/
class EditApplier
{
public:
    virtual ~EditApplier() = default;

    /** Runs the edit (one edit of document that records its own undo step
        in that document's history). On the live document it stops the
        transport, takes the player off, runs the edit, puts the player back
        and refreshes the title; on an open file that is not current it runs
        the edit and refreshes the file list, leaving what shows alone.
        Dropped without running when document is not loaded. */
    virtual void applyEdit (AudioDocument& document, const std::function<void()>& edit) = 0;

    /** The open document with this id (AudioDocument::getId), the live one
        or one waiting in the file list; nullptr once it was closed or
        loaded again. A job that ends later finds the document it began on
        here, whatever file is current by then. */
    virtual AudioDocument* findDocument (const juce::String& id) = 0;

    /** Puts the player of the view that shows on the transport again (after a change of file or view). */
    virtual void attachPlayer() = 0;

    /** Takes the player off the transport (before the audio under it is replaced). */
    virtual void detachPlayer() = 0;
};
