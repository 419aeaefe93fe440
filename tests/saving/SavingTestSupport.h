#pragma once

#include "app/OpenFiles.h"
#include "app/SaveFlow.h"
#include "document/AudioDocument.h"
#include "document/ExportFormat.h"
#include "support/Programs.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace saving_test
{
/** Delivers every message already posted to the message thread. */
void pumpMessages();

/** A buffer of tones (channel c a sine of 220 x (c + 1) Hz at 0.5). */
juce::AudioBuffer<float> makeTones (int channels, int length, double rate);

/** Loads a buffer into a document as audio that came from `file`
    (not written there), not modified. */
void loadBuffer (AudioDocument& document, const juce::AudioBuffer<float>& buffer, double rate, int bits,
                 const juce::File& file);

/** Opens an audio file into a document the way the editor does: the audio
    into a store, the file's rate and bits, and for WAV its cues. */
bool openFile (AudioDocument& document, const juce::File& file);

/** The framework's reader of a file through the program's formats. */
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file);

/** The cues a WAV file carries. */
std::vector<ExportCue> cuesIn (const juce::File& file);

using wavelot::test::runProgram;

/** Writes an image as "<name>" into the shared snapshot folder. */
juce::File writePng (const juce::Image& image, const juce::String& name);

//==============================================================================
/** The open files and the editor around the save roads: open files,
    status line, transport, title and the job runner, all in memory. Jobs
    run at once. */
class FakeHost : public SaveFlow::Host,
                 public EditorShell,
                 public StatusLine,
                 public TaskRunner
{
public:
    FakeHost();

    /** Adds an open file (the first one takes the empty live entry) and makes it current. */
    AudioDocument& addFile (const juce::AudioBuffer<float>& audio, double rate, int bits, const juce::File& file,
                            bool modified);

    // SaveFlow::Host
    AudioDocument& liveDocument() override                { return document; }
    AudioDocument* findDocument (const juce::String& id) override { return files.findDocument (id); }
    int numOpenFileEntries() override                     { return files.getNumEntries(); }
    int currentFileIndex() override                       { return files.getCurrentIndex(); }
    AudioDocument& documentAt (int index) override;
    void switchToFile (int index) override;
    void showSavedState() override                        {}
    bool isEffectDialogOpen() override                    { return effectDialogOpen; }
    void syncClipsFromEdits (const juce::File& file) override { syncedFiles.add (file.getFullPathName()); }
    void askToSaveSession (SaveFlow::Continuation continuation) override;

    // EditorShell
    void setView (EditorView) override                    {}
    void refreshMenus() override                          {}
    void updateTitle() override                           { ++titleUpdates; }
    bool isRecording() const noexcept override            { return recording; }
    bool refuseWhileRecording() override                  { return recording; }
    void stopTransport() override                         { ++transportStops; recording = false; }

    // StatusLine
    void setStatus (const juce::String& text) override    { statuses.add (text); }
    void showWarning (const juce::String& title, const juce::String& text) override { lastWarning = title + ": " + text; }
    const juce::String& getLastWarning() const noexcept override { return lastWarning; }

    // TaskRunner
    void runStaged (const juce::String& title, bool showProgressWindow, std::function<bool (const StagedProgress&)> job,
                    Completion completion) override;

    OpenFiles files;
    AudioDocument& document = files.getLiveDocument();

    bool recording = false, refuseSwitch = false, effectDialogOpen = false;
    int transportStops = 0, titleUpdates = 0, sessionPrompts = 0;
    juce::StringArray statuses, taskTitles, syncedFiles;
    juce::String lastWarning;
    std::vector<bool> progressWindows;
};

//==============================================================================
/** The user, played by the test: every question is kept until the test
    answers it, so a test sees that nothing waits for an answer. */
class FakeUi : public SaveUi
{
public:
    void askSaveChanges (const juce::String& message, std::function<void (Answer)> answer) override;
    bool chooseExportOptions (const OptionsRequest& request,
                              std::function<void (bool, const ExportFormat&)> done) override;
    void chooseSaveFile (const juce::String& title, const juce::File& initialFile,
                         const juce::String& pattern, std::function<void (const juce::File&)> done) override;
    void confirmChangedName (const juce::String& title, const juce::String& note, std::function<void (bool)> done) override;
    void confirmReplace (const juce::File& file, std::function<void (bool)> done) override;
    void confirmReplaceOpenFile (const juce::File& file, std::function<void (bool)> done) override;
    void showWarning (const juce::String& title, const juce::String& message) override;

    // The session's questions: the save roads of files never ask them.
    void askSaveSession (const juce::String&, std::function<void (Answer)>) override { unexpected ("askSaveSession"); }
    void askSaveOverMissingParts (const juce::String&, std::function<void (MissingPartsAnswer)>) override
    {
        unexpected ("askSaveOverMissingParts");
    }
    void chooseOpenFile (const juce::String&, const juce::File&, const juce::String&,
                         std::function<void (const juce::File&)>) override { unexpected ("chooseOpenFile"); }

    // Answers; each takes the question that is waiting (and fails the test when none is).
    void answerPrompt (Answer answer);
    void chooseFormat (const ExportFormat& format);
    void cancelOptions();
    void chooseFile (const juce::File& file); // a default File cancels
    void answerReplace (bool replace);
    void answerOpenFile (bool replace);
    void answerChangedName (bool goOn);

    bool promptWaiting() const   { return pendingPrompt != nullptr; }
    bool optionsWaiting() const  { return pendingOptions != nullptr; }
    bool chooserWaiting() const  { return pendingChooser != nullptr; }
    bool replaceWaiting() const  { return pendingReplace != nullptr; }
    bool openFileWaiting() const { return pendingOpenFile != nullptr; }
    bool noteWaiting() const     { return pendingNote != nullptr; }

    bool showOptions = true; // false: the dialog cannot come up

    juce::StringArray prompts, warnings, choosers, replaceQuestions, openFileQuestions, notes;
    std::vector<OptionsRequest> optionsRequests;
    juce::File lastInitialFile;
    juce::String lastPattern;

private:
    static void unexpected (const char* question) { ADD_FAILURE() << "the file save roads asked " << question; }

    std::function<void (Answer)> pendingPrompt;
    std::function<void (bool, const ExportFormat&)> pendingOptions;
    std::function<void (const juce::File&)> pendingChooser;
    std::function<void (bool)> pendingReplace;
    std::function<void (bool)> pendingOpenFile;
    std::function<void (bool)> pendingNote;
};

/** A recorder of a save road's outcome. */
struct Outcome
{
    int calls = 0;
    bool saved = false;

    SaveFlow::SavedContinuation saver()
    {
        return [this] (bool ok) { ++calls; saved = ok; };
    }
};

/** A preset with the five tags filled, as the options panel gives it. */
ExportFormat withTags (ExportFormat format);

/** What the options panel hands over when the user picks this format there. */
ExportFormat chosenInPanel (const ExportFormat& format, double sourceRate, int sourceChannels, juce::int64 length);

/** Save As through the whole road: the options answered with the format,
    the chooser with the file; pumps the posted chooser step. */
void saveAsThrough (SaveFlow& flow, FakeUi& ui, const ExportFormat& format, const juce::File& file,
                    Outcome& outcome, bool selectionOnly = false);
} // namespace saving_test
