/*
 * Each device block is first made by the wrapped source and then filtered in place by the live
 * effect, if one is set and the lock is free. The lock guards the effect pointer and the device
 * rate together, so a newly set effect is prepared at the stored rate before the audio thread can
 * run it.
 */
#include "document/PreviewSource.h"

PreviewSource::PreviewSource (juce::AudioSource& sourceToWrap) : input (sourceToWrap) {}

PreviewSource::~PreviewSource() = default;

void PreviewSource::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    input.prepareToPlay (samplesPerBlockExpected, newSampleRate);

    const juce::ScopedLock hold (lock);
    sampleRate = newSampleRate;

    if (live != nullptr)
        live->prepare (sampleRate);
}

void PreviewSource::releaseResources()
{
    input.releaseResources();
}

void PreviewSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    input.getNextAudioBlock (info);

    // The message thread holds the lock only to swap the effect: a block
    // that meets it busy goes out as the input made it.
    const juce::ScopedTryLock attempt (lock);

    if (! attempt.isLocked() || live == nullptr || info.buffer == nullptr || info.numSamples <= 0)
        return;

    live->process (*info.buffer, info.startSample, info.numSamples);
}

void PreviewSource::setLive (Live* newLive)
{
    // Once this lock is held no process call is under way, so the old effect is out of use on
    // return.
    const juce::ScopedLock hold (lock);
    live = newLive;

    if (live != nullptr)
        live->prepare (sampleRate);
}

PreviewSource::Live* PreviewSource::getLive() const
{
    const juce::ScopedLock hold (lock);
    return live;
}

double PreviewSource::getSampleRate() const
{
    const juce::ScopedLock hold (lock);
    return sampleRate;
}
