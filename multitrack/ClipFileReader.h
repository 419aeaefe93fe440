#pragma once

#include "playback/ClipAudioReader.h"

#include <memory>
#include <vector>

class LayoutWindowReader;

/** Reads clips' audio from their store files with pread into windows
    (LayoutWindowReader), for a pass through a session from front to back:
    nothing of the stores is mapped into the process, so its memory stays a
    few windows however long the session is, and no page is faulted in or
    dropped again.

    A clip being read has a window of its own over its part of its source,
    so two clips of one source at different places each keep theirs. When
    every window is taken, the one read least recently goes to the next clip.
    One thread at a time; the clips read must outlive the reader (the pass
    holds the plan they are in).
*/
class ClipFileReader : public ClipAudioReader
{
public:
    /** Windows of windowSamples samples per channel, at most maxWindows of them. */
    explicit ClipFileReader (int windowSamples = 65536, int maxWindows = 32);
    ~ClipFileReader() override;

    void read (const SessionPlan::Clip& clip, int channel, juce::int64 start, int count, float* dest) override;

private:
    struct Window;

    Window& windowFor (const SessionPlan::Clip& clip);

    const int windowSamples;
    const size_t maxWindows;
    std::vector<std::unique_ptr<Window>> windows;
    size_t lastHit = 0;
    juce::uint64 reads = 0;

    JUCE_DECLARE_NON_COPYABLE (ClipFileReader)
};
