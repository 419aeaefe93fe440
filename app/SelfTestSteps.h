#pragma once

#include "document/AudioDocument.h"

class SelfTestTarget;

/** The steps the self-test checks take the way a user would. */
namespace SelfTestSteps
{
/** Runs a command through the main component's command manager, at once,
    as a menu or a key would. */
void runCommand (const SelfTestTarget& mc, int commandId);

/** Cursor and an empty selection at position. */
void placeCursor (AudioDocument& document, juce::int64 position);

/** Closes the file on screen with its modified flag cleared, so without the
    save question: the Close command in the Edit View; in the Multitrack View,
    where Close starts a new session, the main component's own close. */
void closeWithoutSaving (const SelfTestTarget& mc);
} // namespace SelfTestSteps
