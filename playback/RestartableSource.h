#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A player the message thread restarts elsewhere (a new range, a seek, a
    skip) through requests its audio thread takes whole at the top of a
    block, its block being that take and then the render.

    The transport calls the two apart. Its resampler reads a few samples
    ahead of what it plays and pulls the player in pieces of its own, so a
    restart taken inside one of those pulls would be heard only after the
    samples read ahead from the old position. The transport therefore takes
    the requests once, at the top of each device block, lets go of what its
    resampler holds when they restart playback, and only then pulls the
    render, which takes no request: a restart is heard from the first
    sample of the device block that takes it.
*/
class RestartableSource
{
public:
    virtual ~RestartableSource() = default;

    /** Audio thread: takes what was asked since the last take; true when
        playback now goes on from elsewhere (a new range, a seek or a skip). */
    virtual bool takeRequests() noexcept = 0;

    /** Audio thread: the next block from where playback stands, taking no
        request (into info's part of its buffer). */
    virtual void renderBlock (const juce::AudioSourceChannelInfo& info) noexcept = 0;

protected:
    /** A whole block, as a player's getNextAudioBlock plays it when nothing
        takes its requests ahead of it. */
    void takeRequestsAndRender (const juce::AudioSourceChannelInfo& info) noexcept
    {
        takeRequests();
        renderBlock (info);
    }
};
