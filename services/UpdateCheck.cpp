/*
 * Fetches a JSON feed on a background thread and turns the reply into a log line, a dialog or
 * silence on the message thread. checkForUpdates fills the single fetch slot; Fetch::run downloads
 * and posts to deliverUpdateResult, which empties the slot and passes the reply to
 * handleUpdateResult. That function compares versions and, for an automatic check in a busy
 * program, sends the same reply round again by timer without a new download. The settings file
 * keeps the last check time, the skipped version and the on/off choice between runs.
 */
#include "services/UpdateCheck.h"

#include "platform/DesktopOpen.h"
#include "services/AppFolders.h"
#include "services/FileReplace.h"
#include "services/ProductInfo.h"

namespace updates
{
namespace
{
/** The one fetch in existence; message thread only. */
std::unique_ptr<Fetch>& updateThread()
{
    // A non-null pointer doubles as the "check running" state, so whoever ends a fetch must also
    // empty this slot or no later check can start.
    static std::unique_ptr<Fetch> fetch;
    return fetch;
}

/** Splits a normalised version at its dots; an empty part stays a part. */
juce::StringArray versionParts (const juce::String& version)
{
    juce::StringArray parts;
    parts.addTokens (version, ".", "");
    return parts;
}

/** A digit string without its leading zeros ("" for zero). */
juce::String withoutLeadingZeros (const juce::String& digits)
{
    int start = 0;
    while (start < digits.length() && digits[start] == '0')
        ++start;
    return digits.substring (start);
}

/** Compares two digit strings as whole numbers: a longer one (leading zeros
    stripped) is larger, equal lengths compare by character. */
int compareNumbers (const juce::String& a, const juce::String& b)
{
    const auto x = withoutLeadingZeros (a), y = withoutLeadingZeros (b);
    // Comparing lengths first puts "10" above "9", which a plain text comparison would get wrong,
    // and avoids converting to an integer that a long part could overflow.
    if (x.length() != y.length())
        return x.length() < y.length() ? -1 : 1;
    return x.compare (y);
}

juce::String siteHost()
{
    return webSiteHostName (makerWebSite());
}

juce::Component* associated (const Owner& owner)
{
    // The safe pointer gives null once the component is deleted, so a dialog shown late gets no
    // owner rather than a dangling one.
    return owner.getComponent();
}

Environment realEnvironment()
{
    // No boxes until the program gives the way its window shows them.
    Environment env;
    env.now = [] { return juce::Time::currentTimeMillis(); };
    env.retryDelayMs = updates::retryDelayMs;
    env.openAddress = [] (const juce::String& address) { return platform::openInDesktop (address); };
    return env;
}

void log (const juce::String& text)
{
    juce::Logger::writeToLog ("Update check: " + text);
}
} // namespace

//==============================================================================
juce::String normaliseVersion (const juce::String& version)
{
    auto text = version.trim();
    while (text.startsWithChar ('v') || text.startsWithChar ('V'))
        text = text.substring (1);

    // A suffix makes the whole version unusable: "v1.2" gives "1.2", but "1.2-beta" gives an empty
    // string, which isNewerVersion treats as not newer.
    return text.containsOnly ("0123456789.") ? text : juce::String();
}

bool isNewerVersion (const juce::String& offered, const juce::String& current)
{
    const auto a = normaliseVersion (offered), b = normaliseVersion (current);
    if (a.isEmpty() || b.isEmpty())
        return false;

    const auto x = versionParts (a), y = versionParts (b);
    // Reading past the end of a StringArray gives an empty string, which compares as zero. So
    // "1.2" and "1.2.0" are equal, and "1.10" beats "1.9" at the second part.
    for (int i = 0; i < juce::jmax (x.size(), y.size()); ++i)
        if (const int order = compareNumbers (x[i], y[i]); order != 0)
            return order > 0;

    return false;
}

//==============================================================================
juce::String updateFeedUrl()
{
    const auto address = wavelot::detail::environmentValue ("WAVELOT_UPDATE_URL");
    return address.isNotEmpty() ? address : builtInUpdateFeed();
}

juce::File updateSettingsFile()
{
    return settingsFolder().getChildFile ("updates.json");
}

juce::var loadUpdateSettings()
{
    const auto file = updateSettingsFile();
    if (file.existsAsFile())
    {
        const auto parsed = juce::JSON::parse (file.loadFileAsString());
        if (parsed.isObject())
            return parsed;
    }
    return juce::var (new juce::DynamicObject());
}

void setUpdateSetting (const juce::Identifier& name, const juce::var& value)
{
    auto settings = loadUpdateSettings();
    settings.getDynamicObject()->setProperty (name, value);
    replaceFileText (updateSettingsFile(), jsonFileText (settings));
}

bool automaticUpdateChecks()
{
    const auto settings = loadUpdateSettings();
    // A missing property reads as void, which converts to false, so absence has to be tested apart
    // to give the default of true.
    return ! settings.hasProperty ("automatic") || (bool) settings["automatic"];
}

void setAutomaticUpdateChecks (bool on)
{
    setUpdateSetting ("automatic", on);
}

bool automaticCheckDue (const juce::var& settings, juce::int64 nowMs)
{
    if (settings.hasProperty ("automatic") && ! (bool) settings["automatic"])
        return false;

    const auto stored = settings["lastCheck"];
    // A lastCheck that is missing or not a number counts as 0, the year 1970, which makes a check
    // due with any present-day clock.
    const auto lastCheck = stored.isInt() || stored.isInt64() || stored.isDouble() ? (juce::int64) stored : (juce::int64) 0;

    // The difference is taken without overflow, whatever the stored number.
    const auto difference = nowMs >= lastCheck ? (juce::uint64) nowMs - (juce::uint64) lastCheck
                                               : (juce::uint64) lastCheck - (juce::uint64) nowMs;
    // The distance counts in both directions. With a stored time one hour ahead the check is not
    // due, but 23 hours ahead it is, so a clock that was set back can't hold checks off until it
    // catches up.
    return difference >= (juce::uint64) minimumCheckIntervalMs;
}

juce::String downloadAddress (const juce::String& replyUrl)
{
    return replyUrl.startsWith (makerWebSite()) ? replyUrl : defaultDownloadPage();
}

juce::var parseReply (const juce::MemoryBlock& body)
{
    // Fetch::run already limits what it reads; this cut covers direct callers too and keeps the
    // size within int. The length is passed on because the block has no terminating zero.
    const auto size = juce::jmin ((size_t) maxReplyBytes, body.getSize());
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) size);

    return parseJsonWithin (text, maxReplyNesting);
}

//==============================================================================
Environment& environment()
{
    static Environment env = realEnvironment();
    return env;
}

void resetEnvironment()
{
    // Assigns into the existing object, so references from environment() stay valid but see the
    // new values.
    environment() = realEnvironment();
}

//==============================================================================
Fetch::Fetch (bool isManual, Owner askingOwner, BusyTest busyTest)
    : juce::Thread ("Update check"), manual (isManual), owner (std::move (askingOwner)), busy (std::move (busyTest))
{
}

Fetch::~Fetch()
{
    // stopThread kills the thread by force when the time runs out. deliverUpdateResult and
    // stopUpdateCheck therefore delete a fetch only after its thread has ended, when this returns
    // at once.
    stopThread (2000);
}

void Fetch::run()
{
    const auto address = updateFeedUrl();
    int status = 0;
    juce::var reply;
    juce::String error;

    auto stream = juce::URL (address).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs (8000)
            .withStatusCode (&status));

    // A server's error page can also arrive as a stream, so the status is tested as well. It
    // starts at 0, which lets through an address that yields no HTTP status.
    if (stream != nullptr && status < 400)
    {
        juce::MemoryBlock body;
        stream->readIntoMemoryBlock (body, maxReplyBytes);
        // A body that doesn't parse leaves reply void and error empty; handleUpdateResult then
        // reports it as a reply without a version.
        reply = parseReply (body);
    }
    else
    {
        error = "couldn't fetch " + address + " (" + juce::String (status) + ")";
    }

    // The stream goes before the result is posted: once posted, the message
    // thread may delete this object as soon as the thread has ended.
    stream.reset();

    if (threadShouldExit())
        return;

    // The values are copied into the message because the Fetch is deleted before the result is
    // handled. self serves as an identity to compare, not as an object to use.
    juce::MessageManager::callAsync ([self = this, m = manual, reply, error, o = owner, b = busy]
    {
        deliverUpdateResult (self, m, reply, error, o, b);
    });
}

//==============================================================================
void checkForUpdates (bool manual, juce::Component* owner, BusyTest busy)
{
    auto& fetch = updateThread();
    if (fetch != nullptr)
        return;

    // The clock and the settings file are consulted for automatic checks alone; a manual one goes
    // ahead whatever they say.
    if (! manual && ! automaticCheckDue (loadUpdateSettings(), environment().now()))
        return;

    fetch = std::make_unique<Fetch> (manual, Owner (owner), std::move (busy));
    fetch->startThread();
}

bool isCheckRunning()
{
    return updateThread() != nullptr;
}

void deliverUpdateResult (Fetch* fetch, bool manual, const juce::var& reply, const juce::String& error,
                          Owner owner, BusyTest busy)
{
    auto& held = updateThread();
    // The pointer is compared and not dereferenced: the slot may be empty or hold another fetch by
    // now, and that one must not be touched. The result is handled in either case.
    if (held != nullptr && held.get() == fetch)
    {
        // The result was the thread's last act, so it ends at once; should it
        // not, it is let go rather than deleted while it runs.
        if (held->waitForThreadToExit (1000))
            held.reset();
        else
            (void) held.release();
    }

    // The slot is already empty here, so a new check can start while a dialog is open or a retry
    // is pending.
    handleUpdateResult (manual, reply, error, std::move (owner), std::move (busy));
}

void handleUpdateResult (bool manual, const juce::var& reply, const juce::String& error,
                         Owner owner, BusyTest busy)
{
    auto& env = environment();
    const auto version = reply.isObject() ? reply["version"].toString() : juce::String();
    const auto current = versionNumber();

    // Returning before lastCheck is stored means a failed automatic check doesn't use up the
    // interval: the next call to checkForUpdates tries again.
    if (error.isNotEmpty() || version.isEmpty())
    {
        log (error.isNotEmpty() ? error : juce::String ("no version in the reply"));
        if (manual && env.dialogs != nullptr)
            env.dialogs->showMessage (true, "Check for Updates",
                                      "Couldn't reach " + siteHost() + " to check. Try again later, or visit "
                                          + siteHost() + "/wavelot.",
                                      associated (owner));
        return;
    }

    // Stored for any usable reply, newer or not. A deferred result passes here again on each retry
    // and so renews the time.
    if (! manual)
        setUpdateSetting ("lastCheck", env.now());

    if (! isNewerVersion (version, current))
    {
        log (current + " is the latest");
        if (manual && env.dialogs != nullptr)
            env.dialogs->showMessage (false, "Check for Updates",
                                      "You have the latest version of Wavelot (" + current + ").", associated (owner));
        return;
    }

    // The skipped version is compared as the exact text of the reply, so "1.3" and "v1.3" count as
    // different. A manual check ignores the skip and shows the version again.
    if (! manual && version == loadUpdateSettings()["skip"].toString())
        return;

    if (! manual && busy != nullptr && busy())
    {
        // The lambda holds copies, since it runs after this call has returned. The retry repeats
        // the tests above, so a version skipped in the meantime stays silent, and a program still
        // busy is put off once more.
        juce::Timer::callAfterDelay (env.retryDelayMs, [reply, owner, busy] { retryUpdateResult (reply, owner, busy); });
        return;
    }

    log (version + " is out (this is " + current + ")");

    const auto notes = reply["notes"].toString();
    const auto address = downloadAddress (reply["url"].toString());

    auto message = "You have " + current + ".";
    if (notes.isNotEmpty())
        message << "\n\n" << notes;
    message << "\n\nYour settings and Auto Edit's models stay as they are when you install it.";

    if (env.dialogs != nullptr)
        env.dialogs->showNewVersion ("Wavelot " + version + " is out", message, associated (owner),
                                     [address, version] (int result) { onUpdateDialogChoice (result, address, version); });
}

void retryUpdateResult (const juce::var& reply, Owner owner, BusyTest busy)
{
    handleUpdateResult (false, reply, {}, std::move (owner), std::move (busy));
}

void onUpdateDialogChoice (int result, const juce::String& address, const juce::String& version)
{
    // Other results, such as 0 for "Later", store nothing, so the same version is offered again at
    // the next check.
    if (result == 1)
        environment().openAddress (address);
    else if (result == 2)
        setUpdateSetting ("skip", version);
}

void stopUpdateCheck()
{
    auto& fetch = updateThread();
    if (fetch == nullptr)
        return;

    // The signal is a request that run looks at after its download, and connecting alone may take
    // up to 8 s. The wait is therefore bounded, and a fetch that overruns it is leaked on purpose,
    // as deleting it would pull the object from under its running thread.
    fetch->signalThreadShouldExit();
    if (fetch->waitForThreadToExit (2000))
        fetch.reset();
    else
        (void) fetch.release(); // left to end on its own; it posts nothing
}
} // namespace updates
