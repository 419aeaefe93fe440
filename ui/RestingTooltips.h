#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Tooltips for a component tree that cost nothing while the mouse rests.

    The framework's tooltip window polls the mouse eight times a second for
    as long as it exists. This keeps one inside `tree` only while the mouse
    moves over the tree, and lets it go `restMs` after the last movement
    (a tip still showing then goes with it). */
class RestingTooltips : private juce::MouseListener,
                        private juce::Timer
{
public:
    explicit RestingTooltips (juce::Component& tree, int restMs = 10000);
    ~RestingTooltips() override;

    /** Whether the tooltip window exists now. */
    bool isWatching() const { return window != nullptr; }

private:
    void mouseEnter (const juce::MouseEvent&) override  { moved(); }
    void mouseMove (const juce::MouseEvent&) override   { moved(); }
    void mouseDrag (const juce::MouseEvent&) override   { moved(); }
    void mouseDown (const juce::MouseEvent&) override   { moved(); }
    void moved();
    void timerCallback() override;

    juce::Component& tree;
    const int restMs;
    std::unique_ptr<juce::TooltipWindow> window;
    juce::uint32 lastMove = 0;

    JUCE_DECLARE_NON_COPYABLE (RestingTooltips)
};
