/*
 * Mouse events stamp the time and ensure window and timer exist; the timer drops both once the
 * stamp is restMs old.
 */
#include "ui/RestingTooltips.h"

RestingTooltips::RestingTooltips (juce::Component& t, int rest) : tree (t), restMs (rest)
{
    // True brings in events from nested children too.
    tree.addMouseListener (this, true);
}

RestingTooltips::~RestingTooltips()
{
    tree.removeMouseListener (this);
}

void RestingTooltips::moved()
{
    lastMove = juce::Time::getMillisecondCounter();

    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&tree);

    // A few checks per rest period whether the mouse came to rest.
    if (! isTimerRunning())
        startTimer (juce::jmax (50, restMs / 10));
}

void RestingTooltips::timerCallback()
{
    // Unsigned subtraction keeps the elapsed time right when the counter wraps past zero.
    if (juce::Time::getMillisecondCounter() - lastMove < (juce::uint32) restMs)
        return;

    stopTimer();
    window = nullptr;
}
