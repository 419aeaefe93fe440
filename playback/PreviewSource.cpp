#include "playback/PreviewSource.h"

#include "playback/SessionEngine.h"

namespace
{
constexpr int minimumBlockSize = 512;
}

PreviewSource::PreviewSource (juce::AudioSource& sourceToWrap) : input (sourceToWrap)
{
    work.setSize (2, blockSize);
    midi.ensureSize ((size_t) SessionEngine::midiBytes);
}

PreviewSource::~PreviewSource() = default;

void PreviewSource::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    input.prepareToPlay (samplesPerBlockExpected, newSampleRate);

    const juce::ScopedLock hold (lock);
    sampleRate = newSampleRate;
    blockSize = juce::jmax (samplesPerBlockExpected, minimumBlockSize);

    if (live != nullptr)
        live->prepare (sampleRate);

    if (processor != nullptr)
        prepareProcessor();
}

void PreviewSource::prepareProcessor()
{
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // Sized here, never on the audio thread; a plug-in wider than the
    // engine's inserts may be is not run (see getNextAudioBlock).
    const int channels = juce::jlimit (2, SessionEngine::scratchChannels,
                                       juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()));

    if (work.getNumChannels() != channels || work.getNumSamples() != blockSize)
        work.setSize (channels, blockSize);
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

    if (! attempt.isLocked() || info.buffer == nullptr || info.numSamples <= 0)
        return;

    auto& buffer = *info.buffer;
    const int bufferChannels = buffer.getNumChannels();

    // A plug-in wider than the work buffer passes the audio through: a view
    // of fewer channels than its buses would be read past.
    if (processor != nullptr && bufferChannels > 0 && SessionEngine::fitsScratch (*processor))
    {
        const int outputs = juce::jmax (processor->getTotalNumOutputChannels(), 1);

        for (int done = 0; done < info.numSamples; done += blockSize)
        {
            const int n = juce::jmin (blockSize, info.numSamples - done);
            const int first = info.startSample + done;

            // A mono block feeds both sides of a stereo plug-in.
            for (int c = 0; c < work.getNumChannels(); ++c)
                work.copyFrom (c, 0, buffer, juce::jmin (c, bufferChannels - 1), first, n);

            juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), work.getNumChannels(), n);
            processor->processBlock (view, midi);
            midi.clear();

            for (int j = 0; j < bufferChannels; ++j)
                buffer.copyFrom (j, first, work, juce::jmin (j, outputs - 1), 0, n);
        }
    }

    if (live != nullptr)
        live->process (buffer, info.startSample, info.numSamples);
}

void PreviewSource::setProcessor (juce::AudioProcessor* newProcessor)
{
    const juce::ScopedLock hold (lock);

    if (processor != nullptr)
        processor->releaseResources();

    processor = newProcessor;

    if (processor != nullptr)
        prepareProcessor();
}

juce::AudioProcessor* PreviewSource::getProcessor() const
{
    const juce::ScopedLock hold (lock);
    return processor;
}

int PreviewSource::getBlockSize() const
{
    const juce::ScopedLock hold (lock);
    return blockSize;
}

void PreviewSource::setLive (Live* newLive)
{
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
