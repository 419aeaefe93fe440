/*
 * Exercises saving and loading of multitrack sessions, both as a JSON file on disk and as the
 * in-memory state used for recovery. A test typically builds a Session, sends it through
 * SessionFile, and then checks the bytes written, the fields read back, or the message that
 * reports what was refused or left out. To prove that a refused load changed nothing, the recovery
 * state is turned into text before and after and the two strings are compared. Each test works in
 * its own scratch folder, while the audio format manager is shared by all. Cases that need a
 * process-wide limit or could block run in a child process.
 */
#include "tests/multitrack/RampWav.h"
#include "tests/multitrack/SessionFixtures.h"

#include "multitrack/SessionJson.h"
#include "multitrack/SessionFile.h"

#include "document/AudioFileWriter.h"
#include "document/ExportFormat.h"
#include "support/ChildRun.h"
#include "support/GainDelayPlugin.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace wavelot::test;

namespace
{
/** Known plug-ins and a factory that makes the test double, remembering
    what it was asked for. */
struct Plugins
{
    // The factory captures this, so the object must stay where it was built. A copy's factory
    // would still record into the original's list.
    Plugins()
    {
        known.addType (GainDelayPlugin::makeDescription (true));
        // The error string is never filled and an instance is always made, so a plug-in reported
        // as left out was stopped before the factory. The instance starts at 0 dB and no delay;
        // other values found after a load must come from the saved state.
        factory = [this] (const juce::PluginDescription& d, juce::String&) -> std::unique_ptr<juce::AudioPluginInstance>
        {
            asked.push_back (d);
            return std::make_unique<GainDelayPlugin> (true, 0.0f, 0);
        };
    }

    juce::KnownPluginList known;
    std::vector<juce::PluginDescription> asked;
    Session::PluginFactory factory;
};

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    // Registers on the first call only. Registering again would add every format a second time to
    // the shared manager.
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

juce::String stateText (const Session& session)
{
    // The whole state becomes one string, so a single comparison covers tracks, clips and
    // settings. It can only show changes to what writeRecoveryState writes.
    return juce::JSON::toString (SessionFile::writeRecoveryState (session));
}

/** A session of one track holding one clip of a file-less source (as a recording leaves). */
int addTake (Session& session, const juce::String& name, int track = 0, int length = 1000)
{
    // The empty path marks the source as having no file, which is what makes a later save write
    // its audio. Takes added to one track all start at 0 and so overlap.
    return session.addClip (constantStore (length, 0.25f), session.getSampleRate(), name, {}, track, 0);
}

int permissions (const juce::File& file)
{
    // stat follows symbolic links, so a link reports the mode of its target. The -1 for a failed
    // call can't equal any real mode, as those lie between 0 and 0777.
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // No flag hides dot files, so a temporary file left by a save would show up in the list.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // Directory order is not defined, so the names are sorted to compare them with a fixed list.
    // The sort respects case: "Take.wav" comes before "audio.wav".
    names.sort (false);
    return names;
}
} // namespace

// Sets nearly every stored property to a value other than its default, saves, and loads into the
// same session. A property that was not written would then come back different from the copy taken
// before the load.
TEST (SessionFile, SaveAndLoadRoundTrip)
{
    const auto folder = makeScratchSubfolder ("roundtrip");
    const auto wav = writeRampWav (folder.getChildFile ("voice.wav"), 5000);
    Plugins plugins;

    Session session;
    keepTracks (session, 2);
    juce::String error;
    int fileClip = -1;
    ASSERT_TRUE (session.addFile (wav.getFullPathName(), 0, 100, formats(), error, &fileClip)) << error;
    const int take = addTake (session, "Take", 1);
    session.setClipEnvelope (fileClip, false, { { 0, 0.5f }, { 2000, 1.25f } });
    session.setClipEnvelope (fileClip, true, { { 10, -0.5f } });
    session.setClipFades (fileClip, 300, 200);
    session.setClipGainDb (take, 6.0f);
    rebuildModel (session, [] (auto& tracks) { tracks[1].colour = 12; }); // past the table: written as its last entry
    session.setTrackVolumeDb (0, -3.2f);
    session.setTrackPan (1, 0.25f);
    session.setTrackInputs (1, 3, -1);
    // Armed on purpose: the check after the load that no track is armed would prove nothing if
    // none had been armed before.
    session.setArmed (0, true);
    session.setTrackDuck (1, true);
    session.setMasterVolumeDb (-4.5f);

    auto fx = std::make_shared<TrackFx>();
    fx->description = GainDelayPlugin::makeDescription (true);
    // The gain of -6 dB and delay of 10 differ from the 0 dB and 0 that the test factory uses, so
    // finding them after the load proves that the plug-in's state went through the file.
    fx->instance = std::make_unique<GainDelayPlugin> (true, -6.0f, 10);
    fx->bypass = true;
    session.addInsert (0, fx);

    const auto target = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (SessionFile::save (session, target, error)) << error;
    // A successful save also makes the target the session's own file and clears the dirty flag.
    EXPECT_FALSE (session.isDirty());
    EXPECT_EQ (session.getFile(), target.getFullPathName());
    // The take had no file, so the save created one in a folder named after the session file
    // without its extension.
    EXPECT_TRUE (folder.getChildFile ("Show Audio/Take.wav").existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // Removing each CR LF pair leaves only stray line ends behind. For example, "a\r\nb\n" becomes
    // "ab\n", where the lone LF is found at index 2 instead of -1.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\r'), -1);
    EXPECT_TRUE (text.contains ("\"Teal\""));
    EXPECT_TRUE (text.contains ("\"voice.wav\"")) << "a file beside the session is stored relative";
    EXPECT_TRUE (text.contains ("\"Show Audio/Take.wav\"")) << "relative paths use /";

    // Must be a copy, not a reference, because the load below replaces the tracks of this same
    // session.
    const auto before = session.getTracks();
    juce::String message;
    ASSERT_TRUE (SessionFile::load (session, target, formats(), message, plugins.known, plugins.factory)) << message;
    // A load can return true and still fill the message when parts were left out, so the result
    // alone does not prove a complete load.
    EXPECT_TRUE (message.isEmpty()) << message;
    EXPECT_FALSE (session.hasLeftOutParts());
    EXPECT_FALSE (session.canUndo());
    EXPECT_FLOAT_EQ (session.getMasterVolumeDb(), -4.5f);

    ASSERT_EQ (session.getTracks().size(), 2u);
    for (size_t t = 0; t < 2; ++t)
    {
        const auto& a = before[t];
        const auto& b = session.getTracks()[t];
        EXPECT_EQ (a.name, b.name);
        // Track 1 was given colour 12 but written under the name of the last table entry, so it
        // returns as 7. Track 0 keeps its colour.
        EXPECT_EQ (b.colour, t == 1 ? 7 : a.colour);
        EXPECT_FLOAT_EQ (a.volumeDb, b.volumeDb);
        EXPECT_FLOAT_EQ (a.pan, b.pan);
        EXPECT_EQ (a.duck, b.duck);
        EXPECT_EQ (a.inLeft, b.inLeft);
        EXPECT_EQ (a.inRight, b.inRight);
        EXPECT_FALSE (b.arm) << "arming never comes back";
        ASSERT_EQ (a.clips.size(), b.clips.size());
        for (size_t c = 0; c < a.clips.size(); ++c)
        {
            const auto& x = a.clips[c];
            const auto& y = b.clips[c];
            // Ids continue upwards across a load into the same session, so an id kept from before
            // the load can't hit one of the new clips by accident.
            EXPECT_GT (y.id, std::max (fileClip, take)) << "loaded clips take new ids";
            EXPECT_EQ (x.start, y.start);
            EXPECT_EQ (x.offset, y.offset);
            EXPECT_EQ (x.length, y.length);
            EXPECT_EQ (x.fadeIn, y.fadeIn);
            EXPECT_EQ (x.fadeOut, y.fadeOut);
            EXPECT_FLOAT_EQ (x.gain, y.gain);
            ASSERT_EQ (x.volumeEnv.size(), y.volumeEnv.size());
            ASSERT_EQ (x.panEnv.size(), y.panEnv.size());
            for (size_t p = 0; p < x.volumeEnv.size(); ++p)
            {
                EXPECT_EQ (x.volumeEnv[p].pos, y.volumeEnv[p].pos);
                EXPECT_FLOAT_EQ (x.volumeEnv[p].value, y.volumeEnv[p].value);
            }
            for (size_t p = 0; p < x.panEnv.size(); ++p)
                EXPECT_FLOAT_EQ (x.panEnv[p].value, y.panEnv[p].value);
            // The audio has been read again from the WAV files, so the stores are compared by
            // length and not by pointer. Sample values are not checked here.
            EXPECT_EQ (y.source->store->length, x.source->store->length);
        }
    }

    ASSERT_EQ (session.getTracks()[0].fx.size(), 1u);
    const auto& loaded = *session.getTracks()[0].fx[0];
    EXPECT_TRUE (loaded.bypass.load());
    auto* plugin = dynamic_cast<GainDelayPlugin*> (loaded.instance.get());
    ASSERT_NE (plugin, nullptr);
    EXPECT_FLOAT_EQ (plugin->getGainDb(), -6.0f);
    EXPECT_EQ (plugin->getDelay(), 10);
    // The load has to prepare the new instance at the session's rate, not merely create it.
    EXPECT_EQ (plugin->preparedRate, session.getSampleRate());
}

// The description in a session file only serves to look up an entry of the known list. The entry
// found there goes to the factory, so a file can't choose which module gets loaded.
TEST (SessionFile, PluginsComeOnlyFromTheKnownList)
{
    const auto folder = makeScratchSubfolder ("plugins");
    writeRampWav (folder.getChildFile ("a.wav"), 1000);

    // The file names the double's format and id, but a module of its own.
    auto named = GainDelayPlugin::makeDescription (true);
    named.fileOrIdentifier = "/tmp/not-a-plugin.so";
    const auto xml = named.createXml()->toString (juce::XmlElement::TextFormat().singleLine());
    auto other = GainDelayPlugin::makeDescription (true);
    other.name = "Stranger";
    // With an id that no list entry has, this plug-in must be left out and named in the message.
    other.uniqueId = 99;
    const auto otherXml = other.createXml()->toString (juce::XmlElement::TextFormat().singleLine());

    juce::Array<juce::var> fx;
    for (const auto& text : { xml, otherXml })
    {
        // A juce::var holds a DynamicObject by reference count, so the objects made here are
        // released with the tree and need no delete.
        auto* insert = new juce::DynamicObject();
        insert->setProperty ("plugin", text);
        fx.add (insert);
    }
    auto* track = new juce::DynamicObject();
    track->setProperty ("fx", fx);
    auto* root = new juce::DynamicObject();
    root->setProperty ("format", "wavelot-session");
    root->setProperty ("tracks", juce::Array<juce::var> { juce::var (track) });
    const auto target = folder.getChildFile ("p.wavelot");
    ASSERT_TRUE (target.replaceWithText (juce::JSON::toString (juce::var (root))));

    Plugins plugins;
    Session session;
    juce::String message;
    ASSERT_TRUE (SessionFile::load (session, target, formats(), message, plugins.known, plugins.factory)) << message;
    // One request for two inserts: the unknown plug-in never got as far as the factory.
    ASSERT_EQ (plugins.asked.size(), 1u);
    EXPECT_EQ (plugins.asked[0].fileOrIdentifier, "test:gain-delay-stereo") << "the list's own entry is loaded";
    EXPECT_EQ (session.getTracks()[0].fx.size(), 1u);
    EXPECT_EQ (message, "Plugins that could not be loaded (left out):\n"
                        "Stranger (not in the Plugin Manager's list - scan for it first)");
    // The flag outlives the message. It records that saving now would lose what the load dropped.
    EXPECT_TRUE (session.hasLeftOutParts());

    // An empty list (no plug-in scanned yet) makes nothing.
    Plugins none;
    // Undoes the constructor's addType, so that even the plug-in accepted above has no match.
    none.known.clear();
    message.clear();
    ASSERT_TRUE (SessionFile::load (session, target, formats(), message, none.known, none.factory));
    EXPECT_TRUE (none.asked.empty());
    EXPECT_TRUE (session.getTracks()[0].fx.empty());
    EXPECT_TRUE (message.contains ("Gain Delay (not in the Plugin Manager's list - scan for it first)"));
}

// Each refusal must give its exact message and leave the open session as it was. This only works
// if a load checks everything that can refuse the file before it replaces the model.
TEST (SessionFile, RefusedFilesChangeNothing)
{
    const auto folder = makeScratchSubfolder ("refused");
    writeRampWav (folder.getChildFile ("a.wav"), 1000);

    juce::String manyTracks = "{\"format\":\"wavelot-session\",\"tracks\":[";
    // Makes 1001 empty tracks, one more than allowed, with a comma before each but the first.
    for (int i = 0; i < 1001; ++i)
        manyTracks << (i > 0 ? "," : "") << "{}";
    manyTracks << "]}";

    struct Case
    {
        const char* label;
        juce::String text;
        juce::String message;
    };
    // Each text is wrong in one way only, so the message can be traced to that cause. The rate
    // cases, for instance, have the right format and one track. 1e999 is valid JSON but overflows
    // a double to infinity, hence "inf" in its message.
    const std::vector<Case> cases {
        { "no JSON", "not json {", "Not a Wavelot session file" },
        { "no object", "[1, 2]", "Not a Wavelot session file" },
        { "format in other case", R"({"format":"Wavelot-Session","tracks":[{}]})", "Not a Wavelot session file" },
        { "no format", R"({"tracks":[{}]})", "Not a Wavelot session file" },
        { "no tracks", R"({"format":"wavelot-session","tracks":[]})", "The session has no tracks" },
        { "tracks not an array", R"({"format":"wavelot-session","tracks":5})", "The session has no tracks" },
        { "rate zero", R"({"format":"wavelot-session","sampleRate":0,"tracks":[{}]})", "Unsupported sample rate 0 Hz" },
        { "rate negative", R"({"format":"wavelot-session","sampleRate":-48000,"tracks":[{}]})",
          "Unsupported sample rate -48000 Hz" },
        { "rate too low", R"({"format":"wavelot-session","sampleRate":999,"tracks":[{}]})",
          "Unsupported sample rate 999 Hz" },
        { "rate too high", R"({"format":"wavelot-session","sampleRate":768001,"tracks":[{}]})",
          "Unsupported sample rate 768001 Hz" },
        { "rate infinite", R"({"format":"wavelot-session","sampleRate":1e999,"tracks":[{}]})",
          "Unsupported sample rate inf Hz" },
        { "too many tracks", manyTracks, "The session has more than 1,000 tracks" },
        { "nested too deep", "{\"format\":\"wavelot-session\",\"tracks\":[{}],\"x\":" + juce::String::repeatedString ("[", 100)
                               + juce::String::repeatedString ("]", 100) + "}",
          "Not a Wavelot session file" },
    };

    Plugins plugins;
    Session session;
    // The session gets a clip and a renamed track so that it differs from a new one; a load that
    // reset it before failing would change the state text.
    keepTracks (session, 2);
    addTake (session, "Take");
    session.setTrackName (1, "Kept");
    const auto before = stateText (session);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto target = folder.getChildFile ("case.wavelot");
        ASSERT_TRUE (target.replaceWithText (c.text));
        juce::String message;
        EXPECT_FALSE (SessionFile::load (session, target, formats(), message, plugins.known, plugins.factory));
        EXPECT_EQ (message, c.message);
        EXPECT_EQ (stateText (session), before);
    }

    {
        SCOPED_TRACE ("over 64 MiB");
        const auto big = folder.getChildFile ("big.wavelot");
        {
            // The inner block closes the stream, so that all bytes are in the file before the load
            // looks at its size. The content is a valid session followed by 64 MiB of spaces,
            // which leaves the size as the only reason to refuse it.
            juce::FileOutputStream out (big);
            ASSERT_TRUE (out.openedOk());
            out << R"({"format":"wavelot-session","tracks":[{}]})";
            const juce::MemoryBlock spaces ((size_t) 64 * 1024 * 1024, false);
            juce::MemoryBlock blanks (spaces.getSize());
            blanks.fillWith (' ');
            out.write (blanks.getData(), blanks.getSize());
        }
        juce::String message;
        EXPECT_FALSE (SessionFile::load (session, big, formats(), message, plugins.known, plugins.factory));
        EXPECT_EQ (message, "The session file is larger than 64 MB");
        EXPECT_EQ (stateText (session), before);
        // Deleted at once, as it would otherwise leave more than 64 MiB in the scratch folder.
        big.deleteFile();
    }

    {
        SCOPED_TRACE ("missing file and folder");
        juce::String message;
        EXPECT_FALSE (SessionFile::load (session, folder.getChildFile ("gone.wavelot"), formats(), message, plugins.known, plugins.factory));
        EXPECT_EQ (message, "Not a Wavelot session file");
        message.clear();
        // The folder itself is passed as the session file, which must be refused with the same
        // message as a missing one.
        EXPECT_FALSE (SessionFile::load (session, folder, formats(), message, plugins.known, plugins.factory));
        EXPECT_EQ (message, "Not a Wavelot session file");
        EXPECT_EQ (stateText (session), before);
    }

    // The recovery state is checked the same way.
    const std::vector<std::pair<juce::String, juce::String>> recoveryCases {
        { R"({"tracks":[]})", "Nothing to recover" },
        { R"({})", "Nothing to recover" },
        { R"({"sampleRate":-1,"tracks":[{}]})", "Unsupported sample rate -1 Hz" },
        { "{\"tracks\":" + manyTracks.fromFirstOccurrenceOf ("\"tracks\":", false, false), "The session has more than 1,000 tracks" },
    };
    // These states carry no "format" key, since recovery doesn't ask for one. The last case puts
    // the track array built above behind a new opening, giving 1001 tracks again.
    for (const auto& [text, expected] : recoveryCases)
    {
        // Cut to 40 characters because the last text has more than 3000.
        SCOPED_TRACE (text.substring (0, 40));
        juce::String problems;
        EXPECT_FALSE (SessionFile::restoreRecovery (session, juce::JSON::parse (text), plugins.known, plugins.factory, problems));
        EXPECT_EQ (problems, expected);
        EXPECT_EQ (stateText (session), before);
    }
}

// Odd values inside a valid session don't make the load fail. Finite numbers are brought into
// range, values that can't be used fall back to a default, and clips that can't be placed are
// dropped. The source is 1000 samples long, which sets the limits for offset and length below.
TEST (SessionFile, ValuesAreLimited)
{
    const auto folder = makeScratchSubfolder ("limits");
    writeRampWav (folder.getChildFile ("a.wav"), 1000);

    const auto target = folder.getChildFile ("limits.wavelot");
    ASSERT_TRUE (target.replaceWithText (R"({
        "format": "wavelot-session", "version": 2, "masterVolumeDb": 50,
        "sources": [ { "path": "a.wav" } ],
        "tracks": [
          { "name": "Loud", "colour": "teal", "volumeDb": 100, "pan": 5, "inLeft": 99, "inRight": -7,
            "clips": [
              { "source": 0, "start": -5, "offset": 1e30, "length": 0, "gain": 10 },
              { "source": 0, "start": 1e300, "length": 10 },
              { "source": 0, "start": 90000, "offset": -3, "length": 400, "fadeIn": 500, "fadeOut": 9, "gain": -1,
                "volumeEnv": [ 300, 9, 100, -2, 200, 1e999, 7 ], "panEnv": "none" },
              { "source": 0, "start": "120", "length": 1e19, "fadeIn": 100, "fadeOut": 1e400 },
              { "source": 5 }, { "source": -1 }, { "source": 1e30 }, 7
            ] },
          { "volumeDb": -1000, "pan": -1e999, "colour": "Mauve", "inRight": 1e40 },
          12
        ] })"));

    Plugins plugins;
    Session session;
    juce::String message;
    ASSERT_TRUE (SessionFile::load (session, target, formats(), message, plugins.known, plugins.factory)) << message;
    // Only the clip starting at 1e300 is reported. The entries with source 5, -1 or 1e30 and the
    // bare 7 are skipped without a message.
    EXPECT_EQ (message, "Clips beyond 24 hours (left out):\na") << "a start beyond what a session plays is refused, not limited";
    EXPECT_TRUE (session.hasLeftOutParts());
    EXPECT_FLOAT_EQ (session.getMasterVolumeDb(), 12.0f);
    ASSERT_EQ (session.getTracks().size(), 3u);

    const auto& loud = session.getTracks()[0];
    // The file says "teal" in lower case, so colour names match whatever their case.
    EXPECT_EQ (loud.colour, 7);
    EXPECT_FLOAT_EQ (loud.volumeDb, 12.0f);
    EXPECT_FLOAT_EQ (loud.pan, 1.0f);
    EXPECT_EQ (loud.inLeft, 15);
    EXPECT_EQ (loud.inRight, -1);
    // Of the eight entries, four have no usable source and one starts too late, which leaves
    // three.
    ASSERT_EQ (loud.clips.size(), 3u) << "clips with no source of the list are skipped";

    const auto& a = loud.clips[0];
    EXPECT_EQ (a.start, 0);
    // The offset of 1e30 is limited to the last sample of the source, 1000 - 1 = 999. That leaves
    // room for just one sample, and the length of 0 is raised to 1.
    EXPECT_EQ (a.offset, 999);
    EXPECT_EQ (a.length, 1);
    EXPECT_FLOAT_EQ (a.gain, 8.0f);

    const auto& b = loud.clips[1];
    EXPECT_EQ (b.start, 90000);
    EXPECT_EQ (b.offset, 0);
    EXPECT_EQ (b.length, 400);
    // The fade-in is limited first, from 500 to the clip's 400 samples. The fade-out then gets at
    // most what remains, 400 - 400 = 0, so its 9 becomes 0.
    EXPECT_EQ (b.fadeIn, 400);
    EXPECT_EQ (b.fadeOut, 0);
    EXPECT_FLOAT_EQ (b.gain, 0.0f);
    // The envelope is a flat list of position and value in turn: (300, 9), (100, -2), (200, 1e999)
    // and a lone 7. The points are sorted by position, and their values are limited to between 0
    // and 1.5.
    ASSERT_EQ (b.volumeEnv.size(), 3u) << "pairs only; the odd one out is dropped";
    EXPECT_EQ (b.volumeEnv[0].pos, 100);
    EXPECT_FLOAT_EQ (b.volumeEnv[0].value, 0.0f);
    EXPECT_EQ (b.volumeEnv[1].pos, 200);
    EXPECT_FLOAT_EQ (b.volumeEnv[1].value, 1.0f) << "a value that is no number reads as the default";
    EXPECT_EQ (b.volumeEnv[2].pos, 300);
    EXPECT_FLOAT_EQ (b.volumeEnv[2].value, 1.5f);
    EXPECT_TRUE (b.panEnv.empty());

    const auto& c = loud.clips[2];
    EXPECT_EQ (c.start, 120) << "a number written as text reads as that number";
    EXPECT_EQ (c.length, 1000) << "a length beyond the 64-bit range is limited, not undefined";
    EXPECT_EQ (c.fadeIn, 100);
    // 1e400 overflows to infinity and is read as the default of 0. Had it been limited like a
    // large finite number, the result would be 1000 - 100 = 900.
    EXPECT_EQ (c.fadeOut, 0);

    const auto& quiet = session.getTracks()[1];
    EXPECT_EQ (quiet.name, "Track");
    // "Mauve" is not in the colour table, so the track gets entry 0.
    EXPECT_EQ (quiet.colour, 0);
    EXPECT_FLOAT_EQ (quiet.volumeDb, -60.0f);
    // Minus infinity gives the centre, not hard left: a value that is not finite is replaced by
    // the default, not limited to -1.
    EXPECT_FLOAT_EQ (quiet.pan, 0.0f);
    // 1e40 is finite, although too large for any integer, so it is limited to the highest input.
    EXPECT_EQ (quiet.inRight, 15);

    // The third entry is the number 12, not an object. It still counts as a track and gets every
    // default.
    const auto& plain = session.getTracks()[2];
    EXPECT_EQ (plain.name, "Track");
    EXPECT_EQ (plain.inLeft, 0);
    EXPECT_EQ (plain.inRight, 1);
    EXPECT_TRUE (plain.clips.empty());
}

// Follows the audio of one session through a first save, a repeated save, a save into another
// folder, and a load of an edited file.
TEST (SessionFile, AudioFolderNamesAndPaths)
{
    const auto folder = makeScratchSubfolder ("names");
    const auto sub = writeRampWav (folder.getChildFile ("sub/inner.wav"), 800);
    Session session;
    keepTracks (session, 1);
    // Two pairs of equal names and an empty one force the save to find a distinct file name for
    // each take.
    for (const auto* name : { "Take", "Take", "Take 1", "Take 1", "" })
        addTake (session, name);
    juce::String error;
    ASSERT_TRUE (session.addFile (sub.getFullPathName(), 0, 0, formats(), error)) << error;

    const auto target = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (SessionFile::save (session, target, error)) << error;
    const auto audio = folder.getChildFile ("Show Audio");
    // The second "Take" becomes "Take2". The second "Take 1" gets "_2" instead, which avoids the
    // misleading "Take 12". The empty name turns into "audio".
    EXPECT_EQ (namesIn (audio), juce::StringArray ({ "Take 1.wav", "Take 1_2.wav", "Take.wav", "Take2.wav", "audio.wav" }));
    const auto text = target.loadFileAsString();
    EXPECT_TRUE (text.contains ("\"sub/inner.wav\""));
    // The literal stands for two backslashes, which is how JSON writes a single one, so no path
    // may contain a backslash.
    EXPECT_FALSE (text.contains ("\\\\"));

    // A second save writes no audio: every source now has its file.
    const auto written = audio.getChildFile ("Take.wav").getLastModificationTime();
    // Set back to January 2001 (months count from 0), so a rewrite would show even if both saves
    // fell within the same tick of the file system's clock.
    audio.getChildFile ("Take.wav").setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));
    ASSERT_TRUE (SessionFile::save (session, target, error)) << error;
    EXPECT_EQ (audio.getChildFile ("Take.wav").getLastModificationTime(), juce::Time (2001, 0, 1, 0, 0));
    EXPECT_EQ (namesIn (audio).size(), 5);
    juce::ignoreUnused (written);

    // Saved elsewhere, the first session's audio is referred to by absolute paths, not copied.
    const auto elsewhere = makeScratchSubfolder ("elsewhere");
    ASSERT_TRUE (SessionFile::save (session, elsewhere.getChildFile ("Copy.wavelot"), error)) << error;
    EXPECT_FALSE (elsewhere.getChildFile ("Copy Audio").exists());
    const auto copy = juce::JSON::parse (elsewhere.getChildFile ("Copy.wavelot").loadFileAsString());
    const auto* sources = copy["sources"].getArray();
    ASSERT_NE (sources, nullptr);
    ASSERT_EQ (sources->size(), 6);
    // The sources are listed in the order their clips were added, with the five takes at 0 to 4
    // and the imported file at 5.
    EXPECT_EQ ((*sources)[0]["path"].toString(), audio.getChildFile ("Take.wav").getFullPathName());
    EXPECT_EQ ((*sources)[5]["path"].toString(), sub.getFullPathName());

    // Backslashes read as separators; a missing source is named as stored.
    auto edited = target.loadFileAsString().replace ("\"sub/inner.wav\"", "\"sub\\\\inner.wav\"")
                                           .replace ("\"Show Audio/Take2.wav\"", "\"Show Audio/Gone.wav\"");
    // Puts the changed text into the first session file, whose audio folder still lies beside it,
    // so the other relative paths still resolve.
    ASSERT_TRUE (target.replaceWithText (edited));
    Plugins plugins;
    Session loaded;
    juce::String message;
    ASSERT_TRUE (SessionFile::load (loaded, target, formats(), message, plugins.known, plugins.factory)) << message;
    EXPECT_EQ (message, "Missing audio (those clips were skipped):\nShow Audio/Gone.wav (not found)");
    EXPECT_TRUE (loaded.hasLeftOutParts());
    // Six clips less the one whose audio is gone. The order is kept, so the imported file moves
    // from index 5 to 4.
    ASSERT_EQ (loaded.getTracks()[0].clips.size(), 5u);
    EXPECT_EQ (loaded.getTracks()[0].clips[4].source->file, sub.getFullPathName());
}

TEST (SessionFile, ASaveRemovesWhatKilledSavesLeftBesideIt)
{
    // A save killed while writing leaves ".<name>.XXXXXX" beside its target;
    // the next save into that folder removes it unless a running save holds it.
    const auto folder = makeScratchSubfolder ("killed-session-save");
    const auto target = folder.getChildFile ("Show.wavelot");
    const auto leftover = folder.getChildFile (".Show.wavelot.Kd93xQ");
    // Cut off in the middle of a string, as an interrupted write would leave it.
    ASSERT_TRUE (leftover.replaceWithText ("{\"format\": \"wavelot-se"));

    Session session;
    addStoreClip (session, constantStore (100, 0.1f), 0, 0);
    juce::String error;
    ASSERT_TRUE (SessionFile::save (session, target, error)) << error;
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, ".Show.wavelot.*").isEmpty())
        << "the save's own temporary file went with its rename";
}

// Covers the mode of a new file, the mode of a replaced one, and saving through a symbolic link.
TEST (SessionFile, FileRulesOfTheWrite)
{
    const auto folder = makeScratchSubfolder ("rules");
    Session session;
    keepTracks (session, 1);
    juce::String error;

    // A new session is the user's file like the audio they save: it
    // follows their umask, so a shared station folder shares it too.
    const auto fresh = folder.getChildFile ("New.wavelot");
    // The file is deleted on each pass so that the save creates it anew. The expected modes are
    // 0666 & ~022 = 0644 and 0666 & ~077 = 0600.
    for (const int mask : { 022, 077 })
    {
        fresh.deleteFile();
        // The umask belongs to the whole process. It is put back before the assertion, because a
        // failing ASSERT returns from the test and would leave the changed mask to later tests.
        const auto previous = ::umask ((mode_t) mask);
        const bool saved = SessionFile::save (session, fresh, error);
        ::umask (previous);
        ASSERT_TRUE (saved) << error;
        EXPECT_EQ (permissions (fresh), 0666 & ~mask) << "umask " << mask;
    }

    // The last pass of the loop left the file at 0600, so it gets a different mode to be kept.
    ASSERT_EQ (::chmod (fresh.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (SessionFile::save (session, fresh, error)) << error;
    EXPECT_EQ (permissions (fresh), 0644) << "a replaced session file keeps its mode";

    const auto link = folder.getChildFile ("Link.wavelot");
    ASSERT_TRUE (fresh.createSymbolicLink (link, true));
    session.setTrackName (0, "Through the link");
    ASSERT_TRUE (SessionFile::save (session, link, error)) << error;
    // A rename onto the link's own path would replace the link with a regular file, so the save
    // has to write to the file that the link points to.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (fresh.loadFileAsString().contains ("Through the link"));
}

// The file size limit and the ignored signal apply to a whole process, so the save runs in a
// child. The parent then checks that the old file is intact byte for byte.
TEST (SessionFile, FailedWriteLeavesTheOldFile)
{
    const auto folder = makeScratchSubfolder ("fsize");
    const auto target = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (target.replaceWithText ("old content\r\n"));
    juce::MemoryBlock old;
    ASSERT_TRUE (target.loadFileAsData (old));

    ChildLimits limits;
    limits.fileBytes = 2000;
    const auto outcome = runInChild ([&] (juce::String& text)
    {
        // Ignored, the limit makes the write fail as a full disk does.
        std::signal (SIGXFSZ, SIG_IGN);
        // The child's exit codes tell the outcomes apart: 0 for the expected error, 1 if the save
        // succeeded, and 2 for a different error, whose text is handed to the parent.
        Session session;
        keepTracks (session, 40); // far more JSON than the limit allows
        juce::String error;
        if (SessionFile::save (session, target, error))
            return 1;
        text = error;
        return error == "Could not write " + target.getFullPathName() ? 0 : 2;
    }, limits);
    EXPECT_TRUE (outcome.succeeded()) << outcome.describe() << " " << outcome.text;

    juce::MemoryBlock now;
    ASSERT_TRUE (target.loadFileAsData (now));
    EXPECT_EQ (now, old);
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Show.wavelot" })) << "no temporary file is left";
}

// Names three things that exist but can't serve as audio files: a FIFO, a folder and a device.
// Each must be turned down without being read, as /dev/zero, for one, never reaches an end.
TEST (SessionFile, OnlyRegularFilesAreReadAsAudio)
{
    const auto folder = makeScratchSubfolder ("fifo");
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    folder.getChildFile ("dir.wav").createDirectory();
    const auto target = folder.getChildFile ("f.wavelot");
    ASSERT_TRUE (target.replaceWithText (R"({"format":"wavelot-session",
        "sources":[{"path":"pipe.wav"},{"path":"dir.wav"},{"path":"/dev/zero"}],
        "tracks":[{"clips":[{"source":0},{"source":1},{"source":2}]}]})"));

    // In a child with a time limit: a FIFO opened for reading would block.
    const auto outcome = runInChild ([&] (juce::String& text)
    {
        Plugins plugins;
        Session session;
        // The load writes its message straight into the child's text, which lets the parent
        // compare it. The load itself succeeds, with one track and no clips.
        const bool ok = SessionFile::load (session, target, formats(), text, plugins.known, plugins.factory);
        return ok && session.getTracks().size() == 1 && session.getTracks()[0].clips.empty() ? 0 : 1;
    }, {});
    EXPECT_TRUE (outcome.succeeded()) << outcome.describe();
    EXPECT_EQ (outcome.text, "Missing audio (those clips were skipped):\npipe.wav (not an audio file)\n"
                             "dir.wav (not an audio file)\n/dev/zero (not an audio file)");
}

// The recovery state names sample stores instead of audio files, so a session can be restored
// without writing its audio first. It also carries the view and cursor.
TEST (SessionRecovery, RoundTripKeepsStoresViewAndCursor)
{
    Plugins plugins;
    Session session;
    keepTracks (session, 2);
    const int take = addTake (session, "Take", 1, 4000);
    session.setClipEnvelope (take, false, { { 0, 1.0f }, { 100, 0.5f } });
    session.setVisibleRange (1000, 90000);
    session.setCursor (2500);
    // Sets a file path and clears the dirty flag without writing anything, so the path need not
    // exist. The restored session must keep the path but be dirty, as its content is not known to
    // be on disk.
    session.markSaved ("/somewhere/Show.wavelot");
    const auto store = session.findClip (take)->source->store;
    const auto state = SessionFile::writeRecoveryState (session);

    Session restored;
    restored.clearLeftOutParts();
    juce::String problems;
    ASSERT_TRUE (SessionFile::restoreRecovery (restored, state, plugins.known, plugins.factory, problems)) << problems;
    EXPECT_TRUE (problems.isEmpty());
    EXPECT_TRUE (restored.isDirty());
    EXPECT_FALSE (restored.hasLeftOutParts());
    EXPECT_EQ (restored.getFile(), "/somewhere/Show.wavelot");
    EXPECT_EQ (restored.getViewStart(), 1000);
    EXPECT_EQ (restored.getViewEnd(), 90000);
    EXPECT_EQ (restored.getCursor(), 2500);
    // The selection collapses to the cursor, with start and end both at 2500.
    EXPECT_EQ (restored.getSelectionStart(), 2500);
    EXPECT_EQ (restored.getSelectionEnd(), 2500);
    ASSERT_EQ (restored.getTracks()[1].clips.size(), 1u);
    // Compares pointers, not samples: restoring in the same process must find the live store and
    // share it.
    EXPECT_EQ (restored.getTracks()[1].clips[0].source->store, store) << "the same store, nothing written";
    EXPECT_EQ (restored.getTracks()[1].clips[0].volumeEnv.size(), 2u);
}

// The store named here doesn't exist, yet the restore succeeds and reports how many clips it lost.
TEST (SessionRecovery, LeftOutClipsAreSaid)
{
    Plugins plugins;
    auto state = juce::JSON::parse (R"({"sampleRate":48000,
        "sources":[{"store":"00000000-0000-4000-8000-000000000000","storeDir":"/nonexistent"}],
        "tracks":[{"clips":[{"source":0},{"source":0},{"source":3}]}]})");

    Session session;
    juce::String problems;
    ASSERT_TRUE (SessionFile::restoreRecovery (session, state, plugins.known, plugins.factory, problems));
    // Only the two clips of source 0 are counted. Source 3 is outside the list, so that clip is
    // skipped without being counted.
    EXPECT_EQ (problems, "Audio for 2 clips could not be found (left out)");
    EXPECT_TRUE (session.hasLeftOutParts()) << "the next Save must ask before it drops them";
    EXPECT_TRUE (session.getTracks()[0].clips.empty());
    // The state holds no view, so the restored one ends after a minute: 48000 * 60 = 2,880,000
    // samples.
    EXPECT_EQ (session.getViewEnd(), 48000 * 60);
    EXPECT_TRUE (session.getFile().isEmpty());
}

TEST (SessionFile, ASessionTooLargeToOpenAgainIsNotSaved)
{
    // One byte more than the largest session file a load reads (a larger
    // one is refused, RefusedFilesChangeNothing): the save refuses it before
    // writing, and the old file stays as it was.
    const auto folder = makeScratchSubfolder ("largest");
    const auto target = folder.getChildFile ("Show.wavelot");
    constexpr juce::int64 largest = (juce::int64) 64 * 1024 * 1024;

    Session session;
    session.setTrackName (0, "x");
    juce::String error;
    ASSERT_TRUE (SessionFile::save (session, target, error)) << error;
    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));

    // The saved file holds a one-letter name, so its size less 1 is everything but the name. If it
    // were 1000 bytes, the name would get 67,108,864 - 999 + 1 = 67,107,866 letters and the file
    // 67,108,865 bytes, one over the limit. This needs the name to be written once, at one byte
    // per letter.
    session.setTrackName (0, juce::String::repeatedString ("x", (int) (largest - (target.getSize() - 1) + 1)));
    EXPECT_FALSE (SessionFile::save (session, target, error));
    // The size is rounded up, so that it never reads as the limit.
    EXPECT_EQ (error, "The session is too large to save: its file would take 64.1 MB, and a session file may take at most 64 MB");
    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    EXPECT_EQ (after, before);

    // A refused session with a recording writes none of its audio either:
    // no audio folder, and the take keeps having no file.
    Session recorded;
    addTake (recorded, "Take");
    // The name alone fills the whole limit, so whatever else the file contains takes it over.
    recorded.setTrackName (0, juce::String::repeatedString ("x", (int) largest));
    const auto big = folder.getChildFile ("Big.wavelot");
    EXPECT_FALSE (SessionFile::save (recorded, big, error));
    EXPECT_TRUE (error.startsWith ("The session is too large to save")) << error;
    // The size has to be checked before any take is written. Otherwise a refused save would leave
    // an audio folder behind and sources pointing into it.
    EXPECT_FALSE (folder.getChildFile ("Big Audio").exists());
    EXPECT_FALSE (big.exists());
    EXPECT_TRUE (recorded.getTracks()[0].clips[0].source->file.isEmpty());
}
