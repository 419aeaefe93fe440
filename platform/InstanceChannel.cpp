#include "platform/InstanceChannel.h"

#include "platform/FolderLock.h"
#include "platform/PrivateFiles.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
    const char* const socketName = "instance.sock";
    const char* const lockName = "instance.lock";

    // A path is a file name, so this is generous; it bounds what a peer can
    // make us allocate.
    constexpr juce::uint32 maxMessageBytes = 65536;

    // A peer that has not sent its whole message by then is dropped: idle
    // connections must not keep a second start's hand-over waiting.
    constexpr int peerTimeoutMs = 1000;

    // Connections served at the same time; a newer one drops the oldest.
    constexpr size_t maxPeers = 32;
    constexpr char answer = 'K';

    juce::String systemError (const char* what)
    {
        return juce::String (what) + ": " + juce::String::fromUTF8 (std::strerror (errno));
    }

    /** The socket's address. A socket path must fit into about 100 bytes; a
        longer folder path is reached through /proc/self/fd and an open
        descriptor of the folder instead. */
    struct SocketAddress
    {
        explicit SocketAddress (const juce::File& folder)
        {
            std::memset (&address, 0, sizeof (address));
            address.sun_family = AF_UNIX;
            auto path = instanceSocketFile (folder).getFullPathName().toStdString();

            if (path.size() >= sizeof (address.sun_path))
            {
                folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (folderFd < 0)
                    return;
                path = "/proc/self/fd/" + std::to_string (folderFd) + "/" + socketName;
            }

            std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
            length = (socklen_t) (offsetof (sockaddr_un, sun_path) + path.size() + 1);
        }

        ~SocketAddress()
        {
            if (folderFd >= 0)
                ::close (folderFd);
        }

        bool isValid() const noexcept    { return length > 0; }
        const sockaddr* get() const      { return reinterpret_cast<const sockaddr*> (&address); }

        sockaddr_un address;
        socklen_t length = 0;
        int folderFd = -1;
    };

    struct ScopedFd
    {
        explicit ScopedFd (int f = -1) : fd (f) {}
        ~ScopedFd() { reset(); }
        void reset (int f = -1) { if (fd >= 0) ::close (fd); fd = f; }
        int release() { const int f = fd; fd = -1; return f; }
        int fd;
    };

    bool peerIsThisUser (int fd)
    {
        ucred credentials {};
        socklen_t size = sizeof (credentials);
        return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
               && credentials.uid == ::geteuid();
    }

    bool waitFor (int fd, short events, juce::uint32 deadline)
    {
        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                return false;
            pollfd p { fd, events, 0 };
            const int ready = ::poll (&p, 1, (int) (deadline - now));
            if (ready > 0)
                return true;
            if (ready == 0 || errno != EINTR)
                return false;
        }
    }

    bool receiveExactly (int fd, void* data, size_t size, juce::uint32 deadline)
    {
        auto* bytes = static_cast<char*> (data);
        while (size > 0)
        {
            if (! waitFor (fd, POLLIN, deadline))
                return false;
            const auto n = ::recv (fd, bytes, size, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return false;
            if (n > 0)
            {
                bytes += n;
                size -= (size_t) n;
            }
        }
        return true;
    }

    bool sendAll (int fd, const void* data, size_t size, juce::uint32 deadline)
    {
        const auto* bytes = static_cast<const char*> (data);
        while (size > 0)
        {
            const auto n = ::send (fd, bytes, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN && waitFor (fd, POLLOUT, deadline))
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            size -= (size_t) n;
        }
        return true;
    }

    /** Connects without blocking. A listener whose queue of connections is
        full refuses with EAGAIN: that is asked again until the deadline.
        The connection is left non-blocking; on failure errno says why
        (EAGAIN: still full at the deadline). */
    int connectTo (const SocketAddress& address, juce::uint32 deadline)
    {
        for (;;)
        {
            ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (fd.fd < 0)
                return -1;
            int result;
            do
                result = ::connect (fd.fd, address.get(), address.length);
            while (result != 0 && errno == EINTR);
            if (result == 0)
                return fd.release();
            if (errno != EAGAIN || juce::Time::getMillisecondCounter() >= deadline)
            {
                const int why = errno;
                fd.reset();
                errno = why;
                return -1;
            }
            juce::Thread::sleep (10);
        }
    }
} // namespace

juce::File instanceSocketFile (const juce::File& folder)
{
    return folder.getChildFile (socketName);
}

//==============================================================================
class InstanceListener::Worker : public juce::Thread
{
public:
    Worker (int listenSocket, const juce::File& socketFile, ino_t inode,
            InstanceListener::Callback cb, std::shared_ptr<std::atomic<bool>> aliveFlag)
        : juce::Thread ("Instance listener"),
          listenFd (listenSocket), file (socketFile), socketInode (inode),
          callback (std::move (cb)), alive (std::move (aliveFlag))
    {
        if (pipe2 (wakePipe, O_CLOEXEC) != 0)
            wakePipe[0] = wakePipe[1] = -1;
    }

    ~Worker() override
    {
        signalThreadShouldExit();
        if (wakePipe[1] >= 0)
        {
            const char wake = 1;
            [[maybe_unused]] auto written = ::write (wakePipe[1], &wake, 1);
        }
        stopThread (4 * peerTimeoutMs);

        // Remove the socket only while it is still ours: a later instance may
        // have replaced a file it took for stale.
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && info.st_ino == socketInode)
            ::unlink (file.getFullPathName().toRawUTF8());

        ::close (listenFd);
        for (int fd : wakePipe)
            if (fd >= 0)
                ::close (fd);
    }

    void run() override
    {
        // Every connection is served at once, each with its own deadline: a
        // peer that connects and sends nothing is dropped when its time is
        // up, and never holds up the next one.
        while (! threadShouldExit())
        {
            std::vector<pollfd> fds { { listenFd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
            for (const auto& peer : peers)
                fds.push_back ({ peer->fd.fd, POLLIN, 0 });

            const int ready = ::poll (fds.data(), (nfds_t) fds.size(), timeUntilNextDeadline());
            if (ready < 0 && errno != EINTR)
                break;

            for (size_t i = 2; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    readFrom (*peers[i - 2]);

            dropFinishedAndLatePeers();

            if ((fds[0].revents & POLLIN) != 0)
                acceptPeer();
        }
    }

private:
    struct Peer
    {
        ScopedFd fd;
        juce::uint32 deadline = 0;
        std::vector<char> received;
        bool finished = false;
    };

    int timeUntilNextDeadline() const
    {
        if (peers.empty())
            return wakePipe[0] >= 0 ? -1 : 200;
        auto earliest = peers.front()->deadline;
        for (const auto& peer : peers)
            earliest = juce::jmin (earliest, peer->deadline);
        const auto now = juce::Time::getMillisecondCounter();
        return earliest > now ? (int) (earliest - now) : 0;
    }

    void acceptPeer()
    {
        ScopedFd connection (::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.fd < 0 || ! peerIsThisUser (connection.fd))
            return;

        if (peers.size() >= maxPeers)
            peers.erase (peers.begin()); // the oldest has waited longest

        auto peer = std::make_unique<Peer>();
        peer->fd.reset (connection.release());
        peer->deadline = juce::Time::getMillisecondCounter() + (juce::uint32) peerTimeoutMs;
        peers.push_back (std::move (peer));
    }

    void readFrom (Peer& peer)
    {
        char buffer[4096];
        for (;;)
        {
            const auto n = ::recv (peer.fd.fd, buffer, sizeof (buffer), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            if (n <= 0)
            {
                peer.finished = true;
                return;
            }

            peer.received.insert (peer.received.end(), buffer, buffer + n);
            deliverWhenComplete (peer);
            if (peer.finished)
                return;
        }
    }

    /** Hands a complete message on and answers it; a peer that sends more
        than its message, or too large a one, is done with unanswered. */
    void deliverWhenComplete (Peer& peer)
    {
        juce::uint32 size = 0;
        if (peer.received.size() < sizeof (size))
            return;
        std::memcpy (&size, peer.received.data(), sizeof (size));
        const auto whole = sizeof (size) + (size_t) size;
        if (size > maxMessageBytes || peer.received.size() > whole)
        {
            peer.finished = true;
            return;
        }
        if (peer.received.size() < whole)
            return;

        peer.finished = true;
        const char* text = peer.received.data() + sizeof (size);
        if (! juce::CharPointer_UTF8::isValidString (text, (int) size) || std::memchr (text, 0, size) != nullptr)
            return;

        const auto path = juce::String::fromUTF8 (text, (int) size);
        juce::MessageManager::callAsync ([flag = alive, cb = callback, path]
        {
            if (flag->load() && cb != nullptr)
                cb (path);
        });
        sendAll (peer.fd.fd, &answer, 1, juce::Time::getMillisecondCounter() + (juce::uint32) peerTimeoutMs);
    }

    void dropFinishedAndLatePeers()
    {
        const auto now = juce::Time::getMillisecondCounter();
        peers.erase (std::remove_if (peers.begin(), peers.end(),
                                     [now] (const auto& peer) { return peer->finished || now >= peer->deadline; }),
                     peers.end());
    }

    int listenFd;
    int wakePipe[2] { -1, -1 };
    std::vector<std::unique_ptr<Peer>> peers;
    juce::File file;
    ino_t socketInode;
    InstanceListener::Callback callback;
    std::shared_ptr<std::atomic<bool>> alive;
};

//==============================================================================
InstanceListener::InstanceListener (const juce::File& folder, Callback onPathReceived)
    : alive (std::make_shared<std::atomic<bool>> (true))
{
    createPrivateFolder (folder);
    const auto socketFile = instanceSocketFile (folder);
    const auto socketPath = socketFile.getFullPathName().toStdString();
    const SocketAddress address (folder);
    if (! address.isValid())
    {
        error = systemError ("Cannot open the folder of the instance socket");
        return;
    }

    // Two starts at the same moment must not both take an old socket file
    // for stale and replace each other's: the check and the bind run under a
    // lock. Another program that holds it is not waited for without end.
    const auto lockFile = folder.getChildFile (lockName);
    ScopedFd lock (::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.fd >= 0 && ! lockWithin (lock.fd, LOCK_EX, lockWaitMs))
    {
        error = "Could not lock " + lockFile.getFullPathName() + " within " + juce::String (lockWaitMs / 1000)
                + " seconds: another program holds it";
        return;
    }

    ScopedFd listenFd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listenFd.fd < 0)
    {
        error = systemError ("Cannot make the instance socket");
        return;
    }

    if (::bind (listenFd.fd, address.get(), address.length) != 0)
    {
        if (errno != EADDRINUSE)
        {
            error = systemError ("Cannot bind the instance socket");
            return;
        }

        // A listener whose queue stays full is alive too: only a refusal
        // means that nobody listens.
        const int other = connectTo (address, juce::Time::getMillisecondCounter() + (juce::uint32) lockWaitMs);
        if (other >= 0 || errno == EAGAIN)
        {
            if (other >= 0)
                ::close (other);
            error = "Another instance is running";
            return;
        }

        // Nobody listens: an instance that died left its socket behind.
        ::unlink (socketPath.c_str());
        if (::bind (listenFd.fd, address.get(), address.length) != 0)
        {
            error = systemError ("Cannot bind the instance socket");
            return;
        }
    }

    // Nobody can connect before listen(), so narrowing the mode here leaves no gap.
    struct stat info {};
    if (::chmod (socketPath.c_str(), 0600) != 0 || ::stat (socketPath.c_str(), &info) != 0
        || ::listen (listenFd.fd, (int) maxPeers) != 0)
    {
        error = systemError ("Cannot listen on the instance socket");
        ::unlink (socketPath.c_str());
        return;
    }

    worker = std::make_unique<Worker> (listenFd.release(), socketFile, info.st_ino, std::move (onPathReceived), alive);
    worker->startThread();
    listening = true;
}

InstanceListener::~InstanceListener()
{
    alive->store (false);
    worker.reset();
}

//==============================================================================
bool sendToRunningInstance (const juce::File& folder, const juce::String& path, int timeoutMs)
{
    if (! instanceSocketFile (folder).exists())
        return false;

    const SocketAddress address (folder);
    if (! address.isValid())
        return false;

    // One deadline for the whole hand-over: the connection, the message and
    // the answer.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    ScopedFd fd (connectTo (address, deadline));
    if (fd.fd < 0 || ! peerIsThisUser (fd.fd))
        return false;

    const auto bytes = path.toStdString();
    if (bytes.size() > maxMessageBytes)
        return false;
    const auto size = (juce::uint32) bytes.size();
    if (! sendAll (fd.fd, &size, sizeof (size), deadline) || ! sendAll (fd.fd, bytes.data(), bytes.size(), deadline))
        return false;

    char reply = 0;
    return receiveExactly (fd.fd, &reply, 1, deadline) && reply == answer;
}
} // namespace platform
