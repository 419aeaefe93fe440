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
    heldStartSource = dynamic_cast<const HeldStartSource*> (newSource);
    currentSourceRate = sourceSampleRateToCorrectFor;
    currentMaxChannels = maxNumChannels;
    tap.select (newSource, sourceSampleRateToCorrectFor, maxNumChannels);

    // The tap converts the rate, so the framework's transport makes no resampler of its own.
    transport.setSource (newSource != nullptr ? &tap : nullptr, readAheadSize, readAheadThread, 0.0, maxNumChannels);
}

//==============================================================================
void PlaybackTransport::SourceTap::select (juce::PositionableAudioSource* newSource, double sourceRate,
                                           int maxNumChannels)
{
    resampler = nullptr;
    source = newSource;
    restartable = dynamic_cast<RestartableSource*> (newSource);

    // There even at ratio 1, as the framework's transport has one: what it
    // holds and how it pulls stay as they were.
    if (newSource != nullptr && sourceRate > 0.0)
        resampler = std::make_unique<juce::ResamplingAudioSource> (&render, false, maxNumChannels);
}

void PlaybackTransport::SourceTap::forgetHeldSamples()
{
    if (resampler != nullptr)
        resampler->flushBuffers();
}

void PlaybackTransport::SourceTap::prepareToPlay (int samplesPerBlock, double rate)
{
    if (resampler == nullptr)
    {
        source->prepareToPlay (samplesPerBlock, rate);
        return;
    }

    // The ratio first: the resampler sizes its buffer by it.
    if (transport.currentSourceRate > 0.0 && rate > 0.0)
        resampler->setResamplingRatio (transport.currentSourceRate / rate);

    resampler->prepareToPlay (samplesPerBlock, rate);
}

void PlaybackTransport::SourceTap::releaseResources()
{
    if (resampler != nullptr)
        resampler->releaseResources();
    else
        source->releaseResources();
}

void PlaybackTransport::SourceTap::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // A restart is taken here, before the resampler plays what it read ahead.
    if (restartable != nullptr && restartable->takeRequests())
        forgetHeldSamples();

    if (resampler != nullptr)
        resampler->getNextAudioBlock (info);
    else
        pull (info);
}

void PlaybackTransport::SourceTap::pull (const juce::AudioSourceChannelInfo& info)
{
    const auto* held = transport.heldStartSource.load();
    const bool holding = held != nullptr && held->isHoldingStart();

    if (restartable != nullptr)
        restartable->renderBlock (info);
    else
        source->getNextAudioBlock (info);

    // A held source sounds from the first sample of the piece it first sounds in.
    if (holding && ! held->isHoldingStart() && pulledBeforeSound < 0)
        pulledBeforeSound = pulled;

    pulled += info.numSamples;
}

bool PlaybackTransport::SourceTap::convertsRate() const noexcept
{
    return transport.currentSourceRate > 0.0 && transport.deviceRate > 0.0;
}

juce::int64 PlaybackTransport::SourceTap::atDeviceRate (juce::int64 sourcePosition) const noexcept
{
    if (! convertsRate())
        return sourcePosition;

    return (juce::int64) ((double) sourcePosition * (transport.deviceRate / transport.currentSourceRate));
}

void PlaybackTransport::SourceTap::setNextReadPosition (juce::int64 newPosition)
{
    if (convertsRate())
        newPosition = (juce::int64) ((double) newPosition * transport.currentSourceRate / transport.deviceRate);

    source->setNextReadPosition (newPosition);

    // A restartable source's seek is a restart, which the next block takes;
    // another source moves now, so what the resampler holds goes now.
    if (restartable == nullptr)
        forgetHeldSamples();
}

juce::int64 PlaybackTransport::SourceTap::getNextReadPosition() const
{
    return atDeviceRate (source->getNextReadPosition());
}

juce::int64 PlaybackTransport::SourceTap::getTotalLength() const
{
    return atDeviceRate (source->getTotalLength());
}

//==============================================================================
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
    transport.setSource (currentSource != nullptr ? &tap : nullptr, 0, nullptr, 0.0, currentMaxChannels);
    tap.forgetHeldSamples();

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
