#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** One long job on a thread of its own behind a modal progress window with
    a Cancel button.

    The job is never killed: Cancel only asks it to stop (shouldCancel()
    turns true) and the window stays up, its Cancel button dimmed, until the
    job has returned. Then the task deletes itself and the completion runs on
    the message thread with (ok, cancelled); a cancelled job is reported as
    (false, true) whatever it returned.

    A process-wide register of running tasks lets a quit or a window close
    wait until every job has returned (whenIdle), and lets the shutdown ask
    the jobs to stop and wait for them (cancelAllAndWait).
*/
class BackgroundTask : private juce::Thread,
                       private juce::Timer
{
public:
    /** Runs on the task's thread; returns whether the work succeeded. */
    using Work = std::function<bool (BackgroundTask&)>;

    /** Runs on the message thread once the work has returned; may be empty. */
    using Done = std::function<void (bool ok, bool cancelled)>;

    ~BackgroundTask() override;

    //==========================================================================
    // Called by the work, on the task's thread.

    /** Sets the fraction the progress bar shows, clamped to [0, 1]. */
    void setProgress (double fraction) noexcept;

    /** Sets the text shown above the progress bar. */
    void setStatusMessage (const juce::String& text);

    /** True once the user pressed Cancel (or the program is shutting down). */
    bool shouldCancel() const noexcept                  { return threadShouldExit(); }

    //==========================================================================
    // The register of running tasks; message thread only.

    /** The number of tasks whose completion has not run yet. */
    static int getNumRunning() noexcept;

    /** Runs fn once no task is running: at once when none is, else right
        after the completion of the last one (a completion that starts the
        next job keeps the wait going). */
    static void whenIdle (std::function<void()> fn);

    /** Asks every running task to stop and waits, without a time limit, for
        each job to return; their completions are dropped. For shutdown, when
        whoever the completions would call is going away. */
    static void cancelAllAndWait();

    //==========================================================================
    // For tests: the window of the task launched last, while it runs.
    static juce::Component* getNewestWindow() noexcept;

    /** Presses the Cancel button of every running task's window. */
    static void pressCancelOnAll();

private:
    friend void launchBackgroundTask (const juce::String&, Work, Done, juce::Component*);

    class Window;

    BackgroundTask (const juce::String& title, Work work, Done done, juce::Component* owner);

    void launch();
    void run() override;
    void timerCallback() override;
    void cancelPressed();
    void threadComplete (bool cancelled);

    std::unique_ptr<Window> window;
    Work work;
    Done done;
    std::atomic<bool> result { false };
    std::atomic<double> progress { 0.0 };
    juce::CriticalSection messageLock;
    juce::String message;
    bool messageChanged = false;
    bool cancelRequested = false;

    JUCE_DECLARE_NON_COPYABLE (BackgroundTask)
};

/** Starts a task: its thread at normal priority, a 100 ms timer that copies
    progress and message into the window and notices the end of the job, and
    the progress window, shown modally and centred on the owner (on the
    screen without one). Returns at once; the task deletes itself after its
    completion has been handed over, so the caller must not keep it. */
void launchBackgroundTask (const juce::String& title,
                           BackgroundTask::Work work,
                           BackgroundTask::Done done,
                           juce::Component* owner);
