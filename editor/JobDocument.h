#pragma once

#include <juce_core/juce_core.h>

class AudioDocument;
class EditApplier;
class StatusLine;

/** The document a job began on, held by its id (AudioDocument::getId), so
    that what the job finds or makes lands there whatever file is current
    when it ends: the live document or one waiting in the file list. A
    document closed or loaded again meanwhile is found no more; the job then
    changes nothing and says so (see warnGone), never another file.

    Taken on the message thread when the job starts, and asked there when it
    ends. Copyable.
*/
class JobDocument
{
public:
    JobDocument() = default;
    explicit JobDocument (const AudioDocument& document);

    /** The document, live or waiting; nullptr once it went. */
    AudioDocument* find (EditApplier& edits) const;

    /** A status text about the result in target: as it is while target is
        the document shown (live), else with " in " and target's name after
        it, so that the status line never claims the result for the file on
        screen. */
    static juce::String statusText (const AudioDocument& target, const AudioDocument& live, const juce::String& text);

    /** Says on the status line, and in a warning box titled jobName, that
        the document went before the job ended, so its result was not
        applied. */
    void warnGone (StatusLine& status, const juce::String& jobName) const;

    /** How a document is named in the status texts: its file's name, else its untitled name, else "Untitled". */
    static juce::String nameOf (const AudioDocument& document);

    const juce::String& getName() const noexcept        { return name; }

    /** True when the document held no audio when the job began (a new, empty file). */
    bool wasEmpty() const noexcept                      { return empty; }

private:
    juce::String id, name;
    bool empty = true;
};
