#pragma once

#include "multitrack/Session.h"
#include "multitrack/SessionJson.h"

#include <functional>

/** Reads and writes sessions: the session file (JSON beside an audio
    folder) and the crash-recovery state. Everything here runs on the
    message thread and changes a session only through its own methods,
    except read, which a job runs on its own thread.
*/
class SessionFile
{
public:
    /** A session file read, its audio imported, not yet in a session. */
    struct Read
    {
        juce::File file;
        double sampleRate = 44100.0;
        float masterVolumeDb = 0.0f;
        juce::var tracksValue;                 // the file's "tracks", for the inserts
        std::vector<Session::Track> tracks;    // clips without ids, no inserts
        juce::StringArray missing, damaged;    // sources whose audio did not come in, or came in damaged
        TrackReadProblems problems;            // what reading the tracks left out; install adds the inserts
    };

    /** The part of load that may run on any thread: reads and checks the
        file and imports its sources, reporting the fraction done to
        progress (which may be empty; an answer of false stops it with
        "Cancelled"). False with the reason in message; touches no session. */
    static bool read (const juce::File& sessionFile, juce::AudioFormatManager& formats, Read& result,
                      juce::String& message, const std::function<bool (float)>& progress);

    /** The part of load on the message thread: gives the clips their ids,
        makes the inserts, replaces the session with what was read and gives
        in message what was left out, as load does. */
    static void install (Session& session, Read read, juce::String& message,
                         const juce::KnownPluginList& knownPlugins, const Session::PluginFactory& factory);

    /** Writes the audio that has no file of its own (or was edited) into the
        "<name> Audio" folder beside the file, then the session as JSON
        through a synced temporary file renamed over the target. False with
        the reason in error; the old file is then unchanged. */
    static bool save (Session& session, const juce::File& sessionFile, juce::String& error);

    /** Replaces the session with a saved one: imports every source again at
        its rate and makes the inserts that knownPlugins lists through the
        factory (read, then install, here). False with the reason in message,
        the session unchanged; on success message lists what was left out
        (if anything). */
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
