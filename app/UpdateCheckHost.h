#pragma once

/** The check for a newer version, by hand or automatically. Message thread only. */
class UpdateCheckHost
{
public:
    virtual ~UpdateCheckHost() = default;

    virtual bool getAutomaticUpdateChecks() const = 0;
    virtual void setAutomaticUpdateChecks (bool on) = 0;
    virtual void checkForUpdates() = 0;
};
