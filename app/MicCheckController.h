#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class RecordingController;
class Session;

/** The Mic Check: its command, and its window, opened after the microphone
    permission and with the device's inputs, closed on a later turn of the
    message loop. The main component owns one; its window (and the window's
    capture) goes with it, before the audio device. Message thread only.
*/
class MicCheckController
{
public:
    MicCheckController (EditorServices& services, RecordingController& recording,
                        const Session& session);
    ~MicCheckController();

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, MicCheckController* target);

    /** Brings an open Mic Check to the front; while recording only says to
        stop first; otherwise asks for the microphone and continues in showWindow. */
    void open();

    /** Opens the Mic Check window once the microphone permission is answered
        and an input is open; logs and shows why not otherwise. */
    void showWindow (bool granted);

    /** Hides the Mic Check window and deletes it (and its capture) on a later
        turn of the message loop. */
    void close();

    /** The open Mic Check window, or null. */
    juce::DocumentWindow* getWindow() const noexcept             { return window.get(); }

private:
    EditorServices& services;
    RecordingController& recording;
    const Session& session;

    /** The Mic Check window, and one that is closing until its deletion runs. */
    std::unique_ptr<juce::DocumentWindow> window, closingWindow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MicCheckController)
    JUCE_DECLARE_NON_COPYABLE (MicCheckController)
};
