#include "document/AudioDocument.h"

#include <cmath>
#include <map>

namespace
{
juce::var property (const juce::var& object, const char* key, const juce::var& fallback)
{
    if (auto* dynamic = object.getDynamicObject())
        if (dynamic->hasProperty (key))
            return dynamic->getProperty (key);

    return fallback;
}

juce::int64 int64Property (const juce::var& object, const char* key, juce::int64 fallback)
{
    const auto value = property (object, key, {});
    return value.isVoid() || value.isUndefined() ? fallback : (juce::int64) value;
}

/** A folder or file path read back from the state; anything that is not an
    absolute path counts as none. */
juce::File pathProperty (const juce::var& object, const char* key)
{
    const auto text = property (object, key, juce::String()).toString();
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}
} // namespace

juce::var AudioDocument::toJson() const
{
    const auto current = getLayout();
    auto* json = new juce::DynamicObject();
    juce::var result (json);

    json->setProperty ("rate", state.edit.rate);
    json->setProperty ("id", state.id);
    json->setProperty ("untitledName", state.untitledName);
    json->setProperty ("bits", state.sourceBits);
    json->setProperty ("file", state.file == juce::File() ? juce::String() : state.file.getFullPathName());
    json->setProperty ("modified", state.modified);
    json->setProperty ("channels", getNumChannels());

    juce::Array<juce::var> segments;

    for (auto& piece : current->segments)
    {
        auto* segment = new juce::DynamicObject();
        segment->setProperty ("store", piece.store->id);
        segment->setProperty ("storeChannels", piece.store->numChannels);
        segment->setProperty ("storeDir", piece.store->dir.getFullPathName());
        segment->setProperty ("offset", piece.offset);
        segment->setProperty ("length", piece.length);
        segments.add (juce::var (segment));
    }

    json->setProperty ("segments", segments);

    juce::Array<juce::var> cueList;

    for (auto& cue : state.edit.cues)
    {
        cueList.add (cue.position);
        cueList.add (cue.name);
    }

    json->setProperty ("cues", cueList);
    json->setProperty ("cursor", state.edit.cursor);
    json->setProperty ("viewStart", state.viewStart);
    json->setProperty ("viewEnd", state.viewEnd);
    return result;
}

bool AudioDocument::fromJson (const juce::var& saved)
{
    // Everything that can fail happens first, so a failure leaves the document as it was.
    Layout::SegmentList pieces;
    std::map<juce::String, SampleStorePtr> opened;

    if (auto* segments = property (saved, "segments", {}).getArray())
    {
        for (auto& element : *segments)
        {
            const auto storeId = property (element, "store", juce::String()).toString();
            auto found = opened.find (storeId);

            if (found == opened.end())
            {
                const int storeChannels = (int) property (element, "storeChannels", 2);
                auto store = openStoreById (storeId, storeChannels, pathProperty (element, "storeDir"));

                if (store == nullptr)
                    return false;

                found = opened.emplace (storeId, std::move (store)).first;
            }

            // Pieces written by this program lie inside their stores; numbers
            // from a damaged state are kept there too, so no sum of them can
            // overflow and the document never claims audio nobody holds.
            const auto storeLength = found->second->length;
            const auto offset = juce::jlimit ((juce::int64) 0, storeLength, int64Property (element, "offset", 0));
            const auto length = juce::jlimit ((juce::int64) 0, storeLength - offset, int64Property (element, "length", 0));
            pieces.push_back ({ found->second, offset, length });
        }
    }

    const int channels = juce::jlimit (1, 2, (int) property (saved, "channels", 2));
    setLayout (makeLayout (std::move (pieces), channels));
    const auto length = getLength();

    // Every length in time and every filter divides by the rate: a damaged
    // state must not bring in a rate of 0 or not-a-number.
    const auto storedRate = (double) property (saved, "rate", 44100.0);
    state.edit.rate = std::isfinite (storedRate) && storedRate > 0.0 ? storedRate : 44100.0;
    state.sourceBits = (int) property (saved, "bits", 16);
    state.file = pathProperty (saved, "file");

    const auto storedId = property (saved, "id", {});

    if (storedId.isString() && storedId.toString().isNotEmpty())
        state.id = storedId.toString();

    state.untitledName = property (saved, "untitledName", juce::String()).toString();

    state.loaded = true;
    state.modified = true; // a restored document is unsaved work, whatever the state says
    state.undoStack.clear();
    state.redoStack.clear();
    state.edit.cues.clear();

    if (auto* cueList = property (saved, "cues", {}).getArray(); cueList != nullptr && cueList->size() > 1)
        for (int k = 0; k + 1 < cueList->size(); k += 2)
            state.edit.cues.push_back ({ (juce::int64) cueList->getReference (k), cueList->getReference (k + 1).toString() });

    // The selection is restored empty at the cursor, both inside the audio.
    state.edit.cursor = juce::jlimit ((juce::int64) 0, length, int64Property (saved, "cursor", 0));
    state.edit.selStart = state.edit.selEnd = state.edit.cursor;
    state.viewStart = int64Property (saved, "viewStart", 0);
    state.viewEnd = int64Property (saved, "viewEnd", length);

    afterEdit();
    return true;
}
