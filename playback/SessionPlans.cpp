#include "playback/SessionPlans.h"

SessionPlans::~SessionPlans()
{
    delete newest.exchange (nullptr);
}

SessionPlanPtr SessionPlans::getPlan() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (planLock);
    return plan;
}

SessionPlans::HandOver SessionPlans::takeNewestPlan() noexcept
{
    // A plain load first: most blocks have nothing to take.
    if (newest.load (std::memory_order_relaxed) == nullptr)
        return {};

    return HandOver (newest.exchange (nullptr, std::memory_order_acq_rel));
}

void SessionPlans::handOver (SessionPlanPtr newPlan)
{
    auto box = std::make_unique<SessionPlanPtr> (std::move (newPlan));
    // A box the player did not take in time holds a plan it never played.
    const HandOver untaken (newest.exchange (box.release(), std::memory_order_acq_rel));
}

void SessionPlans::offerNewestPlan()
{
    handOver (getPlan());
}

void SessionPlans::publish (SessionPlanPtr newPlan)
{
    handOver (newPlan);
    {
        const juce::SpinLock::ScopedLockType sl (planLock);
        std::swap (plan, newPlan);
    }
    // newPlan now holds the old one, which goes here.
}
