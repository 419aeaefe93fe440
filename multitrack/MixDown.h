#pragma once

#include "multitrack/Session.h"

#include <functional>

/** What the mix-down job and its completion share: the session range to mix
    (session samples), the session's rate and the mix's name, the plan it
    mixes, and the store the job made (null until it succeeded). */
struct MixJob
{
    juce::int64 start = 0;
    juce::int64 end = 0;
    double rate = 44100.0;
    juce::String name;
    SampleStorePtr result;

    /** The session as it was when the job started; render takes it when
        null. Held here so that it goes with the job, not on the job's thread. */
    SessionPlanPtr plan;
};

namespace MixDown
{
/** Samples rendered and written at a time. */
constexpr int chunkSize = 65536;

/** The mix's name for a session file: its name without folder and extension
    followed by " mix", or "Session mix" for a session with no file. */
juce::String mixName (const juce::String& sessionFile);

/** Renders [job.start, job.end) of the session's plan (job.plan, or the
    session's current one) through a mix engine of its own into a new stereo
    store in job.result. Edits made meanwhile do not reach the mix, and
    playback never waits for it.

    The caller switches the inserts to offline processing before and back
    afterwards, on the message thread (plug-ins want both there). progress
    (may be empty) gets the fraction done after each chunk and cancels by
    answering false. True exactly when the store was made; a cancel or a
    failed write leaves no store file behind. Any thread. */
bool render (Session& session, MixJob& job, const std::function<bool (float)>& progress);
} // namespace MixDown
