/*
 * Takes the session into a recovery snapshot and brings it back, with the sample stores its clips
 * use gathered in a list beside the state. A session with no unsaved changes or no clip adds
 * nothing to either.
 */
#include "app/SessionRecovery.h"

#include "multitrack/SessionFile.h"

void addSessionStores (const Session& session, std::vector<SampleStorePtr>& stores)
{
    // Compares with what the caller already put in the list too: three clips cut from one source
    // add one store, or none if it was there before.
    for (const auto& track : session.getTracks())
        for (const auto& clip : track.clips)
            if (clip.source != nullptr && clip.source->store != nullptr
                && std::find (stores.begin(), stores.end(), clip.source->store) == stores.end())
                stores.push_back (clip.source->store);
}

juce::var sessionSnapshot (const Session& session, std::vector<SampleStorePtr>& stores)
{
    // A session of empty tracks has nothing worth bringing back.
    if (! session.isDirty() || session.isEmpty())
        return {};

    addSessionStores (session, stores);
    return SessionFile::writeRecoveryState (session);
}

juce::String restoreSessionSnapshot (Session& session, const juce::var& parsed,
                                     const juce::KnownPluginList& knownPlugins,
                                     const Session::PluginFactory& factory, bool& restored)
{
    restored = false;
    // Data without a session gives no text, just as a smooth restore does, so callers must read
    // restored to tell them apart.
    if (! parsed.isObject() || ! parsed.hasProperty ("session"))
        return {};

    juce::String problems;
    if (! SessionFile::restoreRecovery (session, parsed["session"], knownPlugins, factory, problems))
        return "The multitrack session could not be recovered.\n";

    restored = true;
    return problems.isEmpty() ? juce::String() : problems + "\n";
}
