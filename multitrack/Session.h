#pragma once

#include "multitrack/SessionTypes.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>

/** The multitrack session: tracks of clips over shared source audio, with
    volumes, pans, fades, envelopes and insert chains, its sample rate, view
    and selection, and an undo history of whole track lists.

    The model is changed only on the message thread. What the mix engine
    reads is changed under `lock`; the audio thread takes that lock only with
    a try-lock, so an edit silences at most one audio block and never makes
    the audio thread wait. Every edit ends in changed(), which marks the
    session dirty and posts one coalesced change message.

    The mix engine (renderBlock and friends) also lives here: it renders the
    session into a buffer for the player, the mix-down and offline renders,
    always by the holder of `lock`, using scratch buffers made once at
    construction so that rendering never allocates.
*/
class Session : public juce::ChangeBroadcaster
{
public:
    static constexpr int engineBlock = 4096;      // the most a plug-in is ever given
    static constexpr int sourcePiece = 1024;      // clip audio is read this much at a time
    static constexpr int scratchChannels = 8;     // the most channels an insert is given
    static constexpr int maxUndoSteps = 200;
    static constexpr float minVolumeDb = -60.0f;
    static constexpr float maxVolumeDb = 12.0f;

    struct Clip
    {
        int id = 0;
        SourceAudioPtr source;
        juce::int64 start = 0;   // timeline position of the first sample played
        juce::int64 offset = 0;  // first source sample played
        juce::int64 length = 0;  // samples played
        juce::int64 fadeIn = 0;
        juce::int64 fadeOut = 0;
        float gain = 1.0f;       // linear
        Envelope volumeEnv;      // linear factors at source positions; empty = 1
        Envelope panEnv;         // pan offsets at source positions; empty = 0

        juce::int64 end() const noexcept { return start + length; }

        /** No gain, fades or envelopes: the engine mixes it with a vector multiply-add. */
        bool isPlain() const noexcept;

        /** The clip's own gain at a timeline position (volume envelope x gain x
            fades), as the engine applies it before the track gain. */
        float gainAt (juce::int64 timelinePosition) const noexcept;

        /** The pan envelope's value at a timeline position. */
        float panAt (juce::int64 timelinePosition) const noexcept;

        /** Multiplies the gains of samples t0 .. t0 + n - 1 (t counted from
            start) by the sine fades where they apply. */
        void applyFades (juce::int64 t0, int n, float* gains) const noexcept;
    };

    struct Track
    {
        juce::String name;
        int colour = 0;
        float volumeDb = 0.0f;
        float pan = 0.0f;
        bool mute = false;
        bool solo = false;
        bool arm = false;
        bool duck = false;
        int inLeft = 0;
        int inRight = 1;
        std::vector<Clip> clips;   // later clips win where clips overlap
        std::vector<TrackFxPtr> fx;
    };

    struct Snapshot
    {
        std::vector<Track> tracks;
        double sampleRate = 44100.0;
    };

    Session();
    ~Session() override;

    //==========================================================================
    // Model state (message thread; see the class comment for the lock)
    double sampleRate = 44100.0;
    std::vector<Track> tracks;
    std::atomic<float> masterVolumeDb { 0.0f };
    juce::String file;
    bool dirty = false;
    bool leftOutOnLoad = false;
    juce::int64 cursor = 0, selStart = 0, selEnd = 0, viewStart = 0, viewEnd = 0;
    int selectedTrack = 0;
    int selectedClip = -1;
    juce::CriticalSection lock;

    /** The next render resets the duck state and pre-rolls the insert chains. */
    std::atomic<bool> resetPending { true };

    std::vector<Snapshot> undoStack; // oldest first
    std::vector<Snapshot> redoStack; // most recent last
    int nextClipId = 1;

    //==========================================================================
    // Lifecycle and history
    /** Empties the session for a new one: six tracks, 44100 Hz, no history, clean. */
    void reset();

    /** The common end of every edit: dirty, selection fixed up, change message. */
    void changed();

    /** Records the current tracks and rate as one undo step (without the lock). */
    void pushUndo();
    void undo();
    void redo();
    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }

    //==========================================================================
    // Queries (message thread)
    juce::int64 length() const noexcept;
    bool isEmpty() const noexcept;
    Clip* findClip (int clipId, int* trackIndex = nullptr) noexcept;
    const Clip* findClip (int clipId, int* trackIndex = nullptr) const noexcept;
    int clipAt (int trackIndex, juce::int64 position) const noexcept;
    int firstArmedTrack() const noexcept;
    std::vector<SourceAudioPtr> sourcesFor (const juce::String& docId, const juce::String& filePath) const;
    bool isValidTrack (int index) const noexcept { return index >= 0 && index < (int) tracks.size(); }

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
    void trimClip (int clipId, juce::int64 start, juce::int64 offset, juce::int64 length);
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
        and selects it; gives its id. The caller holds `lock`; no undo, no notice. */
    int insertClip (int track, SourceAudioPtr source, juce::int64 start);

    /** Adds a store as a new clip and gives the new clip's id, or -1 for a null
        store. An empty session adopts the store's rate. With recordUndo false
        the caller has recorded the undo step itself (one step for several
        clips, as a recording onto several tracks makes). */
    int addClip (SampleStorePtr store, double storeRate, const juce::String& name, const juce::String& filePath,
                 int track, juce::int64 position, bool recordUndo = true);

    /** Adds a buffer through addClip, converted to the session rate when the
        session already holds clips; gives the new clip's id or -1. */
    int addAudio (const juce::AudioBuffer<float>& buffer, double bufferRate, const juce::String& name,
                  const juce::String& filePath, int track, juce::int64 position, bool recordUndo = true);

    /** Decodes a file and adds it through addClip; false with the import's
        message when it could not be read. clipId (when given) receives the new clip's id. */
    bool addFile (const juce::String& filePath, int track, juce::int64 position,
                  juce::AudioFormatManager& formats, juce::String& error, int* clipId = nullptr);

    /** A new source holding the buffer at the session rate (its store is null
        when it could not be written). Changes nothing in the session. */
    SourceAudioPtr resampleForSession (const juce::AudioBuffer<float>& buffer, double bufferRate,
                                       const juce::String& name, const juce::String& filePath) const;

    /** Gives the listed sources a new store and fits their clips to it. */
    void updateSources (const std::vector<SourceAudioPtr>& sources, SampleStorePtr store);

    //==========================================================================
    // Session file and recovery state (message thread; SessionFile.cpp)
    using PluginFactory = std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&,
                                                                                    juce::String& error)>;

    /** Writes the audio that has no file of its own (or was edited) into the
        "<name> Audio" folder beside the file, then the session as JSON
        through a synced temporary file renamed over the target. False with
        the reason in error; the old file is then unchanged. */
    bool save (const juce::File& sessionFile, juce::String& error);

    /** Replaces the session with a saved one: imports every source again at
        its rate and makes the inserts that knownPlugins lists through the
        factory. False with the reason in message, the session unchanged; on
        success message lists what was left out (if anything). */
    bool load (const juce::File& sessionFile, juce::AudioFormatManager& formats, juce::String& message,
               const juce::KnownPluginList& knownPlugins, const PluginFactory& factory);

    /** The session as a value for crash recovery: sources by sample store,
        plus file, view and cursor. Writes nothing, changes nothing. */
    juce::var writeRecoveryState() const;

    /** Rebuilds the session from writeRecoveryState's value. False with the
        reason in problems, the session unchanged; on success problems lists
        what was left out (if anything). */
    bool restoreRecovery (const juce::var& state, const juce::KnownPluginList& knownPlugins,
                          const PluginFactory& factory, juce::String& problems);

    //==========================================================================
    // Mix engine. The render calls need `lock` held by the caller, except
    // renderRange and renderOffline, which take it themselves.
    void renderBlock (juce::AudioBuffer<float>& out, int start, int count, juce::int64 position) noexcept;
    void mixTrackClips (const Track& track, juce::AudioBuffer<float>& out, int start, int count,
                        juce::int64 position, float gain, float pan) noexcept;
    void renderTrackWithFx (const Track& track, juce::int64 position, int count) noexcept;
    void renderDuckedTrack (const Track& track, juce::AudioBuffer<float>& out, int start, int count,
                            juce::int64 position, float gain, const float* duckGainsIn) noexcept;
    static int pluginLatency (const Track& track) noexcept;

    void renderRange (juce::int64 position, int count, juce::AudioBuffer<float>& out);
    /** The whole session from 0 as a new stereo buffer; empty when the length
        does not fit in one buffer. */
    juce::AudioBuffer<float> renderOffline (juce::int64 length);

    void setNonRealtime (bool nonRealtime);
    void preparePlugins();
    void resetPlugins();
    void forEachPlugin (const std::function<void (juce::AudioPluginInstance&)>& fn) const;

private:
    void appendDefaultTrack();
    void prepareInstance (juce::AudioPluginInstance& instance) const;
    void restoreSnapshot (std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    float trackGain (const Track& track, bool anySolo) const noexcept;
    void addScratch (juce::AudioBuffer<float>& out, int start, int count, float pan, float gain) noexcept;

    // Engine scratch, used only by the holder of `lock` while rendering.
    juce::AudioBuffer<float> fxScratch { scratchChannels, engineBlock };
    juce::AudioBuffer<float> duckBuffer { 2, engineBlock };
    float duckLevel = 0.0f;
    float duckGain = 1.0f;
    std::vector<float> duckGains = std::vector<float> ((size_t) engineBlock, 1.0f);
    juce::MidiBuffer emptyMidi;

    JUCE_DECLARE_NON_COPYABLE (Session)
};
