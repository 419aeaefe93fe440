#pragma once

#include "document/LevelEdit.h"
#include "document/ExportFormat.h"
#include "document/Layout.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

/** One open file of the Edit View: its audio (an immutable Layout over shared
    sample stores), cues, rate and channel count, where it came from, the
    user's cursor, selection, view and channel choice, and 500 steps of undo
    with redo.

    Everything but the layout pointer belongs to the message thread. The
    layout pointer is read and swapped under a short spin lock, so the audio
    thread (through BufferPlayer) and background jobs can take the current
    Layout at any time and never wait for an edit: an edit builds its new
    Layout completely and installs it in one exchange.

    Every edit records one undo step first (named by the edit, or by
    pendingUndoName when that is set), installs one new Layout and sends one
    change message. An edit that fails or has nothing to do changes nothing
    and records nothing. Positions are signed 64-bit sample frames; ranges are
    half-open; a selection is empty when selStart is not below selEnd.
*/
class AudioDocument : public juce::ChangeBroadcaster
{
public:
    /** A sample range [first, second) of the document. */
    using SampleRange = std::pair<juce::int64, juce::int64>;

    /** What an undo or redo step keeps. The audio is kept by holding the
        Layout, never by copying samples. */
    struct Snapshot
    {
        LayoutPtr layout;
        std::vector<ExportCue> cues;
        juce::int64 selStart = 0, selEnd = 0, cursor = 0;
        int editChannels = 3;
        double rate = 44100.0;
        int channels = 2;
        juce::String name;
    };

    /** The most undo steps a document keeps; the oldest go first. */
    static constexpr int maxUndoSteps = 500;

    /** The longest range that can be read into one buffer and rewritten. */
    static constexpr juce::int64 maxBufferLength = 2147483647;

    AudioDocument();
    ~AudioDocument() override;

    //==========================================================================
    // Reading. getLength, getLayout, read, getSegments and getMinMax touch
    // only the layout pointer and may be called from any thread.

    bool isLoaded() const noexcept                  { return loaded; }
    int getNumChannels() const noexcept             { return channels; }
    bool hasSelection() const noexcept              { return selStart < selEnd; }
    juce::int64 getLength() const noexcept;

    LayoutPtr getLayout() const noexcept;

    /** Installs a new layout; the previous one is released after the exchange. */
    void setLayout (LayoutPtr newLayout) noexcept;

    void read (int channel, juce::int64 start, int count, float* dest) const noexcept;
    Layout::SegmentList getSegments (juce::int64 from, juce::int64 to) const;
    void getMinMax (int channel, juce::int64 from, juce::int64 to, float& min, float& max) const noexcept;

    /** All channels of [from, to), clamped to the document and cut to at most
        maxBufferLength samples. May throw std::bad_alloc for huge ranges. */
    juce::AudioBuffer<float> readRange (juce::int64 from, juce::int64 to) const;

    /** readRange of the selection, or of everything when nothing is selected. */
    juce::AudioBuffer<float> copySelectionOrAll() const;

    /** The first cue after position, or -1. */
    int nextCueIndex (juce::int64 position) const noexcept;

    /** The last cue before position, or -1. */
    int previousCueIndex (juce::int64 position) const noexcept;

    //==========================================================================
    // Undo and redo.

    bool canUndo() const noexcept                   { return ! undoStack.empty(); }

    /** The undo step names, oldest first (the last is what undo() takes back). */
    juce::StringArray getUndoNames() const;

    /** The redo step names, the next to redo first. */
    juce::StringArray getRedoNames() const;

    Snapshot makeSnapshot() const;
    void restoreSnapshot (const Snapshot& snapshot);

    /** Records the current state as one undo step and empties the redo stack. */
    void pushUndo (const juce::String& name);

    void undo();
    void redo();

    /** Marks the current audio and cues as what the file on disk holds and
        clears `modified`; an undo or redo that comes back to this state
        clears `modified` again. */
    void markSaved();

    /** Finishes every change of audio: marks the document modified, slides
        the view back inside the audio keeping its width, clamps the cursor
        and sends the change message. */
    void afterEdit();

    //==========================================================================
    // Whole-document operations (not undoable).

    /** Makes the document one store's audio (or empty audio without a store). */
    void loadStore (SampleStorePtr store, double sampleRate, int bits, const juce::File& sourceFile, bool isModified);

    /** Empties the document; rate and channel count stay. */
    void clear();

    /** Exchanges the whole state of two documents; sends no change message. */
    void swapWith (AudioDocument& other);

    //==========================================================================
    // Edits. Those that write new audio can fail (a full disk, too long a
    // range, too little memory): they then give false with a message for the
    // user in error, and the document stays exactly as it was.

    void trim (juce::int64 from, juce::int64 to);
    void deleteRange (juce::int64 from, juce::int64 to);

    /** Removes the selection, or silences it on the edited channel of a
        stereo document when only one channel is edited. False when nothing
        is selected (error empty) or when the silence could not be written. */
    bool deleteSelection (juce::String& error);

    void replaceRange (juce::int64 from, juce::int64 to, Layout::SegmentList segments);
    void insertSegments (juce::int64 position, Layout::SegmentList segments);

    /** Writes the buffer (converted to the document's channel count) into a
        new store and inserts it; an empty document is loaded from it instead.
        True when nothing needed doing or it was inserted. */
    bool insertBuffer (const juce::AudioBuffer<float>& buffer, juce::int64 position, juce::String& error);

    /** Rewrites the channels of [from, to) whose bit is set in mask with the
        buffer's channels in order; the other channels keep their audio. */
    bool replaceChannels (juce::int64 from, juce::int64 to, int mask,
                          const juce::AudioBuffer<float>& buffer, juce::String& error);

    /** The in-place processing a document edit runs: the masked channels of
        the range and the document's rate; false cancels. */
    using ProcessFunction = std::function<bool (juce::AudioBuffer<float>&, double)>;

    /** Runs process over the selection (or the whole document) on the edited
        channels and writes the result back as one step. False when there is
        nothing to process, the function gave false (error empty) or the
        result could not be written (error set). */
    bool processSelection (const ProcessFunction& process, juce::String& error);

    /** Makes the document one store at a new rate and channel count,
        scaling the cue positions. */
    void convertSampleType (SampleStorePtr store, double newRate, int newChannels);

    void addCue (juce::int64 position);
    void renameCue (int index, const juce::String& newName);
    void removeCue (int index);

    /** Moves the cues for a replacement of removed samples at start by
        inserted ones: cues behind move, cues inside are dropped (nothing
        inserted) or kept inside the new material. */
    void shiftCues (juce::int64 start, juce::int64 removed, juce::int64 inserted);

    /** Removes non-overlapping ranges (in any order) in one step, "Delete
        Silence" unless a pending undo name is set. */
    void deleteRanges (std::vector<SampleRange> ranges);

    /** Applies the level edits (ramped gains, silence, the bleep tone), then
        removes the ranges, as one step ("Auto Edit" unless a pending undo
        name is set). When any level edit cannot be written nothing is applied
        and false is given with a message. */
    bool applyAutoEdit (std::vector<autoedit::LevelEdit> levelEdits,
                        std::vector<SampleRange> removals, juce::String& error);

    //==========================================================================
    // The state that lets unsaved work survive a crash: the audio is named by
    // store ids, never copied.

    juce::var toJson() const;

    /** Restores the state written by toJson, reopening the stores by id.
        False, with the document unchanged, when a store cannot be opened. */
    bool fromJson (const juce::var& state);

    //==========================================================================
    // Messages the failing edits give.
    static const char* const diskFullMessage;
    static const char* const rangeTooLongMessage;
    static const char* const outOfMemoryMessage;

    //==========================================================================
    // Plain state, owned by the message thread. Setting a position field
    // directly changes nothing else and records no undo step.

    juce::String pendingUndoName;
    std::vector<ExportCue> cues;
    juce::String id;
    juce::String untitledName;
    double rate = 44100.0;
    int sourceBits = 16;
    juce::File file;
    bool modified = false;
    juce::int64 cursor = 0, selStart = 0, selEnd = 0, viewStart = 0, viewEnd = 0;

    /** Bit 0 the left channel, bit 1 the right: 3 both, 1 left, 2 right. */
    int editChannels = 3;

    /** The waveform is drawn scaled by 2 to this power (0 to 6). */
    int verticalZoom = 0;

    /** True once audio was loaded, recorded or restored into the document. */
    bool loaded = false;

    /** 1 or 2. */
    int channels = 2;

private:
    static juce::String makeDocumentId();

    /** Writes the audio that makeAudio gives into a new store, in blocks.
        nullptr, with the message in error, when the memory for the audio or
        any write failed. */
    static SampleStorePtr storeNewAudio (const std::function<juce::AudioBuffer<float>()>& makeAudio, juce::String& error);

    /** Rewrites the masked channels of the clamped [from, to); a null buffer
        silences them. Writes the new store before anything changes. */
    bool rewriteChannels (juce::int64 from, juce::int64 to, int mask,
                          const juce::AudioBuffer<float>* buffer, juce::String& error);

    /** Cuts the ranges out of a layout; gives the removed spans, clamped and
        in document order. */
    static Layout::SegmentList cutRanges (const Layout& source, std::vector<SampleRange>& ranges,
                                          std::vector<SampleRange>& removed);

    /** Moves the cues for removed spans (sorted, not overlapping) in one pass:
        the same as shiftCues for each span from the last to the first. */
    void shiftCuesForRemovals (const std::vector<SampleRange>& removed);

    /** Records the step, installs the cut layout and finishes a removal. */
    void finishRemoval (const juce::String& stepName, Layout::SegmentList pieces,
                        const std::vector<SampleRange>& removed);

    /** Undo or redo: restores the top of from, keeping the current state on to. */
    void moveStep (std::deque<Snapshot>& from, std::deque<Snapshot>& to);

    /** Whether the audio and cues are those last marked saved. */
    bool matchesSavedState() const;

    LayoutPtr layout;
    std::deque<Snapshot> undoStack, redoStack;

    // The state last marked saved; weak, so it keeps no store alive.
    std::weak_ptr<const Layout> savedLayout;
    std::vector<ExportCue> savedCues;

    JUCE_DECLARE_NON_COPYABLE (AudioDocument)
};
