#pragma once

#include "playback/SessionEngine.h"
#include "playback/SessionPlan.h"
#include "playback/SessionPlans.h"
#include "playback/SessionTypes.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>

/** The multitrack session: tracks of clips over shared source audio, with
    volumes, pans, fades, envelopes and insert chains, its sample rate, view
    and selection, and an undo history of whole track lists.

    The model is changed only on the message thread, and only through the
    methods here. Every change to what is heard ends in a new render plan
    (SessionPlan): a frozen copy of the tracks that the player, a mix-down
    or an offline render reads without a lock while the model goes on
    changing (see SessionPlans). Every edit ends in changed(), which marks
    the session dirty, publishes the plan and posts one coalesced change
    message.
*/
class Session : public juce::ChangeBroadcaster,
                public SessionPlans
{
public:
    static constexpr int engineBlock = SessionEngine::engineBlock;
    static constexpr int sourcePiece = SessionEngine::sourcePiece;
    static constexpr int scratchChannels = SessionEngine::scratchChannels;
    static constexpr int maxUndoSteps = 200;
    static constexpr float minVolumeDb = -60.0f;
    static constexpr float maxVolumeDb = 12.0f;

    using Clip = SessionClip;
    using Track = SessionTrack;

    Session();
    ~Session() override;

    //==========================================================================
    // Model state (message thread)
    double getSampleRate() const noexcept                  { return sampleRate; }
    const std::vector<Track>& getTracks() const noexcept   { return tracks; }
    /** The track at a valid index (see isValidTrack). */
    const Track& getTrack (int index) const noexcept       { return tracks[(size_t) index]; }
    int getNumTracks() const noexcept                      { return (int) tracks.size(); }
    float getMasterVolumeDb() const noexcept               { return masterVolumeDb; }
    /** The session file last saved or opened; empty for a new session. */
    const juce::String& getFile() const noexcept           { return file; }
    bool isDirty() const noexcept                          { return dirty; }
    /** Marks the session saved (or, with false, changed) without changing it. */
    void setDirty (bool isNowDirty) noexcept               { dirty = isNowDirty; }
    /** True when the last load or recovery left parts out (the next save asks first). */
    bool hasLeftOutParts() const noexcept                  { return leftOutOnLoad; }
    void clearLeftOutParts() noexcept                      { leftOutOnLoad = false; }

    //==========================================================================
    // View and selection (message thread). Setting them changes nothing that
    // is heard or saved, so they record no undo and post no change message.
    juce::int64 getCursor() const noexcept                 { return cursor; }
    juce::int64 getSelectionStart() const noexcept         { return selStart; }
    juce::int64 getSelectionEnd() const noexcept           { return selEnd; }
    juce::int64 getViewStart() const noexcept              { return viewStart; }
    juce::int64 getViewEnd() const noexcept                { return viewEnd; }
    int getSelectedTrack() const noexcept                  { return selectedTrack; }
    int getSelectedClip() const noexcept                   { return selectedClip; }

    void setCursor (juce::int64 position) noexcept         { cursor = position; }
    /** Selects [start, end); an empty range selects nothing. */
    void setSelection (juce::int64 start, juce::int64 end) noexcept;
    void setVisibleRange (juce::int64 start, juce::int64 end) noexcept;
    void selectTrack (int track) noexcept                  { selectedTrack = track; }
    /** Selects a clip by id; -1 selects none. */
    void selectClip (int clipId) noexcept                  { selectedClip = clipId; }

    //==========================================================================
    // The render plan: getPlan and takeNewerPlan (any thread) come from
    // SessionPlans, which a SessionPlayer plays from.
    /** A new plan of the model as it stands (message thread). */
    SessionPlanPtr makePlan() const;

    //==========================================================================
    // Lifecycle and history
    /** Empties the session for a new one: six tracks, 44100 Hz, no history, clean. */
    void reset();

    /** A whole model, as a session file or a recovery state gives it. */
    struct Contents
    {
        std::vector<Track> tracks;
        double sampleRate = 44100.0;
        float masterVolumeDb = 0.0f;
        juce::String file;
        bool dirty = false;
        bool leftOut = false;     // parts of it could not be read
        juce::int64 cursor = 0, viewStart = 0, viewEnd = 0;
    };

    /** Replaces the whole model with a loaded or recovered one: no history,
        no selection, plug-ins prepared at the new rate, the plan published. */
    void replaceModel (Contents contents);

    /** Records that the session was saved to a file: clean from here on. */
    void markSaved (const juce::String& savedFile);

    /** The common end of every edit: dirty, selection fixed up, a new plan
        published, change message. */
    void changed();

    /** Records the current tracks and rate as one undo step; an edit made
        of several calls (a drag) records it once before the first. */
    void pushUndo();
    /** Forgets every undo and redo step. */
    void clearHistory();
    void undo();
    void redo();
    /** The undo and redo steps held. */
    size_t getNumUndoSteps() const noexcept { return undoStack.size(); }
    size_t getNumRedoSteps() const noexcept { return redoStack.size(); }
    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }

    //==========================================================================
    // Queries (message thread)
    juce::int64 length() const noexcept;
    bool isEmpty() const noexcept;
    const Clip* findClip (int clipId, int* trackIndex = nullptr) const noexcept;
    int clipAt (int trackIndex, juce::int64 position) const noexcept;
    int firstArmedTrack() const noexcept;
    std::vector<SourceAudioPtr> sourcesFor (const juce::String& docId, const juce::String& filePath) const;
    bool isValidTrack (int index) const noexcept { return index >= 0 && index < (int) tracks.size(); }

    /** The furthest a clip may start, end or read its source, in samples at
        the session rate: what a session plays (24 hours), the same bound a
        session file's clips are held to. */
    juce::int64 positionLimit() const noexcept;

    /** A new clip id (the session's ids are never reused). */
    int takeNextClipId() noexcept { return nextClipId++; }

    //==========================================================================
    // Edits (message thread)
    void setTrackName (int track, const juce::String& name);
    void setTrackColour (int track, int colour);
    void setTrackDuck (int track, bool duck);
    void setTrackSolo (int track, bool solo);
    void setTrackMute (int track, bool mute);
    /** Clamped to -1..+1; a value that is not a number counts as 0. No undo step. */
    void setTrackPan (int track, float pan);
    /** Clamped to -60..+12 dB; a value that is not a number counts as 0. No undo step. */
    void setTrackVolumeDb (int track, float db);
    void setTrackInputs (int track, int left, int right);
    void setArmed (int track, bool armed);
    void setMasterVolumeDb (float db);

    void setClipEnvelope (int clipId, bool pan, Envelope points);
    void setClipFades (int clipId, juce::int64 fadeIn, juce::int64 fadeOut);
    void setClipGainDb (int clipId, float db);
    /** Trims and moves a clip; the clip stays within positionLimit. No undo step. */
    void trimClip (int clipId, juce::int64 start, juce::int64 offset, juce::int64 length);
    /** Moves a clip, its end kept within positionLimit. No undo step. */
    void moveClip (int clipId, int track, juce::int64 start);
    bool splitClip (int clipId, juce::int64 position);
    int splitTrackAt (int track, juce::int64 position);
    bool deleteClip (int clipId);
    int crossfadeOverlaps (int track, int clipId);

    void addTrack();
    bool removeTrack (int track);
    void addInsert (int track, TrackFxPtr insert);
    void removeInsert (int track, const TrackFx* insert);
    void setInsertBypass (TrackFx* insert, bool bypass);

    /** Appends a clip of a source to a track (adding tracks up to that index)
        and selects it; gives its id. No undo and no notice: the caller ends
        its edit with changed(). A start is limited as moveClip limits it. */
    int insertClip (int track, SourceAudioPtr source, juce::int64 start);

    /** Adds a store as a new clip and gives the new clip's id, or -1 for a
        null store or one longer than a session plays (see positionLimit).
        An empty session adopts the store's rate. With recordUndo false the
        caller has recorded the undo step itself (one step for several clips,
        as a recording onto several tracks makes). */
    int addClip (SampleStorePtr store, double storeRate, const juce::String& name, const juce::String& filePath,
                 int track, juce::int64 position, bool recordUndo = true);

    /** The message for audio addClip refused as longer than a session plays. */
    static juce::String longerThanASessionText (const juce::String& name);

    /** Adds a buffer through addClip, converted to the session rate when the
        session already holds clips; gives the new clip's id or -1. */
    int addAudio (const juce::AudioBuffer<float>& buffer, double bufferRate, const juce::String& name,
                  const juce::String& filePath, int track, juce::int64 position, bool recordUndo = true);

    /** Decodes a file and adds it through addClip; false with the import's
        message when it could not be read. clipId (when given) receives the new clip's id;
        warning (when given) what the import said of a file it read only in part. */
    bool addFile (const juce::String& filePath, int track, juce::int64 position,
                  juce::AudioFormatManager& formats, juce::String& error, int* clipId = nullptr,
                  juce::String* warning = nullptr);

    /** A new source holding the buffer at the session rate (its store is null
        when it could not be written). Changes nothing in the session. */
    SourceAudioPtr resampleForSession (const juce::AudioBuffer<float>& buffer, double bufferRate,
                                       const juce::String& name, const juce::String& filePath) const;

    /** Records the Edit View document (and its audio at the time) that a
        clip's source was taken from, so later edits there can reach it. */
    void setClipOrigin (int clipId, const juce::String& docId, std::weak_ptr<const Layout> layoutSeen);

    /** Gives the listed sources a new store and fits their clips to it. */
    void updateSources (const std::vector<SourceAudioPtr>& sources, SampleStorePtr store);

    using PluginFactory = std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&,
                                                                                    juce::String& error)>;

    //==========================================================================
    // Rendering outside playback: each call renders from a plan of its own
    // through an engine of its own, so it never meets the player's.
    /** Renders count samples from position into out (cleared first), from a
        plan of the session as it stands, through the session's own offline
        engine: successive calls carry the duck and insert state on. */
    void renderRange (juce::int64 position, int count, juce::AudioBuffer<float>& out);
    /** The whole session from 0 as a new stereo buffer; empty when the length
        does not fit in one buffer. */
    juce::AudioBuffer<float> renderOffline (juce::int64 length);

    /** Plug-ins: switching to offline processing, preparing at the session
        rate and resetting are message-thread work the plug-in formats want
        done there, while nothing renders them. */
    void setNonRealtime (bool nonRealtime);
    void preparePlugins();
    void resetPlugins();
    void forEachPlugin (const std::function<void (juce::AudioPluginInstance&)>& fn) const;
    /** Prepares an insert's instance at the session rate for blocks of engineBlock. */
    void prepareInstance (juce::AudioPluginInstance& instance) const;

private:
    /** What the last plan holds of a track, and what changed since. */
    struct TrackPiece
    {
        SessionPlan::TrackPtr made;       // null: made again from nothing
        bool settingsChanged = false;     // made again, sharing its runs
        std::vector<size_t> changedRuns;  // made again, these runs too
    };

    /** An undo step: the tracks with their plan pieces, so that undoing an
        edit makes again only what the edit changed. */
    struct Snapshot
    {
        std::vector<Track> tracks;
        double sampleRate = 44100.0;
        std::vector<TrackPiece> pieces;
    };

    /** A clip to change in place: the run of its track's plan piece that
        holds it is made again at the next publish. A caller that also adds,
        removes or reorders clips of that track says so with editTrack. */
    Clip* editableClip (int clipId, int* trackIndex = nullptr) noexcept;
    /** A track whose clip list changes (valid index): its plan piece is made
        again at the next publish. */
    Track& editTrack (int index) noexcept;
    /** A track whose settings or inserts change, not its clips (valid
        index): its next piece shares the clip runs of the last. */
    Track& editTrackSettings (int index) noexcept;
    /** After a track was inserted or erased at index: the pieces move with the tracks. */
    void forgetTrackPiece (int index, bool erased);
    /** Every piece made again at the next publish: the whole track list changed. */
    void forgetTrackPieces() noexcept;
    void publishPlan();
    void appendDefaultTrack();
    void restoreSnapshot (std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    juce::int64 limitStart (juce::int64 start, juce::int64 clipLength) const noexcept;

    double sampleRate = 44100.0;
    std::vector<Track> tracks;
    // Parallel to tracks: the next plan shares what did not change.
    std::vector<TrackPiece> trackPieces;
    float masterVolumeDb = 0.0f;
    juce::String file;
    bool dirty = false;
    bool leftOutOnLoad = false;
    juce::int64 cursor = 0, selStart = 0, selEnd = 0, viewStart = 0, viewEnd = 0;
    int selectedTrack = 0;
    int selectedClip = -1;
    std::vector<Snapshot> undoStack; // oldest first
    std::vector<Snapshot> redoStack; // most recent last
    int nextClipId = 1;

    /** Where findClip last found a clip: checked before the walk over all clips. */
    struct FoundClip
    {
        int id = -1;
        size_t track = 0, index = 0;
    };
    mutable FoundClip lastFound;

    SessionEngine offlineEngine; // renderRange's; never the player's

    JUCE_DECLARE_NON_COPYABLE (Session)
};
