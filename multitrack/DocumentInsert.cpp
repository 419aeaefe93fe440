/*
 * Turns an open document, or its selected range, into a clip in three steps that run in order:
 * plan fixes the range, name and rates, makeStore yields the samples, and addTo places them on a
 * track. The last two work from the fields the plan captured, so an edit made to the document in
 * between does not change what is inserted.
 */
#include "multitrack/DocumentInsert.h"

#include "multitrack/ClipSync.h"

#include "document/LayoutConverter.h"

DocumentInsert DocumentInsert::plan (const Session& session, const AudioDocument& document, bool selectionAllowed)
{
    DocumentInsert insert;
    const auto layout = document.getLayout();

    // The plan returned here still has a null range, which is what isEmpty tests and makeStore
    // refuses.
    if (! document.isLoaded() || layout == nullptr || layout->totalLength <= 0)
        return insert;

    insert.selection = selectionAllowed && document.hasSelection();
    juce::int64 from = 0, to = layout->totalLength;

    if (insert.selection)
    {
        from = document.getSelectionStart();
        to = document.getSelectionEnd();
        // The selection is cut to the layout's bounds first, so the test below also catches one
        // that lies wholly outside the audio.
        layout->clampRange (from, to);

        if (to <= from)
            return insert;
    }

    const bool hasFile = document.getFile() != juce::File();
    insert.name = (hasFile ? document.getFile().getFileNameWithoutExtension() : juce::String ("Recording"))
                  + (insert.selection ? " (selection)" : "");
    // A path is kept only when the clip's audio is the whole saved file. A selection or unsaved
    // edits would not match what the file holds.
    insert.filePath = insert.selection || document.isModified() || ! hasFile ? juce::String()
                                                                             : document.getFile().getFullPathName();
    insert.documentId = document.getId();
    insert.documentLayout = layout;
    insert.documentRate = document.getSampleRate();
    insert.sessionRate = session.getSampleRate();
    insert.channels = layout->numChannels;
    // An empty session accepts any rate, so a 48000 Hz document goes into it unconverted even if
    // the session stands at 44100. The leading :: is needed because the member of the same name
    // hides the function.
    insert.ratesMatch = session.isEmpty() || ::ratesMatch (insert.sessionRate, insert.documentRate);
    insert.range = insert.selection ? makeLayout (layout->slice (from, to), layout->numChannels) : layout;

    // Sharing is possible only without conversion. wholeStoreOf gives null for a layout that is
    // not one whole store, and makeStore then copies the range.
    if (insert.ratesMatch)
        insert.shared = wholeStoreOf (*insert.range);

    return insert;
}

bool DocumentInsert::makeStore (SampleStorePtr& store, juce::String& error,
                                const std::function<bool (float)>& progress) const
{
    store = nullptr;
    error.clear();

    if (range == nullptr)
        return false;

    if (shared != nullptr)
    {
        store = shared;
        return true;
    }

    LayoutConversion conversion;
    conversion.channels = channels;
    conversion.fromRate = documentRate;
    // Equal rates on both sides make this a plain copy.
    conversion.toRate = ratesMatch ? documentRate : sessionRate;
    return convertLayoutToStore (*range, conversion, store, error, progress);
}

int DocumentInsert::addTo (Session& session, SampleStorePtr store, int track, juce::int64 position) const
{
    // This must stay the same choice as toRate in makeStore, or the clip would be labelled with a
    // rate its samples do not have.
    const auto storeRate = ratesMatch ? documentRate : sessionRate;
    const int id = session.addClip (std::move (store), storeRate, name, filePath, track, position);

    // The clip just added (by its id, never "the selected clip") learns where
    // it came from, so later edits of the document reach it.
    if (id >= 0 && ! selection)
        session.setClipOrigin (id, documentId, documentLayout);

    return id;
}

bool DocumentInsert::needsProgressWindow() const noexcept
{
    // A shared store costs nothing to make. Otherwise a stereo range needs a window above 5242880
    // samples per channel.
    return shared == nullptr && range != nullptr
           && (juce::int64) channels * range->totalLength > ClipSync::progressWindowSamples;
}
