#include "playback/SessionPlayer.h"

#include <algorithm>

#include <chrono>

namespace
{
// The read-ahead keeps this much ahead of the position in RAM.
constexpr double warmSeconds = 2.0;

/** The steady clock: reading it neither allocates nor locks. */
struct SteadyClock final : SessionPlayer::Clock
{
    double seconds() const noexcept override
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

const SteadyClock steadyClock;
} // namespace

SessionPlayer::SessionPlayer (SessionPlans& sessionToPlay)
    : session (sessionToPlay), clock (&steadyClock)
{
    engine.timeInsertsBy (clock);
    // Another player may have taken the newest plan already.
    session.offerNewestPlan();
    readAhead = std::make_unique<PlaybackReadAhead> (
        [this]() -> PlaybackReadAhead::Held { return session.getPlan(); },
        [] (const void* plan, const PlaybackReadAhead::Span& span) {
            static_cast<const SessionPlan*> (plan)->touchPages (span.from, span.to);
        },
        [this] (PlaybackReadAhead::Spans& spans) { return spansToKeepWarm (spans); });
}

SessionPlayer::~SessionPlayer()
{
    readAhead = nullptr;
    releaseRetired();
    playing = nullptr;
}

void SessionPlayer::prepareToPlay (int, double) {}

void SessionPlayer::releaseResources() {}

void SessionPlayer::releaseRetired()
{
    retired.releaseAll();

    if (readAhead != nullptr)
        readAhead->releaseRetired();
}

void SessionPlayer::raisePeak (std::atomic<float>& peak, float value) noexcept
{
    // Only the audio thread raises a peak; the meter only takes it by exchange.
    peak.store (std::max (value, peak.load()));
}

void SessionPlayer::followSessionPlan() noexcept
{
    // Only with room to hand the box back: it ends up holding the plan
    // played so far, which may be the last reference to it.
    if (! retired.canRetire())
        return;

    auto box = session.takeNewestPlan();
    if (box == nullptr)
        return; // nothing new

    if (*box != nullptr)
    {
        std::swap (*box, playing);
        playingRate.store (playing->sampleRate, std::memory_order_relaxed);
        playingLatency.store (playing->longestLatency(), std::memory_order_relaxed);
    }

    // Every box goes back, even an empty one: it is deleted on the message thread.
    retired.retire (std::move (box));
}

void SessionPlayer::markFinished() noexcept
{
    rangeDone = true;
    requests.markFinished();
}

bool SessionPlayer::takeRequests() noexcept
{
    followSessionPlan();

    // Closed by the publishPosition below.
    requests.beginTake();
    bool restarted = false;

    if (requests.takeRange (loopStart, endPosition, looping))
    {
        playPosition = loopStart;
        rangeDone = false;
        restarted = true;
    }

    requests.takeLoopChange (looping);

    if (juce::int64 target = 0; requests.takeSeek (target))
    {
        playPosition = target;
        restarted = true;
    }

    if (juce::int64 delta = 0; requests.takeSkip (delta))
    {
        playPosition = juce::jlimit ((juce::int64) 0, std::max (playPosition, endPosition), playPosition + delta);
        restarted = true;
    }

    if (restarted)
        engine.requestReset();

    requests.publishPosition (playPosition);
    return restarted;
}

void SessionPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    takeRequestsAndRender (info);
}

void SessionPlayer::renderBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    auto* buffer = info.buffer;
    if (buffer == nullptr)
        return;

    const int s = info.startSample, n = info.numSamples;
    buffer->clear (s, n);

    // Nothing to play holds nothing back: a recording against it starts now.
    if (rangeDone || n <= 0 || playing == nullptr)
    {
        requests.markSounded();
        return;
    }

    // A session without clips plays nothing, not even its inserts: the first
    // clip added sets the session's rate, and the message thread prepares
    // the inserts for it before it publishes a plan that holds the clip.
    if (playing->length <= 0)
    {
        requests.markSounded();
        return;
    }

    // After a start, seek or skip the inserts are fed their pre-roll while
    // the output waits in silence, as much per callback as time allows.
    engine.setLoop (loopStart, looping ? endPosition : loopStart);
    if (playPosition >= endPosition && looping && endPosition > loopStart)
        playPosition = loopStart;
    if (playPosition < endPosition && ! preRollWithinPeriod (n))
    {
        requests.publishPosition (playPosition);
        return;
    }

    for (int done = 0; done < n;)
    {
        if (playPosition >= endPosition)
        {
            if (! looping || endPosition <= loopStart)
            {
                markFinished();
                break;
            }

            // The inserts play on: their input already runs on through the loop.
            playPosition = loopStart;
        }

        const int k = (int) std::min<juce::int64> (endPosition - playPosition, n - done);
        engine.render (*playing, *buffer, s + done, k, playPosition);
        playPosition += k;
        done += k;
    }

    requests.publishPosition (playPosition);
    requests.markSounded();

    if (buffer->getNumChannels() == 1)
    {
        const float m = std::max (buffer->getMagnitude (0, s, n), peakL.load());
        peakL = m;
        peakR = m;
    }
    else if (buffer->getNumChannels() > 1)
    {
        raisePeak (peakL, buffer->getMagnitude (0, s, n));
        raisePeak (peakR, buffer->getMagnitude (1, s, n));
    }
}

bool SessionPlayer::preRollWithinPeriod (int n) noexcept
{
    // Block-sized pieces while the next is expected to fit in the pre-roll's
    // share of the period, at least one per callback so that the pre-roll
    // always moves on. The cost of a sample so far predicts the next piece,
    // which goes through the same inserts. The block's own render runs every
    // insert chain, the ones without latency too, which the pre-roll never
    // feeds: what each insert cost when it last ran predicts it, and one
    // that has not run yet plays its first block in a callback of its own.
    const double period = (double) n / playing->sampleRate;
    const double began = clock->seconds();
    juce::int64 fed = 0;

    for (;;)
    {
        int piece = 0;
        const bool primed = engine.prime (*playing, playPosition, n, piece);
        fed += piece;

        if (fed == 0)
            return primed; // nothing was left to feed

        const double spent = clock->seconds() - began;
        const double perSample = spent / (double) fed;

        if (primed)
        {
            const double block = SessionEngine::insertSeconds (*playing, n);
            return block >= 0.0 && spent + std::max (block, perSample * n) <= renderShare * period;
        }

        if (spent + perSample * n > preRollShare * period)
            return false;
    }
}

int SessionPlayer::spansToKeepWarm (PlaybackReadAhead::Spans& spans) const noexcept
{
    if (isFinished())
        return 0;

    // Inserts with latency read ahead of the position by that much.
    const auto ahead = (juce::int64) (playingRate.load (std::memory_order_relaxed) * warmSeconds)
                     + playingLatency.load (std::memory_order_relaxed);
    const auto p = getNextReadPosition();
    const auto stop = requests.getEnd();
    const auto first = requests.getStart();
    int count = 0;
    spans[(size_t) count++] = { p, std::min (p + ahead, stop + playingLatency.load (std::memory_order_relaxed)) };

    if (requests.isLooping())
        spans[(size_t) count++] = { first, std::min (first + ahead, stop) };

    return count;
}

void SessionPlayer::warmUp (juce::int64 from) const
{
    if (const auto plan = session.getPlan())
        plan->touchPages (from, from + (juce::int64) plan->sampleRate + plan->longestLatency());
}

void SessionPlayer::setNextReadPosition (juce::int64 newPosition)
{
    releaseRetired();
    requests.seek (newPosition, [this] (juce::int64 target) { warmUp (target); });
    readAhead->wake();
}

void SessionPlayer::skip (juce::int64 delta)
{
    releaseRetired();

    // Each skip is kept inside the range on its own, as the user sees it.
    requests.skip (delta, requests.getEnd(), [this] (juce::int64 to) { warmUp (to); });
    readAhead->wake();
}

juce::int64 SessionPlayer::getNextReadPosition() const
{
    return requests.getNextPosition (requests.getEnd());
}

juce::int64 SessionPlayer::getTotalLength() const
{
    return std::max<juce::int64> (requests.getEnd(), 1);
}

bool SessionPlayer::isLooping() const
{
    return requests.isLooping();
}

void SessionPlayer::setLooping (bool shouldLoop)
{
    requests.setLoop (shouldLoop);
}

double SessionPlayer::getSampleRate() const
{
    const auto plan = session.getPlan();
    return plan != nullptr ? plan->sampleRate : 44100.0;
}

void SessionPlayer::startRange (juce::int64 start, juce::int64 stop, bool loop)
{
    releaseRetired();

    // The plug-in formats want a reset on the message thread, while nothing renders them.
    if (const auto plan = session.getPlan())
        for (const auto& track : plan->tracks)
            for (const auto& fx : track->fx)
                if (fx != nullptr && fx->instance != nullptr)
                    fx->instance->reset();

    warmUp (start);

    // A seek, skip or loop change made for the previous range does not carry over.
    requests.publishRange (start, stop, loop);
    readAhead->wake();
}
