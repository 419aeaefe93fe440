/*
 * Mixes a session plan into an output buffer, one block of timeline samples at a time. Tracks
 * without active inserts are added straight from their clips; tracks with them go through a
 * scratch buffer and their plug-in chain, then get pan and gain. Ducked tracks come last, since
 * their gain follows the level the other tracks have left in the output. Chains are fed ahead of
 * the play position by their own latency, and after a reset prime must feed that lead first;
 * render finishes whatever prime has left over. The scratch buffers, MIDI buffer, loop range and
 * duck state are shared members, so calls must not overlap.
 */
#include "playback/SessionEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

// Everything here may run on the audio thread: it allocates nothing, waits
// for nothing, and reaches clip sources and inserts through references, so
// no shared pointer is copied or released.

namespace
{
// Also true for an active insert too wide to run. Such a track still takes the scratch path, where
// renderTrackWithFx skips the insert and pluginLatency counts nothing for it.
bool hasActiveInsert (const SessionPlan::Track& track) noexcept
{
    return std::any_of (track.fx.begin(), track.fx.end(), [] (const TrackFxPtr& fx) { return fx->isActive(); });
}
} // namespace

// Mute wins over solo: a track that is both muted and soloed gets 0. Callers read 0 as "do not add
// this track to the output".
float SessionEngine::trackGain (const SessionPlan::Track& track, bool anySolo) noexcept
{
    if (track.mute || (anySolo && ! track.solo))
        return 0.0f;

    return gainFromDb (track.volumeDb);
}

namespace
{
/** An insert the engine runs: present, not bypassed, and within the scratch's
    channels (the framework's bus mapping would read past a view of fewer). */
bool runsInEngine (const TrackFx& fx) noexcept
{
    // The active test must come first, because the second test dereferences the instance.
    return fx.isActive() && SessionEngine::fitsScratch (*fx.instance);
}
} // namespace

// Inserts run in series, so their delays add up. Those the engine skips delay nothing and are left
// out, and a negative report counts as 0: running inserts of 64 and 128 samples around a bypassed
// one of 512 give 192.
int SessionEngine::pluginLatency (const std::vector<TrackFxPtr>& chain) noexcept
{
    int latency = 0;

    for (const auto& fx : chain)
        if (runsInEngine (*fx))
            latency += std::max (0, fx->instance->getLatencySamples());

    return latency;
}

// Estimates the time the plan's inserts take for count samples from each insert's last measured
// block. One running insert with a negative figure makes the whole answer -1, as a partial sum
// would look too low. Two inserts at 0.000001 s per sample and a count of 500 give 0.001 s.
double SessionEngine::insertSeconds (const SessionPlan& plan, int count) noexcept
{
    double seconds = 0.0;

    // Muted, soloed-out and ducked tracks' chains run too.
    for (const auto& track : plan.tracks)
    {
        for (const auto& fx : track->fx)
        {
            if (! runsInEngine (*fx))
                continue;

            // Relaxed order is enough: the figure stands alone and no other data is read on the
            // strength of it.
            const double each = fx->secondsPerSample.load (std::memory_order_relaxed);
            if (each < 0.0)
                return -1.0;

            seconds += each * count;
        }
    }

    return seconds;
}

// Adds the part of the track's clips that falls in position to position + count onto out, from
// sample start on. It clears nothing first and writes to the first two channels at most. Clips are
// read in pieces of up to sourcePiece samples, so count itself may be longer than the piece
// buffers.
void SessionEngine::mixTrackClips (const SessionPlan::Track& track, juce::AudioBuffer<float>& out, int start, int count,
                             juce::int64 position, float gain, float pan) noexcept
{
    const int channels = std::min (out.getNumChannels(), 2);
    if (channels <= 0 || count <= 0)
        return;

    const float gL = panLeftFactor (pan) * gain;
    const float gR = panRightFactor (pan) * gain;
    float* const left = out.getWritePointer (0);
    float* const right = channels > 1 ? out.getWritePointer (1) : nullptr;
    float* const pieceL = pieceLeft.data();
    float* const pieceR = pieceRight.data();
    float* const gains = pieceGains.data();
    float* const pans = piecePans.data();

    for (const auto& run : track.runs)
    {
        if (run->end <= position || run->start >= position + count)
            continue; // none of its clips plays in this block

        for (const auto& clip : run->clips)
        {
            // The overlap of clip and block, end excluded. With position 1000, count 512 and a
            // clip from 1200 to 1300, a is 1200 and b is 1300, so 100 samples land 200 after
            // start.
            const auto a = std::max (position, clip.start);
            const auto b = std::min (clip.end(), position + count);
            const SampleStore* store = clip.store.get();

            if (b <= a || store == nullptr)
                continue;

            // The plain path applies track gain and pan alone, so isPlain may hold only for clips
            // whose own gain, fades and envelopes change nothing.
            const bool plain = clip.isPlain();
            const bool panned = ! clip.panEnv.empty();
            EnvelopeCursor volume (clip.volumeEnv, 1.0f), panOffset (clip.panEnv, 0.0f);

            for (auto from = a; from < b;)
            {
                const int n = (int) std::min<juce::int64> (sourcePiece, b - from);
                // Two clocks: t0 counts from the clip's start and drives the fades, s0 counts in
                // the source and drives the reads and envelopes. A clip at 1000 with offset 300
                // has t0 = 200 and s0 = 500 at timeline sample 1200.
                const auto t0 = from - clip.start;
                const auto s0 = clip.offset + t0;
                float* const l = left + start + (from - position);
                float* const r = right != nullptr ? right + start + (from - position) : nullptr;

                // The reader replaces the direct store read, yet a clip without a store has
                // already been skipped above, reader or not.
                if (clipReader != nullptr)
                {
                    clipReader->read (clip, 0, s0, n, pieceL);
                    if (r != nullptr)
                        clipReader->read (clip, 1, s0, n, pieceR);
                }
                else
                {
                    store->read (0, s0, n, pieceL);
                    if (r != nullptr)
                        store->read (1, s0, n, pieceR);
                }

                if (plain)
                {
                    juce::FloatVectorOperations::addWithMultiply (l, pieceL, gL, n);
                    if (r != nullptr)
                        juce::FloatVectorOperations::addWithMultiply (r, pieceR, gR, n);
                }
                else
                {
                    // Per sample, in the order the clip's gain is defined: volume
                    // envelope x clip gain, the fades, then the track gain.
                    volume.fill (s0, n, gains);
                    juce::FloatVectorOperations::multiply (gains, clip.gain, n);
                    clip.applyFades (t0, n, gains);
                    juce::FloatVectorOperations::multiply (gains, gain, n);

                    if (panned)
                    {
                        panOffset.fill (s0, n, pans);

                        for (int i = 0; i < n; ++i)
                        {
                            // Track pan and envelope are summed before the limit, so 0.8 plus 0.5
                            // plays at 1.0.
                            const float p = juce::jlimit (-1.0f, 1.0f, pan + pans[i]);
                            l[i] += gains[i] * panLeftFactor (p) * pieceL[i];
                            if (r != nullptr)
                                r[i] += gains[i] * panRightFactor (p) * pieceR[i];
                        }
                    }
                    else
                    {
                        const float p = juce::jlimit (-1.0f, 1.0f, pan + 0.0f);
                        const float fl = panLeftFactor (p), fr = panRightFactor (p);

                        for (int i = 0; i < n; ++i)
                            l[i] += gains[i] * fl * pieceL[i];
                        if (r != nullptr)
                            for (int i = 0; i < n; ++i)
                                r[i] += gains[i] * fr * pieceR[i];
                    }
                }

                from += n;
            }
        }
    }
}

// Folds a position at or past the loop end back into the loop: with a loop from 1000 to 3000, 3500
// becomes 1500. Positions before the end, even those ahead of the loop start, stay as they are,
// and an empty or reversed range means no loop.
juce::int64 SessionEngine::looped (juce::int64 position) const noexcept
{
    if (loopTo <= loopFrom || position < loopTo)
        return position;

    return loopFrom + (position - loopFrom) % (loopTo - loopFrom);
}

// The end is exclusive. The range affects only what renderTrackWithFx feeds to inserts; tracks
// without inserts are mixed at the position given, unwrapped.
void SessionEngine::setLoop (juce::int64 loopStart, juce::int64 loopEnd) noexcept
{
    loopFrom = loopStart;
    loopTo = loopEnd;
}

// Leaves the track's processed audio at the start of fxScratch, before track gain and pan, until
// the next call overwrites it. The position is where the feed is read, so callers add the chain's
// latency themselves. They pass at most engineBlock samples.
void SessionEngine::renderTrackWithFx (const SessionPlan::Track& track, juce::int64 position, int count) noexcept
{
    fxScratch.clear (0, count);

    // The feed runs on through the loop: past its end it continues at its start.
    for (int done = 0; done < count;)
    {
        const auto at = looped (position + done);
        // Cuts the feed at the loop end. With a loop from 1000 to 3000, 512 samples from 2900
        // become 100 from 2900 and 412 from 1000; a loop shorter than the block simply wraps
        // several times.
        int piece = count - done;
        if (loopTo > loopFrom && at < loopTo)
            piece = (int) std::min<juce::int64> (piece, loopTo - at);

        // Unit gain and centre pan: the track's own volume and pan come after the chain, so moving
        // them does not change the level its plug-ins receive.
        mixTrackClips (track, fxScratch, done, piece, at, 1.0f, 0.0f);
        done += piece;
    }

    for (const auto& fx : track.fx)
    {
        if (! runsInEngine (*fx))
            continue;

        auto& instance = *fx->instance;
        // Processing is in place, so the view needs the wider of the two sides. Channels beyond
        // the first two start silent and then carry whatever earlier inserts left in them.
        int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        channels = channels < 1 ? 1 : std::min (channels, scratchChannels);

        float* channelData[scratchChannels];
        for (int c = 0; c < channels; ++c)
            channelData[c] = fxScratch.getWritePointer (c);

        juce::AudioBuffer<float> view (channelData, channels, count); // refers to the scratch, no copy
        const double began = clock != nullptr ? clock->seconds() : 0.0;
        instance.processBlock (view, midi);
        if (clock != nullptr)
            fx->secondsPerSample.store ((clock->seconds() - began) / count, std::memory_order_relaxed);
        midi.clear(); // what a plug-in wrote goes nowhere; the clear keeps the room

        // A mono plug-in feeds both sides.
        if (instance.getTotalNumOutputChannels() == 1)
            fxScratch.copyFrom (1, 0, fxScratch, 0, 0, count);
    }
}

// Must directly follow the renderTrackWithFx call whose result it adds. A mono output gets the
// left side alone.
void SessionEngine::addScratch (juce::AudioBuffer<float>& out, int start, int count, float pan, float gain) noexcept
{
    const int channels = std::min (out.getNumChannels(), 2);

    if (channels > 0)
        out.addFrom (0, start, fxScratch, 0, 0, count, panLeftFactor (pan) * gain);
    if (channels > 1)
        out.addFrom (1, start, fxScratch, 1, 0, count, panRightFactor (pan) * gain);
}

// Renders one track into duckBuffer rather than into out, so that the duck gains multiply this
// track and not the mix already there. The gains hold one value per sample, so count must not
// exceed their number.
void SessionEngine::renderDuckedTrack (const SessionPlan::Track& track, juce::AudioBuffer<float>& out, int start, int count,
                                 juce::int64 position, float gain, const float* duckGainsIn) noexcept
{
    duckBuffer.clear (0, count);

    if (hasActiveInsert (track))
    {
        renderTrackWithFx (track, position + pluginLatency (track.fx), count);

        // Tested after the chain has run, so a silent track still moves its plug-ins on.
        if (gain <= 0.0f)
            return;

        duckBuffer.copyFrom (0, 0, fxScratch, 0, 0, count);
        duckBuffer.applyGain (0, 0, count, panLeftFactor (track.pan) * gain);
        duckBuffer.copyFrom (1, 0, fxScratch, 1, 0, count);
        duckBuffer.applyGain (1, 0, count, panRightFactor (track.pan) * gain);
    }
    else
    {
        if (gain <= 0.0f)
            return;

        mixTrackClips (track, duckBuffer, 0, count, position, gain, track.pan);
    }

    const int channels = std::min (out.getNumChannels(), 2);
    for (int c = 0; c < channels; ++c)
    {
        float* d = duckBuffer.getWritePointer (c);
        juce::FloatVectorOperations::multiply (d, duckGainsIn, count);
        juce::FloatVectorOperations::add (out.getWritePointer (c, start), d, count);
    }
}

SessionEngine::SessionEngine()
{
    // Written once here, so that the audio thread's first block meets no
    // page of them for the first time.
    fxScratch.clear();
    duckBuffer.clear();
    pieceLeft.fill (0.0f);
    pieceRight.fill (0.0f);
    pieceGains.fill (0.0f);
    piecePans.fill (0.0f);
    midi.ensureSize ((size_t) midiBytes);
}

// Feeds up to budget samples of pre-roll and returns true once none is owed; fed reports how many
// this call took. A budget of 0 makes no progress. A changed position restarts a pre-roll still
// under way, but once it is finished a jump needs resetPending set to be noticed.
bool SessionEngine::prime (const SessionPlan& plan, juce::int64 position, int budget, int& fed) noexcept
{
    fed = 0;

    // Reset: the duck state starts again, and each insert chain is to be fed
    // its latency's worth of audio from the play position on, so that its
    // first block comes out complete. (The instances themselves are reset on
    // the message thread, where the plug-in formats want it.)
    if (resetPending.exchange (false) || (preRollLeft > 0 && position != preRollAt))
    {
        duckLevel = 0.0f;
        duckGain = 1.0f;
        preRollAt = position;
        preRollFed = 0;
        // A first figure only: feedPreRoll replaces it with one worked out from the chains as they
        // run now.
        preRollLeft = plan.longestLatency();
    }

    if (preRollLeft > 0 && budget > 0)
        fed = feedPreRoll (plan, budget);

    return preRollLeft <= 0;
}

// Runs the chains from preRollAt on and drops their output. For latencies of 100 and 700 with
// steps of up to 512, the first call feeds 100 and 512 samples, the second feeds 188 to the longer
// chain alone, and nothing is left.
int SessionEngine::feedPreRoll (const SessionPlan& plan, int budget) noexcept
{
    const int step = std::min ({ budget, preRollLeft, engineBlock });
    int longest = 0;

    for (const auto& piece : plan.tracks)
    {
        const auto& track = *piece;
        const int latency = pluginLatency (track.fx);
        longest = std::max (longest, latency);

        // Each chain takes its own latency's worth; a shorter one is done sooner.
        const int n = std::min (step, latency - preRollFed);
        if (n > 0)
            renderTrackWithFx (track, preRollAt + preRollFed, n);
    }

    preRollFed += step;
    preRollLeft = longest - preRollFed;
    return step;
}

// Adds onto out without clearing it, while the master gain at the end scales all that the range
// then holds, including anything there before the call.
void SessionEngine::render (const SessionPlan& plan, juce::AudioBuffer<float>& out, int start, int count,
                            juce::int64 position) noexcept
{
    if (count <= 0)
        return;

    const auto& tracks = plan.tracks;
    const bool anySolo = plan.anySolo;

    // Whatever pre-roll prime has not fed yet is fed now, in one go.
    while (! prime (plan, position, engineBlock))
    {
    }

    const int outChannels = out.getNumChannels();
    bool anyDucking = false;

    for (const auto& piece : tracks)
    {
        const auto& track = *piece;

        if (track.duck)
        {
            anyDucking = true;
            continue;
        }

        const float gain = trackGain (track, anySolo);

        if (hasActiveInsert (track))
        {
            // Muted and soloed-out chains keep running, so their state stays current.
            const int latency = pluginLatency (track.fx);

            for (int k = 0; k < count; k += engineBlock)
            {
                const int n = std::min (engineBlock, count - k);
                // The lead cancels the chain's delay. With a latency of 256, a block at 10000 is
                // fed from 10256, and what comes out belongs to 10000; pre-roll has already fed
                // 10000 to 10255.
                renderTrackWithFx (track, position + latency + k, n);

                if (gain > 0.0f)
                    addScratch (out, start + k, n, track.pan, gain);
            }
        }
        else if (gain > 0.0f)
        {
            mixTrackClips (track, out, start, count, position, gain, track.pan);
        }
    }

    if (anyDucking)
    {
        // One-pole smoothing factors, exp(-1 / (rate x seconds)): the level rises over 10 ms and
        // falls over 300 ms, the gain drops over 80 ms and recovers over 600 ms. At 48000 Hz fa is
        // exp(-1/480), about 0.998. The sample rate must be above zero.
        const float r = (float) plan.sampleRate;
        const float fa = std::exp (-1.0f / (r * 0.01f));
        const float fr = std::exp (-1.0f / (r * 0.3f));
        const float sa = std::exp (-1.0f / (r * 80.0f * 0.001f));
        const float sr = std::exp (-1.0f / (r * 600.0f * 0.001f));
        // The threshold is 0.01, or -40 dB, and the ducked gain about 0.25, or -12 dB.
        const float threshold = std::pow (10.0f, -2.0f);
        const float duckTarget = std::pow (10.0f, -0.6f);
        const int detectChannels = std::min (outChannels, 2);

        // Each piece is measured before ducked tracks are added to it, so they trigger neither
        // themselves nor each other.
        for (int k = 0; k < count; k += engineBlock)
        {
            const int n = std::min (engineBlock, count - k);

            for (int i = 0; i < n; ++i)
            {
                float d = 0.0f;
                for (int c = 0; c < detectChannels; ++c)
                    d = std::max (d, std::abs (out.getSample (c, start + k + i)));

                // Both states carry over between blocks, which keeps the gain free of steps at
                // block edges. From silence at 48000 Hz, a steady peak of 1.0 passes the threshold
                // after 5 samples.
                duckLevel = d > duckLevel ? (1.0f - fa) * d + fa * duckLevel
                                          : (1.0f - fr) * d + fr * duckLevel;
                const float target = duckLevel > threshold ? duckTarget : 1.0f;
                duckGain = duckGain > target ? (1.0f - sa) * target + sa * duckGain
                                             : (1.0f - sr) * target + sr * duckGain;
                duckGains[(size_t) i] = duckGain;
            }

            for (const auto& piece : tracks)
                if (piece->duck)
                    renderDuckedTrack (*piece, out, start + k, n, position + k, trackGain (*piece, anySolo),
                                       duckGains.data());
        }
    }

    // Applied after ducking, so the master volume does not shift the level the detector sees.
    // Within 0.001 dB of zero the samples are left untouched.
    const float masterDb = plan.masterVolumeDb;
    if (std::abs (masterDb) > 0.001f)
    {
        const float masterGain = gainFromDb (masterDb);
        for (int c = 0; c < outChannels; ++c)
            out.applyGain (c, start, count, masterGain);
    }
}

