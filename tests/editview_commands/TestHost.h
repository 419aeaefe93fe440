/*
 * Stands in for the editor's main window in tests of the editing commands. Most getters hand back
 * the host itself, so a command that asks for the transport, the status line or the task runner
 * ends up in the same object, where the call acts on the real document and view or leaves a count
 * or a value in a public field. Edits sent through documentTarget come back to applyEdit, and jobs
 * run to their end inside runStaged. A test sets fields such as playHead or cancelJobsAt first,
 * runs a command, then reads the fields.
 */
#pragma once

#include "document/DocumentEditTarget.h"
#include "document/StoreWriter.h"
#include "editview/EditCommands.h"
#include "editview/WaveformView.h"
#include "tests/editview/DocumentFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace commands_test
{
using editview_test::loadAudio;

/** A ramp that tells every sample apart: channel 0 i / 2^20, channel 1 negative. */
inline float rampSample (int channel, int i)
{
    // Counting from i + 1 keeps the first sample off zero, so it can't be mistaken for silence:
    // sample 0 is 1/1048576 on channel 0, and sample 3 is -4/1048576 on channel 1. Dividing by a
    // power of two is exact in float, so tests may compare with ==.
    return (channel == 0 ? 1.0f : -1.0f) * (float) (i + 1) / 1048576.0f;
}

// Reads samples from up to but not including to; a negative to means the end of the document.
inline std::vector<float> channelOf (const AudioDocument& doc, int channel, juce::int64 from = 0, juce::int64 to = -1)
{
    if (to < 0)
        to = doc.getLength();
    // A range that is empty or runs backwards gives an empty vector, as the size is clamped at 0
    // before the cast to an unsigned type.
    std::vector<float> samples ((size_t) std::max<juce::int64> (0, to - from));
    if (! samples.empty())
        doc.read (channel, from, (int) samples.size(), samples.data());
    return samples;
}

/** The main window as the Edit View commands see it: a live document, the
    six clipboards and a waveform view for scrolling and zooming, with the
    transport, the windows, the edits, the shell, the status line, the job
    runner and the viewport reduced to flags and counters. */
class TestHost : public EditViewHost,
                 public EditViewWindowsHost,
                 public EditApplier,
                 public EditorShell,
                 public StatusLine,
                 public TaskRunner,
                 public Viewport
{
public:
    TestHost() : view (document) { view.setSize (800, 300); }

    EditViewWindowsHost& getWindows() override  { return *this; }
    EditApplier& getEdits() override            { return *this; }
    EditorShell& getShell() override            { return *this; }
    StatusLine& getStatusLine() override        { return *this; }
    TaskRunner& getTasks() override             { return *this; }
    ViewTargets& getViews() override            { return views; }

    AudioDocument& getDocument() override       { return document; }
    Clipboards& getClipboards() override        { return clipboards; }
    void setView (EditorView v) override        { views.setCurrentView (v); }
    void setStatus (const juce::String& text) override { status = text; statuses.add (text); }
    void refreshMenus() override                { ++menuRefreshes; }
    bool isRecording() const noexcept override  { return false; }
    bool refuseWhileRecording() override        { return false; }
    void showWarning (const juce::String& title, const juce::String& text) override { lastWarning = title + ": " + text; }
    const juce::String& getLastWarning() const noexcept override { return lastWarning; }

    // Knows the one document; another id gives nullptr.
    AudioDocument* findDocument (const juce::String& id) override { return document.getId() == id ? &document : nullptr; }

    void applyEdit (AudioDocument&, const std::function<void()>& edit) override
    {
        // With nothing loaded the edit is dropped before anything is counted, so edits tells how
        // many edits really ran.
        if (! document.isLoaded())
            return;
        // Playback ends before the samples change under it. Each applied edit therefore raises
        // stops as well, which a test that counts stops has to allow for.
        stopTransport();
        ++edits;
        edit();
    }

    void newFile() override
    {
        ++newFiles;
        if (document.isLoaded())
            document.clear();
    }

    void closeCurrentFile() override            { ++closes; }
    void updateTitle() override                 { ++titleUpdates; }
    void refreshFileList() override             { ++fileListRefreshes; }
    void attachPlayer() override                { ++playerAttaches; }

    bool isPlaying() const override             { return playing; }
    bool isPaused() const override              { return paused; }
    // A paused transport still has a position; -1 stands for stopped. Nothing here moves playHead,
    // so a test sets it by hand.
    juce::int64 getPlayPosition() const override { return playing || paused ? playHead : -1; }
    void stopTransport() override               { playing = paused = false; ++stops; }
    void play() override                        { playing = true; ++plays; }
    // Leaves plays as it is; the bounds, which start at -1, show that a range was asked for.
    void playRange (juce::int64 s, juce::int64 e, bool loop) override { playing = true; rangeStart = s; rangeEnd = e; looping = loop; }
    // Swaps playing and paused, and does nothing when the transport is stopped.
    void togglePause() override                 { if (paused) { paused = false; playing = true; } else if (playing) { paused = true; playing = false; } }
    void skipSeconds (double s) override        { skipped += s; }
    void setReturnPosition (juce::int64 p) override { returnPosition = p; }

    EditPositions getTargetPositions() override { return EditPositions::of (document); }
    void setTargetPositions (const EditPositions& p) override
    {
        document.setCursor (p.cursor);
        document.setSelectionStart (p.selStart);
        document.setSelectionEnd (p.selEnd);
    }
    void notifyViewChanged() override           { document.sendChangeMessage(); }
    void zoomOutFull() override                 { view.zoomOutFull(); }
    void zoomToSelection() override             {}
    void playLooped() override                  { playing = looping = true; ++plays; }
    void playToEnd() override                   { playing = true; ++plays; }
    void detachPlayer() override                {}

    /** Runs the job here, as the editor does without a screen; with
        cancelJobsAt set, its progress answers false from that fraction on,
        as a pressed Cancel does. */
    void runStaged (const juce::String& title, bool, std::function<bool (const StagedProgress&)> job,
                    Completion completion) override
    {
        taskTitles.add (title);
        bool cancelled = false;
        const bool ok = job ([this, &cancelled] (float fraction, const juce::String&)
        {
            progressReports.push_back (fraction);
            // The flag stays set, so after the first refusal later reports are refused too, even
            // with a smaller fraction. With cancelJobsAt at 0.5, reports of 0.2 and 0.6 get true
            // and false.
            if (cancelJobsAt >= 0.0f && fraction >= cancelJobsAt)
                cancelled = true;
            return ! cancelled;
        });

        // The completion runs before runStaged returns, so a test can check the result on its next
        // line. A job that ignores the refusal and returns true still completes as not ok and
        // cancelled.
        if (completion)
            completion (ok && ! cancelled, cancelled);
    }

    void scrollTo (juce::int64 start) override                  { view.setViewStart (start); }
    void zoomAbout (double factor, juce::int64 anchor) override { view.zoomAbout (factor, anchor); }

    void showUndoHistory() override             { ++undoHistoryToggles; }
    void showCueList() override                 { ++cueListToggles; }
    void showProperties() override              { ++propertiesShown; }
    void showShortcuts() override               { ++shortcutsShown; }
    void showTempFolderDialog() override        { ++tempFolderShown; }
    void showMixPasteDialog() override          { ++mixPasteDialogs; }
    void revealLogFolder() override             { ++logFolderShown; }
    bool isSpectralView() const override        { return view.isSpectralView(); }
    void setSpectralView (bool on) override     { view.setSpectralView (on); }

    // Has to stay above view, documentTarget and views: members are built in order of declaration,
    // and those are built from the document or from each other.
    AudioDocument document;
    Clipboards clipboards;
    WaveformView view;

    // Edits made through the target take the same path as those of the commands, so they stop the
    // transport and are counted too. The callback holds this, so the host must stay where it was
    // built.
    DocumentEditTarget documentTarget { document, [this] (const std::function<void()>& edit) { applyEdit (document, edit); } };

    /** Both views act on the document through this host's viewport; the
        view that shows decides which commands run. */
    ViewTargets views { { documentTarget, *this }, { documentTarget, *this } };

    bool playing = false, paused = false, looping = false;
    juce::int64 playHead = 0, rangeStart = -1, rangeEnd = -1, returnPosition = -1;
    double skipped = 0.0;
    juce::String status, lastWarning;
    juce::StringArray statuses;
    juce::StringArray taskTitles;
    std::vector<float> progressReports;
    // Below 0 no job is cancelled; 0 cancels at the first report.
    float cancelJobsAt = -1.0f;
    int menuRefreshes = 0, edits = 0, newFiles = 0, closes = 0, titleUpdates = 0,
        fileListRefreshes = 0, playerAttaches = 0, stops = 0, plays = 0,
        undoHistoryToggles = 0, cueListToggles = 0, propertiesShown = 0, shortcutsShown = 0,
        tempFolderShown = 0, mixPasteDialogs = 0, logFolderShown = 0;
};
} // namespace commands_test
