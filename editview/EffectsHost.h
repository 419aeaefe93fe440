#pragma once

/** The effects, generators and analyses the Edit View's menus reach.
    Message thread only. */
class EffectsHost
{
public:
    virtual ~EffectsHost() = default;

    /** The effect command that ran last (0 for none), and running one
        (again, without its dialog, when repeatWithoutDialog is set). */
    virtual int getLastEffect() const = 0;
    virtual void runEffect (int commandId, bool repeatWithoutDialog) = 0;

    /** True once a noise profile has been captured for noise reduction. */
    virtual bool hasNoiseProfile() const = 0;
};
