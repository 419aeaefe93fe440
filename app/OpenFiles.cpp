/*
 * Holds the list of open files and moves whole document states between it and the live document.
 * Lookups go through documentAt, since the entry at currentIndex holds only the spare. Switching,
 * adding and closing move the states and set currentIndex to match, so between calls the live
 * document always stands for the entry at that index.
 */
#include "app/OpenFiles.h"

OpenFiles::OpenFiles()
{
    // The live document's own entry.
    entries.push_back (std::make_unique<AudioDocument>());
}

int OpenFiles::getCount() const noexcept
{
    // A lone entry with nothing loaded is the empty start. With two or more entries, an unloaded
    // current one is counted too.
    if (entries.size() == 1 && ! live.isLoaded())
        return 0;

    return (int) entries.size();
}

AudioDocument* OpenFiles::documentAt (int index) noexcept
{
    if (index < 0 || index >= (int) entries.size())
        return nullptr;

    return index == currentIndex ? &live : entries[(size_t) index].get();
}

const AudioDocument* OpenFiles::documentAt (int index) const noexcept
{
    return const_cast<OpenFiles*> (this)->documentAt (index);
}

int OpenFiles::indexOfFile (const juce::File& file) const
{
    for (int i = 0; i < (int) entries.size(); ++i)
        if (claims (*documentAt (i), file))
            return i;

    return -1;
}

bool OpenFiles::claims (const AudioDocument& doc, const juce::File& file)
{
    // Two files whose names differ only in letter case are two files.
    return doc.isLoaded() && hasFile (doc) && doc.getFile().getFullPathName() == file.getFullPathName();
}

int OpenFiles::indexOfDocument (const juce::String& id) const noexcept
{
    for (int i = 0; i < (int) entries.size(); ++i)
        if (documentAt (i)->getId() == id)
            return i;

    return -1;
}

AudioDocument* OpenFiles::findDocument (const juce::String& id) noexcept
{
    const auto index = indexOfDocument (id);
    return index >= 0 ? documentAt (index) : nullptr;
}

bool OpenFiles::switchTo (int index)
{
    if (index < 0 || index >= (int) entries.size() || index == currentIndex)
        return false;

    // Park the live file in its own entry, which brings the spare in; then
    // bring the chosen file in, which leaves the spare in its entry.
    live.swapWith (*entries[(size_t) currentIndex]);
    live.swapWith (*entries[(size_t) index]);
    currentIndex = index;
    return true;
}

bool OpenFiles::addEmpty()
{
    if (! live.isLoaded())
        return false;

    live.swapWith (*entries[(size_t) currentIndex]);
    // The swap left the spare in the live document, so the new entry's own empty state becomes the
    // spare for its slot.
    entries.push_back (std::make_unique<AudioDocument>());
    currentIndex = (int) entries.size() - 1;
    return true;
}

void OpenFiles::closeCurrent()
{
    live.clear();

    if (entries.size() > 1)
    {
        entries.erase (entries.begin() + currentIndex);
        // With three entries and the last (2) closed, two remain and the index drops to 1; closing
        // entry 0 keeps 0, now the file that followed. The swap then leaves the cleared state in
        // that entry as its spare.
        currentIndex = juce::jmin (currentIndex, (int) entries.size() - 1);
        live.swapWith (*entries[(size_t) currentIndex]);
    }
}

void OpenFiles::closeAt (int index)
{
    if (index < 0 || index >= (int) entries.size())
        return;

    if (index == currentIndex)
    {
        closeCurrent();
        return;
    }

    // The live state is not touched, but later entries move down one: with entry 2 current,
    // closing entry 0 makes the current index 1.
    entries.erase (entries.begin() + index);
    if (index < currentIndex)
        --currentIndex;
}

juce::String OpenFiles::nameOf (const AudioDocument& doc, const juce::String& fallback)
{
    if (hasFile (doc))
        return doc.getFile().getFileName();

    return doc.getUntitledName().isNotEmpty() ? doc.getUntitledName() : fallback;
}

bool OpenFiles::hasFile (const AudioDocument& doc)
{
    return doc.getFile().getFullPathName().isNotEmpty();
}
