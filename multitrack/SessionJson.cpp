/*
 * Turns the tracks of a session into JSON values and back. On the way out collectSources fixes an
 * order of sources, and writeTracksJson stores each clip's source as its index in that order, so
 * reading needs a source list in the same order. Reading has two steps: readTracksWithoutInserts
 * builds the tracks from the value and the sources alone, then finishReadTracks draws clip ids
 * from the session and makes the plug-ins; readTracksJson runs both. Numbers pass through the
 * sessionjson helpers, which force them into range, and TrackReadProblems gathers much of what was
 * left out.
 */
#include "multitrack/SessionJson.h"

#include "multitrack/TrackColours.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace sessionjson
{
// The fallback stands in only for a missing value, NaN or infinity. Text goes through juce's own
// conversion to double, so a word gives 0 and not the fallback.
juce::int64 toInt64 (const juce::var& value, juce::int64 fallback) noexcept
{
    if (value.isVoid() || value.isUndefined())
        return fallback;
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    // Converting a double outside the 64-bit range is undefined: check first.
    const double d = (double) value;
    if (! std::isfinite (d))
        return fallback;
    // As a double this constant rounds up to 2^63, one more than the type holds, so the test has
    // to be >= and not >. The next double below it fits.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<juce::int64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<juce::int64>::min();
    // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
    return (juce::int64) d;
}

double toDouble (const juce::var& value, double fallback) noexcept
{
    if (value.isVoid() || value.isUndefined())
        return fallback;
    const double d = (double) value;
    return std::isfinite (d) ? d : fallback;
}

// The limit is applied as a double, before narrowing, so a value such as 1e300 gives hi and never
// reaches the cast to float. The fallback is limited too.
float toFloatWithin (const juce::var& value, float fallback, float lo, float hi) noexcept
{
    return (float) juce::jlimit ((double) lo, (double) hi, toDouble (value, fallback));
}

// Limited in 64 bits before narrowing: 4294967296 gives hi, where casting first could wrap it to
// 0.
int toIntWithin (const juce::var& value, int fallback, int lo, int hi) noexcept
{
    return (int) juce::jlimit ((juce::int64) lo, (juce::int64) hi, toInt64 (value, fallback));
}

// The longest session in samples at this rate. It needs 64 bits: 24 hours at 44100 Hz are
// 3,810,240,000 samples, more than an int holds. A negative rate gives 0.
juce::int64 sessionLimit (double sampleRate) noexcept
{
    return (juce::int64) (std::max (0.0, sampleRate) * maxSessionSeconds);
}
} // namespace sessionjson

juce::String clipsBeyondLimitText (const juce::StringArray& names)
{
    if (names.isEmpty())
        return {};

    // A hostile file may hold a million such clips: the message stays short.
    constexpr int shown = 20;
    juce::StringArray distinct;
    // Stops growing at 21 names, one more than is shown: the extra one tells that names were cut,
    // and the search for duplicates stays short however long the list is.
    for (const auto& name : names)
        if (distinct.size() <= shown)
            distinct.addIfNotAlreadyThere (name.isEmpty() ? juce::String ("(no name)") : name);

    auto text = "Clips beyond 24 hours (left out):\n" + distinct.joinIntoString ("\n", 0, shown);
    // The second test covers many clips with few names: 30 clips of one source list a single name,
    // and the total tells there were 30.
    if (distinct.size() > shown || names.size() > shown)
        text << "\n(" << names.size() << " clips in all)";
    return text;
}

using namespace sessionjson;

// Writes the points as one flat array, position then value: two points become [pos, value, pos,
// value]. readEnvelopeJson relies on this pairing.
juce::var envelopeToJson (const Envelope& points)
{
    juce::Array<juce::var> flat;
    for (const auto& p : points)
    {
        flat.add (p.pos);
        flat.add ((double) p.value);
    }
    return flat;
}

// Anything but an array gives an empty envelope. With lo 0 and hi 1.5, [900, 0.5, 100, 2.0]
// becomes (100, 1.5), (900, 0.5).
Envelope readEnvelopeJson (const juce::var& value, float fallback, float lo, float hi)
{
    Envelope points;
    if (const auto* flat = value.getArray())
    {
        // Testing i + 1 drops a last position that has no value, as in [0, 1.0, 500], instead of
        // reading past the end.
        for (int i = 0; i + 1 < flat->size(); i += 2)
            points.push_back ({ juce::jlimit ((juce::int64) 0, maxPosition, toInt64 (flat->getReference (i), 0)),
                                toFloatWithin (flat->getReference (i + 1), fallback, lo, hi) });

        // The engine looks values up by position, so the points must rise.
        std::stable_sort (points.begin(), points.end(),
                          [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.pos < b.pos; });
    }
    return points;
}

// Lists each source once, in order of first use, comparing pointers and not audio. The result must
// go unchanged to writeTracksJson, since a clip's stored index counts in this order.
std::vector<SourceAudioPtr> collectSources (const Session& session)
{
    std::vector<SourceAudioPtr> sources;
    for (const auto& track : session.getTracks())
        for (const auto& clip : track.clips)
            if (clip.source != nullptr && std::find (sources.begin(), sources.end(), clip.source) == sources.end())
                sources.push_back (clip.source);
    return sources;
}

namespace
{
juce::var clipToJson (const Session::Clip& clip, const std::vector<SourceAudioPtr>& sources)
{
    auto* obj = new juce::DynamicObject();
    // A source that is not in the list, a null one included, gets the index sources.size(), which
    // readClips skips when its list is as long.
    const auto index = std::find (sources.begin(), sources.end(), clip.source) - sources.begin();
    obj->setProperty ("source", (int) index);
    obj->setProperty ("start", clip.start);
    obj->setProperty ("offset", clip.offset);
    obj->setProperty ("length", clip.length);
    obj->setProperty ("fadeIn", clip.fadeIn);
    obj->setProperty ("fadeOut", clip.fadeOut);
    // Defaults are left out: a missing gain reads back as 1 and a missing envelope as empty.
    if (clip.gain != 1.0f)
        obj->setProperty ("gain", (double) clip.gain);
    if (! clip.volumeEnv.empty())
        obj->setProperty ("volumeEnv", envelopeToJson (clip.volumeEnv));
    if (! clip.panEnv.empty())
        obj->setProperty ("panEnv", envelopeToJson (clip.panEnv));
    return obj;
}

juce::var insertToJson (const TrackFx& fx)
{
    auto* obj = new juce::DynamicObject();
    if (auto xml = fx.description.createXml())
        obj->setProperty ("plugin", xml->toString (juce::XmlElement::TextFormat().singleLine()));
    if (fx.instance != nullptr)
    {
        juce::MemoryBlock state;
        fx.instance->getStateInformation (state);
        // This is juce's own base-64 form with the size in front, so only fromBase64Encoding reads
        // it back.
        obj->setProperty ("state", state.toBase64Encoding());
    }
    obj->setProperty ("bypass", fx.bypass.load());
    return obj;
}

// Matches on format and unique id alone, so a plug-in that was renamed or moved is still found.
// The first match wins.
std::optional<juce::PluginDescription> findKnownPlugin (const juce::KnownPluginList& list,
                                                        const juce::PluginDescription& wanted)
{
    for (const auto& type : list.getTypes())
        if (type.pluginFormatName == wanted.pluginFormatName && type.uniqueId == wanted.uniqueId)
            return type;
    return std::nullopt;
}

// Appends the inserts in the order of the file. An entry whose XML can't be read is skipped
// without a note; an unknown plug-in, or one the factory can't make, is noted in problems.
void readInserts (Session::Track& track, const juce::var& fxList, const juce::KnownPluginList& knownPlugins,
                  const SessionPluginFactory& factory, TrackReadProblems& problems)
{
    const auto* list = fxList.getArray();
    if (list == nullptr)
        return;

    for (const auto& element : *list)
    {
        // The description from the file only names the plug-in: what gets
        // loaded is the user's own scanned entry, never a path from the file.
        juce::PluginDescription named;
        const auto xml = juce::parseXML (element["plugin"].toString());
        if (xml == nullptr || ! named.loadFromXml (*xml))
            continue;

        const auto known = findKnownPlugin (knownPlugins, named);
        if (! known.has_value())
        {
            problems.pluginFailures.add (named.name + " (not in the Plugin Manager's list - scan for it first)");
            continue;
        }

        auto fx = std::make_shared<TrackFx>();
        fx->description = *known;
        fx->bypass = (bool) element["bypass"];

        juce::String error;
        // An empty factory leaves the instance null, so the insert is reported by its name alone,
        // just like one that failed without an error text.
        if (factory)
            fx->instance = factory (fx->description, error);
        if (fx->instance == nullptr)
        {
            problems.pluginFailures.add (error.isEmpty() ? known->name : known->name + " (" + error + ")");
            continue;
        }

        juce::MemoryBlock state;
        // A state that is missing, empty, undecodable or too large for the int size is passed
        // over; the insert stays, as the factory made it.
        if (element.hasProperty ("state") && state.fromBase64Encoding (element["state"].toString()) && state.getSize() > 0
            && state.getSize() <= (size_t) std::numeric_limits<int>::max())
            fx->instance->setStateInformation (state.getData(), (int) state.getSize());

        track.fx.push_back (std::move (fx));
    }
}

// Clips get no id here; finishReadTracks gives it. The list must keep a null entry for a source
// that failed to load: removing it would shift the later indices and give clips the wrong audio.
void readClips (Session::Track& track, const juce::var& clipList,
                const std::vector<SourceAudioPtr>& sources, TrackReadProblems& problems, juce::int64 limit)
{
    const auto* list = clipList.getArray();
    if (list == nullptr)
        return;

    for (const auto& element : *list)
    {
        const auto index = toInt64 (element["source"], -1);
        if (index < 0 || index >= (juce::int64) sources.size())
            continue;
        const auto& source = sources[(size_t) index];
        if (source == nullptr || source->store == nullptr)
        {
            ++problems.clipsWithoutAudio;
            continue;
        }

        Session::Clip clip;
        clip.source = source;

        // At least 1, so that the range 0 to n - 1 for the offset is valid even for an empty
        // store.
        const auto n = std::max<juce::int64> (source->store->length, 1);
        clip.start = juce::jlimit ((juce::int64) 0, maxPosition, toInt64 (element["start"], 0));
        clip.offset = juce::jlimit ((juce::int64) 0, n - 1, toInt64 (element["offset"], 0));
        const auto length = toInt64 (element["length"], 0);
        // Cuts the clip at the end of its audio: with 1000 samples, offset 900 and length 500
        // leave 100. Zero or negative becomes 1, so no clip is empty.
        clip.length = length <= 0 ? 1 : std::min (length, n - clip.offset);

        // Beyond what a session plays the clip is not taken: limited to the
        // end it would land somewhere the file never put it.
        if (clip.start > limit || clip.length > limit - clip.start || clip.offset > limit)
        {
            problems.clipsBeyondLimit.add (source->name);
            continue;
        }

        // The fade-in is settled first and the fade-out gets what remains, so they never overlap:
        // in a clip of 100, fades of 80 and 50 become 80 and 20.
        clip.fadeIn = juce::jlimit ((juce::int64) 0, clip.length, toInt64 (element["fadeIn"], 0));
        clip.fadeOut = juce::jlimit ((juce::int64) 0, clip.length - clip.fadeIn, toInt64 (element["fadeOut"], 0));
        clip.gain = toFloatWithin (element["gain"], 1.0f, 0.0f, 8.0f);
        clip.volumeEnv = readEnvelopeJson (element["volumeEnv"], 1.0f, 0.0f, 1.5f);
        clip.panEnv = readEnvelopeJson (element["panEnv"], 0.0f, -1.0f, 1.0f);
        track.clips.push_back (std::move (clip));
    }
}
} // namespace

juce::var writeTracksJson (const Session& session, const std::vector<SourceAudioPtr>& sources)
{
    juce::Array<juce::var> tracks;
    for (const auto& track : session.getTracks())
    {
        auto* obj = new juce::DynamicObject();
        obj->setProperty ("name", track.name);
        // The colour is stored by name, so the file doesn't depend on the order of the colour
        // table. The index is clamped before it is used in the table.
        obj->setProperty ("colour", juce::String (trackColourNames()[(size_t) clampTrackColour (track.colour)].name));
        obj->setProperty ("duck", track.duck);
        obj->setProperty ("volumeDb", (double) track.volumeDb);
        obj->setProperty ("pan", (double) track.pan);
        obj->setProperty ("mute", track.mute);
        obj->setProperty ("solo", track.solo);
        obj->setProperty ("inLeft", track.inLeft);
        obj->setProperty ("inRight", track.inRight);

        juce::Array<juce::var> clips;
        for (const auto& clip : track.clips)
            clips.add (clipToJson (clip, sources));
        obj->setProperty ("clips", clips);

        if (! track.fx.empty())
        {
            juce::Array<juce::var> fx;
            for (const auto& insert : track.fx)
                fx.add (insertToJson (*insert));
            obj->setProperty ("fx", fx);
        }
        tracks.add (obj);
    }
    return tracks;
}

std::vector<Session::Track> readTracksJson (Session& session, const juce::var& tracksValue,
                                            const std::vector<SourceAudioPtr>& sources,
                                            const juce::KnownPluginList& knownPlugins,
                                            const SessionPluginFactory& factory, TrackReadProblems& problems,
                                            juce::int64 limit)
{
    auto tracks = readTracksWithoutInserts (tracksValue, sources, problems, limit);
    finishReadTracks (session, tracks, tracksValue, knownPlugins, factory, problems);
    return tracks;
}

// Pairs tracks with tracksValue by index, so tracks must come from readTracksWithoutInserts on the
// same value, with none removed or reordered in between; otherwise inserts land on the wrong
// track. It advances the session's clip ids and calls the plug-in factory.
void finishReadTracks (Session& session, std::vector<Session::Track>& tracks, const juce::var& tracksValue,
                       const juce::KnownPluginList& knownPlugins, const SessionPluginFactory& factory,
                       TrackReadProblems& problems)
{
    const auto* list = tracksValue.getArray();

    for (size_t t = 0; t < tracks.size(); ++t)
    {
        auto& track = tracks[t];
        for (auto& clip : track.clips)
            clip.id = session.takeNextClipId();
        if (list != nullptr && (int) t < list->size())
            readInserts (track, list->getReference ((int) t)["fx"], knownPlugins, factory, problems);
    }
}

// Adds one track for every element, even one that isn't an object, which becomes an empty track
// with default settings. finishReadTracks needs this to match tracks to elements by index.
std::vector<Session::Track> readTracksWithoutInserts (const juce::var& tracksValue,
                                                      const std::vector<SourceAudioPtr>& sources,
                                                      TrackReadProblems& problems, juce::int64 limit)
{
    std::vector<Session::Track> tracks;
    const auto* list = tracksValue.getArray();
    if (list == nullptr)
        return tracks;

    for (const auto& element : *list)
    {
        Session::Track track;
        // Only a missing name becomes "Track"; an empty one in the file stays empty.
        track.name = element.hasProperty ("name") ? element["name"].toString() : juce::String ("Track");
        track.colour = element.hasProperty ("colour") ? trackColourIndexForName (element["colour"].toString()) : 0;
        track.duck = (bool) element["duck"];
        track.volumeDb = toFloatWithin (element["volumeDb"], 0.0f, Session::minVolumeDb, Session::maxVolumeDb);
        track.pan = toFloatWithin (element["pan"], 0.0f, -1.0f, 1.0f);
        track.mute = (bool) element["mute"];
        track.solo = (bool) element["solo"];
        track.inLeft = toIntWithin (element["inLeft"], 0, 0, 15);
        // Unlike inLeft this may be -1, so a stored -1 survives reading.
        track.inRight = toIntWithin (element["inRight"], 1, -1, 15);

        readClips (track, element["clips"], sources, problems, limit);
        tracks.push_back (std::move (track));
    }
    return tracks;
}
