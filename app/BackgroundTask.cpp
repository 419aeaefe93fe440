/*
 * Runs a job on a worker thread while the message thread polls it. The worker leaves a progress
 * value, a message and a result in the task; a timer tick copies the first two into the modal
 * window and, once the thread has ended, hands over to threadComplete. That step unlists the task,
 * deletes it and then calls the completion. Two process-wide lists, the running tasks and the
 * callbacks waiting for them to finish, belong to the message thread and have no lock.
 */
#include "app/BackgroundTask.h"

#include <vector>

namespace
{
// A local static is built on first use, so the list exists however early a task is launched.
juce::Array<BackgroundTask*>& runningTasks()
{
    static juce::Array<BackgroundTask*> tasks;
    return tasks;
}

std::vector<std::function<void()>>& idleCallbacks()
{
    static std::vector<std::function<void()>> callbacks;
    return callbacks;
}

void runIdleCallbacksIfIdle()
{
    if (! runningTasks().isEmpty())
        return;

    // The list is emptied before the calls, because a callback may call whenIdle and add to it.
    // The clear is needed since a moved-from vector has no guaranteed content.
    auto callbacks = std::move (idleCallbacks());
    idleCallbacks().clear();

    for (auto& fn : callbacks)
        if (fn)
            fn();
}
} // namespace

//==============================================================================
/** The progress window. Its Cancel button (and Escape, and the window's own
    close request) only passes the request on; the window stays modal until
    the task deletes it, so nothing else can be touched while a cancelled job
    is still winding down. */
class BackgroundTask::Window : public juce::AlertWindow
{
public:
    Window (const juce::String& title, juce::Component* owner, std::function<void()> onCancelPressed)
        : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, owner),
          onCancel (std::move (onCancelPressed))
    {
        addProgressBarComponent (shownProgress);
        addButton ("Cancel", 1, juce::KeyPress (juce::KeyPress::escapeKey));
        // AlertWindow's own Escape handling would end the modal state. With it off, Escape reaches
        // the Cancel button as its shortcut.
        setEscapeKeyCancels (false);

        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == "Cancel")
                {
                    cancelButton = button;
                    // Replaces the handler addButton installed, which would close the window while
                    // the job is still running.
                    button->onClick = [this] { requestCancel(); };
                }
    }

    void userTriedToCloseWindow() override     { requestCancel(); }

    void requestCancel()
    {
        if (cancelButton != nullptr)
            cancelButton->setEnabled (false);

        if (onCancel)
            onCancel();
    }

    // The progress bar holds a reference to this plain double, so it is written on the message
    // thread, by the timer, and not by the job.
    double shownProgress = 0.0;

private:
    std::function<void()> onCancel;
    juce::TextButton* cancelButton = nullptr;
};

//==============================================================================
BackgroundTask::BackgroundTask (const juce::String& title, Work workToRun, Done doneToCall, juce::Component* owner)
    : juce::Thread ("Wavelot job"),
      work (std::move (workToRun)),
      done (std::move (doneToCall))
{
    window = std::make_unique<Window> (title, owner, [this] { cancelPressed(); });
}

BackgroundTask::~BackgroundTask()
{
    stopTimer();
    done = nullptr;
    work = nullptr;
    window.reset();
}

void BackgroundTask::launch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    runningTasks().add (this);
    startThread (juce::Thread::Priority::normal);
    startTimer (100);
    window->enterModalState (true);
}

void BackgroundTask::setProgress (double fraction) noexcept
{
    progress.store (juce::jlimit (0.0, 1.0, fraction));
}

void BackgroundTask::setStatusMessage (const juce::String& text)
{
    // The lock covers text and flag together. Of several messages set between two ticks, the last
    // one is shown.
    const juce::ScopedLock sl (messageLock);
    message = text;
    messageChanged = true;
}

void BackgroundTask::run()
{
    const bool ok = work != nullptr && work (*this);
    result.store (ok);
}

void BackgroundTask::cancelPressed()
{
    // A press after the work has returned true but before the next tick still counts: the
    // completion gets (false, true).
    cancelRequested = true;
    signalThreadShouldExit();
}

void BackgroundTask::timerCallback()
{
    window->shownProgress = progress.load();

    {
        const juce::ScopedLock sl (messageLock);
        if (messageChanged)
        {
            window->setMessage (message);
            messageChanged = false;
        }
    }

    if (! isThreadRunning())
    {
        stopTimer();
        threadComplete (cancelRequested);
    }
}

void BackgroundTask::threadComplete (bool cancelled)
{
    // Moved out first, because the delete destroys the member and the call comes after it.
    auto doneFn = std::move (done);
    done = nullptr;
    const bool ok = result.load() && ! cancelled;

    // Unlisted before the completion runs, so a job launched by that completion is the one that
    // keeps idle callbacks waiting.
    runningTasks().removeFirstMatchingValue (this);
    delete this;

    if (doneFn)
        doneFn (ok, cancelled);

    runIdleCallbacksIfIdle();
}

int BackgroundTask::getNumRunning() noexcept
{
    return runningTasks().size();
}

void BackgroundTask::whenIdle (std::function<void()> fn)
{
    idleCallbacks().push_back (std::move (fn));
    runIdleCallbacksIfIdle();
}

void BackgroundTask::cancelAllAndWait()
{
    // A copy, since the second loop removes entries from the register. Every task is signalled
    // before the first wait, so the jobs wind down side by side.
    auto tasks = runningTasks();

    for (auto* task : tasks)
        task->signalThreadShouldExit();

    for (auto* task : tasks)
    {
        task->waitForThreadToExit (-1);
        runningTasks().removeFirstMatchingValue (task);
        delete task;
    }

    idleCallbacks().clear();
}

juce::Component* BackgroundTask::getNewestWindow() noexcept
{
    auto& tasks = runningTasks();
    return tasks.isEmpty() ? nullptr : tasks.getLast()->window.get();
}

void BackgroundTask::pressCancelOnAll()
{
    for (auto* task : runningTasks())
        task->window->requestCancel();
}

//==============================================================================
void launchBackgroundTask (const juce::String& title, BackgroundTask::Work work,
                           BackgroundTask::Done done, juce::Component* owner)
{
    auto* task = new BackgroundTask (title, std::move (work), std::move (done), owner);
    task->launch();
}
