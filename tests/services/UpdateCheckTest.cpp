/*
 * Tests the update check from version comparison up to a real fetch. The fixture puts a dialog
 * recorder and a settable clock into the shared updates::environment(), so an outcome can be read
 * from the recorded dialogs, the captured log and the settings file. Some tests hand a ready reply
 * straight to handleUpdateResult; others point WAVELOT_UPDATE_URL at a file or at LoopbackServer
 * and go through checkForUpdates. A fetch ends while messages are being pumped, so those tests
 * wait before they look at results. Environment and settings file outlive a single test, which is
 * why the fixture resets them.
 */
#include "services/AppFolders.h"
#include "services/ProductInfo.h"
#include "services/UpdateCheck.h"
#include "support/CapturedLog.h"
#include "support/MessagePump.h"
#include "support/Scratch.h"

#include "support/Programs.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using wavelot::test::pumpUntil;

namespace
{
// 64-bit, so sums with the clock keep their range: 22 hours is 79,200,000 ms.
constexpr juce::int64 hourMs = 3600000;

/** Records what the check shows instead of showing it. */
struct RecordedDialogs : updates::Dialogs
{
    struct Shown
    {
        bool warning = false;
        bool newVersion = false;
        juce::String title, message;
        // Empty for a plain message, so call it only on an entry from showNewVersion. The tests
        // play the user's click with it: 1 opens the download page, 2 stores the version as
        // skipped, 0 stores nothing.
        std::function<void (int)> onChoice;
    };
    // Oldest first. Tests index it and compare its size, so clear it before counting afresh.
    std::vector<Shown> shown;

    void showMessage (bool warning, const juce::String& title, const juce::String& message, juce::Component*) override
    {
        shown.push_back ({ warning, false, title, message, nullptr });
    }

    void showNewVersion (const juce::String& title, const juce::String& message, juce::Component*,
                         std::function<void (int)> onChoice) override
    {
        // The choice is kept, not made: nothing happens until a test calls onChoice itself.
        shown.push_back ({ false, true, title, message, std::move (onChoice) });
    }
};

/** A test's own update environment: recorded dialogs, a fixed clock, a short retry. */
class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the overrides below, since a reset replaces the environment's members
        // and would drop the recorder and the clock.
        updates::resetEnvironment();
        dialogs = std::make_shared<RecordedDialogs>();
        auto& env = updates::environment();
        // The environment and the fixture share one recorder, so the tests read exactly what the
        // check wrote.
        env.dialogs = dialogs;
        // Reads the member at each call, so a test moves time by changing now. It holds a pointer
        // to the fixture and must not stay in the environment after the test.
        env.now = [this] { return now; };
        // Keeps the wait between two looks at a busy program short enough for a test to sit
        // through several.
        env.retryDelayMs = 20;
        // A lastCheck or skip left by an earlier test would silence automatic checks in this one.
        updates::updateSettingsFile().deleteFile();
    }

    void TearDown() override
    {
        // Stop first, then reset: a running check may still use the environment, whose clock
        // points into this fixture.
        updates::stopUpdateCheck();
        updates::resetEnvironment();
    }

    // Loads anew on each call, so it shows what has really been stored by then.
    juce::var settings() const                     { return updates::loadUpdateSettings(); }

    // Text that doesn't parse, the empty text included, gives a void var; the rows for failed
    // fetches rely on that.
    static juce::var reply (const juce::String& json)  { return juce::JSON::parse (json); }

    /** Runs a manual or automatic fetch of the feed and waits for its outcome. */
    void fetch (bool manual)
    {
        // Both counts are taken before the start, so that a result arriving at any later moment
        // counts as new.
        const auto shownBefore = dialogs->shown.size();
        const auto linesBefore = log.lines.size();
        updates::checkForUpdates (manual, nullptr, nullptr);
        if (! updates::isCheckRunning())
            return; // not due
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE (pumpUntil ([&] { return ! updates::isCheckRunning(); }, 20000));
        // The end of the run alone is not taken as arrival of the result, so this also waits for a
        // new dialog or log line. A timeout isn't an error here: the caller's expectations decide.
        pumpUntil ([&] { return dialogs->shown.size() > shownBefore || log.lines.size() > linesBefore; }, 2000);
    }

    // Only distances from this value matter: a check 22 hours ago is stored as 1799920800000.
    juce::int64 now = 1800000000000;
    std::shared_ptr<RecordedDialogs> dialogs;
    wavelot::test::CapturedLog log;
};

/** A one-connection-at-a-time HTTP server on 127.0.0.1 that answers each
    path with a fixed status and body; it lives for one test. */
class LoopbackServer : private juce::Thread
{
public:
    LoopbackServer() : juce::Thread ("Loopback feed")
    {
        // Port 0 lets the system pick a free port, so runs side by side don't collide; address()
        // asks for the chosen one. Without a listener no thread is started.
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackServer() override
    {
        // The flag is set before the listener closes, so a wait cut short by the close finds it
        // and the loop ends. The thread must be finished before the routes and the lock it uses
        // are destroyed.
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    /** The answer to a path, given after a pause of delayMs (at most a few seconds). */
    void answer (const juce::String& path, int status, const juce::String& body, int delayMs = 0)
    {
        // Called on the test's thread while run() may be looking up a path on the server's.
        const std::lock_guard<std::mutex> guard (lock);
        routes[path] = { status, body, delayMs };
    }

    // The path must begin with a slash, as it is joined directly to the port number.
    juce::String address (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // Waits in slices of 100 ms so that the exit flag is looked at regularly. Only 1 means
            // a connection is there; 0 is a timeout and a negative value an error.
            if (listener.waitUntilReady (true, 100) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
            if (connection == nullptr)
                continue;

            // The request line and headers, at most 8 KiB, at most 2 s.
            juce::String request;
            char buffer[1024];
            // Ends at the blank line that closes the headers. The 2 s apply to each wait for more
            // data, not to the request as a whole.
            while (! request.contains ("\r\n\r\n") && request.length() < 8192
                   && connection->waitUntilReady (true, 2000) == 1)
            {
                // Non-blocking, so it returns what has arrived instead of waiting for a full
                // buffer.
                const int read = connection->read (buffer, sizeof (buffer), false);
                if (read <= 0)
                    break;
                // The length is passed because the buffer has no terminating zero.
                request += juce::String::fromUTF8 (buffer, read);
            }

            // The text between the first two spaces: "GET /latest.json HTTP/1.1" gives
            // "/latest.json". The method is not looked at.
            const auto path = request.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
            // Stands for each path that was given no answer, such as "/missing" below.
            Route route { 404, "not here", 0 };
            {
                // The route is copied under the lock, so the pause and the write that follow don't
                // hold up answer().
                const std::lock_guard<std::mutex> guard (lock);
                if (auto found = routes.find (path); found != routes.end())
                    route = found->second;
            }

            if (route.delayMs > 0)
                juce::Thread::sleep (juce::jmin (route.delayMs, 5000));

            const auto body = route.body;
            // The length counts UTF-8 bytes, not characters; the two differ as soon as a body
            // holds more than ASCII, and the client would then cut the body or wait for more.
            const juce::String head = "HTTP/1.1 " + juce::String (route.status) + " Answer\r\nContent-Type: application/json\r\n"
                                      "Content-Length: " + juce::String ((int) body.getNumBytesAsUTF8())
                                      + "\r\nConnection: close\r\n\r\n";
            const auto whole = head + body;
            connection->write (whole.toRawUTF8(), (int) whole.getNumBytesAsUTF8());
            connection->close();
        }
    }

    // Filled by position in braces, so the order of the members matters.
    struct Route
    {
        int status;
        juce::String body;
        int delayMs;
    };

    juce::StreamingSocket listener;
    // Guards routes, the one member both threads change or search after the start.
    std::mutex lock;
    std::map<juce::String, Route> routes;
};
} // namespace

//==============================================================================
TEST (UpdateVersions, NewerIsDecidedPartByPartAsWholeNumbers)
{
    struct Case { const char* offered; const char* current; bool newer; };
    const Case cases[] = {
        { "0.7.10", "0.7.3", true },
        { "0.8", "0.7.3", true },
        { "0.7.3.0", "0.7.3", false },
        { "V0.7.4", "0.7.3", true },
        { "vV0.7.4", "0.7.3", true },
        { "0.6.0-beta", "0.7.3", false },
        { "  1.0  ", "0.7.3", true },
        { "", "0.7.3", false },
        { "0.7.3", "0.7.3", false },
        { "0.7.2", "0.7.3", false },
        { "0.7.03", "0.7.3", false },
        { "0.7..4", "0.7.3", false },
        { "0.7.3.", "0.7.3", false },
        { "99999999999999999999", "0.7.3", true },
        { "0.7.99999999999999999999", "0.7.3", true },
        { "0.7.3", "99999999999999999999", false },
        { "0.7.00000000000000000004", "0.7.3", true },
        { "1.0 beta", "0.7.3", false },
        { "0.8", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (updates::isNewerVersion (c.offered, c.current), c.newer) << c.offered << " against " << c.current;

    EXPECT_EQ (updates::normaliseVersion (" v1.2 "), "1.2");
    EXPECT_EQ (updates::normaliseVersion ("1.2-rc1"), "");
}

TEST_F (UpdateCheck, AutomaticChecksAreGatedByTheSwitchAndTwentyThreeHours)
{
    struct Case { const char* label; juce::String settingsJson; bool due; };
    const auto at = [this] (juce::int64 offset) { return "{\"lastCheck\": " + juce::String (now + offset) + "}"; };
    // The limit is inclusive: exactly 23 hours is due, 1 ms less is not. A time in the future
    // holds the check back only within the same distance, so a clock once set far ahead can't
    // block it for good. For the smallest value, a plain subtraction from now would overflow 64
    // bits.
    const Case cases[] = {
        { "never checked", "{}", true },
        { "22 hours ago", at (-22 * hourMs), false },
        { "23 hours ago", at (-23 * hourMs), true },
        { "23 hours less 1 ms ago", at (-23 * hourMs + 1), false },
        { "22 hours in the future", at (22 * hourMs), false },
        { "24 hours in the future", at (24 * hourMs), true },
        { "switched off", "{\"automatic\": false}", false },
        { "unreadable lastCheck", "{\"lastCheck\": \"soon\"}", true },
        { "largest lastCheck", "{\"lastCheck\": 9223372036854775807}", true },
        { "smallest lastCheck", "{\"lastCheck\": -9223372036854775807}", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (updates::automaticCheckDue (juce::JSON::parse (c.settingsJson), now), c.due) << c.label;

    // An automatic check that is not due starts no fetch; a manual one always does.
    updates::setUpdateSetting ("lastCheck", now - 22 * hourMs);
    updates::checkForUpdates (false, nullptr, nullptr);
    EXPECT_FALSE (updates::isCheckRunning());
    updates::setAutomaticUpdateChecks (false);
    // The last check is now 22 + 30 = 52 hours old, so only the switch can still hold the check
    // back.
    now += 30 * hourMs;
    updates::checkForUpdates (false, nullptr, nullptr);
    EXPECT_FALSE (updates::isCheckRunning());
}

TEST_F (UpdateCheck, SettingsKeepOtherKeysAndABrokenFileReadsAsEmpty)
{
    const auto file = updates::updateSettingsFile();
    // The closing brace is missing, so the whole text is refused and even the readable "mine" is
    // lost.
    ASSERT_TRUE (file.replaceWithText ("{\"mine\": \"kept\", \"automatic\": true"));
    EXPECT_TRUE (updates::automaticUpdateChecks()) << "broken text counts as empty";
    EXPECT_FALSE (settings().hasProperty ("mine"));

    ASSERT_TRUE (file.replaceWithText ("{\"mine\": \"kept\"}"));
    // Changing one key must write back the others, also those the program doesn't know.
    updates::setAutomaticUpdateChecks (false);
    EXPECT_FALSE (updates::automaticUpdateChecks());
    EXPECT_EQ (settings()["mine"].toString(), "kept");
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));

    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    ASSERT_TRUE (file.replaceWithText ("[1, 2]"));
    EXPECT_TRUE (updates::automaticUpdateChecks()) << "an array is not a settings object";
}

TEST_F (UpdateCheck, ResultsLogAndShowWhatTheyMean)
{
    struct Case
    {
        const char* label;
        bool manual;
        juce::String replyJson, error;
        juce::String logLine;          // empty: nothing logged
        int dialogs;                   // how many shown
        bool newVersion, lastCheckStored;
    };
    // Only an automatic check that got a version stores lastCheck; after a failure the next one is
    // due at once. A manual check shows a dialog in each case, an automatic one only for a newer
    // version. The rows spell out 0.7.3 as the running version and must change along with it.
    const Case cases[] = {
        { "newer, automatic", false, "{\"version\": \"0.8.0\"}", "", "Update check: 0.8.0 is out (this is 0.7.3)", 1, true, true },
        { "newer, manual", true, "{\"version\": \"0.8.0\"}", "", "Update check: 0.8.0 is out (this is 0.7.3)", 1, true, false },
        { "same, automatic", false, "{\"version\": \"0.7.3\"}", "", "Update check: 0.7.3 is the latest", 0, false, true },
        { "same, manual", true, "{\"version\": \"0.7.3\"}", "", "Update check: 0.7.3 is the latest", 1, false, false },
        { "beta", true, "{\"version\": \"0.6.0-beta\"}", "", "Update check: 0.7.3 is the latest", 1, false, false },
        { "no version, manual", true, "{\"notes\": \"x\"}", "", "Update check: no version in the reply", 1, false, false },
        { "not an object", false, "[\"0.8.0\"]", "", "Update check: no version in the reply", 0, false, false },
        { "fetch failed, automatic", false, "", "couldn't fetch x (404)", "Update check: couldn't fetch x (404)", 0, false, false },
        { "fetch failed, manual", true, "", "couldn't fetch x (0)", "Update check: couldn't fetch x (0)", 1, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        updates::updateSettingsFile().deleteFile();
        dialogs->shown.clear();
        log.lines.clear();

        updates::handleUpdateResult (c.manual, reply (c.replyJson), c.error, nullptr, nullptr);

        EXPECT_TRUE (log.lines.contains (c.logLine)) << log.lines.joinIntoString (" | ");
        // An ASSERT, because the lines below index the first dialog.
        ASSERT_EQ ((int) dialogs->shown.size(), c.dialogs);
        if (c.dialogs > 0)
        {
            EXPECT_EQ (dialogs->shown[0].newVersion, c.newVersion);
        }
        EXPECT_EQ (settings().hasProperty ("lastCheck"), c.lastCheckStored);
    }

    // The failure message names the maker's site.
    const auto host = webSiteHostName (makerWebSite());
    // Reads the dialog left by the last row, so a failed manual fetch must stay at the end of the
    // table.
    EXPECT_EQ (dialogs->shown[0].message,
               "Couldn't reach " + host + " to check. Try again later, or visit " + host + "/wavelot.");
}

TEST_F (UpdateCheck, TheNewVersionDialogSkipsDownloadsAndKeepsTheSiteItsOwn)
{
    updates::handleUpdateResult (true, reply ("{\"version\": \"0.8.0\", \"notes\": \"Faster.\", "
                                              "\"url\": \"https://evil.example/wavelot\"}"), {}, nullptr, nullptr);
    ASSERT_EQ (dialogs->shown.size(), 1u);
    EXPECT_EQ (dialogs->shown[0].title, "Wavelot 0.8.0 is out");
    EXPECT_EQ (dialogs->shown[0].message, "You have 0.7.3.\n\nFaster.\n\nYour settings and Auto Edit's models stay as they "
                                          "are when you install it.");

    struct Case { juce::String url, opened; };
    const auto site = makerWebSite();
    // An address is kept only if it starts with the maker's site, https and letter case included;
    // otherwise the default page is opened.
    const Case cases[] = {
        { "https://evil.example/wavelot", defaultDownloadPage() },
        { "http://" + site.fromFirstOccurrenceOf ("https://", false, false) + "wavelot/", defaultDownloadPage() },
        { site.toUpperCase() + "wavelot/", defaultDownloadPage() },
        { "", defaultDownloadPage() },
        { site + "wavelot/0.8.0", site + "wavelot/0.8.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (updates::downloadAddress (c.url), c.opened) << c.url;

    juce::StringArray opened;
    // Holds a reference to the local list; it is called only from onChoice within this test.
    updates::environment().openAddress = [&] (const juce::String& address) { opened.add (address); return true; };
    dialogs->shown[0].onChoice (1);
    EXPECT_EQ (opened, juce::StringArray (defaultDownloadPage()));

    // Skip stores the version exactly as the reply gave it: the same version
    // with a blank in front is offered again.
    dialogs->shown[0].onChoice (0);
    EXPECT_FALSE (settings().hasProperty ("skip"));
    dialogs->shown[0].onChoice (2);
    EXPECT_EQ (settings()["skip"].toString(), "0.8.0");

    dialogs->shown.clear();
    updates::handleUpdateResult (false, reply ("{\"version\": \"0.8.0\"}"), {}, nullptr, nullptr);
    EXPECT_TRUE (dialogs->shown.empty()) << "a skipped version stays quiet when automatic";
    updates::handleUpdateResult (false, reply ("{\"version\": \" 0.8.0\"}"), {}, nullptr, nullptr);
    EXPECT_EQ (dialogs->shown.size(), 1u);
    updates::handleUpdateResult (true, reply ("{\"version\": \"0.8.0\"}"), {}, nullptr, nullptr);
    EXPECT_EQ (dialogs->shown.size(), 2u) << "a manual check ignores skip";
}

TEST_F (UpdateCheck, AnAutomaticFindWaitsWhileTheProgramIsBusy)
{
    bool busy = true;
    int asked = 0;
    // The callback refers to locals of this test, so the retries must be over before it returns.
    // The first question comes from this call, the later ones from retries.
    updates::handleUpdateResult (false, reply ("{\"version\": \"0.8.0\"}"), {}, nullptr,
                                 [&] { ++asked; return busy; });
    EXPECT_TRUE (dialogs->shown.empty());
    EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("is out"));

    // Still busy at the first retry, idle at a later one.
    ASSERT_TRUE (pumpUntil ([&] { return asked >= 2; }));
    EXPECT_TRUE (dialogs->shown.empty());
    busy = false;
    ASSERT_TRUE (pumpUntil ([&] { return ! dialogs->shown.empty(); }));
    EXPECT_TRUE (dialogs->shown[0].newVersion);
    EXPECT_TRUE (log.lines.contains ("Update check: 0.8.0 is out (this is 0.7.3)"));

    // A manual check never defers.
    dialogs->shown.clear();
    // Expected without any pumping, so the dialog must appear within the call itself although the
    // program reports busy.
    updates::handleUpdateResult (true, reply ("{\"version\": \"0.8.0\"}"), {}, nullptr, [] { return true; });
    EXPECT_EQ (dialogs->shown.size(), 1u);
}

TEST_F (UpdateCheck, FetchesFromAFileAddress)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("feed");
    const auto feed = folder.getChildFile ("latest.json");
    ASSERT_TRUE (feed.replaceWithText ("{\"version\": \"0.8.0\"}"));
    wavelot::test::ScopedEnv address ("WAVELOT_UPDATE_URL", juce::URL (feed).toString (false));

    fetch (false);
    EXPECT_TRUE (log.lines.contains ("Update check: 0.8.0 is out (this is 0.7.3)")) << log.lines.joinIntoString (" | ");
    ASSERT_EQ (dialogs->shown.size(), 1u);
    EXPECT_EQ (dialogs->shown[0].title, "Wavelot 0.8.0 is out");
    // The stamp comes from the environment's clock, so it matches to the millisecond.
    EXPECT_EQ ((juce::int64) settings()["lastCheck"], now);

    // The next automatic check is not due; a missing feed fails quietly when automatic.
    fetch (false);
    EXPECT_EQ (dialogs->shown.size(), 1u);

    const auto missing = juce::URL (folder.getChildFile ("missing.json")).toString (false);
    wavelot::test::ScopedEnv gone ("WAVELOT_UPDATE_URL", missing);
    // Has to be manual: lastCheck equals now, so an automatic check would not even start. A file
    // has no HTTP status, hence the 0 in the log line.
    fetch (true);
    EXPECT_TRUE (log.lines.contains ("Update check: couldn't fetch " + missing + " (0)")) << log.lines.joinIntoString (" | ");
    EXPECT_EQ (dialogs->shown.size(), 2u);
}

TEST_F (UpdateCheck, FetchesFromALoopbackServerAndRefusesBadRepliesSafely)
{
    LoopbackServer server;
    server.answer ("/latest.json", 200, "{\"version\": \"0.8.0\"}");
    server.answer ("/text", 200, "<html>not json</html>");
    // Well-formed and newer, but over 20 KiB long: the reply must be turned down for its size, not
    // offered as 0.9.0.
    server.answer ("/big", 200, "{\"notes\": \"" + juce::String::repeatedString ("x", 20 * 1024) + "\", \"version\": \"0.9.0\"}");
    // 16384 nested arrays, never closed; reading them must end as a reply without a version and
    // not exhaust the stack.
    server.answer ("/deep", 200, juce::String::repeatedString ("[", 16 * 1024));
    server.answer ("/beta", 200, "{\"version\": \"0.6.0-beta\"}");
    // The body alone would be a valid offer, so this row shows that the status decides.
    server.answer ("/error", 500, "{\"version\": \"0.8.0\"}");

    struct Case { const char* path; juce::String logLine; bool newVersion; };
    const Case cases[] = {
        { "/latest.json", "Update check: 0.8.0 is out (this is 0.7.3)", true },
        { "/missing", "Update check: couldn't fetch " + server.address ("/missing") + " (404)", false },
        { "/error", "Update check: couldn't fetch " + server.address ("/error") + " (500)", false },
        { "/text", "Update check: no version in the reply", false },
        { "/big", "Update check: no version in the reply", false },
        { "/deep", "Update check: no version in the reply", false },
        { "/beta", "Update check: 0.7.3 is the latest", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        wavelot::test::ScopedEnv address ("WAVELOT_UPDATE_URL", server.address (c.path));
        dialogs->shown.clear();
        log.lines.clear();

        // Manual, so that each row gives exactly one dialog and a stored lastCheck can't prevent
        // the fetch.
        fetch (true);
        EXPECT_TRUE (log.lines.contains (c.logLine)) << log.lines.joinIntoString (" | ");
        ASSERT_EQ (dialogs->shown.size(), 1u);
        EXPECT_EQ (dialogs->shown[0].newVersion, c.newVersion);
    }
}

TEST_F (UpdateCheck, DownloadAddressesReachTheDesktopOpenerAsOneArgument)
{
    // A stand-in xdg-open that records how many arguments it got and the first.
    const auto folder = wavelot::test::makeScratchSubfolder ("opener");
    const auto record = folder.getChildFile ("argument.txt");
    ASSERT_TRUE (wavelot::test::writeRecordingOpener (folder, record));
    // The folder comes first, so its xdg-open is found before one installed on the system.
    wavelot::test::ScopedEnv path ("PATH", folder.getFullPathName() + ":/usr/bin:/bin");
    // Brings back the default opener, which this test wants to run for real. The recorder is lost
    // with the reset and has to be set again.
    updates::resetEnvironment();
    updates::environment().dialogs = dialogs;

    // Starts with the maker's site, so it is kept as the download address. The blank, the $(...),
    // the backticks and the semicolon would be split or run if a shell ever saw the text.
    const auto url = makerWebSite() + "wavelot/$(touch pwned) `id`;x";
    // The var made from it below takes over ownership, so it is not deleted here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", "0.8.0");
    object->setProperty ("url", url);
    updates::handleUpdateResult (true, juce::var (object), {}, nullptr, nullptr);
    ASSERT_EQ (dialogs->shown.size(), 1u);
    dialogs->shown[0].onChoice (1);

    // The opener is a process of its own, so its record appears some time after the click.
    ASSERT_TRUE (pumpUntil ([&] { return record.existsAsFile(); }, 5000));
    EXPECT_EQ (record.loadFileAsString(), "1|" + url);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (UpdateCheck, AStopWhileFetchingPostsNothing)
{
    LoopbackServer server;
    // The pause of 500 ms keeps the fetch under way while the test starts a second one and stops.
    server.answer ("/slow.json", 200, "{\"version\": \"0.8.0\"}", 500);
    wavelot::test::ScopedEnv address ("WAVELOT_UPDATE_URL", server.address ("/slow.json"));

    updates::checkForUpdates (true, nullptr, nullptr);
    EXPECT_TRUE (updates::isCheckRunning());
    updates::checkForUpdates (true, nullptr, nullptr); // dropped while one runs
    updates::stopUpdateCheck();
    EXPECT_FALSE (updates::isCheckRunning());

    // Delivers waiting messages, so a result posted despite the stop would show up as a dialog.
    wavelot::test::pumpFor (300);
    EXPECT_TRUE (dialogs->shown.empty());
}
