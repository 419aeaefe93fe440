/*
 * Pins a job to a document by copying its id, name and emptiness at the start, so no pointer is
 * kept that could dangle while the job runs.
 */
#include "editor/JobDocument.h"

#include "document/AudioDocument.h"
#include "editor/EditApplier.h"
#include "editor/StatusLine.h"

JobDocument::JobDocument (const AudioDocument& document)
    : id (document.getId()), name (nameOf (document)), empty (! document.isLoaded())
{
}

AudioDocument* JobDocument::find (EditApplier& edits) const
{
    // A default-constructed JobDocument has an empty id and finds nothing, without a lookup.
    return id.isEmpty() ? nullptr : edits.findDocument (id);
}

juce::String JobDocument::statusText (const AudioDocument& target, const AudioDocument& live, const juce::String& text)
{
    // Compares addresses, not names, so two files of the same name are told apart.
    return &target == &live ? text : text + " in " + nameOf (target);
}

void JobDocument::warnGone (StatusLine& status, const juce::String& jobName) const
{
    const auto text = name + " was closed before " + jobName + " ended: nothing was changed.";
    status.setStatus (text);
    status.showWarning (jobName, text);
}

juce::String JobDocument::nameOf (const AudioDocument& document)
{
    if (document.getFile().getFullPathName().isNotEmpty())
        return document.getFile().getFileName();

    return document.getUntitledName().isNotEmpty() ? document.getUntitledName() : juce::String ("Untitled");
}
