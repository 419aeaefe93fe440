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

    /** The session as it was when the job started, with inserts of the
        job's own (see MixDown::withOwnInserts); render takes the session's
        plan when null. Held here so that it, and the job's plug-in
        instances, go with the job on the message thread, not on the job's
        thread. */
    SessionPlanPtr plan;
};

namespace MixDown
{
/** Samples rendered and written at a time. */
constexpr int chunkSize = 65536;

/** The mix's name for a session file: its name without folder and extension
    followed by " mix", or "Session mix" for a session with no file. */
juce::String mixName (const juce::String& sessionFile);

/** A copy of plan whose inserts are instances of their own, made by
    factory, each with the state of the track's instance it stands for and
    its bypass, prepared as the session prepares its inserts and switched to
    offline processing, so that a mix renders through no instance that
    playback or a plug-in window can reach. Null, with error saying which
    plug-in could not be made (and the failure logged), when one could not.
    Message thread: the
    plug-in formats want instances made, prepared and copied there. */
SessionPlanPtr withOwnInserts (Session& session, const SessionPlan& plan, const Session::PluginFactory& factory,
                               juce::String& error);

/** Renders [job.start, job.end) of the session's plan (job.plan, or the
    session's current one) through a mix engine of its own into a new stereo
    store in job.result. Edits made meanwhile do not reach the mix, and
    playback never waits for it.

    The plan's inserts are to be the job's own (withOwnInserts), already
    switched to offline processing on the message thread. progress
    (may be empty) gets the fraction done after each chunk and cancels by
    answering false. True exactly when the store was made; a cancel or a
    failed write leaves no store file behind. Any thread. */
bool render (Session& session, MixJob& job, const std::function<bool (float)>& progress);
} // namespace MixDown
