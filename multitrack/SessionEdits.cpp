/*
 * Carries out the edits to a multitrack session: track settings, clip shape, splits, deletes,
 * crossfades, inserts and bringing audio in. The usual path is to check the arguments, push an
 * undo step, fetch the track or clip for editing, change it and call changed(). Pan, volume and
 * clip shape edits push no undo step, and a few settings skip changed() too. pushUndo copies the
 * tracks, so a pointer to a clip taken before it must be looked up again. Clips, tracks, inserts
 * and stores taken out of the model are kept in a local until changed() has returned.
 */
#include "multitrack/Session.h"
#include "multitrack/SessionJson.h"

#include "multitrack/TrackColours.h"

#include "document/AudioImport.h"
#include "document/LayoutConverter.h"
#include "document/StoreWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
// juce::jlimit works by comparing, and a comparison with NaN is false, so NaN would pass through
// the limits unchanged. Infinity also becomes 0 here, not the nearest limit.
float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

// Shortens the fades so that together they fit in the length, the fade-in taking precedence:
// length 500 with fades of 400 and 300 leaves 400 and 100. Negative values are not raised to 0, so
// the fades passed in must already be valid for some length.
juce::int64 clampFades (juce::int64 length, juce::int64& fadeIn, juce::int64& fadeOut) noexcept
{
    fadeIn = std::min (fadeIn, length);
    fadeOut = std::min (fadeOut, length - fadeIn);
    return length;
}
} // namespace

//==============================================================================
// Track settings

void Session::setTrackName (int track, const juce::String& name)
{
    if (! isValidTrack (track) || name.isEmpty())
        return;

    pushUndo();
    editTrackSettings (track).name = name;
    changed();
}

void Session::setTrackColour (int track, int colour)
{
    // The palette and equality checks come before pushUndo, so choosing the colour a track already
    // has adds no undo step.
    if (! isValidTrack (track) || colour < 0 || colour >= (int) trackColourNames().size()
        || tracks[(size_t) track].colour == colour)
        return;

    pushUndo();
    editTrackSettings (track).colour = colour;
    changed();
}

void Session::setTrackDuck (int track, bool duck)
{
    if (! isValidTrack (track) || tracks[(size_t) track].duck == duck)
        return;

    pushUndo();
    editTrackSettings (track).duck = duck;
    changed();
}

void Session::setTrackSolo (int track, bool solo)
{
    if (! isValidTrack (track))
        return;

    pushUndo();
    editTrackSettings (track).solo = solo;
    changed();
}

void Session::setTrackMute (int track, bool mute)
{
    if (! isValidTrack (track))
        return;

    pushUndo();
    editTrackSettings (track).mute = mute;
    changed();
}

void Session::setTrackPan (int track, float pan)
{
    if (! isValidTrack (track))
        return;

    editTrackSettings (track).pan = juce::jlimit (-1.0f, 1.0f, finiteOrZero (pan));
    changed();
}

void Session::setTrackVolumeDb (int track, float db)
{
    if (! isValidTrack (track))
        return;

    editTrackSettings (track).volumeDb = juce::jlimit (minVolumeDb, maxVolumeDb, finiteOrZero (db));
    changed();
}

// An input change marks the session as unsaved but pushes no undo step and does not call
// changed(). setArmed goes further: it does not even mark the session dirty.
void Session::setTrackInputs (int track, int left, int right)
{
    if (! isValidTrack (track))
        return;

    editTrackSettings (track).inLeft = left;
    editTrackSettings (track).inRight = right;
    dirty = true;
    sendChangeMessage();
}

void Session::setArmed (int track, bool armed)
{
    if (! isValidTrack (track))
        return;

    editTrackSettings (track).arm = armed;
    sendChangeMessage();
}

void Session::setMasterVolumeDb (float db)
{
    // The level is stored before publishPlan runs, so that the plan is built with the new value in
    // place.
    masterVolumeDb = juce::jlimit (minVolumeDb, maxVolumeDb, finiteOrZero (db));
    dirty = true;
    publishPlan();
    sendChangeMessage();
}

//==============================================================================
// Clip shape

void Session::setClipEnvelope (int clipId, bool pan, Envelope points)
{
    // The sort is stable so that points sharing a position keep the order they were given in,
    // which matters when two of them form a vertical step.
    std::stable_sort (points.begin(), points.end(),
                      [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.pos < b.pos; });

    auto* clip = editableClip (clipId);
    if (clip == nullptr)
        return;

    {
        (pan ? clip->panEnv : clip->volumeEnv).swap (points);
        changed();
    }
    // the old points are freed here
}

void Session::setClipFades (int clipId, juce::int64 fadeIn, juce::int64 fadeOut)
{
    auto* clip = editableClip (clipId);
    if (clip == nullptr)
        return;

    // The fade-in is limited first and the fade-out gets what is left: in a clip of 1000 samples,
    // fades of 800 and 500 become 800 and 200.
    clip->fadeIn = juce::jlimit ((juce::int64) 0, clip->length, fadeIn);
    clip->fadeOut = juce::jlimit ((juce::int64) 0, clip->length - clip->fadeIn, fadeOut);
    changed();
}

void Session::setClipGainDb (int clipId, float db)
{
    auto* clip = editableClip (clipId);
    if (clip == nullptr)
        return;

    // Only NaN is replaced, by 0 dB. The infinities need no such care, as the limits below turn
    // them into silence or the 12 dB maximum.
    if (std::isnan (db))
        db = 0.0f;

    // From decibels to a linear factor: -6 dB gives about 0.5 and anything above 12 dB gives about
    // 3.98. At -60 dB and below the result is exactly 0, so the bottom of the range is true
    // silence.
    const auto gain = db <= -60.0f ? 0.0f : std::pow (10.0f, std::min (db, 12.0f) * 0.05f);
    clip->gain = gain;
    changed();
}

void Session::trimClip (int clipId, juce::int64 start, juce::int64 offset, juce::int64 length)
{
    auto* clip = editableClip (clipId);
    if (clip == nullptr)
        return;

    const juce::int64 sourceLength = clip->source != nullptr && clip->source->store != nullptr
                                         ? clip->source->store->length : 0;
    // The clip may neither read nor play beyond what a session plays.
    const auto limit = positionLimit();
    // The offset is settled first, because the length may only use what the source holds after it.
    // With a source of 1000 samples, offset 900 and length 500 give a length of 100; offset 1500
    // is pulled back to 999 and leaves a length of 1.
    const juce::int64 newOffset = offset < 0 ? 0 : std::min ({ offset, sourceLength - 1, limit - 1 });
    const juce::int64 newLength = length < 1 ? 1 : std::min ({ length, sourceLength - newOffset, limit });

    clip->offset = newOffset;
    clip->length = newLength;
    // The start is limited with the new length, not the old one, and the fades are then cut to
    // fit. The start is taken as passed: changing the offset does not shift it, so the caller must
    // move both to keep the audio in place in time.
    clip->start = limitStart (start, newLength);
    clampFades (newLength, clip->fadeIn, clip->fadeOut);
    changed();
}

void Session::moveClip (int clipId, int track, juce::int64 start)
{
    int from = -1;
    auto* clip = editableClip (clipId, &from);
    if (clip == nullptr)
        return;

    // A track number out of range means the nearest track, so dragging past the last track drops
    // the clip there.
    const int to = juce::jlimit (0, (int) tracks.size() - 1, track);
    clip->start = limitStart (start, clip->length);

    if (to != from)
    {
        auto& fromClips = editTrack (from).clips;
        // Turns the clip pointer into an iterator of its track's vector. It stays valid through
        // the push_back below only because that goes to another track's vector, which the test
        // above ensures; the clip pointer must not be used after the erase.
        const auto it = fromClips.begin() + (clip - fromClips.data());
        editTrack (to).clips.push_back (std::move (*it));
        fromClips.erase (it);
        selectedTrack = to;
    }

    changed();
}

//==============================================================================
// Splits, deletes, crossfades

namespace
{
/** Cuts a clip at p (strictly inside it): the clip keeps the left part and
    the right part is returned with the given id. */
Session::Clip splitOff (Session::Clip& clip, juce::int64 p, int newId)
{
    const auto s = clip.start, fi = clip.fadeIn, fo = clip.fadeOut, total = clip.length;

    // The copy takes over source, gain and envelopes unchanged; only id, placement and fades are
    // set anew. Cutting a clip with start 100, offset 50, length 1000 and fades 400 and 200 at 400
    // gives a right part with offset 350, length 700 and fade-out 200, and a left part with length
    // 300 and fade-in 300. The cut itself gets no fade on either side.
    Session::Clip right = clip;
    right.id = newId;
    right.start = p;
    right.offset = clip.offset + (p - s);
    right.length = s + total - p;
    right.fadeIn = 0;
    right.fadeOut = std::min (fo, s + total - p);

    clip.length = p - s;
    clip.fadeOut = 0;
    clip.fadeIn = std::min (fi, p - s);
    return right;
}

bool strictlyInside (const Session::Clip& clip, juce::int64 p) noexcept
{
    // Both edges are excluded, since a cut there would leave a part of length 0.
    return clip.start < p && p < clip.end();
}
} // namespace

bool Session::splitClip (int clipId, juce::int64 position)
{
    int track = -1;
    const auto* found = editableClip (clipId, &track);
    if (found == nullptr || ! strictlyInside (*found, position))
        return false;

    pushUndo(); // copies the tracks: look the clip up again afterwards
    auto& clips = editTrack (track).clips;
    // An index is kept instead of a pointer, and splitOff returns its part by value, so nothing
    // refers into the vector when push_back may move its contents.
    const auto index = (size_t) (editableClip (clipId) - clips.data());
    auto right = splitOff (clips[index], position, nextClipId++);
    clips.push_back (std::move (right));
    changed();
    return true;
}

int Session::splitTrackAt (int track, juce::int64 position)
{
    if (! isValidTrack (track))
        return 0;

    // The ids are collected before anything is cut, because each cut appends to the vector this
    // loop walks. It also lets the method leave without an undo step when no clip lies across the
    // position.
    std::vector<int> ids;
    for (const auto& clip : tracks[(size_t) track].clips)
        if (strictlyInside (clip, position))
            ids.push_back (clip.id);

    if (ids.empty())
        return 0;

    // One undo step covers all the cuts, so a single undo joins every clip again.
    pushUndo();
    auto& clips = editTrack (track).clips;
    clips.reserve (clips.size() + ids.size());

    for (const auto id : ids)
    {
        const auto index = (size_t) (editableClip (id) - clips.data());
        auto right = splitOff (clips[index], position, nextClipId++);
        clips.push_back (std::move (right));
    }

    changed();
    return (int) ids.size();
}

bool Session::deleteClip (int clipId)
{
    int track = -1;
    if (findClip (clipId, &track) == nullptr)
        return false;

    pushUndo();
    Clip removed; // its source, if this was the last use, is released here
    {
        auto& clips = editTrack (track).clips;
        // The result is used without a check for end(), as findClip has just found this id on this
        // track.
        const auto it = std::find_if (clips.begin(), clips.end(), [clipId] (const Clip& c) { return c.id == clipId; });
        removed = std::move (*it);
        clips.erase (it);
        changed();
    }
    return true;
}

// Gives each pair of partly overlapping clips on a track matching fades over the overlap, and
// returns the number of pairs. A negative clipId takes all pairs, otherwise only those the clip
// belongs to.
int Session::crossfadeOverlaps (int track, int clipId)
{
    if (! isValidTrack (track))
        return 0;

    std::vector<std::pair<size_t, size_t>> pairs;
    {
        const auto& clips = tracks[(size_t) track].clips;

        for (size_t a = 0; a < clips.size(); ++a)
        {
            for (size_t b = 0; b < clips.size(); ++b)
            {
                const auto& A = clips[a];
                const auto& B = clips[b];

                // A must start first and end inside B. A clip lying wholly within another, or
                // sharing its start or end, makes no pair. Clips are not assumed to be in time
                // order, so both orders are tried, but the strict test on the starts lets only one
                // of them through.
                if (a == b || ! (A.start < B.start && B.start < A.end() && A.end() < B.end()))
                    continue;

                if (clipId >= 0 && A.id != clipId && B.id != clipId)
                    continue;

                pairs.emplace_back (a, b);
            }
        }
    }

    if (pairs.empty())
        return 0;

    pushUndo();
    auto& clips = editTrack (track).clips;

    // The pairs hold indices, which still fit after pushUndo, where references would not. Clips at
    // 0 to 1000 and 800 to 2000 overlap by 200, so both fades become 200; if A already had a
    // fade-in of 900, its fade-out would stop at 100.
    for (const auto& [a, b] : pairs)
    {
        auto& A = clips[a];
        auto& B = clips[b];
        const auto overlap = A.end() - B.start;
        A.fadeOut = std::min (A.length - A.fadeIn, overlap);
        B.fadeIn = std::min (B.length - B.fadeOut, overlap);
    }

    changed();
    return (int) pairs.size();
}

//==============================================================================
// Tracks and inserts

void Session::addTrack()
{
    pushUndo();
    appendDefaultTrack();
    selectedTrack = (int) tracks.size() - 1;
    changed();
}

bool Session::removeTrack (int track)
{
    // The last track cannot be removed, so a session keeps at least one.
    if (! isValidTrack (track) || tracks.size() <= 1)
        return false;

    pushUndo();
    Track removed; // released at the end of this function
    {
        removed = std::move (tracks[(size_t) track]);
        tracks.erase (tracks.begin() + track);
        forgetTrackPiece (track, true);
        changed();
    }
    return true;
}

void Session::prepareInstance (juce::AudioPluginInstance& instance) const
{
    // The rate and block size are set first, because a plug-in may ask for them from within
    // prepareToPlay.
    instance.setRateAndBufferSizeDetails (sampleRate, engineBlock);
    instance.prepareToPlay (sampleRate, engineBlock);
}

void Session::addInsert (int track, TrackFxPtr insert)
{
    if (! isValidTrack (track) || insert == nullptr || insert->instance == nullptr)
        return;

    prepareInstance (*insert->instance); // before any plan holds it
    pushUndo();
    editTrackSettings (track).fx.push_back (std::move (insert));
    changed();
}

void Session::removeInsert (int track, const TrackFx* insert)
{
    if (! isValidTrack (track))
        return;

    pushUndo();
    std::vector<TrackFxPtr> removed; // an instance whose last holder this was dies here
    {
        auto& fx = editTrackSettings (track).fx;

        for (auto it = fx.begin(); it != fx.end();)
        {
            if (it->get() == insert)
            {
                removed.push_back (std::move (*it));
                // erase returns the entry after the removed one, so the iterator is advanced only
                // in the other branch; advancing here too would skip an entry.
                it = fx.erase (it);
            }
            else
            {
                ++it;
            }
        }

        changed();
    }
}

void Session::setInsertBypass (TrackFx* insert, bool bypass)
{
    if (insert == nullptr)
        return;

    // The flag is written to the insert object itself, so every holder of the same insert sees it.
    // No undo step is pushed.
    insert->bypass = bypass;
    dirty = true;
    sendChangeMessage();
}

//==============================================================================
// Bringing audio in

int Session::insertClip (int track, SourceAudioPtr source, juce::int64 start)
{
    track = std::max (track, 0);

    // Missing tracks are created up to the one asked for: track 5 in a session with 2 tracks
    // appends 4.
    while (track >= (int) tracks.size())
        appendDefaultTrack();

    Clip clip;
    clip.id = nextClipId++;
    // The length has to be read before the source is moved into the clip below.
    clip.length = source != nullptr && source->store != nullptr ? source->store->length : 0;
    clip.start = limitStart (start, clip.length);
    clip.source = std::move (source);

    editTrack (track).clips.push_back (std::move (clip));
    selectedClip = tracks[(size_t) track].clips.back().id;
    selectedTrack = track;
    return selectedClip;
}

// Adds a store as a clip and returns its id, or -1 if there is no store or it is too long. An
// empty session takes on the store's rate; otherwise storeRate is not used and the store must
// already be at the session's rate, as addAudio and addFile see to.
int Session::addClip (SampleStorePtr store, double storeRate, const juce::String& name,
                      const juce::String& filePath, int track, juce::int64 position, bool recordUndo)
{
    if (store == nullptr)
        return -1;

    // Audio longer than a session plays is refused, at the rate it will play at.
    const double playRate = isEmpty() && storeRate > 0.0 ? storeRate : sampleRate;
    if (store->length > sessionjson::sessionLimit (playRate))
        return -1;

    if (recordUndo)
        pushUndo();


    // This has to run before insertClip, while the session is still empty. View, cursor and
    // position count samples at the old rate, so they are scaled to keep their place in time:
    // going from 44100 to 48000, position 44100 becomes 48000, still one second.
    if (isEmpty() && storeRate > 0.0 && std::abs (storeRate - sampleRate) > 0.5)
    {
        const double old = sampleRate, rate = storeRate;
        sampleRate = rate;
        viewStart = (juce::int64) ((double) viewStart / old * rate);
        viewEnd = (juce::int64) ((double) viewEnd / old * rate);
        cursor = std::llround ((double) cursor / old * rate);
        position = std::llround ((double) position / old * rate);
    }

    auto source = std::make_shared<SourceAudio>();
    source->file = filePath;
    source->name = name;
    source->store = std::move (store);
    const int id = insertClip (track, std::move (source), position);

    // A rate just adopted reaches the plug-ins. The player runs no insert
    // of a plan without clips, so none is processing while it is prepared.
    forEachPlugin ([this] (juce::AudioPluginInstance& instance) { instance.prepareToPlay (sampleRate, engineBlock); });

    const auto total = length();
    // The view only ever grows here, leaving a tenth of the visible stretch free after the end:
    // with the view starting at 0 and a total of 1,000,000, it ends at 1,100,000.
    if (total > viewEnd)
        viewEnd = total + (total - viewStart) / 10;

    changed();
    return id;
}

int Session::addAudio (const juce::AudioBuffer<float>& buffer, double bufferRate, const juce::String& name,
                       const juce::String& filePath, int track, juce::int64 position, bool recordUndo)
{
    if (! isEmpty())
    {
        // Only the store of this source is used, as addClip makes a SourceAudio of its own. If the
        // conversion gives no store, addClip returns -1.
        const auto source = resampleForSession (buffer, bufferRate, name, filePath);
        return addClip (source->store, sampleRate, name, filePath, track, position, recordUndo);
    }

    return addClip (storeFromBuffer (buffer), bufferRate, name, filePath, track, position, recordUndo);
}

juce::String Session::longerThanASessionText (const juce::String& name)
{
    return name + " is longer than 24 hours, the most a session plays";
}

bool Session::addFile (const juce::String& filePath, int track, juce::int64 position,
                       juce::AudioFormatManager& formats, juce::String& error, int* clipId,
                       juce::String* warning)
{
    // An empty session has no rate to hold the file to, so 0 is passed and addClip takes on the
    // rate the import reports.
    const double targetRate = isEmpty() ? 0.0 : sampleRate;
    const auto fileToRead = juce::File::getCurrentWorkingDirectory().getChildFile (filePath);
    double rate = 0.0;
    int bits = 0;
    error.clear();

    auto store = importAudioFile (fileToRead, formats, targetRate, rate, bits, error, {}, warning);
    if (store == nullptr)
        return false;

    const int id = addClip (std::move (store), rate, fileToRead.getFileNameWithoutExtension(), filePath, track, position);
    // The store is known to exist at this point, so the only reason left for addClip to refuse is
    // the length.
    if (id < 0)
    {
        error = longerThanASessionText (fileToRead.getFileName());
        return false;
    }

    if (clipId != nullptr)
        *clipId = id;

    return true;
}

SourceAudioPtr Session::resampleForSession (const juce::AudioBuffer<float>& buffer, double bufferRate,
                                            const juce::String& name, const juce::String& filePath) const
{
    auto source = std::make_shared<SourceAudio>();
    source->file = filePath;
    source->name = name;
    source->store = storeFromBuffer (buffer);

    // Audio already at the session's rate, or with no usable rate given, keeps the store made from
    // the buffer as it is.
    if (source->store != nullptr && source->store->length > 0 && bufferRate > 0.0
        && ! ratesMatch (bufferRate, sampleRate))
    {
        // The program's one converter: output sample 0 lines up with input
        // sample 0 and the tail is flushed, so the clip neither lags nor
        // loses its end.
        const auto original = source->store;
        const auto layout = makeLayout ({ { original, 0, original->length } }, original->numChannels);
        LayoutConversion conversion;
        conversion.channels = original->numChannels;
        conversion.fromRate = bufferRate;
        conversion.toRate = sampleRate;

        juce::String error;
        SampleStorePtr converted;
        convertLayoutToStore (*layout, conversion, converted, error);
        source->store = converted;
    }

    return source;
}

void Session::setClipOrigin (int clipId, const juce::String& docId, std::weak_ptr<const Layout> layoutSeen)
{
    if (auto* clip = editableClip (clipId); clip != nullptr && clip->source != nullptr)
    {
        // This is written to the source, not the clip, so all clips sharing the source get the
        // same origin. The layout is held weakly and is not kept alive by it.
        clip->source->docId = docId;
        clip->source->layoutSeen = std::move (layoutSeen);
    }
}

// Gives all the listed sources the same new store and refits every clip that plays them. Clip
// starts do not move.
void Session::updateSources (const std::vector<SourceAudioPtr>& sources, SampleStorePtr store)
{
    if (store == nullptr || store->length <= 0 || sources.empty())
        return;

    const auto n = store->length;
    std::vector<SampleStorePtr> oldStores; // released at the end of this function
    {
        // The sources' clips may be on any track, in the undo steps too,
        // whose pieces hold the stores these sources had.
        forgetTrackPieces();
        for (auto* history : { &undoStack, &redoStack })
            for (auto& step : *history)
                step.pieces.clear();

        for (const auto& source : sources)
        {
            if (source == nullptr)
                continue;

            // Read before the store is replaced, since the test for a whole clip below compares
            // with the old length.
            const juce::int64 oldLength = source->store != nullptr ? source->store->length : 0;

            for (auto& track : tracks)
            {
                for (auto& clip : track.clips)
                {
                    if (clip.source != source)
                        continue;

                    // A clip that played its whole source follows the new length, longer or
                    // shorter; a partial one is only cut to fit. If a source goes from 1000 to 800
                    // samples, a clip with offset 600 and length 300 keeps its offset and gets
                    // length 200, while one with offset 900 ends up at 799 with length 1.
                    const bool whole = clip.offset == 0 && clip.length == oldLength;
                    const auto newOffset = std::min (clip.offset, n - 1);
                    const auto newLength = whole ? n : (clip.length > 0 ? std::min (n - newOffset, clip.length) : 1);
                    clip.offset = newOffset;
                    clip.length = newLength;
                    clampFades (newLength, clip.fadeIn, clip.fadeOut);
                }
            }

            oldStores.push_back (std::move (source->store));
            source->store = store;
        }

        changed();
    }
}
