#include "playback/PlaybackReadAhead.h"

namespace
{
// A pass every 10 ms while playing keeps a second of audio ahead even at
// four times speed.
constexpr int playingIntervalMs = 10;
} // namespace

PlaybackReadAhead::PlaybackReadAhead (LayoutSource layouts, SpanSource spans)
    : PlaybackReadAhead ([layouts = std::move (layouts)]() -> Held { return layouts(); },
                         [] (const void* audio, const Span& span) {
                             static_cast<const Layout*> (audio)->touchPages (span.from, span.to);
                         },
                         std::move (spans))
{
}

PlaybackReadAhead::PlaybackReadAhead (AudioSource audio, PageToucher touch, SpanSource spans)
    : juce::Thread ("Playback read-ahead"),
      audioSource (std::move (audio)),
      toucher (std::move (touch)),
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

void PlaybackReadAhead::retire (Held audio)
{
    if (audio == nullptr)
        return;

    const juce::ScopedLock lock (retiredLock);
    retired.push_back (std::move (audio));
}

void PlaybackReadAhead::releaseRetired()
{
    std::vector<Held> dying;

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
            // Nothing plays: sleep until wake(), which every start of playing
            // or scrubbing calls, so an idle editor costs no wake-ups here.
            wait (-1);
            continue;
        }

        if (auto latest = audioSource(); latest != kept)
        {
            retire (std::move (kept));
            kept = std::move (latest);
        }

        // The reads go through a volatile pointer, so none is optimised away.
        for (int i = 0; i < count && kept != nullptr; ++i)
            toucher (kept.get(), spans[(size_t) i]);

        wait (playingIntervalMs);
    }

    retire (std::move (kept));
    kept = nullptr;
}
