#pragma once

#include "multitrack/Session.h"

#include <functional>
#include <memory>

/** Makes the insert plug-in of a session track from a description; gives
    null and an error text when it cannot. May be empty: every insert then
    counts as one that could not be made. */
using SessionPluginFactory = Session::PluginFactory;

/** The numbers read from a session or recovery file pass through here: a
    value from outside is limited before it becomes a model value. */
namespace sessionjson
{
/** The highest timeline position a file may give: 2^53, where doubles still count every sample. */
constexpr juce::int64 maxPosition = (juce::int64) 1 << 53;

/** The longest a session plays: clips that start, reach or read beyond
    this are not taken from a file. Every position the views draw, the
    engine mixes and a mix-down renders then stays within reach. */
constexpr double maxSessionSeconds = 24.0 * 60.0 * 60.0;

/** maxSessionSeconds at a rate, in samples. */
juce::int64 sessionLimit (double sampleRate) noexcept;

/** A JSON value as a 64-bit integer: integers as they are, anything else
    through its double value; not a number gives the fallback, a value beyond
    the 64-bit range the nearest end of it. */
juce::int64 toInt64 (const juce::var& value, juce::int64 fallback) noexcept;

/** A JSON value as a double; the fallback when absent or not finite. */
double toDouble (const juce::var& value, double fallback) noexcept;

/** toDouble limited to lo..hi, as a float. */
float toFloatWithin (const juce::var& value, float fallback, float lo, float hi) noexcept;

/** toInt64 limited to lo..hi, as an int. */
int toIntWithin (const juce::var& value, int fallback, int lo, int hi) noexcept;
} // namespace sessionjson

/** An envelope as a flat array: position, value, position, value, ... */
juce::var envelopeToJson (const Envelope& points);

/** The points of a flat envelope array (a trailing single element ignored),
    values limited to lo..hi (not finite: fallback), positions at least 0,
    sorted by position; anything but an array gives no points. */
Envelope readEnvelopeJson (const juce::var& value, float fallback, float lo, float hi);

/** The "tracks" array of a session: a clip's "source" is the index of its
    source in sources. */
juce::var writeTracksJson (const Session& session, const std::vector<SourceAudioPtr>& sources);

/** The distinct sources of every clip, tracks in order, clips in order. */
std::vector<SourceAudioPtr> collectSources (const Session& session);

/** What reading tracks left out. */
struct TrackReadProblems
{
    juce::StringArray pluginFailures;  // one line per insert not made
    int clipsWithoutAudio = 0;         // clips whose source entry had no audio
    juce::StringArray clipsBeyondLimit; // source names of the clips that reach past sessionLimit
};

/** The block of a load's or restore's message that names the clips past the
    session limit ("Clips beyond 24 hours (left out):" and their names, the
    same name once, at most twenty); empty when there are none. */
juce::String clipsBeyondLimitText (const juce::StringArray& names);

/** New tracks from a "tracks" value. Clips take ids from session.nextClipId.
    A source entry may be null (its audio is missing): its clips are left
    out and counted. A clip whose start, end or source offset lies beyond
    limit samples is left out and named. An insert is made only for a plug-in of knownPlugins
    with the same format name and unique id, from the list's own
    description; any other is left out with a line. */
std::vector<Session::Track> readTracksJson (Session& session, const juce::var& tracks,
                                            const std::vector<SourceAudioPtr>& sources,
                                            const juce::KnownPluginList& knownPlugins,
                                            const SessionPluginFactory& factory, TrackReadProblems& problems,
                                            juce::int64 limit);

/** The first half of readTracksJson, which needs no session and may run on
    any thread: the tracks with their settings and clips, the clips without
    ids, no inserts made. */
std::vector<Session::Track> readTracksWithoutInserts (const juce::var& tracks,
                                                      const std::vector<SourceAudioPtr>& sources,
                                                      TrackReadProblems& problems, juce::int64 limit);

/** The second half, on the message thread: gives the clips of the tracks
    readTracksWithoutInserts read from the same "tracks" value their ids
    from session.nextClipId, and makes each track's inserts. */
void finishReadTracks (Session& session, std::vector<Session::Track>& tracks, const juce::var& tracksValue,
                       const juce::KnownPluginList& knownPlugins, const SessionPluginFactory& factory,
                       TrackReadProblems& problems);
