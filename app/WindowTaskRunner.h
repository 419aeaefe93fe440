#pragma once

#include "editor/TaskRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The task runner of the main window. With a window wanted and not
    headless, the job runs on a BackgroundTask whose progress callback
    stores the clamped fraction and the stage shown above the bar and
    answers false once Cancel was pressed; the call returns at once.
    Otherwise the job runs here, on the message thread under the wait cursor
    (none when headless), with a progress callback that always answers true,
    and the completion follows with (result, false) before the call returns.
    Either way the job runs with denormal flushing on and the previous
    floating-point mode restored. Message thread only.
*/
class WindowTaskRunner : public TaskRunner
{
public:
    /** The progress windows are centred on the owner (on the screen without one). */
    WindowTaskRunner (juce::Component* owner, bool headless) noexcept;

    void runStaged (const juce::String& title, bool showProgressWindow,
                    std::function<bool (const StagedProgress&)> job, Completion completion) override;

    /** For tests of a headless run: while set, a job that ran at once hands
        its completion here instead of calling it, so that a test can make
        another file current before the job's end arrives, as a second start
        or a click in the file list may while a progress window shows. */
    std::function<void (std::function<void()> completion)> holdCompletion;

private:
    juce::Component* owner;
    bool headless;
};
