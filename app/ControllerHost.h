#pragma once

#include "document/EditTarget.h"
#include "editor/TaskRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What every feature controller needs of the main component that owns it:
    the view that shows, the menus and the title, the status line, the
    warning box, the edit road, the player, background jobs and the window
    to place its own windows by. The main component answers each; a test may
    answer them itself. Message thread only.
*/
class ControllerHost
{
public:
    virtual ~ControllerHost() = default;

    /** True in a command-line test run: no window, no message box, jobs run at once. */
    virtual bool isHeadless() const noexcept = 0;

    virtual EditorView getCurrentView() const noexcept = 0;

    /** Shows the view (stopping the transport and closing an open plug-in effect first). */
    virtual void setView (EditorView view) = 0;

    /** The main window's title for the current file and its changes. */
    virtual void updateTitle() = 0;

    virtual bool isRecording() const noexcept = 0;

    /** Shows a text on the status line. */
    virtual void setStatus (const juce::String& text) = 0;

    /** A warning box (none in a test run); the last one's title and text are kept for tests. */
    virtual void showWarning (const juce::String& title, const juce::String& text) = 0;

    virtual void stopTransport() = 0;

    /** The one way a finished result changes the live document (see MainComponent::applyEdit). */
    virtual void applyEdit (const std::function<void()>& edit) = 0;

    /** Puts the player of the view that shows on the transport again (after a change of file or view). */
    virtual void attachPlayer() = 0;

    /** Runs a job: behind a progress window when asked and not headless, else at once (see MainComponent::runTask). */
    virtual void runTask (const juce::String& title, bool showProgressWindow,
                          std::function<bool (const ProgressFunction&)> job,
                          std::function<void (bool ok, bool cancelled)> completion) = 0;

    /** The main window's content: what the controllers' windows are placed by and their jobs belong to. */
    virtual juce::Component& getWindowContent() noexcept = 0;
};
