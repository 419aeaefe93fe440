#pragma once

#include "document/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Computes the spectrogram images of the Edit View's two lanes on a thread
    of its own, so that painting never waits for an FFT.

    The view asks for the image of a lane with request(); a newer request for
    the same lane makes the build in progress give up at its next column.
    When an image is done, onReady runs on the message thread and the image
    is taken with take(). The layouts are immutable, so the thread reads them
    without locks.
*/
class SpectrogramBuilder : private juce::Thread,
                           private juce::AsyncUpdater
{
public:
    /** What an image is computed from. */
    struct Key
    {
        LayoutPtr layout;
        juce::int64 viewStart = -1, viewEnd = -1;
        int width = 0, height = 0;

        bool operator== (const Key& other) const noexcept
        {
            return layout == other.layout && viewStart == other.viewStart && viewEnd == other.viewEnd
                   && width == other.width && height == other.height;
        }

        bool operator!= (const Key& other) const noexcept { return ! operator== (other); }
    };

    /** Fills an image of the key's size with the spectrum of a channel of the
        key's layout; gives up (the result is then dropped) once shouldStop
        answers true. */
    using Build = std::function<void (juce::Image& image, const Key& key, int channel,
                                      const std::function<bool()>& shouldStop)>;

    explicit SpectrogramBuilder (Build build);
    ~SpectrogramBuilder() override;

    /** Called on the message thread when take() has something new. */
    std::function<void()> onReady;

    /** Asks for the image of a lane (0 or 1); a request for the key asked
        for last does nothing. Message thread only. */
    void request (int lane, const Key& key);

    /** Forgets every request and finished image (a new build is wanted even
        for the same key). Message thread only. */
    void reset();

    /** Hands over a lane's finished image and its key; false when nothing
        new has finished since the last call. Message thread only. */
    bool take (int lane, juce::Image& image, Key& key);

    /** Waits until no request is pending or being built; for tests and
        benchmarks. True when the builder went idle within the time. */
    bool waitUntilIdle (int timeoutMs);

private:
    struct Lane
    {
        Key wanted;                 // the newest request
        juce::uint64 generation = 0;
        bool pending = false;       // wanted not yet started
        Key done;                   // the newest finished image's key
        juce::Image image;
        bool fresh = false;         // finished and not yet taken
    };

    void run() override;
    void handleAsyncUpdate() override;
    bool isIdle() const;

    Build build;
    mutable juce::CriticalSection lock;
    Lane lanes[2];
    int building = -1;              // the lane on the thread, -1 for none
    juce::WaitableEvent wake;

    JUCE_DECLARE_NON_COPYABLE (SpectrogramBuilder)
};
