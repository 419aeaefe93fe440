#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The update check: a background thread fetches the maker's small JSON feed,
    the message thread compares its version with this one, remembers what it
    needs in updates.json in the settings folder and says so when there is
    something to say. An automatic check runs at most once every 23 hours,
    stays silent unless a newer version is out and waits while the program
    is busy; a manual one always answers.

    Everything but Fetch::run runs on the message thread. At most one fetch
    exists at a time. */
namespace updates
{
/** The window a check was asked from; the dialogs are shown over it while it exists. */
using Owner = juce::Component::SafePointer<juce::Component>;

/** True while the program is busy (recording or playing); may be empty. */
using BusyTest = std::function<bool()>;

/** At most this much of a reply is read; a longer body is cut there. */
constexpr int maxReplyBytes = 16384;

/** A reply nested deeper than this is not parsed: the parser recurses per level. */
constexpr int maxReplyNesting = 64;

/** An automatic check is skipped when the last one is closer than this, either way. */
constexpr juce::int64 minimumCheckIntervalMs = 82800000; // 23 hours

/** An automatic check that finds a newer version while busy asks again after this. */
constexpr int retryDelayMs = 60000;

//==============================================================================
// Versions

/** Trimmed, leading "v"/"V" removed; empty unless only digits and dots are left. */
juce::String normaliseVersion (const juce::String& version);

/** Whether offered is newer than current: both normalised (either empty: no),
    split at dots (a missing or empty part counts as 0), and compared part by
    part as whole numbers of any length. */
bool isNewerVersion (const juce::String& offered, const juce::String& current);

//==============================================================================
// Addresses and settings

/** WAVELOT_UPDATE_URL when set and not empty, else the built-in feed. */
juce::String updateFeedUrl();

/** updates.json in the settings folder. */
juce::File updateSettingsFile();

/** The parsed updates.json when it is a JSON object, else a new empty object. */
juce::var loadUpdateSettings();

/** Sets one property of updates.json, keeping the others; failures are silent. */
void setUpdateSetting (const juce::Identifier& name, const juce::var& value);

/** "automatic" as a boolean, true when absent. */
bool automaticUpdateChecks();
void setAutomaticUpdateChecks (bool on);

/** Whether an automatic check goes on with these settings at this time:
    automatic checks on, and the stored "lastCheck" at least 23 hours away. */
bool automaticCheckDue (const juce::var& settings, juce::int64 nowMs);

/** The address the Download button opens: the reply's own when it starts
    with the maker's site prefix (case-sensitive), else the download page. */
juce::String downloadAddress (const juce::String& replyUrl);

/** The reply body (cut to maxReplyBytes) as JSON; void when it is not JSON or
    is nested deeper than maxReplyNesting. */
juce::var parseReply (const juce::MemoryBlock& body);

//==============================================================================
/** What the check shows. The program puts in boxes that take their turn in
    its window's box queue (one box at a time, on top, with the keys); a test
    puts in one that records what it was asked to show. */
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    /** A plain message with one OK button (info or warning icon). */
    virtual void showMessage (bool warning, const juce::String& title, const juce::String& message,
                              juce::Component* associated) = 0;

    /** The new-version dialog: "Download" gives 1, "Skip This Version" 2,
        "Later" (and Escape) 0. */
    virtual void showNewVersion (const juce::String& title, const juce::String& message,
                                 juce::Component* associated, std::function<void (int)> onChoice) = 0;
};

/** What the check uses of the world, replaceable by a test: the dialogs, the
    clock (ms since 1970), the retry delay and the opener of web addresses.
    There are no dialogs until the program puts its own in: a result is then
    only logged. */
struct Environment
{
    std::shared_ptr<Dialogs> dialogs;
    std::function<juce::int64()> now;
    int retryDelayMs = updates::retryDelayMs;
    std::function<bool (const juce::String&)> openAddress;
};

/** The environment in use; the defaults are the real ones. */
Environment& environment();

/** Puts back the real environment. */
void resetEnvironment();

//==============================================================================
/** The fetch thread, "Update check": downloads the feed and posts the result
    to the message thread unless it was asked to stop. */
class Fetch : public juce::Thread
{
public:
    Fetch (bool manual, Owner owner, BusyTest busy);
    ~Fetch() override;

    void run() override;

    const bool manual;
    const Owner owner;
    const BusyTest busy;

private:
    JUCE_DECLARE_NON_COPYABLE (Fetch)
};

/** Starts a check unless one is running; an automatic one only when due. */
void checkForUpdates (bool manual, juce::Component* owner, BusyTest busy);

/** Whether a fetch exists now. */
bool isCheckRunning();

/** The message-thread end of a fetch: deletes the ended fetch, then handles the result. */
void deliverUpdateResult (Fetch* fetch, bool manual, const juce::var& reply, const juce::String& error,
                          Owner owner, BusyTest busy);

/** Decides and shows what a result means (see the class comment). */
void handleUpdateResult (bool manual, const juce::var& reply, const juce::String& error,
                         Owner owner, BusyTest busy);

/** The deferred automatic handling of a result found while busy. */
void retryUpdateResult (const juce::var& reply, Owner owner, BusyTest busy);

/** The new-version dialog's answer: 1 opens the address, 2 skips the version. */
void onUpdateDialogChoice (int result, const juce::String& address, const juce::String& version);

/** The shutdown stop: asks a running fetch to stop, waits up to 2 s, deletes
    it only when it ended, and forgets it either way (a fetch still running
    ends on its own and posts nothing). */
void stopUpdateCheck();
} // namespace updates
