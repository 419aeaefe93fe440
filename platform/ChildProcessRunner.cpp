/*
 * Runs a child program in a process group of its own and hands its output over line by line, or
 * starts one and leaves it to itself. start() spawns the program with its output on a pipe,
 * readLine() collects bytes in pending and cuts lines from them, and tryReap() turns the wait
 * status into the final state; run() ties these together in one loop. stop() may come from another
 * thread: reapLock keeps its kill and the reaping apart, so a signal cannot go to a process id
 * that has already been given up.
 */
#include "platform/ChildProcessRunner.h"

#include "platform/SignalNames.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{
namespace
{
    struct ArgumentVector
    {
        explicit ArgumentVector (const juce::StringArray& arguments)
        {
            for (const auto& a : arguments)
                strings.push_back (a.toStdString());
            // The pointers are taken only once every string is in place, since a growing vector
            // would move the strings and leave earlier pointers dangling.
            for (auto& s : strings)
                pointers.push_back (s.data());
            pointers.push_back (nullptr);
        }

        std::vector<std::string> strings;
        std::vector<char*> pointers;
    };

    // Spawn settings shared by both forms: own process group, no blocked
    // signals, and default handling for every signal we might ignore (an
    // ignored SIGPIPE would otherwise be inherited through exec).
    struct SpawnAttributes
    {
        SpawnAttributes()
        {
            posix_spawnattr_init (&attributes);
            sigset_t none, all;
            sigemptyset (&none);
            sigfillset (&all);
            // The handling of these two signals cannot be changed, so they are left out of the set
            // to reset.
            sigdelset (&all, SIGKILL);
            sigdelset (&all, SIGSTOP);
            posix_spawnattr_setsigmask (&attributes, &none);
            posix_spawnattr_setsigdefault (&attributes, &all);
            // Group 0 means a new group whose id is the child's own pid, which is what lets kill
            // (-pid) reach the program and its descendants in that group.
            posix_spawnattr_setpgroup (&attributes, 0);
            posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        }

        ~SpawnAttributes() { posix_spawnattr_destroy (&attributes); }

        posix_spawnattr_t attributes;
    };

    struct FileActions
    {
        FileActions() { posix_spawn_file_actions_init (&actions); }
        ~FileActions() { posix_spawn_file_actions_destroy (&actions); }

        posix_spawn_file_actions_t actions;
    };

    // A bare name such as "tool" is looked up on the PATH, while "./tool" is used as it stands.
    // The argument list must not be empty. Returns 0 or an error number; errno is not the result.
    int spawn (pid_t& pid, const ArgumentVector& argv, const FileActions& files, const SpawnAttributes& attributes)
    {
        const auto& program = argv.strings.front();
        const bool searchPath = program.find ('/') == std::string::npos;
        return searchPath ? posix_spawnp (&pid, program.c_str(), &files.actions, &attributes.attributes, argv.pointers.data(), environ)
                          : posix_spawn (&pid, program.c_str(), &files.actions, &attributes.attributes, argv.pointers.data(), environ);
    }

    juce::String errnoText (int error)
    {
        return juce::String::fromUTF8 (std::strerror (error));
    }
} // namespace

ChildProcessRunner::~ChildProcessRunner()
{
    stop();
    closePipe();
}

bool ChildProcessRunner::start (const juce::StringArray& arguments, juce::String& errorMessage)
{
    jassert (getState() != State::running);
    closePipe();
    pending.clear();
    scannedBytes = 0;
    outputEnded = false;
    exitCode = -1;
    signalNumber = 0;
    startErrno = 0;
    stopRequested = false;
    pid = 0;
    programName = arguments.isEmpty() ? juce::String() : juce::File::createFileWithoutCheckingPath (arguments[0]).getFileName();

    if (arguments.isEmpty() || arguments[0].isEmpty())
    {
        state = State::couldNotStart;
        startErrno = ENOENT;
        errorMessage = "No program was named";
        return false;
    }

    int fds[2];
    // Close-on-exec keeps other children of this process from inheriting the write end, which
    // would hold back the end of output. The copies made by dup2 below do not carry the flag.
    if (pipe2 (fds, O_CLOEXEC) != 0)
    {
        startErrno = errno;
        state = State::couldNotStart;
        errorMessage = describeOutcome();
        return false;
    }

    FileActions files;
    posix_spawn_file_actions_addopen (&files.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&files.actions, fds[1], 1);
    posix_spawn_file_actions_adddup2 (&files.actions, fds[1], 2);

    const ArgumentVector argv (arguments);
    SpawnAttributes attributes;
    pid_t child = 0;
    // The parent's write end is closed straight after this, whether or not the spawn worked: while
    // it stayed open, the read end would never report end of output.
    const int result = spawn (child, argv, files, attributes);
    ::close (fds[1]);

    if (result != 0)
    {
        ::close (fds[0]);
        // describeOutcome() builds its text from startErrno and the state, so both are set before
        // it is called.
        startErrno = result;
        state = State::couldNotStart;
        errorMessage = describeOutcome();
        return false;
    }

    pipeFd = fds[0];
    fcntl (pipeFd, F_SETFL, fcntl (pipeFd, F_GETFL) | O_NONBLOCK);
    // The pid is stored before the state says running, because stop() and tryReap() use it as soon
    // as they see that state.
    pid = child;
    state = State::running;
    return true;
}

// Cuts one line off the front of pending, or returns false if none is ready. Lines are limited to
// maxLineBytes: were that 10, 25 bytes without a line end would come out as 10 and 10, and the
// last 5 would wait for a line end or for evenWithoutLineEnd. lastLineEnded tells a finished line
// from such a piece.
bool ChildProcessRunner::takeLine (juce::String& line, bool evenWithoutLineEnd)
{
    // The search resumes where the last one stopped, so a line of many
    // megabytes arriving in 64 KiB reads is scanned once, not once a read.
    auto end = pending.find ('\n', std::min (scannedBytes, pending.size()));
    if (end != std::string::npos && end >= maxLineBytes)
        end = std::string::npos;
    // Without a line end this wraps round to 0, and is replaced below before it is used.
    size_t consumed = end + 1;
    lastLineEnded = end != std::string::npos;
    if (end == std::string::npos)
    {
        scannedBytes = pending.size();
        if (pending.empty() || ! (evenWithoutLineEnd || pending.size() >= maxLineBytes))
            return false;
        end = consumed = std::min (pending.size(), maxLineBytes);
    }
    scannedBytes = 0;

    // For "abc\r\n" the line end is at 4, so length becomes 3 while 5 bytes are consumed.
    auto length = end;
    if (length > 0 && pending[length - 1] == '\r')
        --length;
    line = juce::String::fromUTF8 (pending.data(), (int) length);
    pending.erase (0, consumed);
    return true;
}

// Lines already in pending are served before the pipe is touched. Once the output has ended, a
// last line without a line end is still delivered, and only then endOfOutput. A timeout of 0 still
// reads whatever the pipe holds.
ChildProcessRunner::ReadResult ChildProcessRunner::readLine (juce::String& line, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        if (takeLine (line, outputEnded))
            return ReadResult::line;
        if (outputEnded || pipeFd < 0)
        {
            outputEnded = true;
            return ReadResult::endOfOutput;
        }

        const auto now = juce::Time::getMillisecondCounter();
        const int wait = now >= deadline ? 0 : (int) (deadline - now);
        pollfd fd { pipeFd, POLLIN, 0 };
        const int ready = ::poll (&fd, 1, wait);
        if (ready < 0 && errno != EINTR)
            outputEnded = true;
        if (ready == 0)
            return ReadResult::timedOut;
        if (ready <= 0)
            continue;

        char buffer[65536];
        // poll also reports a hang-up as ready; the read then returns 0, which marks the end of
        // the output.
        const auto n = ::read (pipeFd, buffer, sizeof (buffer));
        if (n > 0)
            pending.append (buffer, (size_t) n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            outputEnded = true;
    }
}

bool ChildProcessRunner::tryReap()
{
    const std::lock_guard<std::mutex> lock (reapLock);
    if (state != State::running)
        return true;

    int status = 0;
    const pid_t result = ::waitpid (pid, &status, WNOHANG);
    if (result == 0 || (result < 0 && errno == EINTR))
        return false;

    if (result < 0) // someone else reaped it; its outcome is lost
    {
        exitCode = -1;
        state = State::exited;
    }
    else if (WIFEXITED (status))
    {
        exitCode = WEXITSTATUS (status);
        state = State::exited;
    }
    else
    {
        signalNumber = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        // A program that exits by itself before the kill lands counts as exited even after a stop
        // request; only death by a signal is sorted here.
        state = stopRequested ? State::stopped : State::crashed;
    }
    return true;
}

bool ChildProcessRunner::reap (int timeoutMs)
{
    // Polled rather than a blocking waitpid, so that stop() from another
    // thread never waits behind a lock held for the whole life of the program.
    const auto start = juce::Time::getMillisecondCounter();
    while (! tryReap())
    {
        // A negative timeout waits without limit. The unsigned difference survives the counter's
        // wrap: from 0xfffffff0 to 0x10 is 32 ms.
        if (timeoutMs >= 0 && juce::Time::getMillisecondCounter() - start >= (juce::uint32) timeoutMs)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

bool ChildProcessRunner::waitForExit (int timeoutMs)
{
    return reap (timeoutMs);
}

void ChildProcessRunner::stop()
{
    {
        const std::lock_guard<std::mutex> lock (reapLock);
        if (state != State::running)
            return;
        // Set before the kill and under the lock, so whichever thread reaps the program sees it
        // and reports stopped, not crashed.
        stopRequested = true;
        // The program is not reaped yet, so its group id cannot have been reused.
        ::kill (-pid, SIGKILL);
    }
    // Called with the lock released, because tryReap() takes the same non-recursive mutex.
    reap (-1);
}

// Does nothing while the program runs. The check for a positive pid matters because start() resets
// it to 0, and kill with 0 would signal the caller's own group.
void ChildProcessRunner::killRemainingGroup()
{
    const std::lock_guard<std::mutex> lock (reapLock);
    // While any member of the group is alive its id cannot be given to a new
    // process, so this reaches only what the program left behind.
    if (state != State::running && state != State::notStarted && state != State::couldNotStart && pid > 0)
        ::kill (-pid, SIGKILL);
}

// Calls onLine on the calling thread and asks shouldContinue before each read, so a silent program
// is asked about roughly every 100 ms.
bool ChildProcessRunner::run (const juce::StringArray& arguments,
                              const std::function<void (const juce::String&)>& onLine,
                              const std::function<bool()>& shouldContinue,
                              juce::String& errorMessage)
{
    if (! start (arguments, errorMessage))
        return false;

    auto keepGoing = [&] { return shouldContinue == nullptr || shouldContinue(); };
    auto deliver = [&] (const juce::String& line) { if (onLine != nullptr) onLine (line); };

    juce::String line;
    for (;;)
    {
        if (! keepGoing())
        {
            stop();
            break;
        }

        const auto result = readLine (line, 100);
        if (result == ReadResult::line)
        {
            deliver (line);
            continue;
        }
        if (result == ReadResult::endOfOutput)
            break;

        // Something the program started may hold the pipe open after the
        // program itself has ended: take what is already there and stop reading.
        if (tryReap())
        {
            while (readLine (line, 0) == ReadResult::line)
                deliver (line);
            if (takeLine (line, true))
                deliver (line);
            break;
        }
    }

    // A program can close its output and keep running, so shouldContinue is still asked while
    // waiting for it to exit.
    while (! waitForExit (100))
        if (! keepGoing())
            stop();

    if (succeeded())
        return true;
    errorMessage = describeOutcome();
    return false;
}

ChildProcessRunner::State ChildProcessRunner::getState() const
{
    return state.load();
}

juce::String ChildProcessRunner::describeOutcome() const
{
    const auto name = programName.isNotEmpty() ? programName : juce::String ("The program");
    switch (getState())
    {
        case State::notStarted:    return name + " was not started";
        case State::couldNotStart: return name + " could not be started: " + errnoText (startErrno);
        case State::running:       return name + " is running";
        case State::exited:        return exitCode < 0 ? name + " ended with an unknown exit code"
                                                       : name + " exited with code " + juce::String (exitCode);
        case State::crashed:       return name + " crashed (" + signalName (signalNumber) + ")";
        case State::stopped:       return name + " was stopped";
    }
    return {};
}

void ChildProcessRunner::closePipe()
{
    if (pipeFd >= 0)
        ::close (pipeFd);
    // Marking the descriptor as gone keeps a second call from closing a number that has since been
    // reused.
    pipeFd = -1;
}

// Success means only that the program was started; how it ends is not reported. Its input is
// empty, and its output goes wherever this process's own goes.
bool startDetachedProcess (const juce::StringArray& arguments, juce::String& errorMessage)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
    {
        errorMessage = "No program was named";
        return false;
    }

    FileActions files;
    posix_spawn_file_actions_addopen (&files.actions, 0, "/dev/null", O_RDONLY, 0);
    const ArgumentVector argv (arguments);
    SpawnAttributes attributes;
    pid_t child = 0;
    if (const int result = spawn (child, argv, files, attributes); result != 0)
    {
        errorMessage = juce::File::createFileWithoutCheckingPath (arguments[0]).getFileName()
                       + " could not be started: " + errnoText (result);
        return false;
    }

    // Reap it whenever it ends so it never lingers as a zombie.
    std::thread ([child] { int status = 0; while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {} }).detach();
    return true;
}
} // namespace platform
