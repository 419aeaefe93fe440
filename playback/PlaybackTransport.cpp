#include "playback/PlaybackTransport.h"

#include <type_traits>

// Nothing may listen to the transport: its change message comes from the audio thread.
static_assert (! std::is_base_of_v<juce::ChangeBroadcaster, PlaybackTransport>,
               "the transport offers no change listener");

PlaybackTransport::~PlaybackTransport()
{
    setSource (nullptr);
}

void PlaybackTransport::setSource (juce::PositionableAudioSource* newSource, int readAheadSize,
                                   juce::TimeSliceThread* readAheadThread,
                                   double sourceSampleRateToCorrectFor, int maxNumChannels)
{
    currentSource = newSource;
    heldStartSource = dynamic_cast<const HeldStartSource*> (newSource);
    currentSourceRate = sourceSampleRateToCorrectFor;
    currentMaxChannels = maxNumChannels;
    transport.setSource (newSource, readAheadSize, readAheadThread,
                                           sourceSampleRateToCorrectFor, maxNumChannels);
}

bool PlaybackTransport::isSounding() const noexcept
{
    if (! transport.isPlaying())
        return false;

    const auto* held = heldStartSource.load();
    return held == nullptr || ! held->isHoldingStart();
}

void PlaybackTransport::stop()
{
    if (! isPlaying())
        return;

    if (prepared.load())
    {
        transport.stop();
        return;
    }

    // Nothing plays us, so nothing can fade out: selecting the source again
    // clears the playing state at once. The framework rewinds a source it
    // selects; put the read position back.
    const auto position = currentSource != nullptr ? currentSource->getNextReadPosition() : 0;
    transport.setSource (currentSource, 0, nullptr, currentSourceRate, currentMaxChannels);

    if (currentSource != nullptr)
        currentSource->setNextReadPosition (position);
}

void PlaybackTransport::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    transport.prepareToPlay (samplesPerBlockExpected, newSampleRate);
    prepared = true;
}

void PlaybackTransport::releaseResources()
{
    prepared = false;
    transport.releaseResources();
}
