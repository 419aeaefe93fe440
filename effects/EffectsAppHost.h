#pragma once

#include "effects/EffectTypes.h"
#include "ui/AlertQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PreviewSource;

/** What the effects need of the main component beyond the Edit View's hosts
    (document, view, transport): its job runner, its message boxes and their
    queue, the parent of its dialogs and the playback chain's preview source. Message
    thread only. */
class EffectsAppHost
{
public:
    virtual ~EffectsAppHost() = default;

    /** A job reporting through a progress callback; true when it succeeded. */
    using Job = std::function<bool (const EffectProgress&)>;

    /** The completion of a job: (ok, cancelled), on the message thread. */
    using Completion = std::function<void (bool ok, bool cancelled)>;

    /** Runs a job behind a progress window with Cancel when one is wanted
        and the run is not headless (returns at once), else at once on the
        message thread with a progress callback that never cancels. */
    virtual void runTask (const juce::String& title, bool showProgressWindow, Job job, Completion completion) = 0;

    /** An asynchronous message box with one OK button (none in a headless run). */
    virtual void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) = 0;

    /** The window's box queue: a parameter dialog takes its turn there. */
    virtual AlertQueue& getAlerts() = 0;

    /** The component dialogs are centred on and associated with; nullptr in a
        headless run, which shows no dialogs. */
    virtual juce::Component* getDialogParent() = 0;

    /** The last source before the audio device, where a live preview plugs in. */
    virtual PreviewSource& getPreviewSource() = 0;
};
