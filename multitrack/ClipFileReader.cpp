#include "multitrack/ClipFileReader.h"

#include "document/LayoutWindowReader.h"

#include <algorithm>

struct ClipFileReader::Window
{
    const SessionPlan::Clip* clip = nullptr;
    std::unique_ptr<LayoutWindowReader> reader; // over the clip's part of its store, from clip.offset
    int channels = 1;
    juce::uint64 lastUse = 0;
};

ClipFileReader::ClipFileReader (int samplesPerWindow, int mostWindows)
    : windowSamples (std::max (1, samplesPerWindow)),
      maxWindows ((size_t) std::max (1, mostWindows))
{
}

ClipFileReader::~ClipFileReader() = default;

ClipFileReader::Window& ClipFileReader::windowFor (const SessionPlan::Clip& clip)
{
    if (lastHit < windows.size() && windows[lastHit]->clip == &clip)
        return *windows[lastHit];

    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i]->clip == &clip)
            return *windows[lastHit = i];

    if (windows.size() < maxWindows)
    {
        windows.push_back (std::make_unique<Window>());
        lastHit = windows.size() - 1;
    }
    else
    {
        const auto oldest = std::min_element (windows.begin(), windows.end(),
                                              [] (const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
        lastHit = (size_t) std::distance (windows.begin(), oldest);
    }

    // Only the part the clip plays is read: a window's last fill stops at
    // the clip's end (or its store's) instead of reading on into audio the
    // clip never plays.
    const auto& store = *clip.store;
    const auto partLength = std::min (clip.length, store.length - clip.offset);
    auto& window = *windows[lastHit];
    window.clip = &clip;
    window.channels = std::max (1, store.numChannels);
    window.reader = std::make_unique<LayoutWindowReader> (makeLayout ({ { clip.store, clip.offset, partLength } }, window.channels),
                                                          windowSamples);
    return window;
}

void ClipFileReader::read (const SessionPlan::Clip& clip, int channel, juce::int64 start, int count, float* dest)
{
    if (count <= 0)
        return;

    if (clip.store == nullptr)
    {
        std::fill (dest, dest + count, 0.0f);
        return;
    }

    auto& window = windowFor (clip);
    window.lastUse = ++reads;

    // A channel the store lacks reads its last one, as the store does.
    window.reader->read (juce::jlimit (0, window.channels - 1, channel), start - clip.offset, count, dest);
}
