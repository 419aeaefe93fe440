#include "platform/WindowExposure.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <set>

namespace platform
{
namespace
{
// The X protocol's numbers for the events and masks used here.
constexpr int exposeEvent = 12;
constexpr int destroyNotifyEvent = 17;
constexpr int mapNotifyEvent = 19;
constexpr int clientMessageEvent = 33;
constexpr long exposureMask = 1L << 15;
constexpr long structureNotifyMask = 1L << 17;
constexpr long substructureNotifyMask = 1L << 19;

// The X library's mode for counting the events it has queued without reading more.
constexpr int queuedAlready = 0;

/** The X library's event for a window that was destroyed. */
struct DestroyEvent
{
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long event;
    unsigned long window;
};

/** The X library's event a client sends another; sent here with a type of
    the program's own and in bytes, which the framework answers to nothing
    (it acts only on types it knows, and on most only in 32-bit words). */
struct ClientEvent
{
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
};

/** Room for any X event; only its type and, for a destroyed window, which
    window it was are read. */
union AnyEvent
{
    int type;
    DestroyEvent destroyed;
    ClientEvent client;
    long pad[24];
};
} // namespace

/** The X library as the framework loads it (the program links no X library
    of its own) and one display connection. */
struct WindowExposure::Connection
{
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using SelectInput = int (*) (void*, unsigned long, long);
    using Pending = int (*) (void*);
    using NextEvent = int (*) (void*, AnyEvent*);
    using ConnectionNumber = int (*) (void*);
    using Flush = int (*) (void*);
    using RootWindow = unsigned long (*) (void*);
    using SendEvent = int (*) (void*, unsigned long, int, long, AnyEvent*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using EventsQueued = int (*) (void*, int);
    using AfterFunction = int (*) (void*);
    using SetAfterFunction = AfterFunction (*) (void*, AfterFunction);

    ~Connection()
    {
        if (display != nullptr)
        {
            juce::LinuxEventLoop::unregisterFdCallback (fd);
            closeDisplay (display);
        }
        if (library != nullptr)
            dlclose (library);
    }

    bool open()
    {
        const char* displayName = std::getenv ("DISPLAY");
        if (displayName == nullptr || *displayName == 0)
            return false;

        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return false;

        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
        selectInput = reinterpret_cast<SelectInput> (dlsym (library, "XSelectInput"));
        pending = reinterpret_cast<Pending> (dlsym (library, "XPending"));
        nextEvent = reinterpret_cast<NextEvent> (dlsym (library, "XNextEvent"));
        connectionNumber = reinterpret_cast<ConnectionNumber> (dlsym (library, "XConnectionNumber"));
        flush = reinterpret_cast<Flush> (dlsym (library, "XFlush"));
        rootWindow = reinterpret_cast<RootWindow> (dlsym (library, "XDefaultRootWindow"));
        sendEvent = reinterpret_cast<SendEvent> (dlsym (library, "XSendEvent"));
        internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
        eventsQueued = reinterpret_cast<EventsQueued> (dlsym (library, "XEventsQueued"));
        setAfterFunction = reinterpret_cast<SetAfterFunction> (dlsym (library, "XSetAfterFunction"));

        if (openDisplay == nullptr || closeDisplay == nullptr || selectInput == nullptr || pending == nullptr
            || nextEvent == nullptr || connectionNumber == nullptr || flush == nullptr || rootWindow == nullptr
            || sendEvent == nullptr || internAtom == nullptr)
            return false;

        display = openDisplay (nullptr);
        if (display == nullptr)
            return false;

        // A new top-level window (a menu, a dialog) is announced by the
        // root window before the program has told anyone it exists.
        selectInput (display, rootWindow (display), substructureNotifyMask);
        wakeType = internAtom (display, "WAVELOT_WAKE", 0);
        flush (display);
        fd = connectionNumber (display);
        return true;
    }

    /** Reads every event waiting; true when one of them asks for drawing. */
    bool drain()
    {
        bool exposed = false;
        while (pending (display) > 0)
        {
            AnyEvent event {};
            nextEvent (display, &event);
            if (event.type == destroyNotifyEvent)
                watched.erase (event.destroyed.window); // its id may come back for a new window
            exposed = exposed || event.type == exposeEvent || event.type == mapNotifyEvent;
        }
        return exposed;
    }

    void* library = nullptr;
    void* display = nullptr;
    int fd = -1;
    std::set<unsigned long> watched;
    unsigned long wakeType = 0;

    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    SelectInput selectInput = nullptr;
    Pending pending = nullptr;
    NextEvent nextEvent = nullptr;
    ConnectionNumber connectionNumber = nullptr;
    Flush flush = nullptr;
    RootWindow rootWindow = nullptr;
    SendEvent sendEvent = nullptr;
    InternAtom internAtom = nullptr;
    EventsQueued eventsQueued = nullptr;
    SetAfterFunction setAfterFunction = nullptr;
};

namespace
{
/** The hand-over of the program's queued events: the X library calls its
    after-request function with nothing but the display, so what it needs
    lives here. One program display at a time. */
struct Handover
{
    WindowExposure* owner = nullptr; // message thread
    // Read by the hook on whichever thread made a request, while the owner
    // may be clearing it on the message thread.
    std::atomic<void*> display { nullptr };
    int (*eventsQueued) (void*, int) = nullptr;
    int (*previous) (void*) = nullptr;
    std::atomic<bool> checkPosted { false };
};

Handover& handover()
{
    static Handover h;
    return h;
}

/** On the message thread, once it is free: the events still queued are
    handed to the event loop. */
void handOverIfStillQueued()
{
    auto& h = handover();
    h.checkPosted = false;
    if (h.owner != nullptr && h.eventsQueued (h.display, queuedAlready) > 0)
        h.owner->wakeOwners();
}

/** Runs after every request on the program's display, on whichever thread
    made it; counting the queue reads nothing from the server. */
int afterRequest (void* display)
{
    auto& h = handover();
    if (display == h.display && h.eventsQueued (display, queuedAlready) > 0 && ! h.checkPosted.exchange (true))
        if (! juce::MessageManager::callAsync (handOverIfStillQueued))
            h.checkPosted = false;

    return h.previous != nullptr ? h.previous (display) : 0;
}
} // namespace

WindowExposure::WindowExposure (std::function<void()> onExposed)
{
    auto opened = std::make_unique<Connection>();
    if (! opened->open())
        return;

    connection = std::move (opened);
    auto* c = connection.get();
    juce::LinuxEventLoop::registerFdCallback (c->fd, [c, onExposed = std::move (onExposed)] (int)
    {
        if (c->drain() && onExposed != nullptr)
            onExposed();
    });
}

WindowExposure::~WindowExposure()
{
    auto& h = handover();
    if (h.owner == this)
    {
        connection->setAfterFunction (h.display.load(), h.previous);
        h.owner = nullptr;
        h.display = nullptr;
    }
}

void WindowExposure::handOverQueuedEvents (void* programDisplay)
{
    auto& h = handover();
    if (connection == nullptr || programDisplay == nullptr || connection->eventsQueued == nullptr
        || connection->setAfterFunction == nullptr || h.owner != nullptr)
        return;

    h.owner = this;
    h.display = programDisplay;
    h.eventsQueued = connection->eventsQueued;
    h.previous = connection->setAfterFunction (programDisplay, afterRequest);
}

void WindowExposure::watch (unsigned long windowId)
{
    if (connection == nullptr || windowId == 0 || ! connection->watched.insert (windowId).second)
        return;

    // Errors for a window that has gone meanwhile go to the process's X
    // error handler, which the framework has made one that carries on.
    connection->selectInput (connection->display, windowId, exposureMask | structureNotifyMask);
    connection->flush (connection->display);
}

void WindowExposure::wakeOwners()
{
    if (connection == nullptr || connection->wakeType == 0 || connection->watched.empty())
        return;

    // Sent with no event mask, an event goes to the client that made the
    // window and to nobody else.
    for (const auto window : connection->watched)
    {
        AnyEvent event {};
        event.client.type = clientMessageEvent;
        event.client.window = window;
        event.client.messageType = connection->wakeType;
        event.client.format = 8;
        connection->sendEvent (connection->display, window, 0, 0, &event);
    }
    connection->flush (connection->display);
}

bool WindowExposure::isOpen() const noexcept
{
    return connection != nullptr;
}
} // namespace platform
