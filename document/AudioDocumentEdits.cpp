#include "document/AudioDocument.h"
#include "document/StoreWriter.h"

#include <algorithm>
#include <cmath>
#include <new>

SampleStorePtr AudioDocument::storeNewAudio (const std::function<juce::AudioBuffer<float>()>& makeAudio, juce::String& error)
{
    constexpr int writeBlockSize = 65536;

    try
    {
        const auto audio = makeAudio();
        const int count = audio.getNumSamples();
        StoreWriter writer (audio.getNumChannels());

        for (int done = 0; done < count; done += writeBlockSize)
        {
            if (! writer.appendBuffer (audio, done, std::min (writeBlockSize, count - done)))
            {
                error = diskFullMessage;
                return nullptr;
            }
        }

        if (auto store = writer.finish())
            return store;

        error = diskFullMessage;
    }
    catch (const std::bad_alloc&)
    {
        error = outOfMemoryMessage;
    }

    return nullptr;
}

void AudioDocument::shiftCues (juce::int64 start, juce::int64 removed, juce::int64 inserted)
{
    std::vector<ExportCue> shifted;
    shifted.reserve (cues.size());

    for (auto cue : cues)
    {
        const auto p = cue.position;

        if (removed == 0)
        {
            if (p >= start)
                cue.position = p + inserted;
        }
        else if (p >= start + removed)
        {
            cue.position = p - removed + inserted;
        }
        else if (p >= start)
        {
            if (inserted == 0)
                continue;

            cue.position = start + std::min (inserted - 1, p - start);
        }

        shifted.push_back (std::move (cue));
    }

    cues = std::move (shifted);
}

void AudioDocument::trim (juce::int64 from, juce::int64 to)
{
    getLayout()->clampRange (from, to);

    if (from >= to)
        return;

    pushUndo ("Trim");
    setLayout (makeLayout (getLayout()->slice (from, to)));

    std::vector<ExportCue> kept;

    for (auto& cue : cues)
        if (cue.position >= from && cue.position < to)
            kept.push_back ({ cue.position - from, cue.name });

    cues = std::move (kept);
    selStart = selEnd = cursor = 0;
    editChannels = 3;
    viewStart = 0;
    viewEnd = to - from;
    afterEdit();
}

void AudioDocument::deleteRange (juce::int64 from, juce::int64 to)
{
    const auto current = getLayout();
    const auto length = current->totalLength;
    current->clampRange (from, to);

    if (from >= to)
        return;

    pushUndo ("Delete");
    setLayout (makeLayout (concatSegments (current->slice (0, from), current->slice (to, length), {})));
    shiftCues (from, to - from, 0);
    selStart = selEnd = cursor = from;
    editChannels = 3;
    afterEdit();
}

bool AudioDocument::deleteSelection (juce::String& error)
{
    error.clear();

    if (! hasSelection())
        return false;

    if (channels == 2 && editChannels != 3)
    {
        const int mask = editChannels;

        if (! rewriteChannels (selStart, selEnd, mask, nullptr, error))
            return false;

        editChannels = mask;
        return true;
    }

    deleteRange (selStart, selEnd);
    return true;
}

void AudioDocument::replaceRange (juce::int64 from, juce::int64 to, Layout::SegmentList segments)
{
    const auto current = getLayout();
    const auto length = current->totalLength;
    current->clampRange (from, to);
    const auto inserted = segmentsLength (segments);

    pushUndo ("Replace");
    setLayout (makeLayout (concatSegments (current->slice (0, from), segments, current->slice (to, length))));
    shiftCues (from, to - from, inserted);
    selStart = from;
    selEnd = from + inserted;
    cursor = from;
    afterEdit();
}

void AudioDocument::insertSegments (juce::int64 position, Layout::SegmentList segments)
{
    const auto current = getLayout();
    const auto length = current->totalLength;
    position = juce::jlimit ((juce::int64) 0, length, position);
    const auto inserted = segmentsLength (segments);

    if (segments.empty() || inserted <= 0)
        return;

    pushUndo ("Insert");
    setLayout (makeLayout (concatSegments (current->slice (0, position), segments, current->slice (position, length))));
    shiftCues (position, 0, inserted);
    selStart = position;
    selEnd = position + inserted;
    cursor = position;
    editChannels = 3;
    afterEdit();
}

bool AudioDocument::insertBuffer (const juce::AudioBuffer<float>& buffer, juce::int64 position, juce::String& error)
{
    error.clear();
    const int count = buffer.getNumSamples();

    if (count <= 0 || buffer.getNumChannels() <= 0)
        return true;

    const auto store = storeNewAudio ([&]
    {
        juce::AudioBuffer<float> converted (channels, count);
        const int sourceChannels = buffer.getNumChannels();

        if (buffer.hasBeenCleared())
            converted.clear();
        else if (channels == 1 && sourceChannels >= 2)
        {
            converted.copyFrom (0, 0, buffer, 0, 0, count);
            converted.addFrom (0, 0, buffer, 1, 0, count);
            converted.applyGain (0.5f);
        }
        else
        {
            for (int c = 0; c < channels; ++c)
                converted.copyFrom (c, 0, buffer, std::min (c, sourceChannels - 1), 0, count);
        }

        return converted;
    }, error);

    if (store == nullptr)
        return false;

    if (! loaded)
    {
        loadStore (store, rate, 24, juce::File(), true);
        return true;
    }

    insertSegments (position, { { store, 0, store->length } });
    return true;
}

bool AudioDocument::replaceChannels (juce::int64 from, juce::int64 to, int mask,
                                     const juce::AudioBuffer<float>& buffer, juce::String& error)
{
    return rewriteChannels (from, to, mask, &buffer, error);
}

bool AudioDocument::rewriteChannels (juce::int64 from, juce::int64 to, int mask,
                                     const juce::AudioBuffer<float>* buffer, juce::String& error)
{
    error.clear();
    getLayout()->clampRange (from, to);

    // A cut-down read written back over the whole range would lose the rest of it.
    if (to - from > maxBufferLength)
    {
        error = rangeTooLongMessage;
        return false;
    }

    const auto store = storeNewAudio ([&]
    {
        auto audio = readRange (from, to);
        const int count = audio.getNumSamples();
        int sourceChannel = 0;

        for (int c = 0; c < channels; ++c)
        {
            if ((mask & (1 << c)) == 0)
                continue;

            const int j = sourceChannel++;

            if (buffer == nullptr)
            {
                audio.clear (c, 0, count);
                continue;
            }

            if (j >= buffer->getNumChannels())
                continue;

            const int n = std::min (count, buffer->getNumSamples());

            if (buffer->hasBeenCleared())
                audio.clear (c, 0, n);
            else
                audio.copyFrom (c, 0, *buffer, j, 0, n);
        }

        return audio;
    }, error);

    if (store == nullptr)
        return false;

    replaceRange (from, to, { { store, 0, store->length } });
    return true;
}

bool AudioDocument::processSelection (const ProcessFunction& process, juce::String& error)
{
    error.clear();
    const auto length = getLength();

    if (! loaded || length <= 0 || ! process)
        return false;

    const bool selected = hasSelection();
    const auto from = selected ? juce::jlimit ((juce::int64) 0, length, selStart) : (juce::int64) 0;
    const auto to = selected ? juce::jlimit (from, length, selEnd) : length;
    const int mask = channels == 1 ? 1 : (selected ? editChannels : 3);

    if (to - from > maxBufferLength)
    {
        error = rangeTooLongMessage;
        return false;
    }

    try
    {
        int masked = 0;

        for (int c = 0; c < channels; ++c)
            if ((mask & (1 << c)) != 0)
                ++masked;

        const auto current = getLayout();
        juce::AudioBuffer<float> work (masked, (int) (to - from));

        for (int c = 0, j = 0; c < channels; ++c)
            if ((mask & (1 << c)) != 0)
                current->read (c, from, work.getNumSamples(), work.getWritePointer (j++));

        if (! process (work, rate))
            return false;

        if (! rewriteChannels (from, to, mask, &work, error))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        error = outOfMemoryMessage;
        return false;
    }

    if (selected)
    {
        selStart = from;
        selEnd = to;
        cursor = from;
        editChannels = mask;
    }
    else
    {
        selStart = selEnd = cursor = 0;
        editChannels = 3;
    }

    sendChangeMessage();
    return true;
}

void AudioDocument::convertSampleType (SampleStorePtr store, double newRate, int newChannels)
{
    if (store == nullptr)
        return;

    pushUndo ("Convert Sample Type");

    const auto oldRate = rate;
    channels = juce::jlimit (1, 2, newChannels);
    setLayout (makeLayout ({ { store, 0, store->length } }));

    for (auto& cue : cues)
        cue.position = (juce::int64) std::round ((double) cue.position * (newRate / oldRate));

    selStart = selEnd = cursor = 0;
    editChannels = 3;
    rate = newRate;
    viewStart = 0;
    viewEnd = store->length;
    afterEdit();
}

void AudioDocument::addCue (juce::int64 position)
{
    position = juce::jlimit ((juce::int64) 0, getLength(), position);

    for (auto& cue : cues)
        if (cue.position == position)
            return;

    pushUndo ("Add Cue");
    cues.push_back ({ position, "Cue " + juce::String ((int) cues.size() + 1) });
    std::stable_sort (cues.begin(), cues.end(),
                      [] (const ExportCue& a, const ExportCue& b) { return a.position < b.position; });
    modified = true;
    sendChangeMessage();
}

void AudioDocument::renameCue (int index, const juce::String& newName)
{
    if (! juce::isPositiveAndBelow (index, (int) cues.size()) || newName.isEmpty()
        || cues[(size_t) index].name == newName)
        return;

    pushUndo ("Rename Cue");
    cues[(size_t) index].name = newName;
    modified = true;
    sendChangeMessage();
}

void AudioDocument::removeCue (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) cues.size()))
        return;

    pushUndo ("Remove Cue");
    cues.erase (cues.begin() + index);
    modified = true;
    sendChangeMessage();
}
