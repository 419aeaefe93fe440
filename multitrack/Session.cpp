/*
 * Holds the model as a list of tracks and hands frozen plans of it to whoever renders. An edit
 * normally records a snapshot with pushUndo, alters the tracks and finishes in changed(), which
 * repairs the selection, publishes a plan and notifies listeners. Undo and redo run through the
 * same changed(), while loading and resetting publish by themselves because they set the dirty
 * flag their own way. Rendering here works on a fresh plan cut into engine blocks, yet the plug-in
 * instances belong to the tracks, so they are switched and reset around a render.
 */
#include "multitrack/Session.h"
#include "multitrack/SessionJson.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

//==============================================================================
Session::Session()
{
    // Goes through reset() so that a plan is already published when construction ends.
    reset();
}

Session::~Session()
{
    removeAllChangeListeners();
}

void Session::appendDefaultTrack()
{
    Track track;
    // The number is the current count plus one, so an empty list gives "Track 1". Names are not
    // kept unique: with "Track 2" and "Track 3" left, the next one is "Track 3" again.
    track.name = "Track " + juce::String ((int) tracks.size() + 1);
    tracks.push_back (std::move (track));
}

void Session::reset()
{
    // The old tracks and history (and with them any plug-in instances and
    // stores they held last) go at the end of this function, here on the
    // message thread; a player still playing the old plan keeps its own.
    std::vector<Track> old;
    std::vector<Snapshot> oldUndo, oldRedo;
    old.swap (tracks);
    oldUndo.swap (undoStack);
    oldRedo.swap (redoStack);

    for (int i = 0; i < 6; ++i)
        appendDefaultTrack();

    masterVolumeDb = 0.0f;
    sampleRate = 44100.0;
    file.clear();
    dirty = false;
    leftOutOnLoad = false;
    cursor = selStart = selEnd = viewStart = 0;
    // One minute at the rate set above: 44100 * 60 = 2646000 samples. The rate has to be assigned
    // first.
    viewEnd = (juce::int64) (sampleRate * 60.0);
    selectedTrack = 0;
    selectedClip = -1;
    // Published directly instead of through changed(), which would set dirty again.
    publishPlan();
    sendChangeMessage();
}

void Session::replaceModel (Contents contents)
{
    std::vector<Track> old;
    std::vector<Snapshot> oldUndo, oldRedo;
    old.swap (tracks);
    oldUndo.swap (undoStack);
    oldRedo.swap (redoStack);

    tracks = std::move (contents.tracks);
    // A loaded model without tracks still gets one, so selectedTrack 0 names a real track.
    if (tracks.empty())
        appendDefaultTrack();

    sampleRate = contents.sampleRate;
    masterVolumeDb = juce::jlimit (minVolumeDb, maxVolumeDb, contents.masterVolumeDb);
    file = contents.file;
    dirty = contents.dirty;
    leftOutOnLoad = contents.leftOut;
    cursor = selStart = selEnd = contents.cursor;
    viewStart = contents.viewStart;
    // A view that ends before it starts collapses to an empty one: 500 to 200 becomes 500 to 500.
    viewEnd = std::max (contents.viewStart, contents.viewEnd);
    selectedTrack = 0;
    selectedClip = -1;
    // Must follow the new sampleRate and tracks, since instances are prepared at the session rate,
    // and come before publishPlan, so that a player taking the plan meets prepared plug-ins.
    preparePlugins();
    offlineEngine.requestReset();
    publishPlan();
    sendChangeMessage();
}

void Session::markSaved (const juce::String& savedFile)
{
    file = savedFile;
    dirty = false;
    sendChangeMessage();
}

void Session::changed()
{
    dirty = true;

    // An edit or an undo may have removed the selected clip. Ids from takeNextClipId start at 1,
    // so -1 can stand for no selection.
    if (findClip (selectedClip) == nullptr)
        selectedClip = -1;

    // The inner max keeps the upper bound at 0 when there are no tracks, as jlimit needs its
    // bounds in order.
    selectedTrack = juce::jlimit (0, std::max (0, (int) tracks.size() - 1), selectedTrack);
    publishPlan();
    sendChangeMessage();
}

//==============================================================================
SessionPlanPtr Session::makePlan() const
{
    return SessionPlan::make (tracks, sampleRate, masterVolumeDb);
}

void Session::publishPlan()
{
    publish (makePlan());
}

//==============================================================================
void Session::pushUndo()
{
    undoStack.push_back ({ tracks, sampleRate });

    // Drops the oldest steps from the front: a 201st step pushes out exactly one.
    if (undoStack.size() > (size_t) maxUndoSteps)
        undoStack.erase (undoStack.begin(), undoStack.begin() + (std::ptrdiff_t) (undoStack.size() - (size_t) maxUndoSteps));

    // A new edit starts a new branch, so the undone steps no longer follow from the current
    // tracks.
    redoStack.clear();
}

void Session::clearHistory()
{
    undoStack.clear();
    redoStack.clear();
}

void Session::restoreSnapshot (std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    if (from.empty())
        return;

    // The current state is saved on the opposite stack before it is overwritten, which is what
    // makes the step reversible. Only tracks and rate travel; master volume, cursor and view stay
    // as they are. Each call moves one step across, so the two stacks together never outgrow the
    // limit kept by pushUndo.
    to.push_back ({ tracks, sampleRate });
    tracks = std::move (from.back().tracks);
    sampleRate = from.back().sampleRate;
    from.pop_back();
    changed();
}

void Session::undo()
{
    restoreSnapshot (undoStack, redoStack);
}

void Session::redo()
{
    restoreSnapshot (redoStack, undoStack);
}

//==============================================================================
void Session::setSelection (juce::int64 start, juce::int64 end) noexcept
{
    selStart = start;
    selEnd = end;
}

void Session::setVisibleRange (juce::int64 start, juce::int64 end) noexcept
{
    viewStart = start;
    viewEnd = end;
}

juce::int64 Session::positionLimit() const noexcept
{
    return sessionjson::sessionLimit (sampleRate);
}

juce::int64 Session::limitStart (juce::int64 start, juce::int64 clipLength) const noexcept
{
    // Keeps the whole clip inside the limit. With a limit of 1000 and a clip of 300, a start of
    // 900 becomes 700 and -5 becomes 0; a clip longer than the limit starts at 0.
    return juce::jlimit ((juce::int64) 0, std::max ((juce::int64) 0, positionLimit() - clipLength), start);
}

//==============================================================================
juce::int64 Session::length() const noexcept
{
    juce::int64 result = 0;

    for (const auto& track : tracks)
        for (const auto& clip : track.clips)
            result = std::max (result, clip.end());

    return result;
}

bool Session::isEmpty() const noexcept
{
    return std::all_of (tracks.begin(), tracks.end(), [] (const Track& t) { return t.clips.empty(); });
}

Session::Clip* Session::editableClip (int clipId, int* trackIndex) noexcept
{
    // Reuses the const search; the cast only takes off the const added here, as this session is
    // not const.
    return const_cast<Clip*> (static_cast<const Session*> (this)->findClip (clipId, trackIndex));
}

// Gives a pointer into the track's clip vector, valid until that vector or the track list changes.
// trackIndex is written only on a hit.
const Session::Clip* Session::findClip (int clipId, int* trackIndex) const noexcept
{
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        for (const auto& clip : tracks[t].clips)
        {
            if (clip.id == clipId)
            {
                if (trackIndex != nullptr)
                    *trackIndex = (int) t;

                return &clip;
            }
        }
    }

    return nullptr;
}

int Session::clipAt (int trackIndex, juce::int64 position) const noexcept
{
    if (! isValidTrack (trackIndex))
        return -1;

    const auto& clips = tracks[(size_t) trackIndex].clips;

    // Walks backwards so that, where clips overlap, the one later in the list wins. The end is
    // exclusive: of two clips meeting at 200, position 200 belongs to the second.
    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
        if (it->start <= position && position < it->end())
            return it->id;

    return -1;
}

int Session::firstArmedTrack() const noexcept
{
    for (size_t t = 0; t < tracks.size(); ++t)
        if (tracks[t].arm)
            return (int) t;

    return -1;
}

std::vector<SourceAudioPtr> Session::sourcesFor (const juce::String& docId, const juce::String& filePath) const
{
    std::vector<SourceAudioPtr> result;

    for (const auto& track : tracks)
    {
        for (const auto& clip : track.clips)
        {
            const auto& source = clip.source;

            // Several clips can share one source, for instance the halves of a split; each source
            // is listed once, compared by pointer.
            if (source == nullptr || std::find (result.begin(), result.end(), source) != result.end())
                continue;

            // Paths compare exactly: on Linux two paths differing in case are two files.
            const bool byDoc = docId.isNotEmpty() && source->docId == docId;
            // An empty path or id matches nothing, otherwise it would match each source that has
            // none.
            const bool byFile = filePath.isNotEmpty() && source->file == filePath;

            if (byDoc || byFile)
                result.push_back (source);
        }
    }

    return result;
}

//==============================================================================
void Session::renderRange (juce::int64 position, int count, juce::AudioBuffer<float>& out)
{
    const auto own = makePlan();
    // Bounded by the buffer, and a negative count renders nothing. Samples of out past count keep
    // their content.
    count = std::max (0, std::min (count, out.getNumSamples()));
    out.clear (0, count);

    // Splits the range into engine blocks: with blocks of 512, a count of 1300 would go as 512,
    // 512 and 276.
    for (int k = 0; k < count; k += engineBlock)
        offlineEngine.render (*own, out, k, std::min (engineBlock, count - k), position + k);
}

juce::AudioBuffer<float> Session::renderOffline (juce::int64 length)
{
    length = std::max<juce::int64> (length, 0);

    // A buffer holds at most INT_MAX samples per channel; anything longer
    // cannot be rendered in one piece, and an empty result says so.
    if (length > (juce::int64) INT_MAX)
        return juce::AudioBuffer<float> (2, 0);

    juce::AudioBuffer<float> result;
    try
    {
        result.setSize (2, (int) length);
    }
    catch (const std::bad_alloc&)
    {
        return juce::AudioBuffer<float> (2, 0);
    }

    // setSize leaves the new samples uninitialised.
    result.clear();

    const auto own = makePlan();
    SessionEngine engine;
    // A new engine starts without carried state, but the plug-in instances keep theirs between
    // renders, so they are reset to keep earlier audio out of the result.
    forEachPlugin ([] (juce::AudioPluginInstance& instance) {
        instance.setNonRealtime (true);
        instance.reset();
    });

    // The casts to int hold because length was checked against INT_MAX above.
    for (juce::int64 k = 0; k < length; k += engineBlock)
        engine.render (*own, result, (int) k, (int) std::min<juce::int64> (engineBlock, length - k), k);

    // Returns the plug-ins to real-time mode and drops the tails this render left in them.
    forEachPlugin ([] (juce::AudioPluginInstance& instance) {
        instance.setNonRealtime (false);
        instance.reset();
    });
    return result;
}

void Session::setNonRealtime (bool nonRealtime)
{
    forEachPlugin ([nonRealtime] (juce::AudioPluginInstance& instance) {
        instance.setNonRealtime (nonRealtime);
        instance.reset();
    });
    // The engine carries state from one renderRange call to the next, so it restarts together with
    // the plug-ins.
    offlineEngine.requestReset();
}

void Session::preparePlugins()
{
    forEachPlugin ([this] (juce::AudioPluginInstance& instance) { prepareInstance (instance); });
}

void Session::resetPlugins()
{
    forEachPlugin ([] (juce::AudioPluginInstance& instance) { instance.reset(); });
    offlineEngine.requestReset();
}

// Visits the inserts of the current tracks, not those held only by undo or redo steps. An insert
// may lack an instance and is then skipped.
void Session::forEachPlugin (const std::function<void (juce::AudioPluginInstance&)>& fn) const
{
    for (const auto& track : tracks)
        for (const auto& fx : track.fx)
            if (fx != nullptr && fx->instance != nullptr)
                fn (*fx->instance);
}
