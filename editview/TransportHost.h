#pragma once

#include <juce_core/juce_core.h>

/** Playback of the current view, as the transport keys and the commands
    drive it; stopping it is the editor shell's (which also ends a
    recording). Message thread only. */
class TransportHost
{
public:
    virtual ~TransportHost() = default;

    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;

    /** The play head while playing or paused, else -1. */
    virtual juce::int64 getPlayPosition() const = 0;

    virtual void play() = 0;
    virtual void playLooped() = 0;
    virtual void playToEnd() = 0;
    virtual void playRange (juce::int64 start, juce::int64 end, bool loop) = 0;
    virtual void togglePause() = 0;
    virtual void skipSeconds (double seconds) = 0;

    /** The cursor a later Stop puts back. */
    virtual void setReturnPosition (juce::int64 position) = 0;
};
