#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The last source before the audio device: it passes the transport's
    audio through, and while a live effect is set (the Graphic Equalizer's
    preview) runs every block through it on the audio thread.

    It keeps BufferPlayer's audio-thread contract: the callback never
    allocates, never waits on a lock (it only tries the preview lock; a busy
    lock lets that one block through untouched) and never deletes anything.
    The source does not own the live effect: its owner stops the transport,
    clears it with setLive (nullptr) and only then deletes it.

    The wrapped source is not owned and must outlive this one.
*/
class PreviewSource : public juce::AudioSource
{
public:
    /** A live effect: filters the blocks that go to the device. */
    class Live
    {
    public:
        virtual ~Live() = default;

        /** Resets the effect for a device rate. Called with the preview lock
            held, on the message thread (from setLive and prepareToPlay). */
        virtual void prepare (double sampleRate) = 0;

        /** Filters [startSample, startSample + numSamples) of every channel
            in place. Audio thread, with the preview lock held, once per device
            block over the whole block; it must keep the audio-thread contract. */
        virtual void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) = 0;
    };

    explicit PreviewSource (juce::AudioSource& sourceToWrap);
    ~PreviewSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double newSampleRate) override;

    /** Passes on to the wrapped source only; the live effect stays as it is. */
    void releaseResources() override;

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Makes an effect (or nothing) the live one, preparing it at the current
        device rate. Message thread. */
    void setLive (Live* newLive);

    /** The live effect now set, or nullptr (message thread). */
    Live* getLive() const;

    /** The device rate of the last prepareToPlay; 44100 before the first. */
    double getSampleRate() const;

    /** The lock the audio thread tries once per block; tests hold it to see a busy lock. */
    const juce::CriticalSection& getLock() const noexcept     { return lock; }

private:
    juce::AudioSource& input;
    juce::CriticalSection lock;
    Live* live = nullptr;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE (PreviewSource)
};
