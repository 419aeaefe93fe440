#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A progress callback: takes the fraction done (0 to 1) and answers whether
    the job may go on. A job calls it often, at least every 200 ms, and
    returns soon after it answered false. */
using ProgressFunction = std::function<bool (float fraction)>;

/** Runs the editor's long jobs: behind a progress window with a Cancel
    button, or at once on the calling thread (a test run, or a job that asks
    for no window). A job reports through a progress callback and answers
    whether it succeeded; the completion gets (ok, cancelled) on the message
    thread. Message thread only.
*/
class TaskRunner
{
public:
    /** The progress of a job that goes through named stages: the fraction
        done and the stage it is in (empty: the stage shown stays), answering
        whether the job may go on. */
    using StagedProgress = std::function<bool (float fraction, const juce::String& stage)>;
    using Completion = std::function<void (bool ok, bool cancelled)>;

    virtual ~TaskRunner() = default;

    /** Runs a job whose progress names its stages: behind a progress window
        showing the stage when showProgressWindow is set and the run has a
        window (returns at once), otherwise at once here (the completion has
        run when this returns). A cancelled job completes as (false, true). */
    virtual void runStaged (const juce::String& title, bool showProgressWindow,
                            std::function<bool (const StagedProgress&)> job, Completion completion) = 0;

    /** The same for a job that reports the fraction only. */
    void run (const juce::String& title, bool showProgressWindow,
              std::function<bool (const ProgressFunction&)> job, Completion completion);
};
