/*
 * Lets a test drive the session commands in memory, with the test playing both the editor and the
 * user. One object counts or records what the commands ask of the host, the editor, the status
 * line and the task runner; another keeps the callback of a question until the test answers it, so
 * a command pauses where a user would be asked. A test runs a command, checks the recorded prompt,
 * answers it, and then reads the counters and the save's outcome. Only one question may wait at a
 * time, and a staged job has finished, with its completion run, when the call that started it
 * returns.
 */
#pragma once

#include "app/SessionCommands.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace session_test
{
/** The features and the editor around the session commands, in memory. */
class FakeHost : public SessionCommands::Host,
                 public EditorShell,
                 public StatusLine,
                 public TaskRunner
{
public:
    // SessionCommands::Host
    void closePluginWindows() override                   { ++pluginWindowCloses; }
    juce::File liveDocumentFile() override               { return documentFile; }

    // The continuation runs before this returns, so a command that waits for the clips goes
    // straight on. A null continuation is allowed and is only counted.
    void syncClipsFromEdits (SessionCommands::Continuation continuation) override
    {
        ++syncs;
        if (continuation)
            continuation();
    }

    // EditorShell
    void setView (EditorView view) override
    {
        EXPECT_EQ (view, EditorView::multitrack) << "the session commands show only the Multitrack View";
        ++viewShows;
    }
    void refreshMenus() override                         {}
    void updateTitle() override                          { ++titleUpdates; }
    bool isRecording() const noexcept override           { return recording; }
    // Refuses by the flag alone and records no warning, so lastWarning holds only what came
    // through showWarning.
    bool refuseWhileRecording() override                 { return recording; }
    // Clearing the flag means that a command which stops the transport first is no longer refused
    // by the two checks above.
    void stopTransport() override                        { ++stops; recording = false; }

    // StatusLine
    void setStatus (const juce::String& text) override   { statuses.add (text); }
    void showWarning (const juce::String& title, const juce::String& text) override { lastWarning = title + ": " + text; }
    const juce::String& getLastWarning() const noexcept override { return lastWarning; }

    /** Runs the job on a thread of its own, as the progress window's task
        does, and the completion here once it has returned; with cancel set,
        the job is told to stop at its first report. */
    void runStaged (const juce::String& title, bool showProgressWindow, std::function<bool (const StagedProgress&)> job,
                    Completion completion) override
    {
        tasks.add (title);
        progressWindows.push_back (showProgressWindow);
        std::vector<float> reported;
        bool ok = false;
        // Read once before the worker starts, so the job's reports and the completion agree on
        // whether the run was cancelled.
        const bool stop = cancel;
        std::thread worker ([&]
        {
            // The job learns of a cancel only from the false its report returns; a job that never
            // reports runs to its end. The report's text is dropped.
            ok = job ([&] (float fraction, const juce::String&) { reported.push_back (fraction); return ! stop; });
        });
        // The worker writes to locals of this call by reference, so it must end before they go.
        // The join also lets reported and ok be read below without a lock.
        worker.join();
        fractions.insert (fractions.end(), reported.begin(), reported.end());
        // A cancelled run completes with (false, true) even if the job returned true; a job that
        // fails by itself completes with (false, false).
        if (completion)
            completion (! stop && ok, stop);
    }

    bool recording = false, cancel = false;
    int stops = 0, pluginWindowCloses = 0, viewShows = 0, titleUpdates = 0, syncs = 0;
    juce::StringArray statuses, tasks;
    // Filled in step with tasks: entry i tells whether task i asked for a progress window.
    std::vector<bool> progressWindows;
    // The reports of successive tasks follow one another here with no mark between them.
    std::vector<float> fractions;
    juce::String lastWarning;
    juce::File documentFile;
};

/** The user, played by the test: each question waits until the test answers it. */
class FakeUi : public SaveUi
{
public:
    void askSaveSession (const juce::String& message, std::function<void (Answer)> answer) override
    {
        // An expectation rather than an assertion, so the new question is still stored. A question
        // of the same kind replaces the one that waited.
        EXPECT_FALSE (waiting()) << "a second question while one waits";
        sessionPrompts.add (message);
        pendingSessionPrompt = std::move (answer);
    }

    void askSaveOverMissingParts (const juce::String& message, std::function<void (MissingPartsAnswer)> answer) override
    {
        EXPECT_FALSE (waiting()) << "a second question while one waits";
        missingPartsPrompts.add (message);
        pendingMissingParts = std::move (answer);
    }

    void chooseOpenFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                         std::function<void (const juce::File&)> done) override
    {
        EXPECT_FALSE (waiting()) << "a second question while one waits";
        choosers.add (title);
        // Shared by both choosers: the start folder after an open, the proposed file after a save.
        lastStart = startFolder;
        lastPattern = pattern;
        pendingChooser = std::move (done);
    }

    void chooseSaveFile (const juce::String& title, const juce::File& initialFile, const juce::String& pattern,
                         std::function<void (const juce::File&)> done) override
    {
        EXPECT_FALSE (waiting()) << "a second question while one waits";
        choosers.add (title);
        lastStart = initialFile;
        lastPattern = pattern;
        pendingChooser = std::move (done);
    }

    void confirmReplace (const juce::File& file, std::function<void (bool)> done) override
    {
        EXPECT_FALSE (waiting()) << "a second question while one waits";
        replaceQuestions.add (file.getFullPathName());
        pendingReplace = std::move (done);
    }

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        warnings.add (title + ": " + message);
    }

    // The file save roads' questions are never asked here.
    void askSaveChanges (const juce::String&, std::function<void (Answer)>) override { ADD_FAILURE() << "askSaveChanges"; }
    bool chooseExportOptions (const OptionsRequest&, std::function<void (bool, const ExportFormat&)>) override
    {
        ADD_FAILURE() << "chooseExportOptions";
        return false;
    }
    void confirmChangedName (const juce::String&, const juce::String&, std::function<void (bool)>) override
    {
        ADD_FAILURE() << "confirmChangedName";
    }
    void confirmReplaceOpenFile (const juce::File&, std::function<void (bool)>) override
    {
        ADD_FAILURE() << "confirmReplaceOpenFile";
    }

    // Answers; each takes the question that waits (and fails the test when none does).
    void answerSessionPrompt (Answer answer)                   { take (pendingSessionPrompt) (answer); }
    void answerMissingParts (MissingPartsAnswer answer)        { take (pendingMissingParts) (answer); }
    void choose (const juce::File& file)                       { take (pendingChooser) (file); }
    void answerReplace (bool replace)                          { take (pendingReplace) (replace); }

    // True while a question of any of the four kinds is unanswered. The asking methods use it to
    // insist on one question at a time, and a test can use it to see that a command has finished
    // asking.
    bool waiting() const
    {
        return pendingSessionPrompt != nullptr || pendingMissingParts != nullptr || pendingChooser != nullptr
            || pendingReplace != nullptr;
    }

    bool chooserWaiting() const         { return pendingChooser != nullptr; }

    juce::StringArray sessionPrompts, missingPartsPrompts, choosers, replaceQuestions, warnings;
    juce::File lastStart;
    juce::String lastPattern;

private:
    // Empties the slot before the callback runs, because an answer may lead the command to its
    // next question, which expects nothing to be waiting and may use the same slot.
    template <typename Fn>
    static Fn take (Fn& pending)
    {
        EXPECT_NE (pending, nullptr) << "no such question waits";
        auto fn = std::move (pending);
        // A moved-from std::function is left in an unspecified state, so it is set to null for
        // waiting() to be right.
        pending = nullptr;
        // After the failed expectation the caller still calls the result; a callback that does
        // nothing avoids the exception an empty std::function would throw.
        if (fn == nullptr)
            fn = [] (auto) {};
        return fn;
    }

    std::function<void (Answer)> pendingSessionPrompt;
    std::function<void (MissingPartsAnswer)> pendingMissingParts;
    std::function<void (const juce::File&)> pendingChooser;
    std::function<void (bool)> pendingReplace;
};

/** A recorder of a save's outcome. */
struct Outcome
{
    // Tells a save that never reported (0) from one that reported failure (1 with saved false),
    // and shows a continuation that ran twice.
    int calls = 0;
    bool saved = false;

    // The continuation keeps a pointer to this object, so the Outcome must stay in place until the
    // command has called it or dropped it.
    SessionCommands::SavedContinuation saver()
    {
        return [this] (bool ok) { ++calls; saved = ok; };
    }
};
} // namespace session_test
