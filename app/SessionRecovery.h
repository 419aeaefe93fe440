#pragma once

#include "document/SampleStore.h"
#include "multitrack/Session.h"

#include <vector>

/** The multitrack session's share of crash recovery: what a snapshot holds
    of it under "session", and how that comes back. Message thread. */

/** Adds the store of every clip of the session to stores, each once. */
void addSessionStores (const Session& session, std::vector<SampleStorePtr>& stores);

/** The "session" member of a snapshot: the session's recovery state when it
    has unsaved changes and at least one clip, else void (left out). The
    stores the state names are added to stores. */
juce::var sessionSnapshot (const Session& session, std::vector<SampleStorePtr>& stores);

/** Brings back the "session" member of parsed recovery data, if it has one,
    making its inserts through factory from knownPlugins. Gives the problem
    lines, each ending in a line feed: the session's own ones, or "The
    multitrack session could not be recovered." when it could not be
    restored (the session is then unchanged). restored tells whether the
    session came back. */
juce::String restoreSessionSnapshot (Session& session, const juce::var& parsed,
                                     const juce::KnownPluginList& knownPlugins,
                                     const Session::PluginFactory& factory, bool& restored);
