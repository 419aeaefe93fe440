/*
 * Wraps a fraction-only job as a staged one; the empty stage text leaves the stage shown as it
 * was.
 */
#include "editor/TaskRunner.h"

void TaskRunner::run (const juce::String& title, bool showProgressWindow,
                      std::function<bool (const ProgressFunction&)> job, Completion completion)
{
    runStaged (title, showProgressWindow,
               [job = std::move (job)] (const StagedProgress& progress)
               {
                   // A missing job counts as failed.
                   return job != nullptr && job ([&progress] (float fraction) { return progress (fraction, {}); });
               },
               std::move (completion));
}
