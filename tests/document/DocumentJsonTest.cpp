/*
 * Checks that a document written as JSON comes back the same, and that incomplete, odd or unusable
 * states are handled without harm to the document or to files on disk. States come either from
 * toJson() or from text built by segmentJson, and are parsed and handed to fromJson(). Stores are
 * found among those still held in memory or reopened from raw files, which leaveRawFiles writes
 * without an owner. A document that reopens such files in the temp folder also removes them on
 * release, which keeps the tests tidy.
 */
#include "DocumentFixtures.h"

using namespace wavelot::test;

namespace
{
/** Parses JSON text written the way a test reads best. */
juce::var parse (const juce::String& text)
{
    // Malformed text is reported here, so a refusal by fromJson is not mistaken for a slip in the
    // test's own JSON.
    juce::var result;
    const auto ok = juce::JSON::parse (text, result);
    EXPECT_TRUE (ok.wasOk()) << ok.getErrorMessage();
    return result;
}

/** Leaves a store's raw files behind as a crash would: written by hand,
    held by nobody. The document that reopens them becomes their owner. */
juce::String leaveRawFiles (int channels, int length, int tag)
{
    // The values are positive on both channels, unlike makeTaggedStore, which negates the right
    // one. A store written with tag 4 therefore holds uniqueSample (5, i) on channel 1.
    const auto id = makeStoreId();

    for (int c = 0; c < channels; ++c)
    {
        std::vector<float> samples ((size_t) length);
        for (int i = 0; i < length; ++i)
            samples[(size_t) i] = uniqueSample (tag + c, i);
        EXPECT_TRUE (storeChannelFile (tempAudioFolder(), id, c).replaceWithData (samples.data(), samples.size() * sizeof (float)));
    }

    return id;
}

// One entry of the segments list. Its folder does not exist, so reopening raw files relies on the
// fallback to the temp folder. The id is inserted without escaping and must contain no quotes or
// backslashes.
juce::String segmentJson (const juce::String& store, int channels, juce::int64 offset, juce::int64 length)
{
    return "{\"store\": \"" + store + "\", \"storeChannels\": " + juce::String (channels)
         + ", \"storeDir\": \"/no/such/folder\", \"offset\": " + juce::String (offset)
         + ", \"length\": " + juce::String (length) + "}";
}
} // namespace

TEST (DocumentJson, ARoundTripRestoresAudioCuesCursorAndView)
{
    AudioDocument doc;
    doc.loadStore (makeTaggedStore (1, 2, 20000), 48000.0, 24,
                   juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Calls/monday.wav"), false);
    doc.insertSegments (5000, { { makeTaggedStore (10, 2, 3000), 500, 2000 } });
    doc.deleteRange (100, 200);
    doc.addCue (300);
    auto cues = doc.getCues();
    cues.push_back ({ 21000, "Outro \"quoted\"" });
    doc.setCues (cues);
    doc.setUntitledName ("Call 2");
    doc.setCursor (1234);
    doc.setSelectionStart (10);
    doc.setSelectionEnd (20);
    doc.setViewStart (100);
    doc.setViewEnd (5000);
    const auto before = DocumentState::of (doc);

    const auto state = doc.toJson();
    EXPECT_EQ (juce::JSON::toString (doc.toJson()), juce::JSON::toString (state)) << "writing changes nothing";
    auto* object = state.getDynamicObject();
    ASSERT_NE (object, nullptr);

    juce::StringArray keys;
    for (auto& property : object->getProperties())
        keys.add (property.name.toString());
    // The comparison includes the order of the keys. The selection has no key, so it cannot be
    // restored.
    EXPECT_EQ (keys, juce::StringArray ({ "rate", "id", "untitledName", "bits", "file", "modified", "channels",
                                          "segments", "cues", "cursor", "viewStart", "viewEnd" }));
    ASSERT_EQ (state["segments"].size(), 4) << "[0, 100) [200, 5000) of the first store, the insert, the rest";
    EXPECT_EQ (state["segments"][0]["store"], state["segments"][1]["store"]);
    // Two cues make four elements, since positions and names alternate in one flat list.
    EXPECT_EQ (state["cues"].size(), 4);

    AudioDocument restored;
    // Goes through text, so number formats and the quotes in the cue name are tested as well.
    ASSERT_TRUE (restored.fromJson (parse (juce::JSON::toString (state))));
    const auto after = DocumentState::of (restored);

    EXPECT_EQ (after.samples, before.samples);
    EXPECT_EQ (after.cues, before.cues);
    EXPECT_EQ (after.rate, 48000.0);
    EXPECT_EQ (after.sourceBits, 24);
    EXPECT_EQ (after.channels, 2);
    EXPECT_EQ (after.file, before.file);
    EXPECT_EQ (after.id, before.id);
    EXPECT_EQ (after.untitledName, "Call 2");
    EXPECT_EQ (after.cursor, 1234);
    // The selection was 10 to 20 before; on restoring it collapses onto the cursor.
    EXPECT_EQ (after.selStart, 1234);
    EXPECT_EQ (after.selEnd, 1234);
    EXPECT_EQ (after.viewStart, 100);
    EXPECT_EQ (after.viewEnd, 5000);
    EXPECT_TRUE (after.loaded);
    EXPECT_TRUE (after.modified);
    EXPECT_TRUE (after.undoNames.isEmpty());
    EXPECT_EQ (restored.getLayout()->segments[0].store, doc.getLayout()->segments[0].store)
        << "a store still held is shared, not opened twice";
}

TEST (DocumentJson, StoresLeftByACrashAreReopenedAndPiecesThatContinueMerge)
{
    const auto id = leaveRawFiles (2, 1000, 4);
    AudioDocument doc;
    // [0, 400) and [400, 700) meet in the same store and become one segment of 700 samples; the
    // entry of length 0 adds nothing.
    ASSERT_TRUE (doc.fromJson (parse ("{\"channels\": 2, \"segments\": ["
                                      + segmentJson (id, 2, 0, 400) + ", " + segmentJson (id, 2, 400, 300) + ", "
                                      + segmentJson (id, 2, 900, 0) + "]}")));

    ASSERT_EQ (doc.getLayout()->segments.size(), 1u);
    EXPECT_EQ (doc.getLength(), 700);
    EXPECT_EQ (channelSamples (doc, 1)[699], uniqueSample (5, 699));
    EXPECT_EQ (doc.getLayout()->segments[0].store->dir, tempAudioFolder()) << "a missing folder falls back to the temp folder";
}

TEST (DocumentJson, PiecesAreKeptInsideTheAudioTheirStoreHolds)
{
    const auto id = leaveRawFiles (1, 1000, 6);
    // Large enough that 900 + huge exceeds the int64 range, so a plain offset + length would
    // overflow before it could be compared with the store's end.
    const juce::int64 huge = std::numeric_limits<juce::int64>::max() - 10;
    AudioDocument doc;
    ASSERT_TRUE (doc.fromJson (parse ("{\"channels\": 1, \"segments\": ["
                                      + segmentJson (id, 1, -50, 100) + ", " + segmentJson (id, 1, 900, huge) + ", "
                                      + segmentJson (id, 1, huge, huge) + ", " + segmentJson (id, 1, 200, -5) + "]}")));

    // The offset -50 is raised to 0 while its length stays 100, and the piece at 900 is cut to the
    // 100 samples left. The piece starting past the end and the one of negative length contribute
    // nothing.
    EXPECT_EQ (doc.getLength(), 200) << "[0, 100) and [900, 1000): nothing past the store's end, no overflow";
    const auto samples = channelSamples (doc, 0);
    EXPECT_EQ (samples[0], uniqueSample (6, 0));
    EXPECT_EQ (samples[100], uniqueSample (6, 900));
    EXPECT_EQ (samples[199], uniqueSample (6, 999));
}

TEST (DocumentJson, AMissingStoreChangesNothing)
{
    AudioDocument doc;
    loadTagged (doc, 2, 3000);
    doc.addCue (100);
    doc.setCursor (50);
    // Starting unmodified makes a refused load that still set the flag show up in the comparison.
    doc.setModified (false);
    const auto before = DocumentState::of (doc);

    const auto live = doc.getLayout()->segments[0].store;
    const auto gone = makeStoreId();
    // The missing store comes before a usable piece in the first state and after one in the
    // second, so applying pieces while still resolving them would be noticed. The rate of 8000
    // must not stick either.
    const juce::String states[] = {
        "{\"rate\": 8000, \"segments\": [" + segmentJson (gone, 2, 0, 10) + ", " + segmentJson (live->id, 2, 0, 10) + "]}",
        "{\"segments\": [" + segmentJson (live->id, 2, 0, 10) + ", " + segmentJson (gone, 2, 0, 10) + "]}",
        "{\"segments\": [" + segmentJson ("../../etc/passwd", 1, 0, 10) + "]}",
        "{\"segments\": [" + segmentJson ({}, 1, 0, 10) + "]}",
        "{\"segments\": [42]}",
    };

    for (auto& text : states)
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (doc.fromJson (parse (text)));
        // Also requires the very same Layout object, so replacing it with an equal one would fail.
        expectSameState (DocumentState::of (doc), before);
    }
}

TEST (DocumentJson, MissingAndOddValuesTakeTheirDefaults)
{
    const auto id = leaveRawFiles (1, 500, 2);

    AudioDocument doc;
    const auto ownId = doc.getId();
    ASSERT_TRUE (doc.fromJson (parse ("{\"modified\": false, \"channels\": 7, \"segments\": [" + segmentJson (id, 1, 0, 500)
                                      + "], \"cues\": [10, \"a\", 20.0, \"b\", 30], \"cursor\": 99999, \"file\": \"relative/name.wav\"}")));

    EXPECT_EQ (doc.getId(), ownId) << "no id keeps the document's own";
    EXPECT_TRUE (doc.isModified()) << "a restored document is always unsaved";
    EXPECT_TRUE (doc.isLoaded());
    // The 7 channels asked for are limited to 2, although the store itself has 1.
    EXPECT_EQ (doc.getNumChannels(), 2);
    EXPECT_EQ (doc.getSampleRate(), 44100.0);
    EXPECT_EQ (doc.getSourceBits(), 16);
    EXPECT_EQ (doc.getFile(), juce::File());
    EXPECT_EQ (cuesOf (doc), (CueList { { 10, "a" }, { 20, "b" } })) << "the odd element is ignored";
    EXPECT_EQ (doc.getCursor(), 500) << "the cursor is kept inside the audio";
    EXPECT_EQ (doc.getSelectionStart(), 500);
    // The state gives no view, so the view spans all 500 samples.
    EXPECT_EQ (doc.getViewStart(), 0);
    EXPECT_EQ (doc.getViewEnd(), 500);

    AudioDocument bare;
    // Lists of the wrong type count as empty, so the load still succeeds and gives a loaded
    // document of length 0.
    ASSERT_TRUE (bare.fromJson (parse ("{\"rate\": 0, \"segments\": \"not a list\", \"cues\": {}}")));
    EXPECT_EQ (bare.getSampleRate(), 44100.0) << "a rate of 0 would break every time calculation";
    EXPECT_TRUE (bare.isLoaded());
    EXPECT_EQ (bare.getLength(), 0);
    EXPECT_TRUE (bare.getCues().empty());
}

TEST (DocumentJson, StoresOutsideTheTempFolderAreReadButNeverDeleted)
{
    // A state may name any folder: the user may have moved the temp folder
    // since, or the file may be crafted. The audio is read from there, but
    // only files in the current temp audio folder are deleted on release.
    const auto elsewhere = makeScratchSubfolder ("elsewhere");
    // The temp folder case shows that releasing a document does delete its files; without it, the
    // other case could pass simply because nothing is deleted at all.
    struct Case { juce::File folder; bool deletedOnRelease; };
    for (const auto& c : { Case { elsewhere, false }, Case { tempAudioFolder(), true } })
    {
        const auto id = makeStoreId();
        std::vector<float> samples (500);
        for (int i = 0; i < 500; ++i)
            samples[(size_t) i] = uniqueSample (8, i);
        const auto file = storeChannelFile (c.folder, id, 0);
        ASSERT_TRUE (file.replaceWithData (samples.data(), samples.size() * sizeof (float)));

        {
            // The inner scope destroys the document, and with it the hold on the store, before the
            // file is checked.
            AudioDocument doc;
            ASSERT_TRUE (doc.fromJson (parse ("{\"channels\": 1, \"segments\": [{\"store\": \"" + id
                                              + "\", \"storeChannels\": 1, \"storeDir\": " + juce::JSON::toString (c.folder.getFullPathName())
                                              + ", \"offset\": 0, \"length\": 500}]}")));
            EXPECT_EQ (doc.getLength(), 500);
            EXPECT_EQ (channelSamples (doc, 0)[499], uniqueSample (8, 499));
            EXPECT_EQ (doc.getLayout()->segments[0].store->dir, c.folder);
        }

        // Deletion runs on a background thread. Without this wait a file due to go might still be
        // there, and one wrongly deleted might still look kept.
        platform::drainFileDeletions();
        EXPECT_EQ (file.existsAsFile(), ! c.deletedOnRelease) << c.folder.getFullPathName();
        file.deleteFile(); // ours to tidy: the support checks no raw file is left
    }

    // Names that are not store ids never become a path, wherever they point.
    const auto victim = elsewhere.getChildFile ("notes.ch0.raw");
    ASSERT_TRUE (victim.replaceWithText ("keep"));
    for (const juce::String name : { "notes", "../elsewhere/notes", "/etc/passwd", "ABCDEF01-2345-4678" })
    {
        AudioDocument doc;
        // An unusable name fails the whole load, as a missing store does, so the document takes no
        // hold on the file and cannot delete it on release.
        EXPECT_FALSE (doc.fromJson (parse ("{\"segments\": [{\"store\": " + juce::JSON::toString (name) + ", \"storeChannels\": 1, \"storeDir\": "
                                           + juce::JSON::toString (elsewhere.getFullPathName()) + ", \"length\": 4}]}"))) << name;
    }
    EXPECT_TRUE (victim.existsAsFile());
    victim.deleteFile();
}
