#include "playback/PlaybackTransport.h"

PlaybackTransport::~PlaybackTransport()
{
    setSource (nullptr);
}

void PlaybackTransport::setSource (juce::PositionableAudioSource* newSource, int readAheadSize,
                                   juce::TimeSliceThread* readAheadThread,
                                   double sourceSampleRateToCorrectFor, int maxNumChannels)
{
    currentSource = newSource;
    currentSourceRate = sourceSampleRateToCorrectFor;
    currentMaxChannels = maxNumChannels;
    juce::AudioTransportSource::setSource (newSource, readAheadSize, readAheadThread,
                                           sourceSampleRateToCorrectFor, maxNumChannels);
}

void PlaybackTransport::stop()
{
    if (! isPlaying())
        return;

    if (prepared.load())
    {
        juce::AudioTransportSource::stop();
        return;
    }

    // Nothing plays us, so nothing can fade out: selecting the source again
    // clears the playing state at once. The framework rewinds a source it
    // selects; put the read position back.
    const auto position = currentSource != nullptr ? currentSource->getNextReadPosition() : 0;
    juce::AudioTransportSource::setSource (currentSource, 0, nullptr, currentSourceRate, currentMaxChannels);

    if (currentSource != nullptr)
        currentSource->setNextReadPosition (position);
}

void PlaybackTransport::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    juce::AudioTransportSource::prepareToPlay (samplesPerBlockExpected, newSampleRate);
    prepared = true;
}

void PlaybackTransport::releaseResources()
{
    prepared = false;
    juce::AudioTransportSource::releaseResources();
}
