// The takes of a recording placed as clips on their tracks.
#include "recording/SessionTakes.h"

#include "document/LayoutConverter.h"
#include "ui/TimeRuler.h"

#include <cmath>

// On success segments is replaced by exactly one segment; on failure it is left as it was and
// error holds the reason.
bool convertTake (const SampleStorePtr& store, juce::int64 offset, double takeRate, double toRate,
                  Layout::SegmentList& segments, juce::String& error)
{
    const auto length = store->length - offset;
    if (ratesMatch (takeRate, toRate))
    {
        // No audio is copied here: the segment points into the take's own store, past the offset.
        segments = { { store, offset, length } };
        return true;
    }

    const auto source = makeLayout ({ { store, offset, length } }, store->numChannels);
    LayoutConversion conversion;
    conversion.channels = store->numChannels;
    conversion.fromRate = takeRate;
    conversion.toRate = toRate;

    SampleStorePtr converted;
    if (! convertLayoutToStore (*source, conversion, converted, error))
        return false;

    // The copy was made from the offset onwards, so its segment starts at 0; applying the offset
    // again would cut the audio twice.
    segments = { { converted, 0, converted->length } };
    return true;
}

const char* const lostAudioMark = " (gaps)";

// The fraction is dropped: 48000 gives 2400 samples, 11025 gives 551.
juce::int64 minimumTakeLength (double takeRate) noexcept
{
    return (juce::int64) (takeRate * 0.05);
}

namespace
{
// A clip ready to be added, held back until every take has been converted or refused. Offset and
// length count samples of store at rate.
struct PendingClip
{
    SampleStorePtr store;
    double rate = 44100.0;
    juce::int64 offset = 0, length = 0;
    int track = 0;
    juce::String name;
};

juce::String trackName (const Session& session, int track)
{
    // Tracks count from 0, so an invalid index 2 reads "Track 3".
    return session.isValidTrack (track) ? session.getTracks()[(size_t) track].name : "Track " + juce::String (track + 1);
}
} // namespace

SessionTakesResult keepSessionTakes (Session& session, const SessionTakes& takes)
{
    SessionTakesResult result;
    const auto minimum = minimumTakeLength (takes.takeRate);
    const size_t count = std::min (takes.stores.size(), takes.tracks.size());

    // Measured before the latency is trimmed, so a kept take can end up much shorter than the
    // minimum.
    const auto isKept = [&] (size_t i) { return takes.stores[i] != nullptr && takes.stores[i]->length >= minimum; };
    const auto hasFailed = [&] (size_t i) { return i < takes.failed.size() && takes.failed[i]; };

    size_t first = 0;
    while (first < count && ! isKept (first))
        ++first;

    if (first < count)
    {
        const auto firstLength = takes.stores[first]->length;
        // At least one sample stays: with a latency of 3000 and a first take of 2500 samples, trim
        // is 2499 and keptLength 1. A negative latency trims nothing.
        result.trim = std::min<juce::int64> (firstLength - 1, std::max (takes.latency, 0));
        result.keptLength = firstLength - result.trim;
    }

    // A session that already holds clips keeps its rate: takes at another
    // rate go in as converted copies. An empty one takes the takes' rate.
    const double rateAtStop = session.getSampleRate();
    const bool convert = ! session.isEmpty() && ! ratesMatch (session.getSampleRate(), takes.takeRate);

    std::vector<PendingClip> pending;
    for (size_t i = 0; i < count; ++i)
    {
        const int track = takes.tracks[i];
        const auto name = trackName (session, track);

        if (! isKept (i))
        {
            if (hasFailed (i))
                result.problems.add ("Recording failed on " + name + ": could not write to disk");
            // A take that is missing or too short without having failed is skipped with no
            // message.
            continue;
        }

        const auto& store = takes.stores[i];
        // Limited again by this take's own length, since it may be shorter than the first kept
        // one.
        const auto trim = std::min (result.trim, store->length - 1);

        if (hasFailed (i))
            result.problems.add ("Recording failed on " + name + ": could not write to disk - kept the "
                                 + formatTime (store->length - trim, takes.takeRate) + " recorded before it");

        PendingClip clip { store, takes.takeRate, trim, store->length - trim, track,
                           name + " take " + juce::String (takes.takeNumber) + (takes.lostAudio ? lostAudioMark : "") };

        if (convert)
        {
            Layout::SegmentList segments;
            juce::String error;
            if (! convertTake (store, trim, takes.takeRate, session.getSampleRate(), segments, error))
            {
                result.problems.add ("The take on " + name + " couldn't be converted to the session's rate (" + error + ")");
                // Handed back whole, latency included, while the loop goes on with the other
                // takes.
                result.unconverted.push_back (store);
                continue;
            }

            clip.store = segments.front().store;
            clip.rate = session.getSampleRate();
            // convertTake already left out the trim; a zero offset also keeps the loop below from
            // trimming this clip again.
            clip.offset = 0;
            clip.length = clip.store->length;
        }

        pending.push_back (std::move (clip));
    }

    // Leaves before pushUndo, so a recording that yields no clip adds no undo step; problems and
    // unconverted still reach the caller.
    if (pending.empty())
        return result;

    // One undo step for the whole recording, however many tracks it was on.
    session.pushUndo();

    for (const auto& clip : pending)
    {
        // The first take into an empty session changes the session's rate
        // and with it where the record start lies.
        const auto position = std::llround ((double) takes.recordStart * session.getSampleRate() / rateAtStop);
        const int id = session.addClip (clip.store, clip.rate, clip.name, {}, clip.track, position, false);

        // The clip was added with its whole store, so the latency is cut afterwards. Passing the
        // clip's own start keeps it at the record position.
        if (clip.offset > 0)
            if (const auto* added = session.findClip (id))
                session.trimClip (id, added->start, clip.offset, clip.length);

        ++result.kept;
    }

    session.changed();
    return result;
}
