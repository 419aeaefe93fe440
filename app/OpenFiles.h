#pragma once

#include "document/AudioDocument.h"

#include <memory>
#include <vector>

/** The open files of the Edit View: the one live document the views, the
    player and every listener stay attached to, and one entry per open file.

    The current file's state lives in the live document; its own entry holds
    a spare empty state meanwhile. Every other file is parked in its entry.
    Switching exchanges whole states with AudioDocument::swapWith, so the
    live object never changes. There is always at least one entry.

    Message thread only. It only keeps the list: stopping playback around a
    switch and showing the result are the owner's.
*/
class OpenFiles
{
public:
    /** One empty entry, current. */
    OpenFiles();

    /** The document every view shows: the current file. */
    AudioDocument& getLiveDocument() noexcept               { return live; }
    const AudioDocument& getLiveDocument() const noexcept   { return live; }

    /** The number of entries, at least one. */
    int getNumEntries() const noexcept                      { return (int) entries.size(); }

    /** The number of open files: an empty untitled start counts as none. */
    int getCount() const noexcept;

    int getCurrentIndex() const noexcept                    { return currentIndex; }

    /** The document of an entry: the live document for the current one,
        else the parked file; null outside the list. */
    AudioDocument* documentAt (int index) noexcept;
    const AudioDocument* documentAt (int index) const noexcept;

    /** The entry holding a loaded document of this file (claims), or -1. */
    int indexOfFile (const juce::File& file) const;

    /** True when the document is loaded and came from or was last saved to
        this file, the paths compared exactly. */
    static bool claims (const AudioDocument& doc, const juce::File& file);

    /** The entry holding the document with this id (AudioDocument::getId), or -1. */
    int indexOfDocument (const juce::String& id) const noexcept;

    /** The open document with this id (AudioDocument::getId): the live one
        or a parked file; nullptr when none has it. */
    AudioDocument* findDocument (const juce::String& id) noexcept;

    /** Makes another entry current. False (nothing changed) for the current
        index or one outside the list. */
    bool switchTo (int index);

    /** Parks the current file and makes a new empty entry current. False
        (nothing changed) when the live document is empty already: it serves
        as the new file. */
    bool addEmpty();

    /** Empties the current file; when others are open its entry goes and
        the one after it (or the last) becomes current. */
    void closeCurrent();

    /** Closes the file of an entry: closeCurrent() for the current one;
        another goes from the list and the current file stays. Nothing for
        an index outside the list. */
    void closeAt (int index);

    /** How a document is named in titles and status texts: its file's
        name, else its untitled name, else the fallback. */
    static juce::String nameOf (const AudioDocument& doc, const juce::String& fallback);

    /** True when the document came from or was saved to a file. */
    static bool hasFile (const AudioDocument& doc);

private:
    AudioDocument live;
    std::vector<std::unique_ptr<AudioDocument>> entries;
    int currentIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenFiles)
};
