#pragma once

#include "app/WindowTaskRunner.h"
#include "document/DocumentEditTarget.h"
#include "editor/EditorServices.h"
#include "editview/WaveformView.h"
#include "multitrack/MultitrackView.h"
#include "multitrack/SessionEditTarget.h"

#include <functional>
#include <vector>

namespace app_test
{
/** A status line that keeps what it was told. */
class FakeStatusLine : public StatusLine
{
public:
    void setStatus (const juce::String& text) override              { status = text; }

    void showWarning (const juce::String& title, const juce::String& text) override
    {
        warnings.add (title);
        lastWarning = title + ": " + text;
    }

    const juce::String& getLastWarning() const noexcept override    { return lastWarning; }

    juce::String status;
    juce::StringArray warnings;   // the titles, in order
    juce::String lastWarning;
};

/** The road of edits as a test run takes it: the edit runs at once, and
    the players taken off and put back are counted. */
class FakeEdits : public EditApplier
{
public:
    void applyEdit (const std::function<void()>& edit) override     { ++edits; edit(); }
    void attachPlayer() override                                    { ++attaches; }
    void detachPlayer() override                                    { ++detaches; }

    int edits = 0, attaches = 0, detaches = 0;
};

/** The main window around the features reduced to the views it shows, the
    refreshes and stops it was asked for, and a recording flag. */
class FakeShell : public EditorShell
{
public:
    explicit FakeShell (ViewTargets& viewsToShow) : views (viewsToShow) {}

    void setView (EditorView view) override
    {
        const auto before = views.currentView();
        views.setCurrentView (view);
        shown.push_back (view);
        if (onSetView)
            onSetView (before, view);
    }
    void refreshMenus() override                                    { ++menuRefreshes; }
    void updateTitle() override                                     { ++titleUpdates; }
    bool isRecording() const noexcept override                      { return recording; }
    bool refuseWhileRecording() override                            { return recording; }
    void stopTransport() override                                   { ++stops; }

    ViewTargets& views;
    std::vector<EditorView> shown;
    int menuRefreshes = 0, titleUpdates = 0, stops = 0;
    bool recording = false;

    /** Told each view change after it, with the view that showed before:
        what a test adds of the main window's own follow-ups. */
    std::function<void (EditorView before, EditorView now)> onSetView;
};

/** The services a feature is given, as a test run has them: the document
    given and a session of its own, both views with their edit targets, a
    player that opens no device, jobs at once, no boxes, and the status line,
    the edits and the shell reduced to what they were told. */
struct FakeServices
{
    explicit FakeServices (AudioDocument& liveDocument) : document (liveDocument) {}

    AudioDocument& document;
    Session session;
    DocumentEditTarget documentTarget { document };
    SessionEditTarget sessionTarget { session };
    WaveformView waveformView { document };
    MultitrackView multitrackView { session };
    ViewTargets views { { documentTarget, waveformView }, { sessionTarget, multitrackView } };
    PlaybackController playback { document, documentTarget };
    juce::Component window;
    AlertQueue alerts;
    FakeStatusLine status;
    WindowTaskRunner tasks { &window, true };
    FakeEdits edits;
    FakeShell shell { views };
    CommandRegistry commands;
    EditorServices services { views, playback, status, tasks, edits, shell, commands, window, alerts, true };
};
} // namespace app_test
