#include "document/AudioDocument.h"

#include <algorithm>

namespace
{
// One lock for every document's layout pointer: it is held only for the few
// instructions that copy or exchange a shared pointer, so the audio thread
// never waits for more than that.
juce::SpinLock layoutPointerLock;
} // namespace

const char* const AudioDocument::diskFullMessage = "Could not write to the temp folder (disk full?)";
const char* const AudioDocument::rangeTooLongMessage = "The range is too long to process in one piece (more than 2,147,483,647 samples)";
const char* const AudioDocument::outOfMemoryMessage = "There is not enough memory to process this range";

AudioDocument::AudioDocument()
    : id (makeDocumentId()),
      layout (makeLayout ({}))
{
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

void AudioDocument::setLayout (LayoutPtr newLayout) noexcept
{
    if (newLayout == nullptr)
        newLayout = makeLayout ({});

    {
        const juce::SpinLock::ScopedLockType lock (layoutPointerLock);
        std::swap (layout, newLayout);
    }
    // newLayout now holds the previous layout and lets go of it here, outside the lock.
}

juce::int64 AudioDocument::getLength() const noexcept
{
    return getLayout()->totalLength;
}

void AudioDocument::read (int channel, juce::int64 start, int count, float* dest) const noexcept
{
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
    const auto current = getLayout();
    current->clampRange (from, to);
    const auto count = (int) std::min (to - from, maxBufferLength);

    juce::AudioBuffer<float> buffer (channels, count);

    for (int c = 0; c < channels; ++c)
        current->read (c, from, count, buffer.getWritePointer (c));

    return buffer;
}

juce::AudioBuffer<float> AudioDocument::copySelectionOrAll() const
{
    if (hasSelection())
        return readRange (selStart, selEnd);

    return readRange (0, getLength());
}

int AudioDocument::nextCueIndex (juce::int64 position) const noexcept
{
    for (size_t i = 0; i < cues.size(); ++i)
        if (cues[i].position > position)
            return (int) i;

    return -1;
}

int AudioDocument::previousCueIndex (juce::int64 position) const noexcept
{
    for (size_t i = cues.size(); i-- > 0;)
        if (cues[i].position < position)
            return (int) i;

    return -1;
}

//==============================================================================
juce::StringArray AudioDocument::getUndoNames() const
{
    juce::StringArray names;

    for (auto& step : undoStack)
        names.add (step.name);

    return names;
}

juce::StringArray AudioDocument::getRedoNames() const
{
    juce::StringArray names;

    for (auto step = redoStack.rbegin(); step != redoStack.rend(); ++step)
        names.add (step->name);

    return names;
}

AudioDocument::Snapshot AudioDocument::makeSnapshot() const
{
    Snapshot snapshot;
    snapshot.layout = getLayout();
    snapshot.cues = cues;
    snapshot.selStart = selStart;
    snapshot.selEnd = selEnd;
    snapshot.cursor = cursor;
    snapshot.editChannels = editChannels;
    snapshot.rate = rate;
    snapshot.channels = channels;
    return snapshot;
}

void AudioDocument::restoreSnapshot (const Snapshot& snapshot)
{
    rate = snapshot.rate;
    channels = snapshot.channels;
    setLayout (snapshot.layout);
    cues = snapshot.cues;
    selStart = snapshot.selStart;
    selEnd = snapshot.selEnd;
    cursor = snapshot.cursor;
    editChannels = snapshot.editChannels;
}

void AudioDocument::pushUndo (const juce::String& name)
{
    auto snapshot = makeSnapshot();
    snapshot.name = pendingUndoName.isNotEmpty() ? pendingUndoName : name;
    pendingUndoName.clear();

    undoStack.push_back (std::move (snapshot));

    while ((int) undoStack.size() > maxUndoSteps)
        undoStack.pop_front();

    redoStack.clear();
}

void AudioDocument::undo()
{
    moveStep (undoStack, redoStack);
}

void AudioDocument::redo()
{
    moveStep (redoStack, undoStack);
}

void AudioDocument::moveStep (std::deque<Snapshot>& from, std::deque<Snapshot>& to)
{
    if (from.empty())
        return;

    // The state being left goes on the other stack under the step's name, so
    // a step keeps its name while it moves back and forth.
    auto current = makeSnapshot();
    current.name = from.back().name;
    to.push_back (std::move (current));

    const auto step = std::move (from.back());
    from.pop_back();
    restoreSnapshot (step);
    afterEdit();

    if (matchesSavedState())
    {
        modified = false;
        sendChangeMessage();
    }
}

void AudioDocument::markSaved()
{
    savedLayout = layout;
    savedCues = cues;
    modified = false;
}

bool AudioDocument::matchesSavedState() const
{
    const auto saved = savedLayout.lock();
    if (saved == nullptr || saved != layout || savedCues.size() != cues.size())
        return false;

    for (size_t i = 0; i < cues.size(); ++i)
        if (cues[i].position != savedCues[i].position || cues[i].name != savedCues[i].name)
            return false;

    return true;
}

void AudioDocument::afterEdit()
{
    modified = true;

    const auto length = getLength();
    const auto width = std::min (viewEnd - viewStart, length);

    if (width > 0)
    {
        viewStart = juce::jlimit ((juce::int64) 0, length - width, viewStart);
        viewEnd = viewStart + width;
    }
    else
    {
        viewStart = 0;
        viewEnd = length;
    }

    cursor = juce::jlimit ((juce::int64) 0, length, cursor);
    sendChangeMessage();
}

//==============================================================================
void AudioDocument::loadStore (SampleStorePtr store, double sampleRate, int bits, const juce::File& sourceFile, bool isModified)
{
    channels = store != nullptr ? juce::jlimit (1, 2, store->numChannels) : 2;

    Layout::SegmentList pieces;

    if (store != nullptr)
        pieces.push_back ({ store, 0, store->length });

    setLayout (makeLayout (std::move (pieces)));

    rate = sampleRate;
    sourceBits = bits;
    file = sourceFile;
    id = makeDocumentId();
    untitledName.clear();
    loaded = true;

    undoStack.clear();
    redoStack.clear();
    cues.clear();

    savedLayout.reset();
    savedCues.clear();
    if (isModified)
        modified = true;
    else
        markSaved();

    selStart = selEnd = cursor = 0;
    editChannels = 3;
    verticalZoom = 0;
    viewStart = 0;
    viewEnd = getLength();

    sendChangeMessage();
}

void AudioDocument::clear()
{
    setLayout (makeLayout ({}));
    loaded = false;
    modified = false;
    file = juce::File();
    id = makeDocumentId();
    untitledName.clear();

    undoStack.clear();
    redoStack.clear();
    cues.clear();
    savedLayout.reset();
    savedCues.clear();
    cursor = selStart = selEnd = viewStart = viewEnd = 0;

    sendChangeMessage();
}

void AudioDocument::swapWith (AudioDocument& other)
{
    if (&other == this)
        return;

    auto mine = getLayout();
    auto theirs = other.getLayout();
    setLayout (std::move (theirs));
    other.setLayout (std::move (mine));

    std::swap (loaded, other.loaded);
    std::swap (channels, other.channels);
    std::swap (undoStack, other.undoStack);
    std::swap (redoStack, other.redoStack);
    std::swap (cues, other.cues);
    std::swap (savedLayout, other.savedLayout);
    std::swap (savedCues, other.savedCues);
    std::swap (rate, other.rate);
    std::swap (sourceBits, other.sourceBits);
    std::swap (file, other.file);
    std::swap (id, other.id);
    std::swap (untitledName, other.untitledName);
    std::swap (modified, other.modified);
    std::swap (cursor, other.cursor);
    std::swap (selStart, other.selStart);
    std::swap (selEnd, other.selEnd);
    std::swap (viewStart, other.viewStart);
    std::swap (viewEnd, other.viewEnd);
    std::swap (editChannels, other.editChannels);
    std::swap (verticalZoom, other.verticalZoom);
}
