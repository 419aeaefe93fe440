#pragma once

#include "playback/SessionPlan.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** The render plans of a session as it changes: the model publishes a new
    plan after every edit, on the message thread, and the session's player
    takes the newest at the start of its next block.

    The player's side never waits: each publish also leaves the plan in a
    hand-over box, and the player takes the box by one atomic exchange,
    puts the plan it played into it and hands the box back to the message
    thread, which deletes it there (with the old plan). Other threads read
    the newest plan through getPlan, under a spin lock held only for the
    copy or exchange of that one pointer.
*/
class SessionPlans
{
public:
    /** A plan in transit between the message thread and the player. */
    using HandOver = std::unique_ptr<SessionPlanPtr>;

    SessionPlans() = default;
    virtual ~SessionPlans();

    /** The newest plan (any thread but the audio thread). */
    SessionPlanPtr getPlan() const noexcept;

    /** For the player, on the audio thread: the box of the plan published
        since the last take, or null when none was. It takes one exchange
        and never waits. The box must go back to the message thread to be
        deleted, as it ends up holding the plan the player let go of. */
    HandOver takeNewestPlan() noexcept;

    /** Leaves the newest plan for the next take again (message thread), for
        a player that starts after another one took it. */
    void offerNewestPlan();

protected:
    /** Makes a plan the newest (message thread). The one it replaces is
        released here, on the calling thread; a player holds its own. */
    void publish (SessionPlanPtr newPlan);

private:
    /** Puts a box holding plan up for the next take; a box not taken is deleted here. */
    void handOver (SessionPlanPtr newPlan);

    SessionPlanPtr plan;
    mutable juce::SpinLock planLock;
    std::atomic<SessionPlanPtr*> newest { nullptr };

    friend struct SessionPlansLockProbe;

    JUCE_DECLARE_NON_COPYABLE (SessionPlans)
};
