/*
 * Names the recovery files and turns parsed recovery JSON into the message that offers the work
 * back. Everything that needs the documents goes through readRecoveryDocs, so the array form and
 * the single form are told apart in one place. Values are checked for their type before use,
 * because the file's content may be damaged or incomplete.
 */
#include "services/RecoveryData.h"

#include "services/AppFolders.h"

juce::File recoveryLockFile()
{
    return dataFolder().getChildFile ("running.lock");
}

juce::File recoveryOwnerLockFile()
{
    return dataFolder().getChildFile ("recovery.owner.lock");
}

juce::File recoveryFile()
{
    return dataFolder().getChildFile ("recovery.json");
}

juce::File damagedRecoveryFile()
{
    return dataFolder().getChildFile ("recovery.damaged.json");
}

juce::Array<juce::var> readRecoveryDocs (const juce::var& parsed)
{
    if (! parsed.isObject())
        return {};

    // An array wins even when it is empty; "doc" is looked at only when "docs" is missing or is
    // not an array.
    if (const auto* docs = parsed["docs"].getArray())
        return *docs;

    if (parsed.hasProperty ("doc"))
        return { parsed["doc"] };

    return {};
}

bool isReadableDocumentState (const juce::var& state)
{
    return state.isObject() && state["segments"].isArray();
}

bool isReadableRecoveryData (const juce::var& parsed)
{
    if (! parsed.isObject())
        return false;

    // One readable document is enough, so a damaged one does not hide the others.
    for (const auto& state : readRecoveryDocs (parsed))
        if (isReadableDocumentState (state))
            return true;

    return parsed["session"].isObject();
}

juce::String stateFileName (const juce::var& state)
{
    const auto path = state.isObject() ? state["file"].toString() : juce::String();
    // Both separators count, whichever comes last. For "a/b.wav" the index is 1 and the name
    // starts at 2; with no separator it is -1, so the whole text is the name.
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (slash + 1);
}

juce::String recoveryOfferList (const juce::var& parsed)
{
    juce::String list;

    // A document without a file goes by the name the editor shows for it (a
    // mix-down's "Session mix", a clip's take name); only one without that
    // either, a new recording, is "an unsaved recording".
    for (const auto& state : readRecoveryDocs (parsed))
    {
        // The fallbacks run in order: file name, then the trimmed untitled name, then the fixed
        // wording.
        auto name = stateFileName (state);
        if (name.isEmpty() && state.isObject())
            name = state["untitledName"].toString().trim();
        list << "  - " << (name.isNotEmpty() ? name : juce::String ("an unsaved recording")) << " (Edit View)\n";
    }

    if (parsed.isObject() && parsed.hasProperty ("session"))
    {
        const auto name = stateFileName (parsed["session"]);
        list << "  - " << (name.isNotEmpty() ? name : juce::String ("an unsaved multitrack session")) << " (Multitrack)\n";
    }

    return list;
}

juce::String recoveryOfferMessage (const juce::var& parsed)
{
    const auto saved = juce::Time::fromISO8601 (parsed["saved"].toString());
    // The flags show date and time without seconds, on a 12-hour clock.
    return "Wavelot didn't close properly last time. This unsaved work can be recovered:\n\n"
           + recoveryOfferList (parsed) + "\nAutosaved " + saved.toString (true, true, false, false);
}

juce::String recoveryTimeText (juce::Time time)
{
    // Keep this format readable by Time::fromISO8601, which recoveryOfferMessage uses on the
    // "saved" value.
    return time.toISO8601 (true);
}
