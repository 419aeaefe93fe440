// A save that writes a file another open document came from or was saved
// to: the save asks first when a name was chosen, and afterwards exactly
// the document whose audio the file now holds claims it. The other keeps
// its audio untitled, so its Save asks for a name instead of writing the
// old audio back, and opening the file again reaches the right document.
#include "SavingTestSupport.h"

#include "document/AudioFileWriter.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

using namespace saving_test;

namespace
{
/** How the second document comes to write the first one's file. */
enum class Road
{
    saveAs,          // Save As of the whole file at its own rate and channels
    selection,       // Save Selection As
    convertedCopy,   // Save As converted to mono
    saveInPlace      // Save, the second document claiming the file as well already
};

struct Case
{
    const char* name;
    int firstSavedAs; // the preset the first document was saved as to the file; -1: opened from it
    const char* target;
    Road road;
    int preset;
    bool secondClaims; // the second document is the file afterwards
};

const Case cases[] = {
    { "Save As WAV over a WAV open as another document", -1, "a.wav", Road::saveAs, 0, true },
    { "Save As MP3 over the MP3 another document was saved as", 3, "final.mp3", Road::saveAs, 3, true },
    { "Save As FLAC over the FLAC another document was saved as", 9, "show.flac", Road::saveAs, 10, true },
    { "Save Selection As over a file open as another document", -1, "a.wav", Road::selection, 1, false },
    { "a converted copy over a file open as another document", -1, "a.wav", Road::convertedCopy, 0, false },
    { "Save in place of a file another document claims as well", -1, "a.wav", Road::saveInPlace, 0, true },
};

float rmsOf (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getRMSLevel (0, 0, buffer.getNumSamples());
}

float rmsOfFile (const juce::File& file)
{
    auto reader = readerFor (file);
    if (reader == nullptr)
        return -1.0f;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return rmsOf (buffer);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

float rmsOfDocument (const AudioDocument& document)
{
    return rmsOf (document.readRange (0, document.getLength()));
}

/** The open files, the user and the save roads of one case. */
struct Editor
{
    FakeHost host;
    FakeUi ui;
    SaveFlow flow { host, host, host, host, ui };
};

struct SaveOverOpenFile : ::testing::Test
{
    juce::File folder = wavelot::test::makeScratchSubfolder ("open-target");

    // The first document is quiet, the second loud: the file tells whose audio it holds.
    juce::AudioBuffer<float> quiet = scaled (0.2f), loud = scaled (1.0f);

    static juce::AudioBuffer<float> scaled (float gain)
    {
        auto tones = makeTones (2, 4410, 44100.0);
        tones.applyGain (gain);
        return tones;
    }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        const auto file = folder.getChildFile (name);
        juce::String error;
        EXPECT_TRUE (writeBufferToFile (file, audio, audio.getNumSamples(), 44100.0, exportPresets()[0], error)) << error;
        return file;
    }

    static int claimsOf (FakeHost& host, const juce::File& file)
    {
        int count = 0;
        for (int i = 0; i < host.files.getNumEntries(); ++i)
            count += OpenFiles::claims (*host.files.documentAt (i), file) ? 1 : 0;
        return count;
    }

    /** The first document: opened from the target, or opened from a.wav and saved as the target. */
    AudioDocument& openFirst (Editor& editor, const Case& c, const juce::File& target)
    {
        auto& host = editor.host;
        if (c.firstSavedAs < 0)
            return host.addFile (quiet, 44100.0, 16, writeWav (target.getFileName(), quiet), false);

        auto& first = host.addFile (quiet, 44100.0, 16, writeWav ("a.wav", quiet), false);
        Outcome outcome;
        saveAsThrough (editor.flow, editor.ui, exportPresets()[(size_t) c.firstSavedAs], target, outcome);
        EXPECT_TRUE (outcome.saved);
        EXPECT_TRUE (OpenFiles::claims (first, target));
        return first;
    }

    /** The second document writes the target by the case's road; a question about the open file is answered with answer. */
    static void writeOver (Editor& editor, const Case& c, const juce::File& target, Outcome& outcome, bool answer)
    {
        auto& ui = editor.ui;
        auto format = exportPresets()[(size_t) c.preset];
        if (c.road == Road::convertedCopy)
        {
            format.channels = 1;
            format.label = describeExportFormat (format, 44100.0, 2);
        }

        if (c.road == Road::saveInPlace)
        {
            editor.flow.save (outcome.saver());
            EXPECT_FALSE (ui.openFileWaiting()) << "a Save of the document's own file asks nothing";
            return;
        }

        if (c.road == Road::selection)
            editor.host.document.setSelection (0, 2205);

        saveAsThrough (editor.flow, ui, format, target, outcome, c.road == Road::selection);
        ASSERT_TRUE (ui.openFileWaiting()) << "writing over a file open as another document asks first";
        EXPECT_EQ (ui.openFileQuestions[ui.openFileQuestions.size() - 1], target.getFullPathName());
        EXPECT_EQ (outcome.calls, 0);
        ui.answerOpenFile (answer);
    }
};
} // namespace

TEST_F (SaveOverOpenFile, OnlyTheDocumentTheFileHoldsClaimsItAndTheOtherKeepsItsAudioUntitled)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = folder.getChildFile (c.target);
        target.deleteFile();
        auto editor = std::make_unique<Editor>();
        auto& host = editor->host;
        auto& ui = editor->ui;

        auto& first = openFirst (*editor, c, target);
        const auto firstId = first.getId();
        auto& second = host.addFile (loud, 44100.0, 16, c.road == Road::saveInPlace ? target : writeWav ("b.wav", loud), true);
        const auto secondId = second.getId();

        Outcome outcome;
        writeOver (*editor, c, target, outcome, true);
        ASSERT_EQ (outcome.calls, 1);
        ASSERT_TRUE (outcome.saved);

        // The file holds the second document's audio (five times as loud as
        // the first one's; a mono copy averages the two tones).
        EXPECT_GT (rmsOfFile (target), 0.6f * rmsOf (loud));

        // Exactly the document that holds what the file holds claims it, and
        // opening the file again reaches it (or reads the file afresh).
        const int secondIndex = host.files.getCurrentIndex();
        EXPECT_EQ (host.document.getId(), secondId);
        EXPECT_EQ (claimsOf (host, target), c.secondClaims ? 1 : 0);
        EXPECT_EQ (host.files.indexOfFile (target), c.secondClaims ? secondIndex : -1);

        // The first document keeps its audio, untitled and changed, and says so.
        const int firstIndex = secondIndex == 0 ? 1 : 0;
        auto& firstNow = *host.files.documentAt (firstIndex);
        ASSERT_EQ (firstNow.getId(), firstId);
        EXPECT_EQ (firstNow.getFile(), juce::File());
        EXPECT_EQ (firstNow.getUntitledName(), target.getFileNameWithoutExtension() + " (earlier)");
        EXPECT_TRUE (firstNow.isModified());
        EXPECT_NEAR (rmsOfDocument (firstNow), rmsOf (quiet), 0.01f);
        EXPECT_TRUE (host.statuses[host.statuses.size() - 1].endsWith (
            " - the open document that was " + target.getFileName() + " keeps its audio as \""
            + target.getFileNameWithoutExtension() + " (earlier)\""));

        // Its Save asks for a name: the old audio is not written back.
        const auto written = bytesOf (target);
        host.switchToFile (firstIndex);
        ASSERT_EQ (host.document.getId(), firstId);
        Outcome again;
        const auto optionsAsked = ui.optionsRequests.size();
        editor->flow.save (again.saver());
        EXPECT_EQ (ui.optionsRequests.size(), optionsAsked + 1);
        EXPECT_TRUE (ui.optionsWaiting());
        if (ui.optionsWaiting())
            ui.cancelOptions();
        EXPECT_EQ (again.calls, 1);
        EXPECT_FALSE (again.saved);
        EXPECT_EQ (bytesOf (target), written);
        EXPECT_GT (rmsOfFile (target), 0.6f * rmsOf (loud));

        // No undo or redo makes it count as saved again.
        host.document.deleteRange (0, 100);
        host.document.undo();
        EXPECT_TRUE (host.document.isModified());
    }
}

TEST_F (SaveOverOpenFile, CancelAtTheQuestionWritesNothingAndKeepsEachDocumentsFile)
{
    for (const auto& c : cases)
    {
        if (c.road == Road::saveInPlace)
            continue; // nothing is chosen, nothing asked

        SCOPED_TRACE (c.name);
        const auto target = folder.getChildFile (c.target);
        target.deleteFile();
        auto editor = std::make_unique<Editor>();
        auto& host = editor->host;

        auto& first = openFirst (*editor, c, target);
        const auto firstIndex = host.files.getCurrentIndex();
        const auto firstId = first.getId();
        const auto before = bytesOf (target);
        host.addFile (loud, 44100.0, 16, writeWav ("b.wav", loud), true);

        Outcome outcome;
        writeOver (*editor, c, target, outcome, false);
        EXPECT_EQ (outcome.calls, 1);
        EXPECT_FALSE (outcome.saved);
        EXPECT_EQ (bytesOf (target), before);
        EXPECT_EQ (host.files.indexOfFile (target), firstIndex);
        EXPECT_EQ (host.files.documentAt (firstIndex)->getId(), firstId);
        EXPECT_EQ (host.document.getFile(), folder.getChildFile ("b.wav"));
    }
}
