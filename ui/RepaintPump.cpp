#include "ui/RepaintPump.h"

#include "ui/FrameworkDisplay.h"

RepaintPump* RepaintPump::current = nullptr;

/** Sits on a window's top component as its cached image: every repaint
    asked for inside the window passes through here on its way to the
    window, which is how the pump learns that there is something to paint.
    It caches nothing and lets every repaint through. */
class RepaintPump::Watch final : public juce::CachedComponentImage
{
public:
    explicit Watch (juce::Component& c) : component (c) {}

    // A window's top component is painted by its window, not through here;
    // should it become a child of another component, it paints as usual.
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        if (current != nullptr)
            current->kick();
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }

    void releaseResources() override {}

private:
    juce::Component& component;
};

RepaintPump::RepaintPump()
{
    jassert (current == nullptr);
    current = this;

    // Flushing goes at the rate the windows would have used: the fastest
    // display's, or 100 Hz where none names one.
    int fastest = 0;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        fastest = juce::jmax (fastest, juce::roundToInt (display.verticalFrequencyHz.value_or (0.0)));
    flushingHz = fastest > restingHz ? fastest : 100;

    juce::Desktop::getInstance().addFocusChangeListener (this);
    exposure.handOverQueuedEvents (frameworkDisplay());
    watchNewWindows();
}

RepaintPump::~RepaintPump()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();

    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && dynamic_cast<Watch*> (c->getCachedComponentImage()) != nullptr)
            c->setCachedComponentImage (nullptr);

    current = nullptr;
}

void RepaintPump::slowDisplays()
{
    // The window timers take their rate from the display list when a window
    // is made or moved. The list belongs to the desktop, which hands it out
    // read-only; its rates are changed here and nowhere else.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
        display.verticalFrequencyHz = (double) restingHz;
}

void RepaintPump::watchNewWindows()
{
    slowDisplays();

    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        // A component with a cached image of its own (a buffered or OpenGL
        // window) keeps it, and is painted by its window's timer.
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getCachedComponentImage() == nullptr)
        {
            c->setCachedComponentImage (new Watch (*c));
            kick(); // what it asked for before it was watched
        }
    }

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            exposure.watch ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
}

void RepaintPump::kick()
{
    quietTicks = 0;
    if (! isTimerRunning())
        startTimerHz (flushingHz);
}

void RepaintPump::timerCallback()
{
    watchNewWindows();

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();

    // A window still busy showing its last paint refuses the next one until
    // the window system's report that it was shown has been handled. That
    // report may sit read but unhandled in the framework's queue, where only
    // the slowed window timer would look; waking the framework's event loop
    // on every tick has it handled before the next one.
    exposure.wakeOwners();

    // The report may also be late, so the pump goes on for a second after
    // the last repaint.
    if (++quietTicks > flushingHz)
        stopTimer();
}

void RepaintPump::globalFocusChanged (juce::Component*)
{
    kick();
}
