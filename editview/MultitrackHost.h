#pragma once

#include <juce_core/juce_core.h>

/** What the Edit View commands ask of the Multitrack View: a new session
    and the clip commands, with the fine step of its view. Message thread only. */
class MultitrackHost
{
public:
    virtual ~MultitrackHost() = default;

    virtual void newSession() = 0;
    virtual void performClipCommand (int commandId, juce::int64 fineStep) = 0;
};
