#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/** Hands the file of a second start over to the instance that already runs.

    The running instance listens on a Unix-domain socket in a folder of the
    user's (the data folder), made readable and writable by the user alone;
    it also refuses any peer that is not the same user. A second start first
    tries sendToRunningInstance() and ends when an instance answered. */
namespace platform
{
/** The socket file inside the given folder. */
juce::File instanceSocketFile (const juce::File& folder);

class InstanceListener
{
public:
    /** Called on the message thread with each path a second start sent (empty
        when it was started without a file). */
    using Callback = std::function<void (const juce::String& path)>;

    /** Starts listening at once, unless another live instance already listens
        in that folder or the socket cannot be made (see isListening). A socket
        file left behind by an instance that died is replaced. */
    InstanceListener (const juce::File& folder, Callback onPathReceived);

    /** Stops listening and removes the socket file. Callbacks not yet delivered
        are dropped. Destroy it on the message thread. */
    ~InstanceListener();

    bool isListening() const noexcept        { return listening; }

    /** Why it is not listening ("Another instance is running", a lock
        another program held too long, or a system error). */
    juce::String getError() const            { return error; }

private:
    class Worker;
    std::unique_ptr<Worker> worker;
    std::shared_ptr<std::atomic<bool>> alive;
    bool listening = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (InstanceListener)
};

/** Sends a path to the instance listening in the folder. True when an
    instance took it; false when none runs or none answered within timeoutMs
    (connecting, sending and the answer all count). */
constexpr int handOverTimeoutMs = 3000;
bool sendToRunningInstance (const juce::File& folder, const juce::String& path, int timeoutMs = handOverTimeoutMs);
} // namespace platform
