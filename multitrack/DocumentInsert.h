#pragma once

#include "multitrack/Session.h"

#include "document/AudioDocument.h"

#include <functional>

/** Putting an Edit View document, or its selection, on a track as a clip.

    plan() decides on the message thread what goes in and how; makeStore()
    makes the clip's store (any thread: it reads only the immutable layout);
    addTo() adds the clip and links it to the document on the message thread.
*/
struct DocumentInsert
{
    /** What to insert, or an empty plan (no layout) when the document holds no audio. */
    static DocumentInsert plan (const Session& session, const AudioDocument& document, bool selectionAllowed);

    /** The clip's store: the document's own store when it can be shared, else
        the range copied (at the document's rate while the rates match) or
        converted to the session's rate, streamed block by block. False with
        the reason in error on a cancel or a failed write (nothing left behind). */
    bool makeStore (SampleStorePtr& store, juce::String& error, const std::function<bool (float)>& progress) const;

    /** Adds the store as a clip on the track at the position and, for a whole
        document, links the new clip's source to the document. Gives the new
        clip's id, or -1 (nothing added, nothing linked) for a null store. */
    int addTo (Session& session, SampleStorePtr store, int track, juce::int64 position) const;

    /** Whether making the store is big enough to show a progress window. */
    bool needsProgressWindow() const noexcept;

    bool isEmpty() const noexcept { return range == nullptr; }

    LayoutPtr range;            // the audio to insert
    LayoutPtr documentLayout;   // the whole document's audio, for the link
    SampleStorePtr shared;      // the document's store, when the clip can share it
    juce::String name;          // the clip's name: the file's, " (selection)" for a selection
    juce::String filePath;      // the clip's source file: none for a selection or a modified document
    juce::String documentId;
    double documentRate = 44100.0;
    double sessionRate = 44100.0;
    int channels = 2;
    bool selection = false;
    bool ratesMatch = true;     // the session has no clip, or its rate is the document's
};
