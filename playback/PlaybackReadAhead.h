#pragma once

#include "document/Layout.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** A background thread that keeps the audio a player is about to read in
    RAM and mapped, so that the audio thread never meets a page fault that
    waits for the disk.

    Every few milliseconds it asks its owner which spans of the current
    audio (a layout, or whatever else a player plays) are about to be played
    and reads one sample of every memory page under them (for a layout,
    Layout::touchPages). While nothing plays it sleeps until
    wake() and holds no layout.

    It keeps the layout it works on alive between passes. A layout it lets go
    of is never released on this thread either: it goes on a list that the
    message thread empties with releaseRetired(), so the last reference to a
    layout (and with it the unmapping and deleting of store files) only ever
    goes on the message thread.
*/
class PlaybackReadAhead : private juce::Thread
{
public:
    /** A range of document positions to keep in RAM: [from, to). */
    struct Span
    {
        juce::int64 from = 0, to = 0;
    };

    using Spans = std::array<Span, 3>;

    /** Called on the read-ahead thread: fills in the spans about to be
        played and gives how many there are; 0 while nothing plays. Must only
        read atomics. */
    using SpanSource = std::function<int (Spans&)>;

    /** Called on the read-ahead thread: the layout playing now. */
    using LayoutSource = std::function<LayoutPtr()>;

    /** The audio being played, whatever its type, held while it is read. */
    using Held = std::shared_ptr<const void>;

    /** Called on the read-ahead thread: the audio playing now. */
    using AudioSource = std::function<Held()>;

    /** Called on the read-ahead thread: touches the pages of one span of
        audio the AudioSource gave. */
    using PageToucher = std::function<void (const void* audio, const Span& span)>;

    /** Starts the thread for a player of layouts. */
    PlaybackReadAhead (LayoutSource layoutSource, SpanSource spanSource);

    /** Starts the thread for a player of any other audio. */
    PlaybackReadAhead (AudioSource audioSource, PageToucher toucher, SpanSource spanSource);

    /** Stops the thread and releases everything it held; message thread. */
    ~PlaybackReadAhead() override;

    /** Asks for a pass at once (after a new range, scrub or seek). Idle, the
        thread waits for this: call it after every request that starts playing. */
    void wake();

    /** Releases the layouts the thread let go of; message thread only. */
    void releaseRetired();

private:
    void run() override;
    void retire (Held audio);

    AudioSource audioSource;
    PageToucher toucher;
    SpanSource spanSource;
    Held kept; // the read-ahead thread's own
    juce::CriticalSection retiredLock;
    std::vector<Held> retired;

    JUCE_DECLARE_NON_COPYABLE (PlaybackReadAhead)
};
