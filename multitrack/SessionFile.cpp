#include "multitrack/SessionFile.h"
#include "multitrack/SessionJson.h"

#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/ExportFormat.h"
#include "services/FileReplace.h"
#include "services/LeftoverFiles.h"

#include <cmath>
#include <map>
#include <set>
#include <sys/stat.h>

using namespace sessionjson;

namespace
{
// The largest session file read. Save refuses to write a larger one, so
// that what it writes always opens again.
constexpr juce::int64 maxSessionFileBytes = (juce::int64) 64 * 1024 * 1024;
constexpr int maxTracks = 1000;
constexpr int maxJsonDepth = 16;
constexpr double minRate = 1000.0, maxRate = 768000.0;

/** Only a regular file is read as source audio: a FIFO would block the
    message thread, and a device or folder holds no audio file. */
bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

/** The rate of a file, or an error text when it is not one we play. */
bool readRate (const juce::var& object, double& rate, juce::String& error)
{
    const auto value = object["sampleRate"];
    rate = (value.isVoid() || value.isUndefined()) ? 44100.0 : (double) value;
    if (std::isfinite (rate) && rate >= minRate && rate <= maxRate)
        return true;
    error = "Unsupported sample rate " + value.toString() + " Hz";
    return false;
}

bool tooManyTracks (const juce::var& object, juce::String& error)
{
    if (const auto* list = object["tracks"].getArray(); list != nullptr && list->size() > maxTracks)
    {
        error = "The session has more than 1,000 tracks";
        return true;
    }
    return false;
}

const ExportFormat& floatWavPreset()
{
    for (const auto& preset : exportPresets())
        if (preset.label == "WAV - 32-bit float")
            return preset;
    jassertfalse;
    return exportPresets().front();
}

juce::File audioFolderFor (const juce::File& sessionFile)
{
    return sessionFile.getParentDirectory().getChildFile (sessionFile.getFileNameWithoutExtension() + " Audio");
}

/** The path a session file stores: relative with "/" inside its folder, else absolute. */
juce::String storedPath (const juce::String& path, const juce::File& sessionFolder)
{
    const juce::File file (path);
    if (file.isAChildOf (sessionFolder))
        return file.getRelativePathFrom (sessionFolder).replaceCharacter ('\\', '/');
    return path;
}

/** A stored path resolved: absolute as is, else against the session's folder.
    A backslash counts as a separator, as older files and other systems write it. */
juce::File resolvedPath (const juce::String& stored, const juce::File& sessionFolder)
{
    const auto path = stored.replaceCharacter ('\\', '/');
    if (path.isEmpty())
        return {};
    return juce::File::isAbsolutePath (path) ? juce::File (path) : sessionFolder.getChildFile (path);
}

/** The file the source's audio goes to in the audio folder: its legal name
    with ".wav", numbered the way File::getNonexistentChildFile numbers
    ("Take2", "Take 1_2", "Show (3)") past the files there and those already
    planned for this save, so that every name is known before anything is
    written. */
juce::File plannedAudioFile (const SourceAudio& source, const juce::File& folder, const std::set<juce::String>& planned)
{
    const auto taken = [&planned] (const juce::File& file) { return file.exists() || planned.count (file.getFullPathName()) > 0; };
    auto prefix = juce::File::createLegalFileName (source.name.isEmpty() ? juce::String ("audio") : source.name);
    auto file = folder.getChildFile (prefix + ".wav");
    if (! taken (file))
        return file;

    int number = 1;
    bool brackets = false;
    if (prefix.trim().endsWithChar (')'))
    {
        brackets = true;
        const int open = prefix.lastIndexOfChar ('('), close = prefix.lastIndexOfChar (')');
        if (open > 0 && close > open && prefix.substring (open + 1, close).containsOnly ("0123456789"))
        {
            number = prefix.substring (open + 1, close).getIntValue();
            prefix = prefix.substring (0, open);
        }
    }

    do
    {
        auto name = prefix;
        if (brackets)
            name << '(' << ++number << ')';
        else
            name << (juce::CharacterFunctions::isDigit (prefix.getLastCharacter()) ? "_" : "") << ++number;
        file = folder.getChildFile (name + ".wav");
    } while (taken (file));

    return file;
}

bool writeSourceAudio (SourceAudio& source, const juce::File& target, double rate, juce::String& error)
{
    target.getParentDirectory().createDirectory();

    const auto store = source.store;
    const SampleSource read = [store] (int channel, juce::int64 start, int count, float* dest)
    { store->read (channel, start, count, dest); };

    if (! writeAudioFile (target, store->numChannels, store->length, read, rate, floatWavPreset(), error))
        return false;

    source.file = target.getFullPathName();
    source.edited = false;
    return true;
}

/** A size above a limit in MB, rounded up to a tenth, so that a file a
    byte over 64 MB reads 64.1 MB and never the limit itself. */
juce::String megabytesRoundedUp (juce::int64 bytes)
{
    const auto tenths = std::ceil ((double) bytes * 10.0 / (1024.0 * 1024.0));
    return juce::String (tenths / 10.0, 1) + " MB";
}

const char* const diskFullMessage = "The disk is full: the session's audio could not be copied to the temp audio "
                                   "folder. Free some space, then open the session again.";

/** Why a source's audio did not come in, as the missing-audio list says it. */
juce::String whyUnread (const juce::File& path, const juce::String& importError)
{
    if (path == juce::File() || ! path.exists())
        return "not found";
    if (! isRegularFile (path))
        return "not an audio file";
    return importError.isNotEmpty() ? importError : juce::String ("could not be read");
}

/** The progress of a read over one stretch of the whole (the sources'
    imports, say), and whether it was answered with a stop. */
class Progress
{
public:
    Progress (const std::function<bool (float)>& function, float from, float to) : fn (function), start (from), end (to) {}

    bool wanted() const noexcept { return fn != nullptr; }

    /** Reports a fraction of this stretch; true once an answer said stop. */
    bool stopped (float fraction) const
    {
        if (! refused && fn && ! fn (start + (end - start) * juce::jlimit (0.0f, 1.0f, fraction)))
            refused = true;
        return refused;
    }

    bool wasStopped() const noexcept { return refused; }

private:
    const std::function<bool (float)>& fn;
    float start, end;
    mutable bool refused = false;
};

/** The sources of a session file as imported: one entry per "sources"
    element (null where the audio did not come in), the lines for the
    missing and the damaged ones. */
struct SourceImport
{
    std::vector<SourceAudioPtr> sources;
    juce::StringArray missing, damaged;
};

/** Imports every source of a "sources" value at the rate. A file named by
    several elements is decoded once and shares its store (and its source,
    when the names agree too). False when the temp audio folder is full:
    the import stops there, since every later source would fail the same way. */
bool importSources (const juce::var& list, const juce::File& folder, juce::AudioFormatManager& formats, double rate,
                    SourceImport& result, const Progress& progress)
{
    const auto* elements = list.getArray();
    if (elements == nullptr)
        return true;
    const auto count = (float) std::max (1, elements->size());
    int index = 0;

    struct Imported
    {
        SampleStorePtr store;
        juce::String error, warning;
    };
    std::map<juce::String, Imported> byPath;
    std::map<std::pair<juce::String, juce::String>, SourceAudioPtr> byPathAndName;
    std::set<juce::String> listedMissing;

    for (const auto& element : *elements)
    {
        const auto done = (float) index++;
        if (progress.stopped (done / count))
            return false;

        const auto stored = element["path"].toString();
        const auto path = resolvedPath (stored, folder);
        const auto key = path.getFullPathName();

        auto found = byPath.find (key);
        if (found == byPath.end())
        {
            Imported import;
            if (path != juce::File() && isRegularFile (path))
            {
                double sourceRate = 0.0;
                int bits = 0;
                const auto within = [&progress, done, count] (float fraction) { return ! progress.stopped ((done + fraction) / count); };
                import.store = importAudioFile (path, formats, rate, sourceRate, bits, import.error,
                                                progress.wanted() ? std::function<bool (float)> (within) : std::function<bool (float)>(),
                                                &import.warning);
                if (import.store == nullptr && (isImportDiskFullError (import.error) || progress.wasStopped()))
                    return false;
            }
            if (import.warning.isNotEmpty())
                result.damaged.add (stored + ": " + import.warning);
            found = byPath.emplace (key, std::move (import)).first;
        }

        const auto& import = found->second;
        if (import.store == nullptr)
        {
            result.sources.push_back (nullptr);
            if (listedMissing.insert (stored).second)
                result.missing.add (stored.isEmpty() ? juce::String ("(a source without a path)")
                                                     : stored + " (" + whyUnread (path, import.error) + ")");
            continue;
        }

        const auto name = element.hasProperty ("name") ? element["name"].toString() : path.getFileNameWithoutExtension();
        auto& shared = byPathAndName[{ key, name }];
        if (shared == nullptr)
        {
            shared = std::make_shared<SourceAudio>();
            shared->file = key;
            shared->name = name;
            shared->store = import.store;
        }
        result.sources.push_back (shared);
    }
    return true;
}

/** A JSON file of at most maxSessionFileBytes, parsed; void when it is none. */
juce::var readJsonFile (const juce::File& file, juce::String& error)
{
    if (! isRegularFile (file))
        return {};
    if (file.getSize() > maxSessionFileBytes)
    {
        error = "The session file is larger than 64 MB";
        return {};
    }
    return parseJsonWithin (file.loadFileAsString(), maxJsonDepth);
}
} // namespace

//==============================================================================
bool SessionFile::save (Session& session, const juce::File& sessionFile, juce::String& error)
{
    const auto sampleRate = session.getSampleRate();
    const auto sources = collectSources (session);
    const auto folder = sessionFile.getParentDirectory();
    const auto audioFolder = audioFolderFor (sessionFile);

    // The audio each source without a file of its own (or an edited one)
    // gets is planned first: its path goes into the file, and a session
    // refused below must leave nothing written behind.
    std::map<const SourceAudio*, juce::File> audioTargets;
    std::set<juce::String> planned;
    for (const auto& source : sources)
    {
        if (source->store == nullptr)
            continue;
        const bool hasFile = source->file.isNotEmpty() && isRegularFile (juce::File (source->file));
        if (hasFile && ! source->edited)
            continue;
        const auto target = plannedAudioFile (*source, audioFolder, planned);
        planned.insert (target.getFullPathName());
        audioTargets[source.get()] = target;
    }

    const auto pathOf = [&audioTargets] (const SourceAudio& source)
    {
        const auto target = audioTargets.find (&source);
        return target != audioTargets.end() ? target->second.getFullPathName() : source.file;
    };

    auto* root = new juce::DynamicObject();
    const juce::var rootValue (root);
    root->setProperty ("format", "wavelot-session");
    root->setProperty ("version", 1);
    root->setProperty ("sampleRate", sampleRate);
    root->setProperty ("masterVolumeDb", (double) session.getMasterVolumeDb());

    juce::Array<juce::var> sourceList;
    for (const auto& source : sources)
    {
        auto* obj = new juce::DynamicObject();
        obj->setProperty ("path", storedPath (pathOf (*source), folder));
        obj->setProperty ("name", source->name);
        sourceList.add (obj);
    }
    root->setProperty ("sources", sourceList);
    root->setProperty ("tracks", writeTracksJson (session, sources));

    // A file too large to be read again is not written, nor its audio: the
    // old file stays.
    const auto text = jsonFileText (rootValue);
    const auto bytes = (juce::int64) text.getNumBytesAsUTF8();
    if (bytes > maxSessionFileBytes)
    {
        error = "The session is too large to save: its file would take " + megabytesRoundedUp (bytes)
              + ", and a session file may take at most 64 MB";
        return false;
    }

    for (const auto& source : sources)
        if (const auto target = audioTargets.find (source.get()); target != audioTargets.end())
            if (! writeSourceAudio (*source, target->second, sampleRate, error))
                return false;

    // What earlier saves left when they were killed goes first: those to
    // this file, and any other a record names. This save's own temporary
    // file is recorded while it is written, for the same reason.
    removeReplaceLeftovers (sessionFile);
    removeKilledPartialFiles();

    if (! replaceFileText (sessionFile, text, true, true))
    {
        error = "Could not write " + sessionFile.getFullPathName();
        return false;
    }

    session.markSaved (sessionFile.getFullPathName());
    return true;
}

bool SessionFile::read (const juce::File& sessionFile, juce::AudioFormatManager& formats, Read& result,
                        juce::String& message, const std::function<bool (float)>& progress)
{
    const auto cancelled = [&message] { message = "Cancelled"; return false; };
    const Progress reading (progress, 0.0f, 0.05f);
    if (reading.stopped (0.0f))
        return cancelled();

    juce::String error;
    const auto root = readJsonFile (sessionFile, error);
    if (error.isNotEmpty())
    {
        message = error;
        return false;
    }
    if (root["format"].toString() != "wavelot-session" || ! root.isObject())
    {
        message = "Not a Wavelot session file";
        return false;
    }

    double rate = 44100.0;
    if (! readRate (root, rate, error) || tooManyTracks (root, error))
    {
        message = error;
        return false;
    }

    SourceImport imported;
    const Progress importing (progress, 0.05f, 0.9f);
    if (! importSources (root["sources"], sessionFile.getParentDirectory(), formats, rate, imported, importing))
    {
        if (importing.wasStopped())
            return cancelled();
        message = diskFullMessage;
        return false;
    }
    if (importing.stopped (1.0f))
        return cancelled();

    TrackReadProblems problems;
    result.tracks = readTracksWithoutInserts (root["tracks"], imported.sources, problems, sessionLimit (rate));
    if (result.tracks.empty())
    {
        message = "The session has no tracks";
        return false;
    }

    result.file = sessionFile;
    result.sampleRate = rate;
    result.masterVolumeDb = toFloatWithin (root["masterVolumeDb"], 0.0f, Session::minVolumeDb, Session::maxVolumeDb);
    result.tracksValue = root["tracks"];
    result.missing = imported.missing;
    result.damaged = imported.damaged;
    result.problems = std::move (problems);
    return true;
}

void SessionFile::install (Session& session, Read read, juce::String& message,
                           const juce::KnownPluginList& knownPlugins, const SessionPluginFactory& factory)
{
    auto& problems = read.problems;
    finishReadTracks (session, read.tracks, read.tracksValue, knownPlugins, factory, problems);

    const auto rate = read.sampleRate;
    Session::Contents contents;
    contents.tracks = std::move (read.tracks);
    contents.sampleRate = rate;
    contents.masterVolumeDb = read.masterVolumeDb;
    contents.file = read.file.getFullPathName();
    contents.leftOut = ! read.missing.isEmpty() || ! problems.pluginFailures.isEmpty() || ! problems.clipsBeyondLimit.isEmpty();
    const auto total = [&contents] {
        juce::int64 result = 0;
        for (const auto& track : contents.tracks)
            for (const auto& clip : track.clips)
                result = std::max (result, clip.end());
        return result;
    }();
    contents.viewEnd = std::max ((juce::int64) (rate * 30.0), total + total / 10);
    session.replaceModel (std::move (contents));

    juce::StringArray blocks;
    if (! read.missing.isEmpty())
        blocks.add ("Missing audio (those clips were skipped):\n" + read.missing.joinIntoString ("\n"));
    if (! read.damaged.isEmpty())
        blocks.add ("Damaged audio (opened with what could be read):\n" + read.damaged.joinIntoString ("\n"));
    if (! problems.clipsBeyondLimit.isEmpty())
        blocks.add (clipsBeyondLimitText (problems.clipsBeyondLimit));
    if (! problems.pluginFailures.isEmpty())
        blocks.add ("Plugins that could not be loaded (left out):\n" + problems.pluginFailures.joinIntoString ("\n"));
    message = blocks.joinIntoString ("\n\n");
}

bool SessionFile::load (Session& session, const juce::File& sessionFile, juce::AudioFormatManager& formats,
                        juce::String& message, const juce::KnownPluginList& knownPlugins,
                        const SessionPluginFactory& factory)
{
    Read result;
    if (! read (sessionFile, formats, result, message, {}))
        return false;
    install (session, std::move (result), message, knownPlugins, factory);
    return true;
}

//==============================================================================
juce::var SessionFile::writeRecoveryState (const Session& session)
{
    const auto sources = collectSources (session);

    auto* root = new juce::DynamicObject();
    const juce::var rootValue (root);
    root->setProperty ("sampleRate", session.getSampleRate());
    root->setProperty ("masterVolumeDb", (double) session.getMasterVolumeDb());
    root->setProperty ("file", session.getFile());

    juce::Array<juce::var> sourceList;
    for (const auto& source : sources)
    {
        auto* obj = new juce::DynamicObject();
        const auto& store = source->store;
        obj->setProperty ("store", store != nullptr ? store->id : juce::String());
        obj->setProperty ("channels", store != nullptr ? store->numChannels : 1);
        obj->setProperty ("storeDir", store != nullptr ? store->dir.getFullPathName() : juce::String());
        obj->setProperty ("file", source->file);
        obj->setProperty ("name", source->name);
        obj->setProperty ("docId", source->docId);
        obj->setProperty ("edited", source->edited);
        sourceList.add (obj);
    }
    root->setProperty ("sources", sourceList);
    root->setProperty ("tracks", writeTracksJson (session, sources));
    root->setProperty ("viewStart", session.getViewStart());
    root->setProperty ("viewEnd", session.getViewEnd());
    root->setProperty ("cursor", session.getCursor());
    return rootValue;
}

bool SessionFile::restoreRecovery (Session& session, const juce::var& state,
                                   const juce::KnownPluginList& knownPlugins, const SessionPluginFactory& factory,
                                   juce::String& problems)
{
    double rate = 44100.0;
    juce::String error;
    if (! readRate (state, rate, error) || tooManyTracks (state, error))
    {
        problems = error;
        return false;
    }

    std::vector<SourceAudioPtr> sources;
    if (const auto* list = state["sources"].getArray())
    {
        for (const auto& element : *list)
        {
            const auto dir = element["storeDir"].toString();
            const auto channels = toIntWithin (element["channels"], 2, 1, 2);
            auto store = openStoreById (element["store"].toString(), channels,
                                        juce::File::isAbsolutePath (dir) ? juce::File (dir) : juce::File());
            if (store == nullptr)
            {
                sources.push_back (nullptr);
                continue;
            }
            auto source = std::make_shared<SourceAudio>();
            const auto sourceFile = element["file"].toString();
            source->file = juce::File::isAbsolutePath (sourceFile) ? sourceFile : juce::String();
            source->name = element["name"].toString();
            source->docId = element["docId"].toString();
            source->edited = (bool) element["edited"];
            source->store = std::move (store);
            sources.push_back (std::move (source));
        }
    }

    TrackReadProblems readProblems;
    auto newTracks = readTracksJson (session, state["tracks"], sources, knownPlugins, factory, readProblems,
                                     sessionLimit (rate));
    if (newTracks.empty())
    {
        problems = "Nothing to recover";
        return false;
    }

    const auto sessionFile = state["file"].toString();
    Session::Contents contents;
    contents.tracks = std::move (newTracks);
    contents.sampleRate = rate;
    contents.masterVolumeDb = toFloatWithin (state["masterVolumeDb"], 0.0f, Session::minVolumeDb, Session::maxVolumeDb);
    contents.file = juce::File::isAbsolutePath (sessionFile) ? sessionFile : juce::String();
    contents.dirty = true;
    contents.cursor = juce::jlimit ((juce::int64) 0, maxPosition, toInt64 (state["cursor"], 0));
    contents.viewStart = juce::jlimit ((juce::int64) 0, maxPosition, toInt64 (state["viewStart"], 0));
    contents.viewEnd = juce::jlimit (contents.viewStart, maxPosition, toInt64 (state["viewEnd"], (juce::int64) (rate * 60.0)));
    contents.leftOut = readProblems.clipsWithoutAudio > 0 || ! readProblems.pluginFailures.isEmpty()
                    || ! readProblems.clipsBeyondLimit.isEmpty();
    session.replaceModel (std::move (contents));

    // What was left out is said, so that the next Save asks before it drops it.
    juce::StringArray blocks;
    if (readProblems.clipsWithoutAudio > 0)
        blocks.add ("Audio for " + juce::String (readProblems.clipsWithoutAudio)
                    + " clips could not be found (left out)");
    if (! readProblems.clipsBeyondLimit.isEmpty())
        blocks.add (clipsBeyondLimitText (readProblems.clipsBeyondLimit));
    if (! readProblems.pluginFailures.isEmpty())
        blocks.add ("Plugins that could not be loaded:\n" + readProblems.pluginFailures.joinIntoString ("\n"));
    problems = blocks.joinIntoString ("\n\n");
    return true;
}
