#pragma once

#include "document/Layout.h"
#include "document/SampleStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/** One point of a clip envelope: a source sample position and a value. */
struct EnvelopePoint
{
    juce::int64 pos = 0;
    float value = 0.0f;
};

using Envelope = std::vector<EnvelopePoint>;

/** The audio of one clip source, shared by the clips that play it and by
    the undo snapshots. The store holds the audio at the session's rate. */
struct SourceAudio
{
    juce::String file;                 // the audio file it came from; empty for recordings and buffers
    juce::String name;                 // shown name
    SampleStorePtr store;              // 1 or 2 channels at the session rate
    juce::String docId;                // the Edit View document it was taken from, if any
    std::weak_ptr<const Layout> layoutSeen; // that document's audio when the store was made
    bool edited = false;               // the store no longer matches the file
};

using SourceAudioPtr = std::shared_ptr<SourceAudio>;

/** One insert plug-in of a track. Tracks and undo snapshots share inserts;
    the instance is made, prepared, reset and deleted on the message thread. */
struct TrackFx
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance; // null when the plug-in could not be made
    std::atomic<bool> bypass { false };

    /** What one sample through the instance cost, in seconds, when the
        session player's engine last ran it; below 0 until it has. */
    std::atomic<double> secondsPerSample { -1.0 };

    /** Runs in the mix: it exists and is not bypassed. */
    bool isActive() const noexcept { return instance != nullptr && ! bypass.load (std::memory_order_relaxed); }
};

using TrackFxPtr = std::shared_ptr<TrackFx>;

/** One clip on a track: a stretch of a source placed on the timeline. */
struct SessionClip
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

/** One track: its mix settings, its clips and its insert chain. */
struct SessionTrack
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
    std::vector<SessionClip> clips;   // later clips win where clips overlap
    std::vector<TrackFxPtr> fx;
};

/** The value of an envelope at a source position: the fallback without
    points, the first point's value up to the first point, the last one's
    from the last point on, and a straight line between the two points around
    the position in between (where points share a position, the later one
    applies from there on). */
float envelopeValueAt (const Envelope& points, juce::int64 position, float fallback) noexcept;

/** Reads an envelope at rising positions without searching from the start
    each time; gives exactly the values of envelopeValueAt. */
class EnvelopeCursor
{
public:
    EnvelopeCursor (const Envelope& envelope, float fallbackValue) noexcept
        : points (envelope), fallback (fallbackValue) {}

    /** The value at position; positions must not go down between calls. */
    float valueAt (juce::int64 position) noexcept;

    /** The values at start, start + 1, ... start + count - 1 into dest; the
        same values valueAt gives, one straight stretch at a time. */
    void fill (juce::int64 start, int count, float* dest) noexcept;

private:
    void seek (juce::int64 position) noexcept;

    const Envelope& points;
    const float fallback;
    size_t next = 0; // the first point whose position is above the last position asked for
};

/** Gain from a volume in dB: 0 at -60 dB and below or for a value that is not
    a number, else 10^(dB / 20) in single precision. */
float gainFromDb (float db) noexcept;

/** The other way: a gain in dB, -60 for silence and anything quieter. */
float dbFromGain (float gain) noexcept;

/** The two sides of the balance pan: the centre is unity on both sides. */
inline float panLeftFactor (float pan) noexcept { return pan > 0.0f ? 1.0f - pan : 1.0f; }
inline float panRightFactor (float pan) noexcept { return pan < 0.0f ? 1.0f + pan : 1.0f; }
