#include "multitrack/Session.h"

#include <algorithm>
#include <cmath>

//==============================================================================
float envelopeValueAt (const Envelope& points, juce::int64 position, float fallback) noexcept
{
    if (points.empty())
        return fallback;

    if (position <= points.front().pos)
        return points.front().value;

    if (position >= points.back().pos)
        return points.back().value;

    // The first point past the position, and the one before it.
    const auto next = std::upper_bound (points.begin(), points.end(), position,
                                        [] (juce::int64 p, const EnvelopePoint& e) { return p < e.pos; });
    const auto& b = *next;
    const auto& a = *(next - 1);
    const auto span = std::max<juce::int64> (b.pos - a.pos, 1);
    return a.value + (float) (position - a.pos) / (float) span * (b.value - a.value);
}

void EnvelopeCursor::seek (juce::int64 position) noexcept
{
    if (next > 0 && points[next - 1].pos > position)
        next = 0; // asked for an earlier position after all: search again

    while (next < points.size() && points[next].pos <= position)
        ++next;
}

float EnvelopeCursor::valueAt (juce::int64 position) noexcept
{
    float value = 0.0f;
    fill (position, 1, &value);
    return value;
}

void EnvelopeCursor::fill (juce::int64 start, int count, float* dest) noexcept
{
    if (points.empty())
    {
        std::fill (dest, dest + count, fallback);
        return;
    }

    const auto& first = points.front();
    const auto& last = points.back();

    for (int i = 0; i < count;)
    {
        const auto position = start + i;
        const int left = count - i;

        if (position <= first.pos)
        {
            const int run = (int) std::min<juce::int64> (left, first.pos - position + 1);
            std::fill (dest + i, dest + i + run, first.value);
            i += run;
        }
        else if (position >= last.pos)
        {
            std::fill (dest + i, dest + count, last.value);
            return;
        }
        else
        {
            // Every position before the next point lies on the same straight
            // stretch; each value is computed as envelopeValueAt computes it.
            seek (position);
            const auto& b = points[next];
            const auto& a = points[next - 1];
            const int run = (int) std::min<juce::int64> (left, b.pos - position);
            const auto span = (float) std::max<juce::int64> (b.pos - a.pos, 1);
            const auto rise = b.value - a.value;

            for (int j = 0; j < run; ++j)
                dest[i + j] = a.value + (float) (position + j - a.pos) / span * rise;

            i += run;
        }
    }
}

float gainFromDb (float db) noexcept
{
    if (std::isnan (db) || db <= -60.0f)
        return 0.0f;

    return std::pow (10.0f, db * 0.05f);
}

float dbFromGain (float gain) noexcept
{
    return gain > 0.0f ? std::max (-60.0f, 20.0f * std::log10 (gain)) : -60.0f;
}

//==============================================================================
bool Session::Clip::isPlain() const noexcept
{
    return gain == 1.0f && fadeIn == 0 && fadeOut == 0 && volumeEnv.empty() && panEnv.empty();
}

void Session::Clip::applyFades (juce::int64 t0, int n, float* gains) const noexcept
{
    constexpr float halfPi = 1.5707964f;

    if (fadeIn > 0 && t0 < fadeIn)
    {
        for (auto t = t0; t < std::min<juce::int64> (fadeIn, t0 + n); ++t)
            gains[t - t0] *= std::sin ((float) t / (float) fadeIn * halfPi);
    }

    if (fadeOut > 0)
    {
        // length - t < fadeOut from t = length - fadeOut + 1 on.
        for (auto t = std::max (length - fadeOut + 1, t0); t < t0 + n; ++t)
            gains[t - t0] *= std::sin ((float) std::max<juce::int64> (length - t, 0) / (float) fadeOut * halfPi);
    }
}

float Session::Clip::gainAt (juce::int64 timelinePosition) const noexcept
{
    const auto t = timelinePosition - start;
    float gainHere = envelopeValueAt (volumeEnv, offset + t, 1.0f) * gain;
    applyFades (t, 1, &gainHere);
    return gainHere;
}

float Session::Clip::panAt (juce::int64 timelinePosition) const noexcept
{
    return envelopeValueAt (panEnv, timelinePosition - start + offset, 0.0f);
}

//==============================================================================
Session::Session()
{
    fxScratch.clear();
    duckBuffer.clear();
    reset();
}

Session::~Session()
{
    removeAllChangeListeners();
}

void Session::appendDefaultTrack()
{
    Track track;
    track.name = "Track " + juce::String ((int) tracks.size() + 1);
    tracks.push_back (std::move (track));
}

void Session::reset()
{
    leftOutOnLoad = false;

    // The old tracks (and with them any plug-in instances and stores they
    // held last) are released after the lock, so the audio thread's
    // try-lock is busy only for the swap.
    std::vector<Track> old;
    std::vector<Snapshot> oldUndo, oldRedo;
    {
        const juce::ScopedLock sl (lock);
        old.swap (tracks);
        masterVolumeDb = 0.0f;

        for (int i = 0; i < 6; ++i)
            appendDefaultTrack();

        sampleRate = 44100.0;
        file.clear();
        dirty = false;
        oldUndo.swap (undoStack);
        oldRedo.swap (redoStack);
        cursor = selStart = selEnd = viewStart = 0;
        viewEnd = (juce::int64) (sampleRate * 60.0);
        selectedTrack = 0;
        selectedClip = -1;
        sendChangeMessage();
    }
}

void Session::changed()
{
    dirty = true;

    if (findClip (selectedClip) == nullptr)
        selectedClip = -1;

    selectedTrack = juce::jlimit (0, std::max (0, (int) tracks.size() - 1), selectedTrack);
    sendChangeMessage();
}

void Session::pushUndo()
{
    undoStack.push_back ({ tracks, sampleRate });

    if (undoStack.size() > (size_t) maxUndoSteps)
        undoStack.erase (undoStack.begin(), undoStack.begin() + (std::ptrdiff_t) (undoStack.size() - (size_t) maxUndoSteps));

    redoStack.clear();
}

void Session::restoreSnapshot (std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    if (from.empty())
        return;

    // Copied before the lock: the audio thread never writes the tracks.
    Snapshot current { tracks, sampleRate };

    const juce::ScopedLock sl (lock);
    to.push_back (std::move (current));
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

Session::Clip* Session::findClip (int clipId, int* trackIndex) noexcept
{
    return const_cast<Clip*> (static_cast<const Session*> (this)->findClip (clipId, trackIndex));
}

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

            if (source == nullptr || std::find (result.begin(), result.end(), source) != result.end())
                continue;

            // Paths compare exactly: on Linux two paths differing in case are two files.
            const bool byDoc = docId.isNotEmpty() && source->docId == docId;
            const bool byFile = filePath.isNotEmpty() && source->file == filePath;

            if (byDoc || byFile)
                result.push_back (source);
        }
    }

    return result;
}
