#pragma once

#include "document/LevelEdit.h"
#include "document/ExportFormat.h"
#include "document/Layout.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

/** One open file of the Edit View: its audio (an immutable Layout over shared
    sample stores), cues, rate and channel count, where it came from, the
    user's cursor, selection, view and channel choice, and 500 steps of undo
    with redo.

    Everything but the layout pointer belongs to the message thread. The
    layout pointer is read and swapped under a short spin lock of the
    document's own, so background jobs can take the current Layout at any
    time and never wait for an edit: an edit builds its new Layout
    completely and installs it in one exchange. The audio thread (through
    BufferPlayer) only tries that lock (takeNewerLayout), so it never waits
    for a paint or a job that holds it either.

    Every edit records one undo step first (named by the edit, or by the
    undoName its caller passes), installs one new Layout and sends one
    change message. An edit that fails or has nothing to do changes nothing
    and records nothing. Positions are signed 64-bit sample frames; ranges are
    half-open; a selection is empty when its start is not below its end.

    The channel count lives in the Layout, so every thread that holds the
    layout reads the count that belongs to it.
*/
class AudioDocument : public juce::ChangeBroadcaster
{
public:
    /** A sample range [first, second) of the document. */
    using SampleRange = std::pair<juce::int64, juce::int64>;

    /** What an undo step keeps besides the audio: the state an edit changes. */
    struct EditState
    {
        std::vector<ExportCue> cues;
        juce::int64 selStart = 0, selEnd = 0, cursor = 0;

        /** Bit 0 the left channel, bit 1 the right: 3 both, 1 left, 2 right. */
        int editChannels = 3;
        double rate = 44100.0;
    };

    /** What an undo or redo step keeps. The audio is kept by holding the
        Layout (which carries the channel count), never by copying samples. */
    struct Snapshot
    {
        LayoutPtr layout;
        EditState edit;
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

    /** 1 or 2, from the current layout (any thread, lock-free). */
    int getNumChannels() const noexcept;
    juce::int64 getLength() const noexcept;

    LayoutPtr getLayout() const noexcept;

    /** For the audio thread: when a layout newer than serial was installed
        and the layout lock is free, copies it into latest and updates
        serial. False, leaving both alone, when there is none or the lock is
        busy (the caller tries again at its next block). latest must be
        empty on entry, so that nothing is released here. Never waits. */
    bool takeNewerLayout (LayoutPtr& latest, juce::uint64& serial) const noexcept;

    /** Installs a new layout (its channel count becomes the document's); the
        previous one is released after the exchange. */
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
    // The state of the message thread. Setting a position directly changes
    // nothing else and records no undo step.

    /** True once audio was loaded, recorded or restored into the document. */
    bool isLoaded() const noexcept                          { return state.loaded; }
    bool isModified() const noexcept                        { return state.modified; }
    void setModified (bool isModified) noexcept             { state.modified = isModified; }

    /** The document's own id (32 hex digits), new for every load. */
    const juce::String& getId() const noexcept              { return state.id; }
    const juce::String& getUntitledName() const noexcept    { return state.untitledName; }
    void setUntitledName (const juce::String& name)         { state.untitledName = name; }
    const juce::File& getFile() const noexcept              { return state.file; }
    void setFile (const juce::File& newFile)                { state.file = newFile; }
    int getSourceBits() const noexcept                      { return state.sourceBits; }
    void setSourceBits (int bits) noexcept                  { state.sourceBits = bits; }

    double getSampleRate() const noexcept                   { return state.edit.rate; }

    /** Changes the rate the audio is said to have, converting nothing. */
    void setSampleRate (double newRate) noexcept            { state.edit.rate = newRate; }

    const std::vector<ExportCue>& getCues() const noexcept  { return state.edit.cues; }
    void setCues (std::vector<ExportCue> newCues)           { state.edit.cues = std::move (newCues); }

    juce::int64 getCursor() const noexcept                  { return state.edit.cursor; }
    void setCursor (juce::int64 position) noexcept          { state.edit.cursor = position; }
    juce::int64 getSelectionStart() const noexcept          { return state.edit.selStart; }
    juce::int64 getSelectionEnd() const noexcept            { return state.edit.selEnd; }
    void setSelectionStart (juce::int64 position) noexcept  { state.edit.selStart = position; }
    void setSelectionEnd (juce::int64 position) noexcept    { state.edit.selEnd = position; }
    void setSelection (juce::int64 start, juce::int64 end) noexcept { state.edit.selStart = start; state.edit.selEnd = end; }
    bool hasSelection() const noexcept                      { return state.edit.selStart < state.edit.selEnd; }

    /** The channels an edit works on: bit 0 the left, bit 1 the right (3 both). */
    int getEditChannels() const noexcept                    { return state.edit.editChannels; }
    void setEditChannels (int mask) noexcept                { state.edit.editChannels = mask; }

    /** The part of the audio the Edit View shows. */
    juce::int64 getViewStart() const noexcept               { return state.viewStart; }
    juce::int64 getViewEnd() const noexcept                 { return state.viewEnd; }
    void setViewStart (juce::int64 position) noexcept       { state.viewStart = position; }
    void setViewEnd (juce::int64 position) noexcept         { state.viewEnd = position; }
    void setView (juce::int64 start, juce::int64 end) noexcept { state.viewStart = start; state.viewEnd = end; }

    /** The waveform is drawn scaled by 2 to this power (0 to 6). */
    int getVerticalZoom() const noexcept                    { return state.verticalZoom; }
    void setVerticalZoom (int zoom) noexcept                { state.verticalZoom = zoom; }

    //==========================================================================
    // Undo and redo.

    bool canUndo() const noexcept                   { return ! state.undoStack.empty(); }

    /** The undo step names, oldest first (the last is what undo() takes back). */
    juce::StringArray getUndoNames() const;

    /** The redo step names, the next to redo first. */
    juce::StringArray getRedoNames() const;

    Snapshot makeSnapshot() const;
    void restoreSnapshot (const Snapshot& snapshot);

    /** Records the current state as one undo step named undoName (name when
        that is empty) and empties the redo stack. */
    void pushUndo (const juce::String& name, const juce::String& undoName = {});

    void undo();
    void redo();

    /** Marks the current audio and cues as what the file on disk holds and
        clears `modified`; an undo or redo that comes back to this state
        clears `modified` again. */
    void markSaved();

    /** The document's file no longer holds its audio (another save wrote
        over it): the document keeps its audio untitled under untitledName,
        and counts as changed, whatever undo or redo does, until it is saved
        again. */
    void releaseFile (const juce::String& untitledName);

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

    // Every edit that records a step takes the step's name; empty names it
    // after the edit ("Delete", "Paste" is the caller's).

    void trim (juce::int64 from, juce::int64 to, const juce::String& undoName = {});
    void deleteRange (juce::int64 from, juce::int64 to, const juce::String& undoName = {});

    /** Removes the selection, or silences it on the edited channel of a
        stereo document when only one channel is edited. False when nothing
        is selected (error empty) or when the silence could not be written. */
    bool deleteSelection (juce::String& error, const juce::String& undoName = {});

    void replaceRange (juce::int64 from, juce::int64 to, Layout::SegmentList segments, const juce::String& undoName = {});
    void insertSegments (juce::int64 position, Layout::SegmentList segments, const juce::String& undoName = {});

    /** Writes the buffer (converted to the document's channel count) into a
        new store and inserts it; an empty document is loaded from it instead.
        True when nothing needed doing or it was inserted. */
    bool insertBuffer (const juce::AudioBuffer<float>& buffer, juce::int64 position, juce::String& error,
                       const juce::String& undoName = {});

    /** Rewrites the channels of [from, to) whose bit is set in mask with the
        buffer's channels in order; the other channels keep their audio. */
    bool replaceChannels (juce::int64 from, juce::int64 to, int mask,
                          const juce::AudioBuffer<float>& buffer, juce::String& error,
                          const juce::String& undoName = {});

    /** The in-place processing a document edit runs: the masked channels of
        the range and the document's rate; false cancels. */
    using ProcessFunction = std::function<bool (juce::AudioBuffer<float>&, double)>;

    /** Runs process over the selection (or the whole document) on the edited
        channels and writes the result back as one step. False when there is
        nothing to process, the function gave false (error empty) or the
        result could not be written (error set). */
    bool processSelection (const ProcessFunction& process, juce::String& error, const juce::String& undoName = {});

    /** Makes the document one store at a new rate and channel count,
        scaling the cue positions. */
    void convertSampleType (SampleStorePtr store, double newRate, int newChannels, const juce::String& undoName = {});

    void addCue (juce::int64 position, const juce::String& undoName = {});
    void renameCue (int index, const juce::String& newName, const juce::String& undoName = {});
    void removeCue (int index, const juce::String& undoName = {});

    /** Moves the cues for a replacement of removed samples at start by
        inserted ones: cues behind move, cues inside are dropped (nothing
        inserted) or kept inside the new material. */
    void shiftCues (juce::int64 start, juce::int64 removed, juce::int64 inserted);

    /** Removes non-overlapping ranges (in any order) in one step, named
        "Delete Silence" unless undoName says otherwise. */
    void deleteRanges (std::vector<SampleRange> ranges, const juce::String& undoName = {});

    /** Applies the level edits (ramped gains, silence, the bleep tone), then
        removes the ranges, as one step ("Auto Edit" unless undoName says
        otherwise). When any level edit cannot be written nothing is applied
        and false is given with a message. */
    bool applyAutoEdit (std::vector<autoedit::LevelEdit> levelEdits,
                        std::vector<SampleRange> removals, juce::String& error,
                        const juce::String& undoName = {});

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

private:
    static juce::String makeDocumentId();

    /** Writes the audio that makeAudio gives into a new store, in blocks.
        nullptr, with the message in error, when the memory for the audio or
        any write failed. */
    static SampleStorePtr storeNewAudio (const std::function<juce::AudioBuffer<float>()>& makeAudio, juce::String& error);

    /** Rewrites the masked channels of the clamped [from, to); a null buffer
        silences them. Writes the new store before anything changes. */
    bool rewriteChannels (juce::int64 from, juce::int64 to, int mask,
                          const juce::AudioBuffer<float>* buffer, juce::String& error,
                          const juce::String& undoName);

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

    /** Installs pieces as the new layout, keeping the channel count. */
    void installPieces (Layout::SegmentList pieces);

    /** Everything one document holds but its layout: what a load, a clear,
        a swap, a snapshot and a restore work on, listed once. */
    struct State
    {
        EditState edit;
        juce::String id;
        juce::String untitledName;
        int sourceBits = 16;
        juce::File file;
        bool modified = false;
        juce::int64 viewStart = 0, viewEnd = 0;
        int verticalZoom = 0;
        bool loaded = false;
        std::deque<Snapshot> undoStack, redoStack;

        // The audio and cues last marked saved; weak, so it keeps no store alive.
        std::weak_ptr<const Layout> savedLayout;
        std::vector<ExportCue> savedCues;
    };

    State state;
    LayoutPtr layout;

    // The current layout's length and channel count, published with every
    // install, so the audio thread can ask them without the layout lock and
    // without copying (and perhaps last releasing) a LayoutPtr.
    std::atomic<juce::int64> layoutLength { 0 };
    std::atomic<int> layoutChannels { 2 };

    // Counts installs, so the audio thread asks for the layout only when it changed.
    std::atomic<juce::uint64> layoutSerial { 1 };

    /** Lets the tests hold the layout-pointer lock. */
    friend struct LayoutLockProbe;
    mutable juce::SpinLock layoutPointerLock;

    JUCE_DECLARE_NON_COPYABLE (AudioDocument)
};
