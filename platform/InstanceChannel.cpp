#include "platform/InstanceChannel.h"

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

namespace platform
{
namespace
{
    const char* const socketName = "instance.sock";
    const char* const lockName = "instance.lock";

    // A path is a file name, so this is generous; it bounds what a peer can
    // make us allocate.
    constexpr juce::uint32 maxMessageBytes = 65536;
    constexpr int peerTimeoutMs = 1000;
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

    bool sendAll (int fd, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);
        while (size > 0)
        {
            const auto n = ::send (fd, bytes, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            size -= (size_t) n;
        }
        return true;
    }

    int connectTo (const SocketAddress& address)
    {
        ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.fd < 0)
            return -1;
        int result;
        do
            result = ::connect (fd.fd, address.get(), address.length);
        while (result != 0 && errno == EINTR);
        return result == 0 ? fd.release() : -1;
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
        while (! threadShouldExit())
        {
            pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
            const int ready = ::poll (fds, wakePipe[0] >= 0 ? 2 : 1, wakePipe[0] >= 0 ? -1 : 200);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0 || (fds[1].revents & POLLIN) != 0)
                continue;

            ScopedFd connection (::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.fd >= 0)
                serve (connection.fd);
        }
    }

private:
    void serve (int fd)
    {
        if (! peerIsThisUser (fd))
            return;

        const auto deadline = juce::Time::getMillisecondCounter() + peerTimeoutMs;
        juce::uint32 size = 0;
        if (! receiveExactly (fd, &size, sizeof (size), deadline) || size > maxMessageBytes)
            return;

        juce::HeapBlock<char> text (size + 1, true);
        if (! receiveExactly (fd, text.get(), size, deadline))
            return;
        if (! juce::CharPointer_UTF8::isValidString (text.get(), (int) size) || std::memchr (text.get(), 0, size) != nullptr)
            return;

        const auto path = juce::String::fromUTF8 (text.get(), (int) size);
        juce::MessageManager::callAsync ([flag = alive, cb = callback, path]
        {
            if (flag->load() && cb != nullptr)
                cb (path);
        });
        sendAll (fd, &answer, 1);
    }

    int listenFd;
    int wakePipe[2] { -1, -1 };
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
    // for stale and replace each other's: the check and the bind run under a lock.
    ScopedFd lock (::open (folder.getChildFile (lockName).getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.fd >= 0)
        while (::flock (lock.fd, LOCK_EX) != 0 && errno == EINTR) {}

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

        if (const int other = connectTo (address); other >= 0)
        {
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
        || ::listen (listenFd.fd, 8) != 0)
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

    ScopedFd fd (connectTo (address));
    if (fd.fd < 0 || ! peerIsThisUser (fd.fd))
        return false;

    const auto bytes = path.toStdString();
    if (bytes.size() > maxMessageBytes)
        return false;
    const auto size = (juce::uint32) bytes.size();
    if (! sendAll (fd.fd, &size, sizeof (size)) || ! sendAll (fd.fd, bytes.data(), bytes.size()))
        return false;

    char reply = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    return receiveExactly (fd.fd, &reply, 1, deadline) && reply == answer;
}
} // namespace platform
