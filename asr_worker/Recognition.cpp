/*
 * Picks a backend by looking at what lies on disk at a path. Both factories make the same checks
 * in the same order, so a recogniser and an aligner asked for the same unchanged path come from
 * the same backend. They return the object unloaded, and the caller still has to call load, which
 * can fail even though the layout looked right.
 */
#include "asr_worker/Recognition.h"

#include "asr_worker/PocketSphinxBackend.h"
#include "asr_worker/ScenarioBackend.h"

#include <filesystem>
#include <fstream>

namespace asr
{
namespace fs = std::filesystem;

namespace
{
const char* const scenarioTag = "wavelot-asr scenario";

std::string neitherText (const std::string& path)
{
    return path + " is neither a PocketSphinx model folder nor a scenario file";
}
} // namespace

bool isPocketSphinxModelFolder (const std::string& path)
{
    std::error_code ec;
    auto folder = fs::path (path);
    // A trailing slash leaves the last path component empty, and the name is needed to build the
    // file names below.
    if (! folder.has_filename())
        folder = folder.parent_path(); // "…/en-us/"
    const auto name = folder.filename().string();
    // The error_code overloads turn a missing or unreadable path into false instead of an
    // exception.
    return ! name.empty() && fs::is_directory (folder, ec)
        && fs::is_directory (folder / name, ec)
        && fs::is_regular_file (folder / (name + ".lm.bin"), ec)
        && fs::is_regular_file (folder / ("cmudict-" + name + ".dict"), ec);
}

bool isScenarioFile (const std::string& path)
{
    std::error_code ec;
    if (! fs::is_regular_file (path, ec))
        return false;
    std::ifstream in (path);
    std::string firstLine;
    std::getline (in, firstLine);
    // getline keeps the carriage return of a CRLF file, which would spoil the exact comparison.
    if (! firstLine.empty() && firstLine.back() == '\r')
        firstLine.pop_back();
    return firstLine == scenarioTag;
}

std::unique_ptr<Recogniser> createRecogniser (const std::string& path, std::string& error)
{
    if (isPocketSphinxModelFolder (path))
        return std::make_unique<PocketSphinxRecogniser>();
    if (isScenarioFile (path))
        return std::make_unique<ScenarioRecogniser>();
    error = neitherText (path);
    return nullptr;
}

std::unique_ptr<Aligner> createAligner (const std::string& path, std::string& error)
{
    if (isPocketSphinxModelFolder (path))
        return std::make_unique<PocketSphinxAligner>();
    if (isScenarioFile (path))
        return std::make_unique<ScenarioAligner>();
    error = neitherText (path);
    return nullptr;
}
} // namespace asr
