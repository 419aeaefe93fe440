// What a session file may hold and how its sources come in: clips beyond
// what a session plays, one file named by many sources, a full temp audio
// folder, sources that cannot be read.

#include "tests/multitrack/RampWav.h"
#include "tests/multitrack/SessionFixtures.h"

#include "multitrack/SessionFile.h"

#include "multitrack/SessionJson.h"

#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/ExportFormat.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wavelot::test;

namespace
{
// One format manager serves all loads. It is filled only while it knows no formats, so a second
// call does not register the same formats again.
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        registerAudioFileFormats (manager);
    return manager;
}

// Draining the deleter first keeps a released store's file, still queued for deletion, out of the
// count. Callers compare two counts instead of expecting a fixed number, so whatever else already
// lies in the folder cancels out.
int rawStoreFiles()
{
    // A released store's files go on the background deleter's thread.
    platform::drainFileDeletions();
    return (int) tempAudioFolder().findChildFiles (juce::File::findFiles, false, "*.raw").size();
}

// The plug-in list is empty because the sessions written here have no inserts. The caller gets the
// load's result and its message apart, since a load can succeed and still report parts it left
// out.
bool load (Session& session, const juce::File& file, juce::String& message)
{
    const juce::KnownPluginList none;
    return SessionFile::load (session, file, formats(), message, none, {});
}
} // namespace

TEST (SessionBounds, ClipsBeyondADayAreRefusedByName)
{
    const auto folder = makeScratchSubfolder ("bounds");
    writeRampWav (folder.getChildFile ("a.wav"), 1000);
    // The LL matters: the product is 3,810,240,000, more than a 32-bit signed int holds.
    const juce::int64 day = 86400LL * 44100;

    struct Case
    {
        // Kept as text so that it goes into the JSON digit for digit; 1e300 would not fit the
        // integer type used for the length.
        const char* start;   // as the file writes it
        juce::int64 length;
        bool kept;
    };
    // The rule looks at where a clip ends, so the cases sit on either side of that edge.
    // 3810239000 + 1000 is exactly a day and stays, while a start one higher is refused. With the
    // last start, the largest 64-bit value, adding the length would overflow.
    const std::vector<Case> cases {
        { "0", 1000, true },
        { "3810239000", 1000, true },    // ends exactly at 24 hours
        { "3810239001", 1000, false },   // one sample past
        { "3810240000", 1, false },
        { "1e300", 10, false },          // the hostile one: formerly held at 2^53
        { "9223372036854775807", 10, false },
    };
    // Ties the hand-written digits of the second case to the computed day, so that the edge case
    // cannot drift away from the limit it is meant to touch.
    ASSERT_EQ (juce::String (cases[1].start).getLargeIntValue() + 1000, day);

    // One source element per case, all naming the same file, so each case's
    // clip carries its own name.
    juce::String sources, tracks;
    // Each case gets a track of its own, so track i holds case i's clip or nothing. The JSON names
    // no sample rate; the cases count at 44.1 kHz, the rate the WAV is written at.
    for (size_t i = 0; i < cases.size(); ++i)
    {
        sources << (i > 0 ? "," : "") << "{\"path\":\"a.wav\",\"name\":\"case" << (int) i << "\"}";
        tracks << (i > 0 ? "," : "") << "{\"clips\":[{\"source\":" << (int) i << ",\"start\":" << cases[i].start
               << ",\"length\":" << cases[i].length << "}]}";
    }
    const auto file = folder.getChildFile ("bounds.wavelot");
    ASSERT_TRUE (file.replaceWithText ("{\"format\":\"wavelot-session\",\"sources\":[" + sources + "],\"tracks\":[" + tracks + "]}"));

    Session session;
    juce::String message;
    ASSERT_TRUE (load (session, file, message)) << message;
    // Refused clips do not fail the load. They are listed by source name in file order, which
    // shows exactly which cases were dropped.
    EXPECT_EQ (message, "Clips beyond 24 hours (left out):\ncase2\ncase3\ncase4\ncase5");
    EXPECT_TRUE (session.hasLeftOutParts()) << "the next Save must ask before it drops them";
    // A track whose only clip was refused stays, empty. The loop below relies on this to match
    // tracks to cases by index.
    ASSERT_EQ (session.getTracks().size(), cases.size());

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].start);
        ASSERT_EQ (session.getTracks()[i].clips.size(), cases[i].kept ? 1u : 0u);
        if (cases[i].kept)
        {
            EXPECT_EQ (session.getTracks()[i].clips[0].end(), juce::String (cases[i].start).getLargeIntValue() + cases[i].length);
        }
    }
    EXPECT_LE (session.length(), day);
    // The view may reach a tenth beyond the day, up to 4,191,264,000 samples, but not out to where
    // a refused clip would have been.
    EXPECT_LE (session.getViewEnd(), day + day / 10) << "the view opens on what the session holds";

    // Crash recovery reads its clips through the same rule (at 1 kHz a day is 86,400,000 samples).
    auto store = constantStore (1000, 0.5f);
    // Recovery names a store by id and folder instead of by an audio path, so the local store must
    // stay held while its files are read back. The first clip ends at 86,399,000 + 1000 =
    // 86,400,000, exactly a day; the second ends one sample later and is refused.
    const auto state = juce::JSON::parse ("{\"sampleRate\":1000,\"sources\":[{\"store\":\"" + store->id + "\",\"channels\":1,"
                                          "\"storeDir\":\"" + store->dir.getFullPathName() + "\",\"name\":\"Take\"}],"
                                          "\"tracks\":[{\"clips\":[{\"source\":0,\"start\":86399000,\"length\":1000},"
                                          "{\"source\":0,\"start\":86399001,\"length\":1000}]}]}");
    Session recovered;
    juce::String problems;
    const juce::KnownPluginList none;
    ASSERT_TRUE (SessionFile::restoreRecovery (recovered, state, none, {}, problems));
    // Both clips use the one source, so its name appears for the refused clip although the other
    // clip of the same source is kept.
    EXPECT_EQ (problems, "Clips beyond 24 hours (left out):\nTake");
    ASSERT_EQ (recovered.getTracks()[0].clips.size(), 1u);
    EXPECT_EQ (recovered.getTracks()[0].clips[0].start, 86399000);
}

TEST (SessionBounds, EditsKeepClipsWithinADay)
{
    // What a file may not hold, an edit may not make: a drag, a trim or an
    // added clip ends at the latest where a session stops playing.
    constexpr juce::int64 length = 1000;
    // The edit gets the session and the id of its only clip; the three numbers after it are the
    // start, offset and length expected afterwards.
    struct Case { const char* name; std::function<void (Session&, int)> edit; juce::int64 start, offset, clipLength; };
    const juce::int64 limit = sessionjson::sessionLimit (44100.0);
    // A clip that would end too late is shifted back whole, not shortened. The trim to limit - 10
    // with a length of 500 would end 490 samples past the limit, so it starts at limit - 500 and
    // keeps its offset of 100. Edits that fit must come through unchanged.
    const Case cases[] = {
        { "moved past the end", [&] (Session& s, int id) { s.moveClip (id, 0, limit); }, limit - length, 0, length },
        { "moved far past it", [&] (Session& s, int id) { s.moveClip (id, 0, (juce::int64) 1 << 60); }, limit - length, 0, length },
        { "moved to just fit", [&] (Session& s, int id) { s.moveClip (id, 0, limit - length); }, limit - length, 0, length },
        { "trimmed past the end", [&] (Session& s, int id) { s.trimClip (id, limit - 10, 100, 500); }, limit - 500, 100, 500 },
        { "trimmed within", [&] (Session& s, int id) { s.trimClip (id, 5000, 100, 500); }, 5000, 100, 500 },
    };

    // A fresh session for each case, so that no edit starts from a position the case before it
    // left behind.
    for (const auto& c : cases)
    {
        Session session;
        const int id = addStoreClip (session, constantStore (length, 0.1f), 0, 0);
        c.edit (session, id);
        const auto* clip = session.findClip (id);
        ASSERT_NE (clip, nullptr) << c.name;
        EXPECT_EQ (clip->start, c.start) << c.name;
        EXPECT_EQ (clip->offset, c.offset) << c.name;
        EXPECT_EQ (clip->length, c.clipLength) << c.name;
        EXPECT_LE (clip->end(), session.positionLimit()) << c.name;
        // With a single clip the plan must end where the clip ends, for instance at 5000 + 500 =
        // 5500 for the trim that fits. A plan built before the start was corrected would show up
        // here.
        EXPECT_EQ (session.getPlan()->length, clip->end()) << c.name << ": the plan played is the one edited";
    }

    // Added audio is placed so that it ends within the day.
    Session session;
    addStoreClip (session, constantStore (10, 0.1f), 0, 0);
    // 2^62 plus the length still fits in 64 bits, so this checks the clamping of a huge start and
    // not an overflow.
    const int late = addStoreClip (session, constantStore (length, 0.1f), 1, (juce::int64) 1 << 62);
    EXPECT_EQ (session.findClip (late)->start, limit - length);

    // Audio longer than a day is refused, at the rate the session would play
    // it at (here 1 Hz, so that a day is 86,400 samples), and a file says so.
    Session slow;
    // At 1 Hz, 86,401 samples are one second too long. No start could make such a clip fit, so it
    // is refused with -1 instead of moved, and the session stays empty.
    EXPECT_EQ (slow.addClip (constantStore (86401, 0.1f), 1.0, "long", {}, 0, 0), -1);
    EXPECT_TRUE (slow.isEmpty());
    EXPECT_EQ (slow.getNumUndoSteps(), 0u) << "a refused clip is no edit";
    EXPECT_GE (slow.addClip (constantStore (86400, 0.1f), 1.0, "a day", {}, 0, 0), 0);
    EXPECT_EQ (Session::longerThanASessionText ("long.wav"), "long.wav is longer than 24 hours, the most a session plays");
}

TEST (SessionBounds, AMessageAboutManyRefusedClipsStaysShort)
{
    juce::StringArray names;
    // The names repeat every 30, so there are 30 distinct ones among 1000 clips. The text lists
    // the first 20 distinct names, clip 0 to clip 19, and then counts the clips, not the names.
    for (int i = 0; i < 1000; ++i)
        names.add ("clip " + juce::String (i % 30));
    const auto text = clipsBeyondLimitText (names);
    EXPECT_TRUE (text.startsWith ("Clips beyond 24 hours (left out):\nclip 0\nclip 1\n"));
    EXPECT_TRUE (text.endsWith ("\nclip 19\n(1000 clips in all)")) << text;
    // Repeated names are merged, and a list short enough to show whole gets no closing count.
    EXPECT_EQ (clipsBeyondLimitText ({ "a", "a", "b" }), "Clips beyond 24 hours (left out):\na\nb");
    // No names give no text at all, not a bare heading, so an empty message can stand for nothing
    // to report.
    EXPECT_TRUE (clipsBeyondLimitText ({}).isEmpty());
}

TEST (SessionBounds, OneFileNamedManyTimesIsImportedOnce)
{
    const auto folder = makeScratchSubfolder ("once");
    writeRampWav (folder.getChildFile ("a.wav"), 4000);
    writeRampWav (folder.getChildFile ("b.wav"), 3000);

    // 30 elements name a.wav (by two spellings of its path and two names), one names b.wav.
    juce::String sources, clips;
    // Path spelling alternates with i % 2 and the name follows i % 3, so both spellings occur with
    // both names. The last element, b.wav, has 30 % 3 == 0 and is therefore also called Intro:
    // same name, different file.
    for (int i = 0; i < 31; ++i)
    {
        const auto path = i == 30 ? juce::String ("b.wav") : (i % 2 == 0 ? juce::String ("a.wav") : juce::String ("./a.wav"));
        sources << (i > 0 ? "," : "") << "{\"path\":\"" << path << "\",\"name\":\"" << (i % 3 == 0 ? "Intro" : "Voice") << "\"}";
        clips << (i > 0 ? "," : "") << "{\"source\":" << i << ",\"start\":" << i * 5000 << ",\"length\":1000}";
    }
    const auto file = folder.getChildFile ("once.wavelot");
    ASSERT_TRUE (file.replaceWithText ("{\"format\":\"wavelot-session\",\"sources\":[" + sources + "],\"tracks\":[{\"clips\":["
                                       + clips + "]}]}"));

    const auto filesBefore = rawStoreFiles();
    Session session;
    juce::String message;
    ASSERT_TRUE (load (session, file, message)) << message;
    EXPECT_TRUE (message.isEmpty()) << message;
    EXPECT_EQ (rawStoreFiles() - filesBefore, 2) << "one store file for each distinct file (both mono)";

    const auto& loaded = session.getTracks()[0].clips;
    ASSERT_EQ (loaded.size(), 31u);
    for (int i = 0; i < 30; ++i)
    {
        // Clips of both names share one store, as the audio depends on the file alone; the name
        // belongs to the source that wraps it.
        EXPECT_EQ (loaded[(size_t) i].source->store, loaded[0].source->store) << i;
        EXPECT_EQ (loaded[(size_t) i].source->name, i % 3 == 0 ? "Intro" : "Voice");
        // Both spellings end up as the same full path.
        EXPECT_EQ (loaded[(size_t) i].source->file, folder.getChildFile ("a.wav").getFullPathName());
    }
    // Clip 3 spells its path ./a.wav and clip 0 a.wav, so this also shows that the spelling does
    // not split a source.
    EXPECT_EQ (loaded[3].source, loaded[0].source) << "same file and name: one source";
    EXPECT_NE (loaded[1].source, loaded[0].source) << "another name keeps a source of its own";
    EXPECT_NE (loaded[30].source->store, loaded[0].source->store);
    EXPECT_EQ (loaded[30].source->store->length, 3000);

    // Saved again, the sources are written as the model now holds them.
    juce::String error;
    ASSERT_TRUE (SessionFile::save (session, folder.getChildFile ("again.wavelot"), error)) << error;
    const auto saved = juce::JSON::parse (folder.getChildFile ("again.wavelot").loadFileAsString());
    // The 31 elements come down to three pairs of file and name: a.wav as Intro, a.wav as Voice
    // and b.wav as Intro.
    EXPECT_EQ (saved["sources"].size(), 3);
    EXPECT_FALSE (folder.getChildFile ("again Audio").exists()) << "no audio is copied";
}

TEST (SessionBounds, AFullTempFolderIsSaidOnceAndChangesNothing)
{
    const auto folder = makeScratchSubfolder ("full");
    juce::String sources, clips;
    for (int i = 0; i < 25; ++i)
    {
        writeRampWav (folder.getChildFile ("take" + juce::String (i) + ".wav"), 2000);
        sources << (i > 0 ? "," : "") << "{\"path\":\"take" << i << ".wav\"}";
        clips << (i > 0 ? "," : "") << "{\"source\":" << i << "}";
    }
    const auto file = folder.getChildFile ("full.wavelot");
    ASSERT_TRUE (file.replaceWithText ("{\"format\":\"wavelot-session\",\"sources\":[" + sources + "],\"tracks\":[{\"clips\":["
                                       + clips + "]}]}"));

    // The session already has a named track and a clip, so that a failed load has something it
    // could damage.
    Session session;
    keepTracks (session, 2);
    addStoreClip (session, constantStore (500, 0.25f), 1, 100);
    session.setTrackName (0, "Kept");
    // The recovery state written as text serves as a fingerprint of the session, which a single
    // comparison can check after each failed load.
    const auto before = juce::JSON::toString (SessionFile::writeRecoveryState (session));
    const auto filesBefore = rawStoreFiles();

    // The first limit lets nothing be written. The second is 24,000 bytes, three takes of 2000
    // four-byte samples, so the space runs out partway through the 25 files, when there is
    // imported audio to let go.
    for (const juce::int64 allowed : { (juce::int64) 0, (juce::int64) 3 * 2000 * 4 })
    {
        SCOPED_TRACE (allowed);
        juce::String message;
        {
            // The limit ends with this block, so it covers only the load and not the checks after
            // it.
            const ScopedStoreWriteLimit full (allowed);
            EXPECT_FALSE (load (session, file, message));
        }
        // The whole text is compared, so 25 files that do not fit must still give one message and
        // no list of files.
        EXPECT_EQ (message, "The disk is full: the session's audio could not be copied to the temp audio folder. "
                            "Free some space, then open the session again.");
        EXPECT_EQ (juce::JSON::toString (SessionFile::writeRecoveryState (session)), before);
        EXPECT_EQ (rawStoreFiles(), filesBefore) << "what was imported before the disk filled is let go";
    }
}

TEST (SessionBounds, SourcesThatCannotBeReadAreLeftOutWithTheirReason)
{
    const auto folder = makeScratchSubfolder ("unreadable");
    writeRampWav (folder.getChildFile ("good.wav"), 1000);
    ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("this is no audio file at all, only text"));
    ASSERT_TRUE (folder.getChildFile ("empty.aiff").create());
    // A folder with an audio extension exists but is no file, so it must get a reason other than
    // "not found".
    folder.getChildFile ("folder.wav").createDirectory();

    // A WAV cut short: what is there opens, with the damage said.
    const auto cut = writeRampWav (folder.getChildFile ("cut.wav"), 20000);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (cut.loadFileAsData (bytes));
        // Halving keeps the start of the file, with a header that still promises 20,000 samples,
        // but leaves data for only about 10,000.
        bytes.setSize (bytes.getSize() / 2);
        ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    const auto file = folder.getChildFile ("mixed.wavelot");
    // Sources 0 and 6 name the same unreadable file and source 7 has an empty path. Each source
    // has one clip, so any source that fails costs exactly one.
    ASSERT_TRUE (file.replaceWithText (R"({"format":"wavelot-session",
        "sources":[{"path":"text.wav"},{"path":"good.wav"},{"path":"gone.wav"},{"path":"folder.wav"},
                   {"path":"empty.aiff"},{"path":"cut.wav"},{"path":"text.wav"},{"path":""}],
        "tracks":[{"clips":[{"source":0},{"source":1,"length":1000},{"source":2},{"source":3},
                            {"source":4},{"source":5,"length":20000},{"source":6},{"source":7}]}]})"));

    Session session;
    juce::String message;
    ASSERT_TRUE (load (session, file, message)) << message;
    // Six sources fail but five lines appear, in source order, because the repeated text.wav is
    // reported once. A blank line parts this section from the one on damaged files.
    EXPECT_EQ (message.upToFirstOccurrenceOf ("\n\n", false, false),
               "Missing audio (those clips were skipped):\n"
               "text.wav (Unsupported or unreadable file)\n"
               "gone.wav (not found)\n"
               "folder.wav (not an audio file)\n"
               "empty.aiff (Unsupported or unreadable file)\n"
               "(a source without a path)");
    // Only the beginning is compared, which leaves open where in the file the damage is said to
    // be.
    EXPECT_TRUE (message.fromFirstOccurrenceOf ("\n\n", false, false)
                     .startsWith ("Damaged audio (opened with what could be read):\ncut.wav: The file is damaged at "))
        << message;
    EXPECT_TRUE (session.hasLeftOutParts());

    // The rest of the session opened.
    const auto& clips = session.getTracks()[0].clips;
    // Of eight clips, those of sources 1 and 5 remain, in their order in the file.
    ASSERT_EQ (clips.size(), 2u);
    // These sources give no name of their own, so they take the file's name without its extension.
    EXPECT_EQ (clips[0].source->name, "good");
    EXPECT_EQ (clips[0].length, 1000);
    EXPECT_EQ (clips[1].source->name, "cut");
    // The clip asked for 20,000 samples and is shortened to what could be read, instead of
    // reaching past the end of its audio.
    EXPECT_GT (clips[1].length, 0);
    EXPECT_LT (clips[1].length, 20000);
}
