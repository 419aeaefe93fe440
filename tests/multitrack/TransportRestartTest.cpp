// Playback restarted elsewhere through the transport, as the device plays
// it: started again after a stop, sought or skipped while it plays, by the
// session's player and by the Edit View's. The resampler in the transport
// (there even at ratio 1) reads a few samples ahead of what it plays, so
// what it read from the old position must go when playback restarts: from
// the device block that takes the restart on, the output must be exactly
// what a transport that never played anything gives when started there.
#include "tests/multitrack/SessionFixtures.h"
#include "tests/multitrack/WorkClock.h"

#include "document/AudioDocument.h"
#include "playback/BufferPlayer.h"
#include "playback/PlaybackTransport.h"
#include "playback/SessionPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace wavelot::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int length = 400000;
constexpr juce::int64 firstStart = 10000, target = 200000;

/** A stereo ramp, each side its own: every position sounds different. */
float ramp (int channel, int i)
{
    return (channel == 0 ? 1.0f : -0.5f) * (float) (i + 1) / 65536.0f;
}

/** A player on the ramp, driven as the main component drives it. */
struct Player
{
    virtual ~Player() = default;
    virtual juce::PositionableAudioSource& source() = 0;
    /** Plays [from, the end) once. */
    virtual void play (juce::int64 from) = 0;
    virtual void seek (juce::int64 to) = 0;
    virtual void skip (juce::int64 delta) = 0;
    /** Plays a few blocks straight from the player, not through a transport. */
    virtual void warm() = 0;
};

/** The session's player, with or without an insert that has latency (fed
    its pre-roll on a clock its own work drives, so that it is the same in
    every run). */
struct SessionRig final : Player
{
    explicit SessionRig (int insertLatency)
    {
        keepTracks (session, 1);
        addStoreClip (session, generatedStore (length, 2, ramp), 0, 0);

        if (insertLatency > 0)
        {
            auto plugin = std::make_unique<GainDelayPlugin> (true, 0.0f, insertLatency);
            clock = std::make_unique<WorkClock> (*plugin, 0.01);
            auto fx = std::make_shared<TrackFx>();
            fx->instance = std::move (plugin);
            session.addInsert (0, fx);
            player.useClock (*clock);
        }
    }

    juce::PositionableAudioSource& source() override   { return player; }
    void play (juce::int64 from) override               { player.startRange (from, length, false); }
    void seek (juce::int64 to) override                 { player.setNextReadPosition (to); }
    void skip (juce::int64 delta) override              { player.skip (delta); }

    void warm() override
    {
        // Its insert has run and been timed, as it has in a run that restarts.
        play (firstStart);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < 4; ++b)
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
    }

    Session session;
    std::unique_ptr<WorkClock> clock;
    SessionPlayer player { session };
};

/** The Edit View's player. */
struct DocumentRig final : Player
{
    DocumentRig()
    {
        juce::AudioBuffer<float> audio (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, ramp (c, i));
        juce::String error;
        EXPECT_TRUE (document.insertBuffer (audio, 0, error)) << error;
    }

    juce::PositionableAudioSource& source() override   { return player; }
    void play (juce::int64 from) override               { player.playRange (from, length, false); }
    void seek (juce::int64 to) override                 { player.seek (to); }
    void skip (juce::int64 delta) override              { player.skip (delta); }
    void warm() override                                {}

    AudioDocument document;
    BufferPlayer player { document };
};

enum class Kind { session, sessionWithLatency, editView };
enum class Restart { startAfterStop, seek, skip, none };

std::unique_ptr<Player> makePlayer (Kind kind)
{
    if (kind == Kind::editView)
        return std::make_unique<DocumentRig>();
    return std::make_unique<SessionRig> (kind == Kind::sessionWithLatency ? 2000 : 0);
}

/** Plays the ramp through a transport on a device at deviceRate: from
    firstStart for a few blocks, then restarts at target the given way (or,
    for none, starts there on a fresh transport) and gives the blocks that
    follow. The calling thread is the device's. */
juce::AudioBuffer<float> blocksAfter (Restart restart, Kind kind, double deviceRate)
{
    constexpr int blocksKept = 8;
    auto player = makePlayer (kind);
    PlaybackTransport transport;
    transport.setSource (&player->source(), 0, nullptr, rate);
    transport.prepareToPlay (blockSize, deviceRate);
    juce::AudioBuffer<float> block (2, blockSize), kept (2, blockSize * blocksKept);
    const auto pull = [&] { transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize)); };

    if (restart == Restart::none)
    {
        player->warm();
        player->play (target);
        transport.start();
    }
    else
    {
        player->play (firstStart);
        transport.start();
        for (int b = 0; b < 4; ++b)
            pull();

        switch (restart)
        {
            case Restart::startAfterStop:
            {
                // The stop waits for the device to fade out its last block.
                std::atomic<bool> stopped { false };
                std::thread messageThread ([&] {
                    transport.stop();
                    stopped = true;
                });
                while (! stopped)
                    pull();
                messageThread.join();
                player->play (target);
                transport.start();
                break;
            }
            case Restart::seek:
                player->seek (target);
                break;
            case Restart::skip:
                player->skip (target - player->source().getNextReadPosition());
                break;
            case Restart::none:
                break;
        }

        EXPECT_EQ (player->source().getNextReadPosition(), target);
    }

    for (int b = 0; b < blocksKept; ++b)
    {
        pull();
        for (int c = 0; c < 2; ++c)
            kept.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }

    transport.releaseResources(); // nothing plays it now: the stop need not wait for a fade
    transport.stop();
    transport.setSource (nullptr);
    return kept;
}
} // namespace

TEST (PlaybackTransport, ARestartIsHeardFromItsFirstSampleAsAFreshStartThere)
{
    struct Case
    {
        const char* name;
        Kind kind;
        Restart restart;
        double deviceRate;
    };
    const Case cases[] = {
        { "session, start after a stop", Kind::session, Restart::startAfterStop, 44100.0 },
        { "session, seek", Kind::session, Restart::seek, 44100.0 },
        { "session, skip", Kind::session, Restart::skip, 44100.0 },
        { "session, start after a stop, 48 kHz device", Kind::session, Restart::startAfterStop, 48000.0 },
        { "session, seek, 48 kHz device", Kind::session, Restart::seek, 48000.0 },
        { "session, skip, 48 kHz device", Kind::session, Restart::skip, 48000.0 },
        { "session with a latency insert, start after a stop", Kind::sessionWithLatency, Restart::startAfterStop, 44100.0 },
        { "session with a latency insert, seek", Kind::sessionWithLatency, Restart::seek, 44100.0 },
        { "session with a latency insert, skip", Kind::sessionWithLatency, Restart::skip, 44100.0 },
        { "Edit View, start after a stop", Kind::editView, Restart::startAfterStop, 44100.0 },
        { "Edit View, seek", Kind::editView, Restart::seek, 44100.0 },
        { "Edit View, skip", Kind::editView, Restart::skip, 44100.0 },
        { "Edit View, start after a stop, 32 kHz device", Kind::editView, Restart::startAfterStop, 32000.0 },
        { "Edit View, seek, 32 kHz device", Kind::editView, Restart::seek, 32000.0 },
        { "Edit View, skip, 32 kHz device", Kind::editView, Restart::skip, 32000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto heard = blocksAfter (c.restart, c.kind, c.deviceRate);
        const auto fresh = blocksAfter (Restart::none, c.kind, c.deviceRate);
        ASSERT_GT (fresh.getMagnitude (0, 0, fresh.getNumSamples()), 0.0f) << "the fresh start sounds";

        int firstDifferent = -1;
        for (int i = 0; i < heard.getNumSamples() && firstDifferent < 0; ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (heard.getSample (ch, i) != fresh.getSample (ch, i))
                    firstDifferent = i;

        EXPECT_EQ (firstDifferent, -1)
            << "sample " << firstDifferent << " differs from a fresh start at the restart's position: heard "
            << (firstDifferent >= 0 ? heard.getSample (0, firstDifferent) : 0.0f) << ", a fresh start "
            << (firstDifferent >= 0 ? fresh.getSample (0, firstDifferent) : 0.0f);
    }
}
