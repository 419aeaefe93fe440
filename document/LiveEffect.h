#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** An effect that filters the blocks going to the audio device while it is
    previewed (the Graphic Equalizer's preview): playback's PreviewSource runs
    it, the effects below playback implement it.
*/
class LiveEffect
{
public:
    virtual ~LiveEffect() = default;

    /** Resets the effect for a device rate. Called with the preview lock
        held, on the message thread (from setLive and prepareToPlay). */
    virtual void prepare (double sampleRate) = 0;

    /** Filters [startSample, startSample + numSamples) of every channel in
        place. Audio thread, with the preview lock held, once per device block
        over the whole block; it must keep the audio-thread contract. */
    virtual void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) = 0;
};
