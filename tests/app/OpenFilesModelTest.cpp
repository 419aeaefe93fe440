// The list of open files on its own: switching, adding and closing move
// whole document states through the one live document.
#include "app/OpenFiles.h"
#include "document/StoreWriter.h"

#include <gtest/gtest.h>

namespace
{
/** Loads a silent document of a length that names it, from a file of that name. */
void loadNamed (AudioDocument& doc, const juce::String& name, int length)
{
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    auto store = storeFromBuffer (buffer);
    ASSERT_NE (store, nullptr);
    doc.loadStore (store, 44100.0, 16, juce::File::getCurrentWorkingDirectory().getChildFile (name), false);
}

/** The lengths of every entry, in list order, as the list shows them. */
std::vector<juce::int64> lengths (const OpenFiles& files)
{
    std::vector<juce::int64> result;
    for (int i = 0; i < files.getNumEntries(); ++i)
    {
        const auto* doc = files.documentAt (i);
        result.push_back (doc->isLoaded() ? doc->getLength() : -1);
    }
    return result;
}

/** Opens three files the way the editor does: a new entry, then a load into the live document. */
void openThree (OpenFiles& files)
{
    const struct { const char* name; int length; } opened[] = { { "a.wav", 100 }, { "b.wav", 200 }, { "c.wav", 300 } };
    for (const auto& o : opened)
    {
        files.addEmpty();
        loadNamed (files.getLiveDocument(), o.name, o.length);
    }
}
} // namespace

TEST (OpenFiles, StartsWithOneEmptyEntryThatCountsAsNoFile)
{
    OpenFiles files;
    EXPECT_EQ (files.getNumEntries(), 1);
    EXPECT_EQ (files.getCount(), 0);
    EXPECT_EQ (files.getCurrentIndex(), 0);
    EXPECT_EQ (files.documentAt (0), &files.getLiveDocument());
    EXPECT_EQ (files.documentAt (1), nullptr);
    EXPECT_EQ (files.documentAt (-1), nullptr);

    EXPECT_FALSE (files.addEmpty()) << "the empty live document serves as the new file";
    EXPECT_EQ (files.getNumEntries(), 1);
    EXPECT_FALSE (files.switchTo (0));
    EXPECT_FALSE (files.switchTo (3));
    EXPECT_EQ (files.indexOfFile (juce::File::getCurrentWorkingDirectory().getChildFile ("a.wav")), -1);
}

TEST (OpenFiles, SwitchingKeepsTheLiveObjectAndEveryFilesOwnState)
{
    OpenFiles files;
    auto* const live = &files.getLiveDocument();
    openThree (files);

    ASSERT_EQ (files.getNumEntries(), 3) << "the first file went into the empty start entry";
    EXPECT_EQ (files.getCount(), 3);
    EXPECT_EQ (files.getCurrentIndex(), 2);
    EXPECT_EQ (lengths (files), (std::vector<juce::int64> { 100, 200, 300 }));

    // A cursor set in one file stays with that file.
    files.getLiveDocument().setCursor (33);
    ASSERT_TRUE (files.switchTo (0));
    EXPECT_EQ (&files.getLiveDocument(), live);
    EXPECT_EQ (files.getLiveDocument().getLength(), 100);
    EXPECT_EQ (files.getLiveDocument().getCursor(), 0);
    EXPECT_EQ (lengths (files), (std::vector<juce::int64> { 100, 200, 300 }));

    ASSERT_TRUE (files.switchTo (2));
    EXPECT_EQ (files.getLiveDocument().getCursor(), 33);

    const auto dir = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (files.indexOfFile (dir.getChildFile ("b.wav")), 1);
    EXPECT_EQ (files.indexOfFile (dir.getChildFile ("c.wav")), 2) << "the live file is found too";
    EXPECT_EQ (files.indexOfFile (dir.getChildFile ("B.wav")), -1) << "paths compare exactly";
}

TEST (OpenFiles, ClosingMakesTheNextFileCurrentOrThePreviousAtTheEnd)
{
    const struct
    {
        int closeAt;
        std::vector<juce::int64> left;
        int current;
    } cases[] = {
        { 0, { 200, 300 }, 0 },   // the one after it
        { 1, { 100, 300 }, 1 },
        { 2, { 100, 200 }, 1 },   // the last: the one before it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.closeAt);
        OpenFiles files;
        openThree (files);
        files.switchTo (c.closeAt);
        files.closeCurrent();

        EXPECT_EQ (lengths (files), c.left);
        EXPECT_EQ (files.getCurrentIndex(), c.current);
        EXPECT_EQ (files.getLiveDocument().getLength(), c.left[(size_t) c.current]);
    }

    // The last file closed leaves one empty entry, counted as none.
    OpenFiles files;
    files.addEmpty();
    loadNamed (files.getLiveDocument(), "only.wav", 50);
    EXPECT_EQ (files.getCount(), 1);
    files.closeCurrent();
    EXPECT_EQ (files.getNumEntries(), 1);
    EXPECT_EQ (files.getCount(), 0);
    EXPECT_FALSE (files.getLiveDocument().isLoaded());
}

TEST (OpenFiles, NamesComeFromTheFileThenTheUntitledNameThenTheFallback)
{
    AudioDocument doc;
    EXPECT_EQ (OpenFiles::nameOf (doc, "Untitled"), "Untitled");
    EXPECT_FALSE (OpenFiles::hasFile (doc));

    doc.setUntitledName ("Recording 2");

    EXPECT_EQ (OpenFiles::nameOf (doc, "Untitled"), "Recording 2");

    doc.setFile (juce::File::getCurrentWorkingDirectory().getChildFile ("call.wav"));

    EXPECT_TRUE (OpenFiles::hasFile (doc));
    EXPECT_EQ (OpenFiles::nameOf (doc, "Untitled"), "call.wav");
}
