#pragma once

#include "multitrack/Session.h"

/** Reads and writes sessions: the session file (JSON beside an audio
    folder) and the crash-recovery state. Everything here runs on the
    message thread and changes a session only through its own methods.
*/
class SessionFile
{
public:
    /** Writes the audio that has no file of its own (or was edited) into the
        "<name> Audio" folder beside the file, then the session as JSON
        through a synced temporary file renamed over the target. False with
        the reason in error; the old file is then unchanged. */
    static bool save (Session& session, const juce::File& sessionFile, juce::String& error);

    /** Replaces the session with a saved one: imports every source again at
        its rate and makes the inserts that knownPlugins lists through the
        factory. False with the reason in message, the session unchanged; on
        success message lists what was left out (if anything). */
    static bool load (Session& session, const juce::File& sessionFile, juce::AudioFormatManager& formats,
                      juce::String& message, const juce::KnownPluginList& knownPlugins,
                      const Session::PluginFactory& factory);

    /** The session as a value for crash recovery: sources by sample store,
        plus file, view and cursor. Writes nothing, changes nothing. */
    static juce::var writeRecoveryState (const Session& session);

    /** Rebuilds the session from writeRecoveryState's value. False with the
        reason in problems, the session unchanged; on success problems lists
        what was left out (if anything). */
    static bool restoreRecovery (Session& session, const juce::var& state, const juce::KnownPluginList& knownPlugins,
                                 const Session::PluginFactory& factory, juce::String& problems);

private:
    SessionFile() = delete;
};
