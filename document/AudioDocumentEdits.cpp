/*
 * Edits the document by rebuilding its list of segments: the parts to keep are sliced from the
 * current layout and joined again, with new samples first written to a store of their own. Work
 * that can fail comes before pushUndo, so a refused or failed edit adds no undo step. After that
 * the pieces are installed, the cues are moved to match, and the selection is set. Edits to single
 * channels and processed audio pass through rewriteChannels, which ends in replaceRange. The cue
 * list methods leave the audio alone, so they set the modified flag and notify listeners
 * themselves.
 */
#include "document/AudioDocument.h"
#include "document/StoreWriter.h"

#include <algorithm>
#include <cmath>
#include <new>

// Runs makeAudio inside the try block, so running out of memory while the audio is built is
// reported the same way as while it is written. A null result comes with error set; the document
// itself is not touched here.
SampleStorePtr AudioDocument::storeNewAudio (const std::function<juce::AudioBuffer<float>()>& makeAudio, juce::String& error)
{
    constexpr int writeBlockSize = 65536;

    try
    {
        const auto audio = makeAudio();
        const int count = audio.getNumSamples();
        StoreWriter writer (audio.getNumChannels());

        // The last block is shorter: 150000 samples are appended as 65536, 65536 and 18928.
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

// Moves the cues for an edit that takes `removed` samples out at start and puts `inserted` in
// their place; positions are those before the edit. With start 100, removed 50 and inserted 20, a
// cue at 160 goes to 130, one at 110 stays, and one at 140 goes to 119, the last inserted sample.
void AudioDocument::shiftCues (juce::int64 start, juce::int64 removed, juce::int64 inserted)
{
    std::vector<ExportCue> shifted;
    shifted.reserve (state.edit.cues.size());

    for (auto cue : state.edit.cues)
    {
        const auto p = cue.position;

        if (removed == 0)
        {
            // A cue exactly at the insertion point moves too, because the sample it marked now
            // follows the inserted audio.
            if (p >= start)
                cue.position = p + inserted;
        }
        else if (p >= start + removed)
        {
            cue.position = p - removed + inserted;
        }
        else if (p >= start)
        {
            // Nothing replaces the audio this cue marked, so the cue goes with it.
            if (inserted == 0)
                continue;

            cue.position = start + std::min (inserted - 1, p - start);
        }

        shifted.push_back (std::move (cue));
    }

    state.edit.cues = std::move (shifted);
}

// Keeps from up to but not including to, so a cue exactly at to is dropped. The others lose from:
// after trimming to 1000..5000, a cue at 1200 lies at 200.
void AudioDocument::trim (juce::int64 from, juce::int64 to, const juce::String& undoName)
{
    getLayout()->clampRange (from, to);

    if (from >= to)
        return;

    pushUndo ("Trim", undoName);
    installPieces (getLayout()->slice (from, to));

    std::vector<ExportCue> kept;

    for (auto& cue : state.edit.cues)
        if (cue.position >= from && cue.position < to)
            kept.push_back ({ cue.position - from, cue.name });

    state.edit.cues = std::move (kept);
    state.edit.selStart = state.edit.selEnd = state.edit.cursor = 0;
    state.edit.editChannels = 3;
    state.viewStart = 0;
    state.viewEnd = to - from;
    afterEdit();
}

// Closes the gap by joining what lies before and after the range. A range that is empty after
// clamping changes nothing and leaves no undo step.
void AudioDocument::deleteRange (juce::int64 from, juce::int64 to, const juce::String& undoName)
{
    const auto current = getLayout();
    const auto length = current->totalLength;
    current->clampRange (from, to);

    if (from >= to)
        return;

    pushUndo ("Delete", undoName);
    installPieces (concatSegments (current->slice (0, from), current->slice (to, length), {}));
    shiftCues (from, to - from, 0);
    state.edit.selStart = state.edit.selEnd = state.edit.cursor = from;
    state.edit.editChannels = 3;
    afterEdit();
}

// Returns false with an empty error when nothing is selected, and with error filled in when the
// rewrite fails.
bool AudioDocument::deleteSelection (juce::String& error, const juce::String& undoName)
{
    error.clear();

    if (! hasSelection())
        return false;

    // With one channel of a stereo pair selected, taking samples out would shift it against the
    // other. That channel is silenced instead and the length stays the same; a mask of 3 means
    // both channels.
    if (getNumChannels() == 2 && state.edit.editChannels != 3)
    {
        const int mask = state.edit.editChannels;

        if (! rewriteChannels (state.edit.selStart, state.edit.selEnd, mask, nullptr, error, undoName))
            return false;

        state.edit.editChannels = mask;
        return true;
    }

    deleteRange (state.edit.selStart, state.edit.selEnd, undoName);
    return true;
}

// The new segments may be longer or shorter than the range they replace, and end up selected. An
// empty range is not refused: it works as an insertion at from. The channel choice is left for the
// caller to set.
void AudioDocument::replaceRange (juce::int64 from, juce::int64 to, Layout::SegmentList segments,
                                  const juce::String& undoName)
{
    const auto current = getLayout();
    const auto length = current->totalLength;
    current->clampRange (from, to);
    const auto inserted = segmentsLength (segments);

    pushUndo ("Replace", undoName);
    installPieces (concatSegments (current->slice (0, from), segments, current->slice (to, length)));
    shiftCues (from, to - from, inserted);
    state.edit.selStart = from;
    state.edit.selEnd = from + inserted;
    state.edit.cursor = from;
    afterEdit();
}

void AudioDocument::insertSegments (juce::int64 position, Layout::SegmentList segments, const juce::String& undoName)
{
    const auto current = getLayout();
    const auto length = current->totalLength;
    position = juce::jlimit ((juce::int64) 0, length, position);
    const auto inserted = segmentsLength (segments);

    // An insertion without samples must not leave an undo step that changes nothing.
    if (segments.empty() || inserted <= 0)
        return;

    pushUndo ("Insert", undoName);
    installPieces (concatSegments (current->slice (0, position), segments, current->slice (position, length)));
    shiftCues (position, 0, inserted);
    state.edit.selStart = position;
    state.edit.selEnd = position + inserted;
    state.edit.cursor = position;
    state.edit.editChannels = 3;
    afterEdit();
}

// Fits the buffer to the document's channel count before storing it. An empty buffer counts as
// success and changes nothing.
bool AudioDocument::insertBuffer (const juce::AudioBuffer<float>& buffer, juce::int64 position, juce::String& error,
                                  const juce::String& undoName)
{
    error.clear();
    const int count = buffer.getNumSamples();

    if (count <= 0 || buffer.getNumChannels() <= 0)
        return true;

    const int channels = getNumChannels();
    const auto store = storeNewAudio ([&]
    {
        juce::AudioBuffer<float> converted (channels, count);
        const int sourceChannels = buffer.getNumChannels();

        // The converted buffer starts with undefined contents, so a source flagged as cleared
        // still needs an explicit clear here.
        if (buffer.hasBeenCleared())
            converted.clear();
        else if (channels == 1 && sourceChannels >= 2)
        {
            // Stereo into mono takes the average of the first two channels, so the sum cannot
            // exceed the louder one: 0.8 and 0.4 give 0.6.
            converted.copyFrom (0, 0, buffer, 0, 0, count);
            converted.addFrom (0, 0, buffer, 1, 0, count);
            converted.applyGain (0.5f);
        }
        else
        {
            // A mono source is repeated on both channels, since the source index stops at its last
            // channel.
            for (int c = 0; c < channels; ++c)
                converted.copyFrom (c, 0, buffer, std::min (c, sourceChannels - 1), 0, count);
        }

        return converted;
    }, error);

    if (store == nullptr)
        return false;

    // With no document loaded there is nothing to insert into: the store becomes the document, and
    // position and undoName play no part.
    if (! state.loaded)
    {
        loadStore (store, state.edit.rate, 24, juce::File(), true);
        return true;
    }

    insertSegments (position, { { store, 0, store->length } }, undoName);
    return true;
}

bool AudioDocument::replaceChannels (juce::int64 from, juce::int64 to, int mask,
                                     const juce::AudioBuffer<float>& buffer, juce::String& error,
                                     const juce::String& undoName)
{
    return rewriteChannels (from, to, mask, &buffer, error, undoName);
}

// Overwrites the channels whose bits are set in mask and keeps the others, by reading the whole
// range and storing it again. A null buffer means silence. The new store is as long as the audio
// read, so cues inside the range keep their positions in shiftCues.
bool AudioDocument::rewriteChannels (juce::int64 from, juce::int64 to, int mask,
                                     const juce::AudioBuffer<float>* buffer, juce::String& error,
                                     const juce::String& undoName)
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

        for (int c = 0; c < getNumChannels(); ++c)
        {
            if ((mask & (1 << c)) == 0)
                continue;

            // Buffer channels are packed: they go in order to the channels set in mask. With mask
            // 2, channel 1 takes buffer channel 0.
            const int j = sourceChannel++;

            if (buffer == nullptr)
            {
                audio.clear (c, 0, count);
                continue;
            }

            // A buffer with fewer channels than the mask leaves the remaining ones with the audio
            // they had.
            if (j >= buffer->getNumChannels())
                continue;

            // A shorter buffer replaces just the start of the range; the samples after it keep
            // their old values.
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

    replaceRange (from, to, { { store, 0, store->length } }, undoName);
    return true;
}

// Hands process a copy of the selection, or of the whole document when nothing is selected, so the
// document stays unchanged if process returns false. In that case error stays empty unless process
// itself reports something through other means.
bool AudioDocument::processSelection (const ProcessFunction& process, juce::String& error, const juce::String& undoName)
{
    error.clear();
    const auto length = getLength();

    if (! state.loaded || length <= 0 || ! process)
        return false;

    const bool selected = hasSelection();
    const auto from = selected ? juce::jlimit ((juce::int64) 0, length, state.edit.selStart) : (juce::int64) 0;
    const auto to = selected ? juce::jlimit (from, length, state.edit.selEnd) : length;
    // Mono has just bit 0. In stereo the selected channels are used, or both when there is no
    // selection.
    const int mask = getNumChannels() == 1 ? 1 : (selected ? state.edit.editChannels : 3);

    if (to - from > maxBufferLength)
    {
        error = rangeTooLongMessage;
        return false;
    }

    // Covers the work buffer and whatever process allocates; storeNewAudio handles its own
    // allocations.
    try
    {
        int masked = 0;

        for (int c = 0; c < getNumChannels(); ++c)
            if ((mask & (1 << c)) != 0)
                ++masked;

        const auto current = getLayout();
        juce::AudioBuffer<float> work (masked, (int) (to - from));

        // c walks the document's channels and j the packed ones in work, the same order
        // rewriteChannels expects back.
        for (int c = 0, j = 0; c < getNumChannels(); ++c)
            if ((mask & (1 << c)) != 0)
                current->read (c, from, work.getNumSamples(), work.getWritePointer (j++));

        if (! process (work, state.edit.rate))
            return false;

        if (! rewriteChannels (from, to, mask, &work, error, undoName))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        error = outOfMemoryMessage;
        return false;
    }

    // rewriteChannels leaves the rewritten range selected. That suits an edit of a selection, but
    // a run over the whole document should end with nothing selected.
    if (selected)
    {
        state.edit.selStart = from;
        state.edit.selEnd = to;
        state.edit.cursor = from;
        state.edit.editChannels = mask;
    }
    else
    {
        state.edit.selStart = state.edit.selEnd = state.edit.cursor = 0;
        state.edit.editChannels = 3;
    }

    // The selection was changed after the rewrite had finished, so listeners are told again.
    sendChangeMessage();
    return true;
}

// Puts already converted audio in place of the whole layout as one segment. The cues are scaled to
// the new rate so they mark the same moment: from 44100 to 48000, a cue at 100 becomes 108.84 and
// rounds to 109.
void AudioDocument::convertSampleType (SampleStorePtr store, double newRate, int newChannels, const juce::String& undoName)
{
    if (store == nullptr)
        return;

    pushUndo ("Convert Sample Type", undoName);

    // Read before state.edit.rate is overwritten below, as the cue scaling needs both rates.
    const auto oldRate = state.edit.rate;
    setLayout (makeLayout ({ { store, 0, store->length } }, juce::jlimit (1, 2, newChannels)));

    for (auto& cue : state.edit.cues)
        cue.position = (juce::int64) std::round ((double) cue.position * (newRate / oldRate));

    state.edit.selStart = state.edit.selEnd = state.edit.cursor = 0;
    state.edit.editChannels = 3;
    state.edit.rate = newRate;
    state.viewStart = 0;
    state.viewEnd = store->length;
    afterEdit();
}

// A cue may sit at the very end, one past the last sample. A second cue at the same position is
// ignored without an undo step.
void AudioDocument::addCue (juce::int64 position, const juce::String& undoName)
{
    position = juce::jlimit ((juce::int64) 0, getLength(), position);

    for (auto& cue : state.edit.cues)
        if (cue.position == position)
            return;

    pushUndo ("Add Cue", undoName);
    // The number comes from the count before the new cue is added: with two cues present, the
    // third is named "Cue 3".
    state.edit.cues.push_back ({ position, "Cue " + juce::String ((int) state.edit.cues.size() + 1) });
    // Restores the order by position, so the new cue's index can differ from the last one.
    std::stable_sort (state.edit.cues.begin(), state.edit.cues.end(),
                      [] (const ExportCue& a, const ExportCue& b) { return a.position < b.position; });
    state.modified = true;
    sendChangeMessage();
}

// An index out of range, an empty name or an unchanged name is ignored before an undo step is
// made.
void AudioDocument::renameCue (int index, const juce::String& newName, const juce::String& undoName)
{
    if (! juce::isPositiveAndBelow (index, (int) state.edit.cues.size()) || newName.isEmpty()
        || state.edit.cues[(size_t) index].name == newName)
        return;

    pushUndo ("Rename Cue", undoName);
    state.edit.cues[(size_t) index].name = newName;
    state.modified = true;
    sendChangeMessage();
}

// Later cues move down one index but keep their names, so default names are not renumbered.
void AudioDocument::removeCue (int index, const juce::String& undoName)
{
    if (! juce::isPositiveAndBelow (index, (int) state.edit.cues.size()))
        return;

    pushUndo ("Remove Cue", undoName);
    state.edit.cues.erase (state.edit.cues.begin() + index);
    state.modified = true;
    sendChangeMessage();
}
