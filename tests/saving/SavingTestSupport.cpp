/*
 * Plays both sides of a save flow for the tests: the editor that hosts the open files and the user
 * who answers questions. FakeHost loads audio into a live document, runs jobs synchronously and
 * counts what the flow asks of it. FakeUi parks the callback of each question in a slot of its
 * own, and the matching answer method takes it out and calls it. A test therefore starts a save,
 * pumps messages where a step is posted, then answers one question at a time. The free helpers
 * make audio, read files back through one shared format manager and drive a whole Save As.
 */
#include "SavingTestSupport.h"

#include "app/SaveOptions.h"
#include "document/AudioImport.h"
#include "document/StoreWriter.h"
#include "document/WavCues.h"
#include "support/Pictures.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace juce
{
// The framework's own one-message dispatcher (declared in its sources only).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace saving_test
{
void pumpMessages()
{
    // The inner loop runs until the queue reports empty, which includes messages posted by the
    // handlers it runs. The further rounds pick up work that arrives just after the queue first
    // looked empty.
    for (int round = 0; round < 3; ++round)
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
}

juce::AudioBuffer<float> makeTones (int channels, int length, double rate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // Each channel gets its own pitch, so swapped or dropped channels show up in a comparison. At
    // 44100 Hz, channel 1 is a 440 Hz sine: sample 0 is 0 and sample 25 lies about a quarter
    // period in, close to the 0.5 peak.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (c + 1) * i / rate)));
    return buffer;
}

void loadBuffer (AudioDocument& document, const juce::AudioBuffer<float>& buffer, double rate, int bits,
                 const juce::File& file)
{
    auto store = storeFromBuffer (buffer);
    // A fatal assertion leaves only this function. The caller carries on with a document that was
    // not loaded, though the test is already marked as failed.
    ASSERT_NE (store, nullptr);
    document.loadStore (store, rate, bits, file, false);
}

namespace
{
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    // The manager lives as long as the process and is shared by the helpers here, so the formats
    // are registered only while it is still empty.
    if (manager.getNumKnownFormats() == 0)
        registerAudioFileFormats (manager);
    return manager;
}
} // namespace

bool openFile (AudioDocument& document, const juce::File& file)
{
    double rate = 0.0;
    int bits = 0;
    juce::String error;
    // Rate and bits start at zero and are passed on to the document after the import. On a null
    // store the function returns before touching the document, and the error text is dropped.
    auto store = importAudioFile (file, formats(), 0.0, rate, bits, error);
    if (store == nullptr)
        return false;

    document.loadStore (store, rate, bits, file, false);
    document.setCues (readWavCues (file, formats()));
    return true;
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    // The manager hands over a raw pointer that the caller must own. It is null when no registered
    // format can read the file, so tests have to check it.
    return std::unique_ptr<juce::AudioFormatReader> (formats().createReaderFor (file));
}

std::vector<ExportCue> cuesIn (const juce::File& file)
{
    return readWavCues (file, formats());
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    return wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile (name));
}

//==============================================================================
FakeHost::FakeHost() = default;

AudioDocument& FakeHost::addFile (const juce::AudioBuffer<float>& audio, double rate, int bits, const juce::File& file,
                                  bool modified)
{
    // The new entry has to exist before the audio goes into the live document. The returned
    // reference is that same live document on every call, so use documentAt to reach a file added
    // earlier.
    files.addEmpty();
    loadBuffer (document, audio, rate, bits, file);
    // Set after loading, because loadBuffer leaves the document unmodified.
    document.setModified (modified);
    return document;
}

AudioDocument& FakeHost::documentAt (int index)
{
    auto* doc = files.documentAt (index);
    // The index must name an existing entry; the assertion checks this in debug builds only.
    jassert (doc != nullptr);
    return *doc;
}

void FakeHost::switchToFile (int index)
{
    // A refused switch is silent. The caller can notice it only by asking for the current index
    // afterwards.
    if (! refuseSwitch)
        files.switchTo (index);
}

void FakeHost::runStaged (const juce::String& title, bool showProgressWindow,
                          std::function<bool (const StagedProgress&)> job, Completion completion)
{
    taskTitles.add (title);
    progressWindows.push_back (showProgressWindow);
    // The job runs on the calling thread with a progress callback that always answers true. Both
    // job and completion have finished before this returns, and the completion's second argument
    // is always false.
    const bool ok = job ([] (float, const juce::String&) { return true; });
    if (completion)
        completion (ok, false);
}

void FakeHost::askToSaveSession (SaveFlow::Continuation continuation)
{
    // Counts the request and continues at once, as if the session question had been settled.
    ++sessionPrompts;
    if (continuation)
        continuation();
}

//==============================================================================
void FakeUi::askSaveChanges (const juce::String& message, std::function<void (Answer)> answer)
{
    // This check does not stop the test: a second prompt is reported, then replaces the first,
    // whose callback is lost.
    EXPECT_EQ (pendingPrompt, nullptr) << "two prompts at once";
    prompts.add (message);
    pendingPrompt = std::move (answer);
}

bool FakeUi::chooseExportOptions (const OptionsRequest& request, std::function<void (bool, const ExportFormat&)> done)
{
    // Here the callback is neither kept nor called, and no request is recorded; the false result
    // is all the caller gets.
    if (! showOptions)
        return false;

    optionsRequests.push_back (request);
    pendingOptions = std::move (done);
    return true;
}

void FakeUi::chooseSaveFile (const juce::String& title, const juce::File& initialFile, const juce::String& pattern,
                             std::function<void (const juce::File&)> done)
{
    choosers.add (title);
    // Titles accumulate over a test, but only the latest initial file and pattern are kept.
    lastInitialFile = initialFile;
    lastPattern = pattern;
    pendingChooser = std::move (done);
}

void FakeUi::confirmReplace (const juce::File& file, std::function<void (bool)> done)
{
    replaceQuestions.add (file.getFullPathName());
    pendingReplace = std::move (done);
}

void FakeUi::confirmReplaceOpenFile (const juce::File& file, std::function<void (bool)> done)
{
    openFileQuestions.add (file.getFullPathName());
    pendingOpenFile = std::move (done);
}

void FakeUi::confirmChangedName (const juce::String& title, const juce::String& note, std::function<void (bool)> done)
{
    notes.add (title + " | " + note);
    pendingNote = std::move (done);
}

void FakeUi::showWarning (const juce::String& title, const juce::String& message)
{
    warnings.add (title + " | " + message);
}

void FakeUi::answerPrompt (Answer answer)
{
    ASSERT_NE (pendingPrompt, nullptr) << "no prompt is up";
    auto callback = std::move (pendingPrompt);
    // A moved-from function has an unspecified state, so the slot is emptied explicitly. This
    // happens before the call because the callback may ask the same kind of question again;
    // clearing afterwards would wipe out the new one. The other answer methods follow the same
    // order.
    pendingPrompt = nullptr;
    callback (answer);
}

void FakeUi::chooseFormat (const ExportFormat& format)
{
    ASSERT_NE (pendingOptions, nullptr) << "no options dialog is up";
    auto callback = std::move (pendingOptions);
    pendingOptions = nullptr;
    callback (true, format);
}

void FakeUi::cancelOptions()
{
    ASSERT_NE (pendingOptions, nullptr) << "no options dialog is up";
    auto callback = std::move (pendingOptions);
    pendingOptions = nullptr;
    // The format is only a placeholder here; the false flag carries the answer.
    callback (false, ExportFormat());
}

void FakeUi::chooseFile (const juce::File& file)
{
    ASSERT_NE (pendingChooser, nullptr) << "no chooser is up";
    auto callback = std::move (pendingChooser);
    pendingChooser = nullptr;
    callback (file);
}

void FakeUi::answerReplace (bool replace)
{
    ASSERT_NE (pendingReplace, nullptr) << "no replace question is up";
    auto callback = std::move (pendingReplace);
    pendingReplace = nullptr;
    callback (replace);
}

void FakeUi::answerOpenFile (bool replace)
{
    ASSERT_NE (pendingOpenFile, nullptr) << "no question about an open file is up";
    auto callback = std::move (pendingOpenFile);
    pendingOpenFile = nullptr;
    callback (replace);
}

void FakeUi::answerChangedName (bool goOn)
{
    ASSERT_NE (pendingNote, nullptr) << "no note on the name is up";
    auto callback = std::move (pendingNote);
    pendingNote = nullptr;
    callback (goOn);
}

//==============================================================================
ExportFormat withTags (ExportFormat format)
{
    format.tags.title = "Morning Show";
    format.tags.artist = "Ada Presenter";
    format.tags.album = "Phone-ins";
    format.tags.year = "2024";
    format.tags.comment = "Caller from Leeds";
    return format;
}

ExportFormat chosenInPanel (const ExportFormat& format, double sourceRate, int sourceChannels, juce::int64 length)
{
    // The format goes through a real panel that is never shown, so the result includes whatever
    // the panel itself changes or fills in.
    SaveOptions panel (format, sourceRate, sourceChannels, length, "Save the file as:");
    return panel.getFormat();
}

void saveAsThrough (SaveFlow& flow, FakeUi& ui, const ExportFormat& format, const juce::File& file,
                    Outcome& outcome, bool selectionOnly)
{
    flow.saveAs (selectionOnly, outcome.saver());
    // The options must be up as soon as saveAs returns, while the chooser appears only after
    // pumping. If either assertion fails, this helper returns early and the outcome normally stays
    // at zero calls. Questions raised after the file is chosen are left to the caller, and the
    // outcome must outlive the flow's callback, which points to it.
    ASSERT_TRUE (ui.optionsWaiting());
    ui.chooseFormat (format);
    pumpMessages();
    ASSERT_TRUE (ui.chooserWaiting());
    ui.chooseFile (file);
}
} // namespace saving_test
