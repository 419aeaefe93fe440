#include "document/PlaybackReadAhead.h"

namespace
{
// A pass every 10 ms while playing keeps a second of audio ahead even at
// four times speed; while idle a pass only checks whether playing started.
constexpr int playingIntervalMs = 10;
constexpr int idleIntervalMs = 100;
} // namespace

PlaybackReadAhead::PlaybackReadAhead (LayoutSource layouts, SpanSource spans)
    : juce::Thread ("Playback read-ahead"),
      layoutSource (std::move (layouts)),
      spanSource (std::move (spans))
{
    startThread();
}

PlaybackReadAhead::~PlaybackReadAhead()
{
    stopThread (-1);
    releaseRetired();
    kept = nullptr;
}

void PlaybackReadAhead::wake()
{
    notify();
}

void PlaybackReadAhead::retire (LayoutPtr layout)
{
    if (layout == nullptr)
        return;

    const juce::ScopedLock lock (retiredLock);
    retired.push_back (std::move (layout));
}

void PlaybackReadAhead::releaseRetired()
{
    std::vector<LayoutPtr> dying;

    {
        const juce::ScopedLock lock (retiredLock);
        dying.swap (retired);
    }
    // The layouts go here, on the caller's thread, outside the lock.
}

void PlaybackReadAhead::run()
{
    Spans spans;
    while (! threadShouldExit())
    {
        const int count = spanSource (spans);

        if (count <= 0)
        {
            retire (std::move (kept));
            kept = nullptr;
            wait (idleIntervalMs);
            continue;
        }

        if (auto latest = layoutSource(); latest != kept)
        {
            retire (std::move (kept));
            kept = std::move (latest);
        }

        // The reads go through a volatile pointer, so none is optimised away.
        for (int i = 0; i < count && kept != nullptr; ++i)
            kept->touchPages (spans[(size_t) i].from, spans[(size_t) i].to);

        wait (playingIntervalMs);
    }

    retire (std::move (kept));
    kept = nullptr;
}
