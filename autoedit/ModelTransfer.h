#pragma once

#include "autoedit/SpeechModels.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace autoedit
{
/** Downloads one speech model into place, with no window: into a ".part"
    file beside the target that a later attempt resumes with a byte range,
    never more than the model's size, and moved into place only when its size
    and SHA-256 match.

    download() runs on the thread that does the work and watches that thread's
    stop request. cancel() may be called from any other thread: it also breaks
    a connection that is waiting on a silent server, so the thread ends soon. */
class ModelTransfer
{
public:
    ModelTransfer() = default;

    /** The row's state text: "Connecting", a percentage and speed, "Checking",
        "Paused". */
    std::function<void (const juce::String&)> onStatus;

    /** 0..1 of the model. */
    std::function<void (double)> onProgress;

    /** True when the model is in place. False with error set when it failed,
        or with error untouched when it was stopped (the part file stays). */
    bool download (const SpeechModel& model, const juce::File& target, juce::String& error);

    /** Stops a download from another thread and breaks its connection. */
    void cancel();

    /** The "Range" header of the last request, empty when it asked for the whole file. */
    static juce::String rangeHeader (juce::int64 have);

private:
    std::unique_ptr<juce::InputStream> open (const SpeechModel& model, juce::int64 have, int& status, juce::StringPairArray& headers);
    bool stopRequested() const;
    void setStatus (const juce::String& text);
    void setProgress (double value);
    void release();

    std::mutex streamLock;
    juce::WebInputStream* stream = nullptr; // the open connection, under streamLock
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (ModelTransfer)
};
} // namespace autoedit
