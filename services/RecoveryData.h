#pragma once

#include <juce_core/juce_core.h>

/** The files that let unsaved work survive a crash, and how their content
    is read: running.lock marks a run that has not ended, recovery.json holds
    the last snapshot of unsaved work ("docs", "activeDoc", "session",
    "saved"), both in the data folder. */

/** running.lock in the data folder. */
juce::File recoveryLockFile();

/** The lock file whose exclusive lock the instance holds that keeps the
    recovery files; a second editor on the same data folder finds it taken. */
juce::File recoveryOwnerLockFile();

/** recovery.json in the data folder. */
juce::File recoveryFile();

/** recovery.damaged.json in the data folder: where unreadable recovery data is kept. */
juce::File damagedRecoveryFile();

/** The deepest nesting a recovery file may have; deeper text counts as damaged. */
constexpr int maxRecoveryNesting = 64;

/** The document states of a parsed recovery file: the "docs" array, else the
    single "doc", else none. */
juce::Array<juce::var> readRecoveryDocs (const juce::var& parsed);

/** A document state this program can try to restore: an object with a
    "segments" array. */
bool isReadableDocumentState (const juce::var& state);

/** Whether a parsed recovery file is worth offering: a JSON object holding
    a readable document state or a "session" object. */
bool isReadableRecoveryData (const juce::var& parsed);

/** The file name of a state's "file" (after the last slash or backslash);
    empty for work never saved. */
juce::String stateFileName (const juce::var& state);

/** The lines of what can come back, each "  - <name> (Edit View)\n" or
    "  - <name> (Multitrack)\n". */
juce::String recoveryOfferList (const juce::var& parsed);

/** The whole message of the offer: the list and when it was autosaved. */
juce::String recoveryOfferMessage (const juce::var& parsed);

/** The time as the recovery files store it: ISO 8601 with separators and
    milliseconds, then the offset from UTC. */
juce::String recoveryTimeText (juce::Time time);
