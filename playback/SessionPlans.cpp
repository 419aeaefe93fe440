#include "playback/SessionPlans.h"

SessionPlanPtr SessionPlans::getPlan() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (planLock);
    return plan;
}

bool SessionPlans::takeNewerPlan (SessionPlanPtr& latest, juce::uint64& serial) const noexcept
{
    if (planSerial.load (std::memory_order_acquire) == serial)
        return false;

    const juce::SpinLock::ScopedLockType sl (planLock);
    latest = plan;
    serial = planSerial.load (std::memory_order_relaxed);
    return true;
}

void SessionPlans::publish (SessionPlanPtr newPlan)
{
    {
        const juce::SpinLock::ScopedLockType sl (planLock);
        std::swap (plan, newPlan);
        planSerial.fetch_add (1, std::memory_order_release);
    }
    // newPlan now holds the old one, which goes here.
}
