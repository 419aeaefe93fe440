#pragma once

#include "editor/CommandRegistry.h"
#include "editor/EditApplier.h"
#include "editor/EditorShell.h"
#include "editor/StatusLine.h"
#include "editor/TaskRunner.h"
#include "editor/ViewTargets.h"
#include "playback/PlaybackController.h"
#include "ui/AlertQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What every feature is given to work with, built once by the main
    component: the views (each one's edit target and viewport, and the one
    that shows), the player and transport, the status line and warnings, the
    runner of long jobs, the road of edits to the open documents, what the
    features ask of the main window (the shell), the command registry, the
    window the features place their own windows by (whose message boxes come
    one at a time), and whether this is a command-line test run (no window,
    no box, jobs at once). Everything here outlives the features.
    Message thread only.
*/
struct EditorServices
{
    ViewTargets& views;
    PlaybackController& playback;
    StatusLine& status;
    TaskRunner& tasks;
    EditApplier& edits;
    EditorShell& shell;
    CommandRegistry& commands;
    juce::Component& window;
    AlertQueue& alerts;
    bool headless = false;
};
