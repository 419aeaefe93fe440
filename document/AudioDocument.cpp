/*
 * Keeps one open audio document as a shared immutable layout plus a single State value for the
 * rest. Reads take the current layout and work on that copy of the pointer, while changes of audio
 * go through setLayout, which publishes pointer, length, channel count and serial together. Undo
 * and redo exchange whole snapshots between two stacks, then refit the view and compare the result
 * with the last saved state. Loading, clearing and swapping install the layout first and then
 * replace State in one assignment or exchange.
 */
#include "document/AudioDocument.h"

#include <algorithm>

const char* const AudioDocument::diskFullMessage = "Could not write to the temp folder (disk full?)";
const char* const AudioDocument::rangeTooLongMessage = "The range is too long to process in one piece (more than 2,147,483,647 samples)";
const char* const AudioDocument::outOfMemoryMessage = "There is not enough memory to process this range";

AudioDocument::AudioDocument()
    : layout (makeLayout ({}, 2))
{
    layoutLength.store (layout->totalLength);
    layoutChannels.store (layout->numChannels);
    state.id = makeDocumentId();
}

AudioDocument::~AudioDocument() = default;

juce::String AudioDocument::makeDocumentId()
{
    return juce::Uuid().toString(); // 32 lower-case hex digits, no dashes
}

//==============================================================================
LayoutPtr AudioDocument::getLayout() const noexcept
{
    const juce::SpinLock::ScopedLockType lock (layoutPointerLock);
    return layout;
}

bool AudioDocument::takeNewerLayout (LayoutPtr& latest, juce::uint64& serial) const noexcept
{
    // The acquire load pairs with the release increment in setLayout. When nothing was installed
    // since the last call, this returns without touching the lock.
    if (layoutSerial.load (std::memory_order_acquire) == serial)
        return false;

    // The lock is held only to copy or exchange the pointer, so a holder
    // that is running lets it go within a few tries; one that was pre-empted
    // holding it means trying again a block later, never waiting for it.
    constexpr int tries = 256;
    int tried = 0;
    while (! layoutPointerLock.tryEnter())
        if (++tried == tries)
            return false;

    latest = layout;
    // Relaxed order is enough because the serial is only raised under this lock, so the number
    // read here belongs to the pointer just copied.
    serial = layoutSerial.load (std::memory_order_relaxed);
    layoutPointerLock.exit();
    return true;
}

void AudioDocument::setLayout (LayoutPtr newLayout) noexcept
{
    // A null layout becomes an empty one with the current channel count, so readers can
    // dereference getLayout() without a check.
    if (newLayout == nullptr)
        newLayout = makeLayout ({}, getNumChannels());

    {
        const juce::SpinLock::ScopedLockType lock (layoutPointerLock);
        // Length and channel count are separate atomics: a lock-free reader can see one from
        // before an install and the other from after it. Code on another thread that needs both to
        // agree should take them from one getLayout() result.
        layoutLength.store (newLayout->totalLength);
        layoutChannels.store (newLayout->numChannels);
        std::swap (layout, newLayout);
        layoutSerial.fetch_add (1, std::memory_order_release);
    }
    // newLayout now holds the previous layout and lets go of it here, outside the lock.
}

int AudioDocument::getNumChannels() const noexcept
{
    return layoutChannels.load();
}

void AudioDocument::installPieces (Layout::SegmentList pieces)
{
    setLayout (makeLayout (std::move (pieces), getNumChannels()));
}

juce::int64 AudioDocument::getLength() const noexcept
{
    return layoutLength.load();
}

void AudioDocument::read (int channel, juce::int64 start, int count, float* dest) const noexcept
{
    // The pointer returned by getLayout() lives until the call ends, so an edit installed
    // meanwhile cannot release the layout being read.
    getLayout()->read (channel, start, count, dest);
}

Layout::SegmentList AudioDocument::getSegments (juce::int64 from, juce::int64 to) const
{
    return getLayout()->slice (from, to);
}

void AudioDocument::getMinMax (int channel, juce::int64 from, juce::int64 to, float& min, float& max) const noexcept
{
    getLayout()->getMinMax (channel, from, to, min, max);
}

juce::AudioBuffer<float> AudioDocument::readRange (juce::int64 from, juce::int64 to) const
{
    // One layout serves the whole read, so the clamping, the channel count and the samples of both
    // channels agree even if another layout is installed halfway.
    const auto current = getLayout();
    current->clampRange (from, to);
    // AudioBuffer counts samples in int, so the cap must come before the cast. A longer range
    // loses its tail without any notice to the caller.
    const auto count = (int) std::min (to - from, maxBufferLength);

    juce::AudioBuffer<float> buffer (current->numChannels, count);

    for (int c = 0; c < current->numChannels; ++c)
        current->read (c, from, count, buffer.getWritePointer (c));

    return buffer;
}

juce::AudioBuffer<float> AudioDocument::copySelectionOrAll() const
{
    if (hasSelection())
        return readRange (state.edit.selStart, state.edit.selEnd);

    return readRange (0, getLength());
}

int AudioDocument::nextCueIndex (juce::int64 position) const noexcept
{
    // The scan takes the first match in list order, so it relies on cues sorted by position. A cue
    // exactly at position is skipped: with cues at 100 and 200, asking from 100 gives index 1.
    for (size_t i = 0; i < state.edit.cues.size(); ++i)
        if (state.edit.cues[i].position > position)
            return (int) i;

    return -1;
}

int AudioDocument::previousCueIndex (juce::int64 position) const noexcept
{
    // The index is unsigned, so it is tested before it is decremented; an empty list ends the loop
    // at once.
    for (size_t i = state.edit.cues.size(); i-- > 0;)
        if (state.edit.cues[i].position < position)
            return (int) i;

    return -1;
}

//==============================================================================
juce::StringArray AudioDocument::getUndoNames() const
{
    juce::StringArray names;

    for (auto& step : state.undoStack)
        names.add (step.name);

    return names;
}

juce::StringArray AudioDocument::getRedoNames() const
{
    juce::StringArray names;

    // moveStep pushes to the back, so the next step to redo is the last element and the stack is
    // listed in reverse.
    for (auto step = state.redoStack.rbegin(); step != state.redoStack.rend(); ++step)
        names.add (step->name);

    return names;
}

AudioDocument::Snapshot AudioDocument::makeSnapshot() const
{
    return { getLayout(), state.edit, {} };
}

void AudioDocument::restoreSnapshot (const Snapshot& snapshot)
{
    setLayout (snapshot.layout);
    state.edit = snapshot.edit;
}

void AudioDocument::pushUndo (const juce::String& name, const juce::String& undoName)
{
    // The snapshot captures the state as it is now, so an edit must call this before it changes
    // the layout, cues or selection.
    auto snapshot = makeSnapshot();
    snapshot.name = undoName.isNotEmpty() ? undoName : name;

    state.undoStack.push_back (std::move (snapshot));

    while ((int) state.undoStack.size() > maxUndoSteps)
        state.undoStack.pop_front();

    state.redoStack.clear();
}

void AudioDocument::undo()
{
    moveStep (state.undoStack, state.redoStack);
}

void AudioDocument::redo()
{
    moveStep (state.redoStack, state.undoStack);
}

void AudioDocument::moveStep (std::deque<Snapshot>& from, std::deque<Snapshot>& to)
{
    if (from.empty())
        return;

    // The state being left goes on the other stack under the step's name, so
    // a step keeps its name while it moves back and forth.
    auto current = makeSnapshot();
    // With undo steps Trim, Paste, an undo restores the snapshot named Paste and files the state
    // being left on the redo stack as Paste; a redo does the reverse.
    current.name = from.back().name;
    to.push_back (std::move (current));

    // The step is moved out before pop_back destroys its slot.
    const auto step = std::move (from.back());
    from.pop_back();
    restoreSnapshot (step);
    afterEdit();

    // This check has to follow afterEdit, which sets modified unconditionally.
    if (matchesSavedState())
    {
        state.modified = false;
        sendChangeMessage();
    }
}

void AudioDocument::markSaved()
{
    state.savedLayout = layout;
    state.savedCues = state.edit.cues;
    state.modified = false;
}

void AudioDocument::releaseFile (const juce::String& untitledName)
{
    state.file = juce::File();
    state.untitledName = untitledName;
    // With the weak pointer empty, matchesSavedState gives false until markSaved runs again, so no
    // undo can clear modified.
    state.savedLayout.reset();
    state.savedCues.clear();
    state.modified = true;
}

bool AudioDocument::matchesSavedState() const
{
    const auto saved = state.savedLayout.lock();
    const auto& cues = state.edit.cues;
    // Layouts are compared by identity, not by samples: an edit that rebuilds the same audio still
    // counts as a change, while an undo brings back the very same layout object. A saved layout
    // that nobody holds any more gives null here.
    if (saved == nullptr || saved != layout || state.savedCues.size() != cues.size())
        return false;

    for (size_t i = 0; i < cues.size(); ++i)
        if (cues[i].position != state.savedCues[i].position || cues[i].name != state.savedCues[i].name)
            return false;

    return true;
}

void AudioDocument::afterEdit()
{
    state.modified = true;

    const auto length = getLength();
    // Capping the width at the length keeps the upper limit below from going negative. For
    // example, a view of 800 to 1200 after a cut to 1000 samples keeps its width of 400 and
    // becomes 600 to 1000. An empty view or empty audio falls back to showing everything.
    const auto width = std::min (state.viewEnd - state.viewStart, length);

    if (width > 0)
    {
        state.viewStart = juce::jlimit ((juce::int64) 0, length - width, state.viewStart);
        state.viewEnd = state.viewStart + width;
    }
    else
    {
        state.viewStart = 0;
        state.viewEnd = length;
    }

    state.edit.cursor = juce::jlimit ((juce::int64) 0, length, state.edit.cursor);
    sendChangeMessage();
}

//==============================================================================
void AudioDocument::loadStore (SampleStorePtr store, double sampleRate, int bits, const juce::File& sourceFile, bool isModified)
{
    const int channels = store != nullptr ? juce::jlimit (1, 2, store->numChannels) : 2;
    Layout::SegmentList pieces;

    if (store != nullptr)
        pieces.push_back ({ store, 0, store->length });

    setLayout (makeLayout (std::move (pieces), channels));

    // Everything else starts fresh.
    State fresh;
    fresh.edit.rate = sampleRate;
    fresh.sourceBits = bits;
    fresh.file = sourceFile;
    fresh.id = makeDocumentId();
    fresh.loaded = true;
    // This reads the length of the layout installed above, so setLayout must come first.
    fresh.viewEnd = getLength();
    state = std::move (fresh);
    // markSaved writes into state, so it runs after the assignment. A document loaded as modified
    // gets no saved layout, and undo cannot make it count as unmodified.
    if (isModified)
        state.modified = true;
    else
        markSaved();

    sendChangeMessage();
}

void AudioDocument::clear()
{
    setLayout (makeLayout ({}, getNumChannels()));

    // The rate, the channels and the way the file was shown and edited stay.
    State fresh;
    fresh.edit.rate = state.edit.rate;
    fresh.edit.editChannels = state.edit.editChannels;
    fresh.sourceBits = state.sourceBits;
    fresh.verticalZoom = state.verticalZoom;
    fresh.id = makeDocumentId();
    // This also drops the undo and redo stacks, the cues, the file and the saved state, and leaves
    // the document not loaded.
    state = std::move (fresh);

    sendChangeMessage();
}

void AudioDocument::swapWith (AudioDocument& other)
{
    if (&other == this)
        return;

    // Both pointers are held before either document changes. Going through setLayout raises each
    // document's serial, so the audio thread notices the exchange, and the two locks are never
    // held together. Between the two calls both documents briefly show the same layout to other
    // threads.
    auto mine = getLayout();
    auto theirs = other.getLayout();
    setLayout (std::move (theirs));
    other.setLayout (std::move (mine));

    std::swap (state, other.state);
}
