/*
 * Runs a job either on a background task with a progress window or directly on the calling thread,
 * and reports its end through the completion. Both routes use the same wrapped job, so the
 * denormal handling and the null check sit in one place.
 */
#include "app/WindowTaskRunner.h"

#include "app/BackgroundTask.h"

#include <juce_audio_basics/juce_audio_basics.h>

WindowTaskRunner::WindowTaskRunner (juce::Component* ownerToUse, bool isHeadless) noexcept
    : owner (ownerToUse), headless (isHeadless)
{
}

void WindowTaskRunner::runStaged (const juce::String& title, bool showProgressWindow,
                                  std::function<bool (const StagedProgress&)> job, Completion completion)
{
    // Long filter loops slow down badly on denormal values; flush them for
    // the job and give the caller's floating-point mode back afterwards.
    auto flushedJob = [job = std::move (job)] (const StagedProgress& progress)
    {
        // Set inside the lambda because the floating-point mode belongs to a thread, and the job
        // may run on another than the caller's.
        const juce::ScopedNoDenormals noDenormals;
        // A null job counts as failed.
        return job != nullptr && job (progress);
    };

    if (showProgressWindow && ! headless)
    {
        launchBackgroundTask (title,
                              [flushedJob] (BackgroundTask& task)
                              {
                                  const StagedProgress progress = [&task] (float fraction, const juce::String& stage)
                                  {
                                      if (stage.isNotEmpty())
                                          task.setStatusMessage (stage);
                                      task.setProgress (fraction);
                                      // A cancel reaches the job when it next reports progress.
                                      return ! task.shouldCancel();
                                  };
                                  return flushedJob (progress);
                              },
                              std::move (completion), owner);
        return;
    }

    if (! headless)
        juce::MouseCursor::showWaitCursor();

    const bool ok = flushedJob ([] (float, const juce::String&) { return true; });

    if (! headless)
        juce::MouseCursor::hideWaitCursor();

    // The closure owns the completion and a copy of ok, so it can be called after this method has
    // returned.
    if (completion && holdCompletion)
        holdCompletion ([completion = std::move (completion), ok] { completion (ok, false); });
    else if (completion)
        completion (ok, false);
}
