#pragma once

#include "multitrack/Session.h"

/** The Properties box of the Multitrack View: its title and text, naming
    the session file (or "(not saved)"), its rate, tracks, clips and length. */
void sessionPropertiesText (const Session& session, juce::String& title, juce::String& text);
