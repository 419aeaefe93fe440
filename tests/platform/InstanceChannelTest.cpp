/*
 * Exercises the hand-over of a file path from a second start to the running instance, over a Unix
 * stream socket in a scratch folder. A listener owns the socket, `sendToRunningInstance` connects
 * to it and reports whether it was answered, and the received path reaches the listener's
 * callback. The tests pump the message loop before they look at what arrived. Some go round the
 * sender and use the socket or the lock file directly, to play a dead instance, a broken peer,
 * idle peers or a program that keeps the lock.
 */
#include "platform/InstanceChannel.h"
#include "support/MessagePump.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using wavelot::test::pumpFor;
using wavelot::test::pumpUntil;

namespace
{
// Gives -1 when stat fails, for instance because there is no socket file; no expected mode equals
// that.
int socketMode (const juce::File& folder)
{
    struct stat info {};
    if (::stat (platform::instanceSocketFile (folder).getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    // The mask drops the file type: a socket's st_mode of 0140600 becomes 0600.
    return (int) (info.st_mode & 0777);
}
} // namespace

TEST (InstanceChannel, ASecondStartHandsItsFileToTheListener)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("instance");
    juce::StringArray received;
    // The callback holds a reference to `received`, so the array is declared first and outlives
    // the listener.
    platform::InstanceListener listener (folder, [&] (const juce::String& path) { received.add (path); });
    ASSERT_TRUE (listener.isListening()) << listener.getError();
    // Linux asks for write permission on a socket file before it lets anyone connect, so 0600
    // limits the channel to the owner.
    EXPECT_EQ (socketMode (folder), 0600);

    // The literal is split after \x9c because the b and e that follow are hex digits and would be
    // read into the escape. `$HOME` and the backquotes must arrive as typed, with no expansion.
    const juce::String first (juce::CharPointer_UTF8 ("/home/me/Calls/\xc3\x9c" "bergabe $HOME `id`.wav"));
    EXPECT_TRUE (platform::sendToRunningInstance (folder, first));
    // An empty path is a message too: it must reach the callback as an empty string, in order,
    // after the first.
    EXPECT_TRUE (platform::sendToRunningInstance (folder, {}));
    ASSERT_TRUE (pumpUntil ([&] { return received.size() == 2; }));
    EXPECT_EQ (received.size(), 2);
    EXPECT_EQ (received[0], first);
    EXPECT_EQ (received[1], juce::String());
}

TEST (InstanceChannel, NoListenerMeansNoAnswer)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("instance");
    EXPECT_FALSE (platform::sendToRunningInstance (folder, "/a.wav"));

    {
        // Nothing is sent while this listener lives, so it needs no callback.
        platform::InstanceListener listener (folder, nullptr);
        ASSERT_TRUE (listener.isListening());
    }
    // The listener cleans up after itself.
    EXPECT_FALSE (platform::instanceSocketFile (folder).exists());
    EXPECT_FALSE (platform::sendToRunningInstance (folder, "/a.wav"));
}

TEST (InstanceChannel, OnlyOneListenerPerFolderAndADeadOnesSocketIsReplaced)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("instance");

    // A socket file left behind by an instance that died: bound, never removed.
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The copy needs a path that fits `sun_path` with its terminator; the scratch folder's own
        // path is short enough, unlike the one built in the long-path test.
        std::strcpy (address.sun_path, platform::instanceSocketFile (folder).getFullPathName().toRawUTF8());
        // bind creates the file and close does not remove it, so the path then exists with nobody
        // behind it.
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }
    // A socket file alone is no proof of a running instance: the send has to fail although the
    // file is there.
    EXPECT_FALSE (platform::sendToRunningInstance (folder, "/a.wav"));

    juce::String got;
    platform::InstanceListener first (folder, [&] (const juce::String& p) { got = p; });
    ASSERT_TRUE (first.isListening()) << first.getError();

    platform::InstanceListener second (folder, nullptr);
    EXPECT_FALSE (second.isListening());
    EXPECT_EQ (second.getError(), "Another instance is running");

    // The refused second listener must leave the first one's socket alone.
    EXPECT_TRUE (platform::sendToRunningInstance (folder, "/b.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return got.isNotEmpty(); }));
    EXPECT_EQ (got, "/b.wav");
}

TEST (InstanceChannel, WorksInAFolderWhosePathIsTooLongForASocketAddress)
{
    auto folder = wavelot::test::makeScratchSubfolder ("instance");
    // Each level adds 28 bytes, 27 for the name and one for the separator, so five add 140. That
    // alone is more than the 108 bytes Linux gives `sun_path`.
    for (int i = 0; i < 5; ++i)
        folder = folder.getChildFile ("a-rather-long-folder-name-" + juce::String (i));
    ASSERT_TRUE (folder.createDirectory());
    // Guards the premise: with a path that fitted, the test would say nothing about long ones.
    ASSERT_GT (platform::instanceSocketFile (folder).getFullPathName().getNumBytesAsUTF8(), sizeof (sockaddr_un::sun_path));

    juce::String got;
    platform::InstanceListener listener (folder, [&] (const juce::String& p) { got = p; });
    ASSERT_TRUE (listener.isListening()) << listener.getError();
    // However the long path is reached, the socket must lie at its usual place and keep its usual
    // mode.
    EXPECT_TRUE (platform::instanceSocketFile (folder).exists());
    EXPECT_EQ (socketMode (folder), 0600);
    EXPECT_TRUE (platform::sendToRunningInstance (folder, "/c.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return got.isNotEmpty(); }));
    EXPECT_EQ (got, "/c.wav");
}

TEST (InstanceChannel, NothingIsDeliveredAfterTheListenerIsGone)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("instance");
    int calls = 0;
    {
        platform::InstanceListener listener (folder, [&] (const juce::String&) { ++calls; });
        ASSERT_TRUE (listener.isListening());
        // The loop is not pumped inside this scope, so the sent path has not reached the callback
        // when the listener is destroyed.
        EXPECT_TRUE (platform::sendToRunningInstance (folder, "/late.wav"));
    }
    // Gives a delivery that was still queued the time to show up in `calls`.
    pumpFor (100);
    EXPECT_EQ (calls, 0);
}

TEST (InstanceChannel, ABadMessageIsIgnoredAndTheListenerGoesOn)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("instance");
    juce::StringArray received;
    platform::InstanceListener listener (folder, [&] (const juce::String& p) { received.add (p); });
    ASSERT_TRUE (listener.isListening());

    // A length far beyond any path, then a peer that hangs up half way.
    for (const juce::uint32 size : { 0x7fffffffu, 10u })
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, platform::instanceSocketFile (folder).getFullPathName().toRawUTF8());
        ASSERT_EQ (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        // A message opens with its length as four bytes in host order. The two rounds announce
        // 2147483647 and 10 bytes, but only the two of "/x" follow. MSG_NOSIGNAL matters because
        // the listener may hang up after the length, and the next send would then raise SIGPIPE
        // and end the test program.
        ASSERT_EQ (::send (fd, &size, sizeof (size), MSG_NOSIGNAL), (ssize_t) sizeof (size));
        ::send (fd, "/x", 2, MSG_NOSIGNAL);
        ::close (fd);
    }

    EXPECT_TRUE (platform::sendToRunningInstance (folder, "/good.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return ! received.isEmpty(); }));
    // Pumps on after the first arrival, so that a late delivery from a bad message would spoil the
    // comparison.
    pumpFor (50);
    EXPECT_EQ (received, juce::StringArray ({ "/good.wav" }));
}

namespace
{
/** Connects to the folder's socket without waiting; -1 when the listener's
    queue is full or nobody listens. */
int connectIdle (const juce::File& folder)
{
    // Without SOCK_NONBLOCK, connect would block on a full queue instead of failing at once.
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, platform::instanceSocketFile (folder).getFullPathName().toRawUTF8());
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

/** Waits up to a minute for the listener to hang up on the connection. */
bool waitForHangUp (int fd)
{
    pollfd p { fd, POLLIN, 0 };
    // A hang-up makes the socket readable, so poll wakes for it; 0 means the minute ran out and -1
    // an error.
    if (::poll (&p, 1, 60000) != 1)
        return false;
    char c;
    // recv gives 0 only at the end of the stream; a byte or an error does not count as a hang-up.
    return ::recv (fd, &c, 1, 0) == 0;
}
} // namespace

TEST (InstanceChannel, IdleConnectionsDoNotStarveTheHandOverAndAreDropped)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("instance");
    juce::StringArray received;
    platform::InstanceListener listener (folder, [&] (const juce::String& p) { received.add (p); });
    ASSERT_TRUE (listener.isListening()) << listener.getError();

    // Twelve connections that never send a byte, held open.
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i)
        if (const int fd = connectIdle (folder); fd >= 0)
            idle.push_back (fd);
    // Connections the full queue turned away were skipped, so fewer than twelve may be open; below
    // eight the test would prove too little.
    ASSERT_GE (idle.size(), 8u);

    EXPECT_TRUE (platform::sendToRunningInstance (folder, "/through.wav")) << "the hand-over waited behind idle connections";
    ASSERT_TRUE (pumpUntil ([&] { return ! received.isEmpty(); }));
    EXPECT_EQ (received, juce::StringArray ({ "/through.wav" }));

    // The listener hangs up on each of them and keeps serving.
    for (const int fd : idle)
    {
        EXPECT_TRUE (waitForHangUp (fd)) << "an idle connection was kept";
        ::close (fd);
    }
    EXPECT_TRUE (platform::sendToRunningInstance (folder, "/after.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return received.size() == 2; }));
}

TEST (InstanceChannel, ALockAnotherProgramHoldsIsSaidWithinSecondsNotWaitedForWithoutEnd)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("instance");
    const auto lockFile = folder.getChildFile ("instance.lock");
    const int held = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (held, 0);
    // A flock belongs to the open file description, so it also shuts out a listener in this same
    // process that opens the file anew. LOCK_NB makes a lock already taken fail here rather than
    // block.
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);

    // Made on a thread of its own, so that a listener waiting for the lock
    // without end is let go after a minute and reported.
    std::unique_ptr<platform::InstanceListener> listener;
    juce::WaitableEvent made;
    std::thread maker ([&]
    {
        listener = std::make_unique<platform::InstanceListener> (folder, nullptr);
        made.signal();
    });
    // The order counts: wait first, then close `held`, which frees the lock, and only then join.
    // Joining before the close could hang for good on a listener still waiting.
    const bool madeInTime = made.wait (60000);
    ::close (held);
    maker.join();

    // Checked only after the join, since leaving the test with a joinable thread would terminate
    // the program. The join also makes `listener` readable here without a race.
    ASSERT_TRUE (madeInTime) << "the listener waited for the lock without end";
    EXPECT_FALSE (listener->isListening());
    EXPECT_EQ (listener->getError(), "Could not lock " + lockFile.getFullPathName() + " within 3 seconds: another program holds it");
    EXPECT_FALSE (platform::instanceSocketFile (folder).exists());
    listener.reset();
}
