#pragma once

#include <functional>
#include <memory>

namespace platform
{
/** Tells when the window system wants any of the program's windows drawn
    again: a window that was mapped, or a part of one that another window
    uncovered (a closed menu or dialog, on a desktop without compositing).

    The framework hands those requests straight to the window's own paint
    timer and asks nobody else; a program that slows those timers while idle
    learns of them here, from a connection of its own to the X server that
    listens to the same windows. Message thread only; does nothing without
    a DISPLAY or the X library. */
class WindowExposure
{
public:
    /** onExposed is called on the message thread for each batch of requests. */
    explicit WindowExposure (std::function<void()> onExposed);
    ~WindowExposure();

    /** Listens to one more window (its X window id); a window listened to
        already, or one that has gone, is fine. */
    void watch (unsigned long windowId);

    /** Sends every window listened to an event that means nothing, from
        this connection to the program's own.

        The X library reads whatever has arrived whenever it waits for an
        answer from the server, and keeps it queued; the program's event loop
        only looks at its connection when more arrives there. A report that
        a window finished showing a paint can sit in that queue until the
        window's own paint timer looks for it, and the window refuses to
        paint again until then. The event sent here makes the program's
        event loop read its connection, and so handle the queued reports,
        at once. */
    void wakeOwners();

    /** Has the program's event loop handle the events its own connection
        took in and left waiting. Whenever the program waits for an answer
        from the server (where the mouse is, which window has the focus),
        the X library also reads the events that arrived meanwhile and
        queues them, and the event loop looks at the connection only when
        more arrives there: a click taken in that way did nothing until the
        mouse moved again, and the next click then came with it and closed
        the menu the first one opened. From now on, after a request on
        programDisplay (the framework's X library display) that left events
        queued, wakeOwners() runs once the message thread is free and the
        events are still waiting. One display at a time, for as long as
        this object lives; nothing happens for a null display. */
    void handOverQueuedEvents (void* programDisplay);

    /** Whether the connection is open (false without a display). */
    bool isOpen() const noexcept;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace platform
