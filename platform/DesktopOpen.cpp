#include "platform/DesktopOpen.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform
{
bool openInDesktop (const juce::String& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;

    std::string program = "xdg-open";
    std::string argument = pathOrUrl.toStdString();
    char* argv[] = { program.data(), argument.data(), nullptr };

    pid_t pid = 0;
    if (posix_spawnp (&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;

    // xdg-open may hand over to a long-lived browser; reap it in the background
    // so it never lingers as a zombie.
    std::thread ([pid] { int status = 0; waitpid (pid, &status, 0); }).detach();
    return true;
}
} // namespace platform
