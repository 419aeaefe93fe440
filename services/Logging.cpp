#include "services/Logging.h"

#include "platform/MachineInfo.h"
#include "platform/PrivateFiles.h"
#include "services/AppFolders.h"
#include "services/CrashHandler.h"
#include "services/ProductInfo.h"
#include "services/StampedLogger.h"

#include <algorithm>
#include <memory>

namespace
{
// Whatever is still held at process exit is deleted then; the framework must
// not be left pointing at it for anything that logs during static destruction.
struct LogHolder
{
    ~LogHolder()
    {
        if (logger != nullptr && juce::Logger::getCurrentLogger() == logger.get())
            juce::Logger::setCurrentLogger (nullptr);
    }

    std::unique_ptr<StampedLogger> logger;
};

LogHolder holder;
auto& applicationLog = holder.logger;
juce::File logFilePath;

constexpr int oldLogsKept = 9;
} // namespace

namespace wavelot::detail
{
juce::String logStartLine (const juce::String& commandLine)
{
    juce::String line;
    line << "Wavelot " << versionText() << " starting" << " (" << platform::buildArchitecture() << ")";
    if (commandLine.isNotEmpty())
        line << "  args: " << commandLine;
    return line;
}

juce::String logMachineLine()
{
    const auto memoryMegabytes = platform::totalMemoryBytes() / (1024 * 1024) + 1;
    juce::String line;
    line << "OS: " << juce::SystemStats::getOperatingSystemName() << ", 64-bit"
         << "  CPU: " << platform::processorName() << " x" << juce::SystemStats::getNumCpus()
         << "  RAM: " << memoryMegabytes << " MB"
         << "  Language: " << platform::userLanguage() << "-" << platform::userRegion();
    return line;
}

void pruneOldLogs (const juce::File& folder, int keep)
{
    // The framework's folder listing matches names ignoring case on Linux;
    // our file names are matched exactly, so "wavelot_x.log" is not ours.
    auto logs = folder.findChildFiles (juce::File::findFiles, false, "Wavelot_*.log");
    logs.removeIf ([] (const juce::File& f) { return ! f.getFileName().matchesWildcard ("Wavelot_*.log", false); });
    std::sort (logs.begin(), logs.end(), logFilesNewestFirst);
    for (int i = keep; i < logs.size(); ++i)
        logs.getReference (i).deleteFile();
}

juce::File newLogFile (const juce::File& folder, juce::Time startTime)
{
    return folder.getNonexistentChildFile ("Wavelot_" + startTime.formatted ("%Y-%m-%d_%H-%M-%S"), ".log", false);
}
} // namespace wavelot::detail

bool logFilesNewestFirst (const juce::File& a, const juce::File& b)
{
    return a.getLastModificationTime().toMilliseconds() > b.getLastModificationTime().toMilliseconds();
}

void startLogging (const juce::String& commandLine)
{
    const auto folder = logFolder();
    platform::createPrivateFolder (folder);
    wavelot::detail::pruneOldLogs (folder, oldLogsKept);

    const auto file = wavelot::detail::newLogFile (folder, juce::Time::getCurrentTime());
    platform::createPrivateFile (file); // the log names files and folders of the user's: theirs alone
    auto logger = std::make_unique<StampedLogger> (file, "Wavelot " + versionText() + " log");
    std::swap (applicationLog, logger);
    logFilePath = file;
    juce::Logger::setCurrentLogger (applicationLog.get());
    logger.reset(); // the one held before, now that nothing points at it

    setCrashLogFile (file);
    installCrashHandlers();

    juce::Logger::writeToLog (wavelot::detail::logStartLine (commandLine));
    juce::Logger::writeToLog (wavelot::detail::logMachineLine());
    juce::Logger::writeToLog ("Settings folder: " + settingsFolder().getFullPathName());
    juce::Logger::writeToLog ("Log file: " + file.getFullPathName());
}

void stopLogging()
{
    if (applicationLog == nullptr)
        return;
    juce::Logger::writeToLog ("Exit");
    juce::Logger::setCurrentLogger (nullptr);
    applicationLog.reset();
}

juce::File currentLogFile()
{
    return logFilePath;
}
