#pragma once

#include "playback/SessionPlan.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The render plans of a session as it changes: the model publishes a new
    plan after every edit, on the message thread, and a player takes the
    newest at the start of its next block. The pointer is exchanged under a
    spin lock held only for the copy or exchange of that one pointer, so
    taking the newest plan never waits on an edit.
*/
class SessionPlans
{
public:
    SessionPlans() = default;
    virtual ~SessionPlans() = default;

    /** The newest plan (any thread). */
    SessionPlanPtr getPlan() const noexcept;

    /** For the audio thread: when a plan newer than serial was published,
        copies it into latest and updates serial; false, leaving both alone,
        when none was. latest must be empty on entry, so that nothing is
        released here. */
    bool takeNewerPlan (SessionPlanPtr& latest, juce::uint64& serial) const noexcept;

protected:
    /** Makes a plan the newest (message thread). The one it replaces is
        released here, on the calling thread; a player holds its own. */
    void publish (SessionPlanPtr newPlan);

private:
    SessionPlanPtr plan;
    mutable juce::SpinLock planLock;
    std::atomic<juce::uint64> planSerial { 0 };

    JUCE_DECLARE_NON_COPYABLE (SessionPlans)
};
