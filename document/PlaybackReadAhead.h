#pragma once

#include "document/Layout.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

/** A background thread that keeps the audio a player is about to read in
    RAM and mapped, so that the audio thread never meets a page fault that
    waits for the disk.

    Every few milliseconds it asks its owner which spans of the current
    layout are about to be played and reads one sample of every memory page
    under them (Layout::touchPages). While nothing plays it sleeps until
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

    /** Starts the thread. */
    PlaybackReadAhead (LayoutSource layoutSource, SpanSource spanSource);

    /** Stops the thread and releases everything it held; message thread. */
    ~PlaybackReadAhead() override;

    /** Asks for a pass at once (after a new range, scrub or seek). Idle, the
        thread waits for this: call it after every request that starts playing. */
    void wake();

    /** Releases the layouts the thread let go of; message thread only. */
    void releaseRetired();

private:
    void run() override;
    void retire (LayoutPtr layout);

    LayoutSource layoutSource;
    SpanSource spanSource;
    LayoutPtr kept; // the read-ahead thread's own
    juce::CriticalSection retiredLock;
    std::vector<LayoutPtr> retired;

    JUCE_DECLARE_NON_COPYABLE (PlaybackReadAhead)
};
