#pragma once

#include <juce_core/juce_core.h>

class SelfTestTarget;

/** The pair of command-line runs that prove, without a window, that an edit
    survives a crash: "--crashtest" edits a file, writes the recovery
    snapshot and ends the process abruptly; "--recovertest" restores the
    snapshot in a fresh process and checks that the edit came back. Both run
    on a headless main component, which neither offers recovery nor deletes
    the recovery files. */

/** Opens the file, deletes 1 s to 3 s, adds a cue at 1 s, writes the
    snapshot, prints "CRASHTEST len=%lld sample=%.9g recovery=%d" and ends
    the process with exit code 3 at once. Returns 1 (after printing "open
    failed") only when the file does not open. */
int runCrashTest (const SelfTestTarget& mainComponent, const juce::File& audioFile);

/** Restores the snapshot and checks the lock and recovery files, the
    problems, the length, one sample, the unsaved mark and the cue; prints
    one check line each and the closing line; returns the failure count. */
int runRecoveryTest (const SelfTestTarget& mainComponent, juce::int64 expectedLength, float expectedSample);

/** The text these runs print and fail with when WAVELOT_TEMP_DIR is not set:
    they must never touch a user's own recovery files and temp folder. */
juce::String scratchFolderNeededText (const juce::String& switchText);
