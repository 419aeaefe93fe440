#include "playback/PlaybackTransport.h"

#include <algorithm>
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
    // The tap is let go of before it passes on to another source: the audio
    // thread is out of it then.
    transport.setSource (nullptr);
    currentSource = newSource;
    tap.source = newSource;
    heldStartSource = dynamic_cast<const HeldStartSource*> (newSource);
    currentSourceRate = sourceSampleRateToCorrectFor;
    currentMaxChannels = maxNumChannels;
    transport.setSource (newSource != nullptr ? &tap : nullptr, readAheadSize, readAheadThread,
                                           sourceSampleRateToCorrectFor, maxNumChannels);
}

void PlaybackTransport::SourceTap::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto* held = transport.heldStartSource.load();
    const bool holding = held != nullptr && held->isHoldingStart();
    source->getNextAudioBlock (info);

    // A held source sounds from the first sample of the piece it first sounds in.
    if (holding && ! held->isHoldingStart() && pulledBeforeSound < 0)
        pulledBeforeSound = pulled;

    pulled += info.numSamples;
}

void PlaybackTransport::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    tap.pulled = 0;
    tap.pulledBeforeSound = -1;
    transport.getNextAudioBlock (info);

    blockStart = nextBlockStart;
    nextBlockStart += info.numSamples;
    if (tap.pulledBeforeSound >= 0)
        firstHeard = blockStart + firstSoundInBlock (info.numSamples);
}

juce::int64 PlaybackTransport::firstSoundInBlock (int numSamples) const noexcept
{
    // Without a resampler the source fills the device's block itself.
    if (currentSourceRate <= 0.0 || deviceRate <= 0.0)
        return tap.pulledBeforeSound;

    // The framework's resampler pulls what the block plays plus 3 samples
    // more, and plays first what it held back from the blocks before: the
    // source's first sound is that many samples, at its ratio, further on.
    constexpr int resamplerReadsAhead = 3;
    const double ratio = currentSourceRate / deviceRate;
    const int heldBack = juce::roundToInt (numSamples * ratio) + resamplerReadsAhead - tap.pulled;
    return juce::roundToInt ((heldBack + tap.pulledBeforeSound) / ratio);
}

juce::int64 PlaybackTransport::samplesBeforeFirstSound() const noexcept
{
    return std::max<juce::int64> (0, firstHeard - blockStart);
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
    transport.setSource (currentSource != nullptr ? &tap : nullptr, 0, nullptr, currentSourceRate, currentMaxChannels);

    if (currentSource != nullptr)
        currentSource->setNextReadPosition (position);
}

void PlaybackTransport::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    deviceRate = newSampleRate;
    transport.prepareToPlay (samplesPerBlockExpected, newSampleRate);
    prepared = true;
}

void PlaybackTransport::releaseResources()
{
    prepared = false;
    transport.releaseResources();
}
