#pragma once

#include "playback/ClipAudioReader.h"
#include "playback/SessionPlan.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

/** The mix engine: renders a SessionPlan into a buffer, track by track,
    through each track's insert chain, with the ducking of ducked tracks
    under the others and the master volume.

    Each user (the session player, a mix-down, an offline render) owns an
    engine of its own, so none shares scratch buffers or duck state with
    another. render allocates nothing, takes no lock and reaches the plan's
    sources and inserts through references, so it may run on the audio
    thread; everything it works in is made by the constructor.
*/
class SessionEngine
{
public:
    static constexpr int engineBlock = 4096;      // the most a plug-in is ever given
    static constexpr int sourcePiece = 1024;      // clip audio is read this much at a time
    static constexpr int scratchChannels = 8;     // the most channels an insert is given
    static constexpr int midiBytes = 8192;        // the MIDI a plug-in may write into a block without an allocation

    /** A monotonic time in seconds, read on the audio thread: no allocation, no lock. */
    class Clock
    {
    public:
        virtual ~Clock() = default;
        virtual double seconds() const noexcept = 0;
    };

    SessionEngine();

    /** Adds the plan's mix of [position, position + count) to out from
        sample start on. Before the first render after requestReset() the
        duck state starts again and each insert chain is fed its latency's
        worth of audio from the position on (what prime has not fed yet). */
    void render (const SessionPlan& plan, juce::AudioBuffer<float>& out, int start, int count,
                 juce::int64 position) noexcept;

    /** Feeds the insert chains at most budget samples of the pre-roll a
        reset asks for (the duck state starts again at once); true when
        nothing is left to feed, so that render of position renders no
        pre-roll. A player calls it before each render with a device
        block's length as the budget, and plays silence while it answers
        false. */
    bool prime (const SessionPlan& plan, juce::int64 position, int budget) noexcept
    {
        int fed = 0;
        return prime (plan, position, budget, fed);
    }

    /** As prime, saying in fed how many samples of pre-roll this call fed. */
    bool prime (const SessionPlan& plan, juce::int64 position, int budget, int& fed) noexcept;

    /** Later renders play the timeline looped over [loopStart, loopEnd): the
        inserts, which are fed their latency ahead of the position, are fed
        from loopStart on past loopEnd, so that the wrap is only the next
        block of their input. loopEnd <= loopStart: no loop. */
    void setLoop (juce::int64 loopStart, juce::int64 loopEnd) noexcept;

    /** Times every insert's run by clock from now on, keeping what a sample
        through it cost in the insert (TrackFx::secondsPerSample); null
        times nothing. The clock must outlive the renders. */
    void timeInsertsBy (const Clock* newClock) noexcept { clock = newClock; }

    /** What count samples of the plan cost through every insert that runs,
        by what a sample through each cost when it last ran here; below 0
        when one of them has not run under a clock yet. */
    static double insertSeconds (const SessionPlan& plan, int count) noexcept;

    /** Later renders read clip audio through reader (which must outlive
        them) instead of through the stores' mappings; null goes back to the
        mappings. Not for the audio thread's engine: a reader may read the
        disk. */
    void readClipsThrough (ClipAudioReader* reader) noexcept { clipReader = reader; }

    /** The next render starts the duck state and the insert chains again
        (after a seek, a skip or a new range; a loop wrap is none). Any thread. */
    void requestReset() noexcept { resetPending.store (true); }

    /** True when a plug-in's buses fit in scratchChannels channels: a view of
        fewer channels than its buses would have the framework's bus mapping
        read past it, and one of more than the framework's preallocated
        channel table would allocate, so a wider plug-in is not run. */
    static bool fitsScratch (const juce::AudioProcessor& processor) noexcept
    {
        return processor.getTotalNumInputChannels() <= scratchChannels
            && processor.getTotalNumOutputChannels() <= scratchChannels;
    }

    /** The latency of an insert chain: the sum over the inserts the engine runs. */
    static int pluginLatency (const std::vector<TrackFxPtr>& chain) noexcept;

    /** The gain of a track in a mix where anySolo says whether a track is soloed. */
    static float trackGain (const SessionPlan::Track& track, bool anySolo) noexcept;

private:
    void mixTrackClips (const SessionPlan::Track& track, juce::AudioBuffer<float>& out, int start, int count,
                        juce::int64 position, float gain, float pan) noexcept;
    void renderTrackWithFx (const SessionPlan::Track& track, juce::int64 position, int count) noexcept;
    void renderDuckedTrack (const SessionPlan::Track& track, juce::AudioBuffer<float>& out, int start, int count,
                            juce::int64 position, float gain, const float* duckGainsIn) noexcept;
    void addScratch (juce::AudioBuffer<float>& out, int start, int count, float pan, float gain) noexcept;
    /** The timeline position an insert is fed at for position, through the loop. */
    juce::int64 looped (juce::int64 position) const noexcept;
    /** Feeds every insert chain up to budget more samples of its pre-roll;
        returns the samples of the pre-roll it fed. */
    int feedPreRoll (const SessionPlan& plan, int budget) noexcept;

    juce::AudioBuffer<float> fxScratch { scratchChannels, engineBlock };
    juce::AudioBuffer<float> duckBuffer { 2, engineBlock };
    float duckLevel = 0.0f;
    float duckGain = 1.0f;
    std::vector<float> duckGains = std::vector<float> ((size_t) engineBlock, 1.0f);
    std::array<float, sourcePiece> pieceLeft, pieceRight, pieceGains, piecePans; // one piece of a clip
    juce::MidiBuffer midi;   // reserved: a plug-in that writes MIDI allocates nothing
    ClipAudioReader* clipReader = nullptr;
    const Clock* clock = nullptr;
    std::atomic<bool> resetPending { true };
    juce::int64 loopFrom = 0, loopTo = 0;
    juce::int64 preRollAt = 0;          // the position the pending pre-roll leads up to
    int preRollFed = 0, preRollLeft = 0;  // fed so far, and what the longest chain still wants

    JUCE_DECLARE_NON_COPYABLE (SessionEngine)
};
