// The playback controller on its own: no window, a generated document, and
// either no output device or the test output whose blocks the test pulls.
#include "app/AudioDeviceSettings.h"
#include "playback/PlaybackController.h"
#include "document/DocumentEditTarget.h"
#include "document/StoreWriter.h"
#include "support/MessagePump.h"
#include "support/TestAudioOutput.h"

#include <gtest/gtest.h>

using Start = PlaybackController::Start;

namespace
{
/** A document of a ramp, loaded as a file would be. */
void loadRamp (AudioDocument& doc, int length, double rate = 44100.0, int channels = 2)
{
    // A sawtooth that repeats every 100 samples, the same on each channel: sample 0 is 0.0, sample
    // 50 is 0.125 and sample 99 is 0.2475. Any block of two samples or more therefore holds a
    // value above zero, which the peak check relies on.
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.25f * (float) (i % 100) / 100.0f);

    auto store = storeFromBuffer (buffer);
    // ASSERT_NE needs a void function, and a failure returns only from this helper: the calling
    // test goes on with a document that was never loaded.
    ASSERT_NE (store, nullptr);
    doc.loadStore (store, rate, 16, juce::File(), false);
}

/** Stands in for the sound card: blocks pulled through the transport. */
void pullBlocks (PlaybackController& playback, int blocks, int blockSize = 512)
{
    auto& transport = playback.getTransport();
    // The fixture's ramp is also at 44100 Hz, so one pulled sample stands for one document sample
    // there, and two default blocks move the head by 1024. Each call prepares the transport anew
    // and releases it at the end.
    transport.prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blocks; ++i)
    {
        juce::AudioSourceChannelInfo info (&buffer, 0, blockSize);
        transport.getNextAudioBlock (info);
    }
    transport.releaseResources();
}

// The order of the members matters: target and playback are built on document, so it must be
// constructed before them and destroyed after them. The fixture opens no output; a test that needs
// one calls useTestOutput itself.
struct PlaybackFixture : ::testing::Test
{
    void SetUp() override
    {
        // Loading comes before attaching, because a player attached to an empty document has a
        // rate of 0.
        loadRamp (document, 44100);
        playback.attachPlayer();
    }

    AudioDocument document;
    DocumentEditTarget target { document };
    PlaybackController playback { document, target };
};
} // namespace

TEST_F (PlaybackFixture, WithoutAnOutputNothingStartsAndNothingClaimsToPlay)
{
    ASSERT_FALSE (playback.hasOutputDevice());
    EXPECT_TRUE (playback.describeMissingOutput().startsWith ("No audio output device"));

    // The cursor lies outside the selection 100 to 200, so a refused play that moved it to either
    // end would show in the last check.
    document.setCursor (300);

    document.setSelectionStart (100);

    document.setSelectionEnd (200);

    EXPECT_EQ (playback.play(), Start::noOutputDevice);
    EXPECT_EQ (playback.playLooped(), Start::noOutputDevice);
    EXPECT_EQ (playback.playToEnd(), Start::noOutputDevice);
    EXPECT_EQ (playback.playRange (0, 1000, false), Start::noOutputDevice);
    EXPECT_EQ (playback.startScrub (500), Start::noOutputDevice);

    EXPECT_FALSE (playback.isPlaying());
    EXPECT_FALSE (playback.isPlayingOrPaused());
    EXPECT_FALSE (playback.isScrubbing());
    EXPECT_EQ (playback.getPlayPosition(), -1);

    playback.togglePause();
    EXPECT_FALSE (playback.isPaused()) << "nothing plays, so nothing pauses";

    playback.stop();
    EXPECT_EQ (document.getCursor(), 300) << "a refused play leaves the cursor alone";
}

TEST_F (PlaybackFixture, TheTestOutputLetsPlayThroughAndTheReasonGoes)
{
    // Here the output appears after SetUp has attached the player, and play still has to start.
    wavelot::test::useTestOutput (playback.getDeviceManager());
    ASSERT_TRUE (playback.hasOutputDevice());
    EXPECT_EQ (playback.describeMissingOutput(), "");
    EXPECT_EQ (playback.playRange (0, 1000, false), Start::started);
    EXPECT_TRUE (playback.isPlaying());
}

TEST (PlaybackController, NothingLoadedIsNothingToPlayWhateverTheDevice)
{
    AudioDocument empty;
    DocumentEditTarget target (empty);
    PlaybackController playback (empty, target);
    // With an output present, only the empty document can be the reason for the refusals below.
    wavelot::test::useTestOutput (playback.getDeviceManager());
    playback.attachPlayer();

    EXPECT_EQ (playback.getPlayerRate(), 0.0) << "nothing attached";
    EXPECT_EQ (playback.play(), Start::nothingToPlay);
    EXPECT_EQ (playback.startScrub (0), Start::nothingToPlay);
    EXPECT_FALSE (playback.isPlaying());
}

TEST_F (PlaybackFixture, EachPlayCommandPlaysItsRangeAndStopPutsTheCursorBack)
{
    wavelot::test::useTestOutput (playback.getDeviceManager());

    const struct
    {
        const char* name;
        // A pointer to member, so one loop can drive the three commands, which all take no
        // arguments.
        Start (PlaybackController::*start)();
        bool selection;
        // The expected range in samples. With the selection 1000 to 3000, play gives exactly that,
        // while play to end keeps the start and runs on to 44100. Without a selection, looping
        // takes the whole file from 0, not from the cursor at 5000.
        juce::int64 from, to;
        bool loop;
    } cases[] = {
        { "play, no selection",          &PlaybackController::play,       false, 5000, 44100, false },
        { "play, selection",             &PlaybackController::play,       true,  1000, 3000,  false },
        { "play looped, no selection",   &PlaybackController::playLooped, false, 0,    44100, true },
        { "play looped, selection",      &PlaybackController::playLooped, true,  1000, 3000,  true },
        { "play to end, no selection",   &PlaybackController::playToEnd,  false, 5000, 44100, false },
        { "play to end, selection",      &PlaybackController::playToEnd,  true,  1000, 44100, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        document.setCursor (5000);

        // Without a selection both ends are set to the cursor, which also clears what the previous
        // row left.
        document.setSelectionStart (c.selection ? 1000 : 5000);

        document.setSelectionEnd (c.selection ? 3000 : 5000);

        // The inner parentheses are required, since a call binds tighter than the .* operator.
        ASSERT_EQ ((playback.*c.start)(), Start::started);
        const auto& player = playback.getBufferPlayer();
        EXPECT_EQ (player.getRangeStart(), c.from);
        EXPECT_EQ (player.getRangeEnd(), c.to);
        EXPECT_EQ (player.isLoopingRange(), c.loop);
        EXPECT_EQ (playback.isLooping(), c.loop);
        EXPECT_EQ (playback.getPlayPosition(), c.from);
        // The place to return to is the cursor, even in the rows where playback starts at the
        // selection's 1000.
        EXPECT_EQ (playback.getReturnPosition(), 5000);

        // The shortest range is 2000 samples, so 1024 neither plays it out nor wraps a loop; a
        // wrapped head would fail the lower bound below.
        pullBlocks (playback, 2);
        EXPECT_GE (playback.getPlayPosition(), c.from + 1024) << "two blocks of 512 played";

        // Without this move, the cursor would still be at 5000 and the check after the stop would
        // prove nothing.
        document.setCursor (7);   // a click somewhere while playing
        playback.stop();
        EXPECT_FALSE (playback.isPlaying());
        EXPECT_EQ (document.getCursor(), 5000) << "Stop returns to where playback started";
        EXPECT_EQ (playback.getReturnPosition(), -1);
        EXPECT_EQ (playback.getPlayPosition(), -1);
    }
}

TEST_F (PlaybackFixture, ARangePlaysOutOnceWhileALoopGoesOn)
{
    wavelot::test::useTestOutput (playback.getDeviceManager());

    ASSERT_EQ (playback.playRange (1000, 3000, false), Start::started);
    EXPECT_FALSE (playback.hasPlayedOut());
    // Eight blocks are 4096 samples, more than the 2000 in the range.
    pullBlocks (playback, 8);
    EXPECT_TRUE (playback.hasPlayedOut());

    const auto peaks = playback.takePeaks();
    EXPECT_GT (peaks.first, 0.0f);
    EXPECT_EQ (playback.takePeaks().first, 0.0f) << "taken peaks start again from zero";

    ASSERT_EQ (playback.playRange (0, 2000, true), Start::started);
    // 40 blocks are 20480 samples, so the 2000-sample loop wraps about ten times and the head must
    // stay inside it.
    pullBlocks (playback, 40);
    EXPECT_FALSE (playback.hasPlayedOut());
    EXPECT_GE (playback.getPlayPosition(), 0);
    EXPECT_LT (playback.getPlayPosition(), 2000);
    playback.stop();
}

TEST_F (PlaybackFixture, PauseKeepsTheHeadAndSkipMovesOnlyAPlayingHead)
{
    wavelot::test::useTestOutput (playback.getDeviceManager());
    document.setCursor (100);

    EXPECT_FALSE (playback.skipPlayhead (1.0)) << "stopped: the owner moves the cursor";

    ASSERT_EQ (playback.play(), Start::started);
    pullBlocks (playback, 2);
    const auto head = playback.getPlayPosition();

    playback.togglePause();
    EXPECT_TRUE (playback.isPaused());
    EXPECT_FALSE (playback.isPlaying());
    EXPECT_TRUE (playback.isPlayingOrPaused());
    EXPECT_EQ (playback.getPlayPosition(), head);
    EXPECT_FALSE (playback.skipPlayhead (1.0)) << "paused is not playing";

    playback.togglePause();
    EXPECT_TRUE (playback.isPlaying());
    EXPECT_TRUE (playback.skipPlayhead (0.5));
    // Half a second at 44100 Hz is 22050 samples, and from this early head the skip ends inside
    // the file.
    EXPECT_EQ (playback.getPlayPosition(), head + 22050);
    EXPECT_TRUE (playback.skipPlayhead (-10.0));
    // The skip is limited by the document, not by the range being played: the head reaches 0
    // although play began at 100. Forwards, ten seconds would be 441000 samples, and the head
    // stops at the length, 44100.
    EXPECT_EQ (playback.getPlayPosition(), 0);
    EXPECT_TRUE (playback.skipPlayhead (10.0));
    EXPECT_EQ (playback.getPlayPosition(), 44100);
    EXPECT_EQ (document.getCursor(), 100);

    // Stopping from a pause must clear the pause as well as return the cursor.
    playback.togglePause();
    playback.stop();
    EXPECT_FALSE (playback.isPaused());
    EXPECT_EQ (document.getCursor(), 100);
}

TEST_F (PlaybackFixture, AScrubFollowsTheTargetAndLeavesTheCursorAtTheRelease)
{
    wavelot::test::useTestOutput (playback.getDeviceManager());
    document.setCursor (40);

    document.setSelectionStart (10);

    document.setSelectionEnd (50);

    playback.moveScrub (2000);
    EXPECT_FALSE (playback.isScrubbing()) << "a move without a press does nothing";
    EXPECT_FALSE (playback.endScrub (2000));

    ASSERT_EQ (playback.startScrub (1000), Start::started);
    EXPECT_TRUE (playback.isScrubbing());
    EXPECT_TRUE (playback.getBufferPlayer().isScrubbing());
    EXPECT_TRUE (playback.isPlaying());
    // A scrub records no place to return to, which is why its end can leave the cursor at the
    // release.
    EXPECT_EQ (playback.getReturnPosition(), -1);

    playback.moveScrub (3000);
    EXPECT_EQ (playback.getBufferPlayer().getScrubTarget(), 3000);

    // The release position wins over the last move to 3000, and the old selection 10 to 50
    // collapses onto it.
    EXPECT_TRUE (playback.endScrub (4000));
    EXPECT_FALSE (playback.isScrubbing());
    EXPECT_FALSE (playback.getBufferPlayer().isScrubbing());
    EXPECT_FALSE (playback.isPlaying());
    EXPECT_EQ (document.getCursor(), 4000);
    EXPECT_EQ (document.getSelectionStart(), 4000);
    EXPECT_EQ (document.getSelectionEnd(), 4000);
}

TEST (PlaybackController, ThePlayerIsAttachedAtTheDocumentsOwnRate)
{
    AudioDocument doc;
    // One second of mono at 22050 Hz, which becomes 44100 samples at the transport's rate.
    loadRamp (doc, 22050, 22050.0, 1);
    DocumentEditTarget target (doc);
    PlaybackController playback (doc, target);
    wavelot::test::useTestOutput (playback.getDeviceManager());

    playback.attachPlayer();
    EXPECT_EQ (playback.getPlayerRate(), 22050.0);
    EXPECT_EQ (playback.getTransport().getTotalLength(), 44100) << "the transport converts to its own 44.1 kHz";

    playback.detachPlayer();
    EXPECT_EQ (playback.getTransport().getTotalLength(), 0);
    EXPECT_EQ (playback.playRange (0, 100, false), Start::started) << "the state is set even while detached";
    playback.stop();
}

TEST (AudioDeviceSettings, SaysWhyNothingIsListedUntilAnOutputOpens)
{
    AudioDocument doc;
    DocumentEditTarget target (doc);
    PlaybackController playback (doc, target);
    ASSERT_FALSE (playback.hasOutputDevice());

    // The callback holds playback by reference, so playback is declared first and outlives the
    // settings.
    AudioDeviceSettings settings (playback.getDeviceManager(), [&] { return playback.describeMissingOutput(); });
    EXPECT_EQ (settings.getWidth(), AudioDeviceSettings::width);
    EXPECT_EQ (settings.getHeight(), AudioDeviceSettings::height);
    EXPECT_TRUE (settings.getExplanation().startsWith ("No audio output device")) << settings.getExplanation();

    // The explanation is awaited with messages running, as it need not have changed by the time
    // this call returns.
    wavelot::test::useTestOutput (playback.getDeviceManager());
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return settings.getExplanation().isEmpty(); }, 3000))
        << "choosing a device takes the explanation away";
}
