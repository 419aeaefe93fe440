/*
 * Builds spectrogram images on a worker thread, with a slot per lane for the newest wanted key and
 * the newest finished image. request() stores a key, raises the lane's generation and wakes run(),
 * which copies the key out, builds without holding the lock, and publishes the image if the
 * generation still matches. The image then reaches the owner through the async callback, which
 * calls onReady, and take(). The lock guards the lanes and building.
 */
#include "editview/SpectrogramBuilder.h"

SpectrogramBuilder::SpectrogramBuilder (Build buildFunction)
    : juce::Thread ("Spectrogram"), build (std::move (buildFunction))
{
}

SpectrogramBuilder::~SpectrogramBuilder()
{
    cancelPendingUpdate();
    signalThreadShouldExit();
    // run() sleeps on this event without a timeout, so it is signalled after the exit flag is set;
    // otherwise the thread would not wake to see the flag.
    wake.signal();
    stopThread (-1);   // the build checks for the exit between columns
}

void SpectrogramBuilder::request (int lane, const Key& key)
{
    auto& l = lanes[lane & 1];
    {
        const juce::ScopedLock sl (lock);
        if (l.generation > 0 && l.wanted == key)
            return;

        l.wanted = key;
        ++l.generation;
        l.pending = true;
    }

    if (! isThreadRunning())
        startThread();

    wake.signal();
}

void SpectrogramBuilder::reset()
{
    const juce::ScopedLock sl (lock);

    for (auto& l : lanes)
    {
        ++l.generation;     // a build in progress gives up
        l.wanted = {};
        l.pending = false;
        l.done = {};
        l.image = {};
        l.fresh = false;
    }
}

bool SpectrogramBuilder::take (int lane, juce::Image& image, Key& key)
{
    const juce::ScopedLock sl (lock);
    auto& l = lanes[lane & 1];

    if (! l.fresh)
        return false;

    l.fresh = false;
    image = l.image;
    key = l.done;
    return true;
}

bool SpectrogramBuilder::isIdle() const
{
    const juce::ScopedLock sl (lock);
    // run() clears pending and sets building under one lock, so a request that has just been
    // started never looks idle.
    return building < 0 && ! lanes[0].pending && ! lanes[1].pending;
}

bool SpectrogramBuilder::waitUntilIdle (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! isIdle())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }

    return true;
}

void SpectrogramBuilder::run()
{
    while (! threadShouldExit())
    {
        int lane = -1;
        Key key;
        juce::uint64 generation = 0;
        {
            const juce::ScopedLock sl (lock);
            for (int i = 0; i < 2 && lane < 0; ++i)
                if (lanes[i].pending)
                {
                    lane = i;
                    key = lanes[i].wanted;
                    generation = lanes[i].generation;
                    lanes[i].pending = false;
                    building = i;
                }
        }

        if (lane < 0)
        {
            wake.wait (-1);
            continue;
        }

        const auto superseded = [this, lane, generation]
        {
            if (threadShouldExit())
                return true;
            const juce::ScopedLock sl (lock);
            return lanes[lane].generation != generation;
        };

        juce::Image image (juce::Image::RGB, std::max (key.width, 1), std::max (key.height, 1), false);
        build (image, key, lane, superseded);

        bool ready = false;
        {
            const juce::ScopedLock sl (lock);
            building = -1;

            // Checked again under the lock, because a request or a reset can arrive after the
            // build's last check.
            if (lanes[lane].generation == generation && ! threadShouldExit())
            {
                lanes[lane].done = key;
                lanes[lane].image = image;
                lanes[lane].fresh = true;
                ready = true;
            }
        }

        // Updates triggered close together merge into one callback, so a single onReady may stand
        // for both lanes.
        if (ready)
            triggerAsyncUpdate();
    }
}

void SpectrogramBuilder::handleAsyncUpdate()
{
    if (onReady != nullptr)
        onReady();
}
