/*
 * Steers one transport that plays either the live document or a session. A non-null sessionPlayer
 * selects the session in the start, skip, position and peak paths, and target supplies the
 * matching cursor, selection and length. The play methods note the cursor, pick a range and hand
 * it to playRange; scrubbing has its own start, move and end for the document alone. Both ways in
 * ask canStart first, and stop() clears the pause, loop and scrub state they share.
 */
#include "playback/PlaybackController.h"

#include "document/LayoutConverter.h"
#include "platform/VirtualAudioDevice.h"

PlaybackController::PlaybackController (AudioDocument& liveDocument, EditTarget& documentEditTarget)
    : document (liveDocument), documentTarget (documentEditTarget)
{
    deviceManager.addAudioCallback (&sourcePlayer);
    sourcePlayer.setSource (&previewSource);
}

PlaybackController::~PlaybackController()
{
    // Detach every source before the callback goes, and the callback before
    // any engine member is destroyed. The owner of a live effect has cleared
    // it already; clearing again keeps a forgotten one from being called.
    transport.stop();
    previewSource.setLive (nullptr);
    transport.setSource (nullptr);
    sourcePlayer.setSource (nullptr);
    deviceManager.removeAudioCallback (&sourcePlayer);
}

//==============================================================================
void PlaybackController::openDefaultOutput()
{
    // WAVELOT_VIRTUAL_AUDIO makes the virtual device the only type there is.
    if (auto type = platform::makeVirtualAudioDeviceTypeFromEnvironment())
        deviceManager.addAudioDeviceType (std::move (type));

    // No inputs, two outputs, no saved state, and a fallback to the default device if the choice
    // fails. The result is empty on success and is kept for describeMissingOutput. It can also be
    // empty with no device open, so the device itself is checked too.
    deviceError = deviceManager.initialise (0, 2, nullptr, true);

    if (deviceError.isNotEmpty())
        juce::Logger::writeToLog ("Audio device could not be opened: " + deviceError);
    else if (deviceManager.getCurrentAudioDevice() == nullptr)
        juce::Logger::writeToLog ("Audio device could not be opened: no audio output device found");
}

bool PlaybackController::hasOutputDevice() const
{
    return deviceManager.getCurrentAudioDevice() != nullptr;
}

juce::String PlaybackController::describeMissingOutput()
{
    if (hasOutputDevice())
        return {};

    const auto& types = deviceManager.getAvailableDeviceTypes();
    if (types.isEmpty())
        return "No audio output device: this build has no audio system to play through.";

    juce::StringArray typeNames;
    int outputs = 0;
    for (auto* type : types)
    {
        typeNames.add (type->getTypeName());
        outputs += type->getDeviceNames (false).size();
    }

    // The causes are tested from broadest to narrowest: no audio system, no outputs listed, an
    // open that failed, and last an output nobody has chosen.
    if (outputs == 0)
        return "No audio output device: the audio system (" + typeNames.joinIntoString (", ")
             + ") lists no output. Connect a sound card or headphones, or start the sound server, "
               "then open this window again.";

    if (deviceError.isNotEmpty())
        return "No audio output device is open: " + deviceError + " Choose one below.";

    return "No audio output device is open. Choose one below.";
}

//==============================================================================
void PlaybackController::attachPlayer()
{
    transport.setSource (nullptr);
    sessionPlayer = nullptr;
    target = &documentTarget;

    if (document.isLoaded())
    {
        // Read-ahead 0 and no thread mean the player is pulled directly as blocks are needed. With
        // a document at 44100 Hz and a device at 48000 Hz, the transport's resampler runs at a
        // ratio of 0.91875.
        transport.setSource (&bufferPlayer, 0, nullptr, document.getSampleRate());
        playerRate = document.getSampleRate();
    }
}

void PlaybackController::attachSession (SessionPlayer& player, EditTarget& sessionTarget)
{
    transport.setSource (nullptr);
    sessionPlayer = &player;
    target = &sessionTarget;
    playerRate = player.getSampleRate();
    transport.setSource (&player, 0, nullptr, playerRate);
}

void PlaybackController::detachPlayer()
{
    // sessionPlayer, target and playerRate stay as they were, so isPlayingSession() answers as
    // before; an attach must follow before anything can sound.
    transport.setSource (nullptr);
}

//==============================================================================
bool PlaybackController::canStart (Start& refusal) const
{
    // Tested before the device, so with neither audio nor output the refusal is nothingToPlay. The
    // refusal is written only when the answer is false.
    if (! target->hasAudio())
    {
        refusal = Start::nothingToPlay;
        return false;
    }

    // Started without a device, the transport would only claim to play.
    if (! hasOutputDevice())
    {
        refusal = Start::noOutputDevice;
        return false;
    }

    return true;
}

PlaybackController::Start PlaybackController::play()
{
    // playRange does not set this, so a caller using playRange directly decides through
    // setReturnPosition where the cursor goes afterwards.
    returnPosition = target->getCursor();
    const auto range = target->getPlayRange();
    return playRange (range.getStart(), range.getEnd(), false);
}

PlaybackController::Start PlaybackController::playLooped()
{
    returnPosition = target->getCursor();

    if (target->hasSelection())
        return playRange (target->getSelectionStart(), target->getSelectionEnd(), true);

    return playRange (0, target->getLength(), true);
}

PlaybackController::Start PlaybackController::playToEnd()
{
    returnPosition = target->getCursor();
    // With 1000 to 2000 selected in 9000 samples, this plays 1000 to 9000: the selection's end is
    // ignored.
    const auto start = target->hasSelection() ? target->getSelectionStart() : target->getCursor();
    return playRange (start, target->getLength(), false);
}

PlaybackController::Start PlaybackController::playRange (juce::int64 start, juce::int64 end, bool loop)
{
    Start refusal;
    if (! canStart (refusal))
        return refusal;

    // A session whose rate changed since the attach is attached again first.
    if (sessionPlayer != nullptr && ! ratesMatch (playerRate, sessionPlayer->getSampleRate()))
        attachSession (*sessionPlayer, *target);

    // The transport's stop, not this class's stop(), which would move the cursor back and clear
    // the returnPosition just noted by play().
    transport.stop();
    paused = false;
    loopingPlayback = loop;

    if (sessionPlayer != nullptr)
        sessionPlayer->startRange (start, end, loop);
    else
        bufferPlayer.playRange (start, end, loop);

    transport.start();
    return Start::started;
}

void PlaybackController::stop()
{
    // Read first, because the lines below clear both states it is made from.
    const bool wasActive = isPlayingOrPaused();
    transport.stop();

    bufferPlayer.stopScrub();

    scrubGesture = false;
    paused = false;
    loopingPlayback = false;

    if (wasActive && returnPosition >= 0)
        target->setCursor (returnPosition);

    // Cleared even when nothing was active, so a later direct playRange cannot bring back an old
    // cursor.
    returnPosition = -1;
}

void PlaybackController::togglePause()
{
    if (paused)
    {
        paused = false;
        transport.start();
    }
    else if (transport.isPlaying())
    {
        // The player's range and returnPosition are left alone, so resuming goes on from the read
        // position and a later stop() still restores the cursor.
        paused = true;
        transport.stop();
    }
}

bool PlaybackController::skipPlayhead (double seconds)
{
    if (! transport.isPlaying())
        return false;

    if (sessionPlayer != nullptr)
    {
        // Five seconds at 48000 Hz is 240000 samples; the cast drops any fraction.
        sessionPlayer->skip ((juce::int64) (sessionPlayer->getSampleRate() * seconds));
        return true;
    }

    const auto delta = (juce::int64) (document.getSampleRate() * seconds);
    bufferPlayer.skip (delta);
    return true;
}

PlaybackController::Start PlaybackController::startScrub (juce::int64 position)
{
    // Only the Edit View's ruler scrubs.
    if (sessionPlayer != nullptr)
        return Start::nothingToPlay;

    Start refusal;
    if (! canStart (refusal))
        return refusal;

    stop();
    if (! ratesMatch (playerRate, document.getSampleRate()))
        attachPlayer();

    returnPosition = -1;
    bufferPlayer.startScrub (position, document.getSampleRate());
    transport.start();
    // Set after stop(), which clears it.
    scrubGesture = true;
    return Start::started;
}

void PlaybackController::moveScrub (juce::int64 position)
{
    if (scrubGesture)
        bufferPlayer.setScrubTarget (position);
}

bool PlaybackController::endScrub (juce::int64 position)
{
    if (! scrubGesture)
        return false;

    // Comes before the cursor is set, since stop() may itself move the cursor to returnPosition.
    stop();
    document.setCursor (position);
    document.setSelectionEnd (position);
    document.setSelectionStart (position);

    return true;
}

bool PlaybackController::hasPlayedOut() const
{
    if (sessionPlayer != nullptr)
        return transport.isPlaying() && sessionPlayer->isFinished();

    return transport.isPlaying() && bufferPlayer.isFinished();
}

juce::int64 PlaybackController::getPlayPosition() const
{
    if (! isPlayingOrPaused())
        return -1;

    // Asked of the player, not the transport, which counts at the device's rate: sample 44100 of a
    // 44100 Hz source would read as 48000 on a 48000 Hz device.
    if (sessionPlayer != nullptr)
        return sessionPlayer->getNextReadPosition();

    return bufferPlayer.getNextReadPosition();
}

std::pair<float, float> PlaybackController::takePeaks()
{
    if (sessionPlayer != nullptr)
        return { sessionPlayer->takePeakLeft(), sessionPlayer->takePeakRight() };

    return bufferPlayer.takePeaks();
}
