#pragma once

#include "document/LiveEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The last source before the audio device: it passes the transport's
    audio through, and while a live plug-in (a plug-in effect's preview) or
    a live effect (the Graphic Equalizer's preview) is set runs every block
    through them on the audio thread, the plug-in first.

    It keeps the playback layer's audio-thread contract: the callback never
    allocates, never waits on a lock (it only tries the preview lock; a busy
    lock lets that one block through untouched) and never deletes anything.
    The source owns neither the plug-in nor the live effect: their owner
    stops the transport, clears them with setProcessor (nullptr) or
    setLive (nullptr) and only then deletes them.

    The wrapped source is not owned and must outlive this one.
*/
class PreviewSource : public juce::AudioSource
{
public:
    /** A live effect: filters the blocks that go to the device. */
    using Live = LiveEffect;

    explicit PreviewSource (juce::AudioSource& sourceToWrap);
    ~PreviewSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double newSampleRate) override;

    /** Passes on to the wrapped source only; the live effect stays as it is. */
    void releaseResources() override;

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Makes an effect (or nothing) the live one, preparing it at the current
        device rate. Message thread. */
    void setLive (Live* newLive);

    /** Makes a plug-in (or nothing) the live one. The one it replaces is
        released; a new one is prepared at the device rate for blocks of up
        to getBlockSize() samples (longer device blocks reach it in pieces).
        One with more channels a side than an insert of the mix engine may
        have (SessionEngine::fitsScratch) is not run: the audio passes.
        Message thread: a plug-in is prepared and released there only. */
    void setProcessor (juce::AudioProcessor* newProcessor);
    juce::AudioProcessor* getProcessor() const;

    /** The largest block the plug-in is prepared for: the device's, at least 512. */
    int getBlockSize() const;

    /** The live effect now set, or nullptr (message thread). */
    Live* getLive() const;

    /** The device rate of the last prepareToPlay; 44100 before the first. */
    double getSampleRate() const;

    /** The lock the audio thread tries once per block; tests hold it to see a busy lock. */
    const juce::CriticalSection& getLock() const noexcept     { return lock; }

private:
    juce::AudioSource& input;
    juce::CriticalSection lock;
    void prepareProcessor();

    juce::AudioProcessor* processor = nullptr;
    Live* live = nullptr;
    juce::AudioBuffer<float> work;
    juce::MidiBuffer midi;
    double sampleRate = 44100.0;
    int blockSize = 512;

    JUCE_DECLARE_NON_COPYABLE (PreviewSource)
};
