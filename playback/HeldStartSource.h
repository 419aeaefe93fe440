#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A source that may play silence for a while after it is started, holding
    its position while it readies itself (a session player feeding its
    inserts their latency's worth of pre-roll), and says whether it still
    does: what is recorded in time with it starts with its first sound,
    not with the transport's start. */
class HeldStartSource : public juce::PositionableAudioSource
{
public:
    /** Any thread: true from a start until the audio thread has played the
        first block of what was started with its audio, not with held
        silence. Asked on the audio thread right after the source's block,
        it says whether that block sounded. */
    virtual bool isHoldingStart() const noexcept = 0;
};
