/*
 * Lets tests drive the application's command dispatch against a live document while the
 * surroundings are faked. A key press goes through the command manager to perform(), which records
 * the id and hands it to the dispatcher; the action then comes back through the host interfaces,
 * where it changes a flag, reaches the document or view, or adds a line to the call log. Tests set
 * the public flags directly, and the command context and the queries read them from there. The
 * registry has to be filled before the manager asks for the commands, which the constructor sees
 * to.
 */
#pragma once

#include "app/CommandDispatch.h"
#include "document/StoreWriter.h"
#include "document/DocumentEditTarget.h"
#include "editview/WaveformView.h"
#include "multitrack/SessionEditTarget.h"

#include <gtest/gtest.h>

#include <functional>

namespace app_test
{
// Fills the document with a generated tone. The ASSERT needs a function that returns void, and on
// failure it leaves just this helper: the calling test runs on with the document as it was.
inline void loadAudio (AudioDocument& doc, int channels, int length, double rate = 44100.0)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // Each channel is the same half-scale sine shifted by one radian, so the channels can be told
    // apart: at sample 0, channel 0 holds 0 and channel 1 about 0.42. A new AudioBuffer has
    // undefined contents, so the loops have to cover every sample.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (0.01 * i + c));

    auto store = storeFromBuffer (buffer);
    ASSERT_NE (store, nullptr);
    doc.loadStore (store, rate, 16, juce::File(), false);
}

/** The log entry of a command handed on to the session's side. */
inline juce::String multitrackCall (int commandId)
{
    return "multitrack " + juce::String (commandId);
}

/** The main component as command dispatch sees it: the live document, the
    clipboards, a waveform view, a command manager with this host as its one
    command target, and the rest reduced to flags and a log of calls. */
class AppTestHost : public EditViewHost,
                    public EditViewWindowsHost,
                    public ShellHost,
                    public EditorShell,
                    public EditApplier,
                    public StatusLine,
                    public TaskRunner,
                    public Viewport,
                    public juce::ApplicationCommandTarget
{
public:
    // Members are built in declaration order before this body runs, so the document exists when
    // the view takes it, and the dispatcher and the manager are ready to be wired together here.
    AppTestHost() : view (document)
    {
        view.setSize (800, 300);
        CommandTargets targets;
        // The shell is the one target set. The commands of the other parts are still registered
        // with their enabling rules, but have no controller behind them to act.
        targets.shell = &dispatcher;
        registerAllCommands (actions, targets);

        // The windows', the session's and the effects' parts of the context, as their owners fill them.
        actions.addStateSource ([this] (CommandContext& c)
        {
            c.cueListOpen = false;
            c.undoHistoryVisible = undoHistoryVisible;
            c.clips = clips;
            c.selectedClip = selectedClip;
            c.sessionTracks = tracks;
            c.lastEffect = lastEffect;
            c.noiseProfile = noiseProfile;
        });
        // The manager calls getAllCommands() and getCommandInfo() on this host straight away, and
        // both are answered by the dispatcher. Registering also installs the default keys, which
        // is what lets a test press keys without further setup.
        manager.registerAllCommandsForTarget (this);
        // With a first target set, the manager sends commands here instead of searching from the
        // focused component, so no window or keyboard focus is needed.
        manager.setFirstCommandTarget (this);
    }

    ~AppTestHost() override
    {
        // The manager is a member and still alive at this point. Clearing the target keeps it from
        // holding a pointer to a host that is being torn down.
        manager.setFirstCommandTarget (nullptr);
    }

    //==========================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override        { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override         { dispatcher.getAllCommands (ids); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { dispatcher.getCommandInfo (id, info); }
    bool perform (const InvocationInfo& info) override
    {
        // Recorded before dispatching, so the list shows what got through the manager even if the
        // dispatcher then refuses it. A test that calls dispatcher.perform() itself bypasses this
        // and leaves the list unchanged.
        performed.push_back (info.commandID);
        return dispatcher.perform (info.commandID);
    }

    //==========================================================================
    EditViewWindowsHost& getWindows() override                             { return *this; }
    EditApplier& getEdits() override                                       { return *this; }
    EditorShell& getShell() override                                       { return *this; }
    StatusLine& getStatusLine() override                                   { return *this; }
    TaskRunner& getTasks() override                                        { return *this; }
    ViewTargets& getViews() override                                       { return views; }
    AudioDocument& getDocument() override                                  { return document; }
    Clipboards& getClipboards() override                                   { return clipboards; }
    // Switches the view for real as well as logging it. A test that calls views.setCurrentView()
    // directly changes the view without leaving a log entry.
    void setView (EditorView v) override                                   { views.setCurrentView (v); calls.add ("setView " + juce::String ((int) v)); }
    void setStatus (const juce::String& text) override                     { status = text; }
    void showWarning (const juce::String& title, const juce::String& text) override { lastWarning = title + ": " + text; }
    const juce::String& getLastWarning() const noexcept override           { return lastWarning; }
    void refreshMenus() override                                           { ++menuRefreshes; }
    bool isRecording() const noexcept override                             { return recording; }
    // Answers from the flag alone and writes no status text, so a status message seen by a test
    // was set by the caller.
    bool refuseWhileRecording() override                                   { return recording; }
    bool isPlaying() const override                                        { return playing; }

    AudioDocument* findDocument (const juce::String& id) override         { return document.getId() == id ? &document : nullptr; }

    void applyEdit (AudioDocument&, const std::function<void()>& edit) override
    {
        // With no audio loaded the edit is dropped and the count stays as it was, so a test can
        // tell a skipped edit from one that ran. The count goes up before the edit runs.
        if (document.isLoaded())
        {
            ++edits;
            edit();
        }
    }

    void scrollTo (juce::int64 start) override                             { view.setViewStart (start); }
    void zoomAbout (double factor, juce::int64 anchor) override
    {
        // The arguments are kept for the test to compare, and the view is still zoomed, so both
        // the request and its effect can be checked.
        lastZoomFactor = factor;
        lastZoomAnchor = anchor;
        view.zoomAbout (factor, anchor);
    }

    void stopTransport() override                                          { calls.add ("stop"); playing = false; }
    // Logged without setting the playing flag. A test that needs playback under way sets the flag
    // itself; stopTransport() clears it.
    void play() override                                                   { calls.add ("play"); }
    void toggleRecord() override                                           { calls.add ("record"); }
    void togglePunchAndRoll() override                                     { calls.add ("punch"); }
    int getThemeSetting() const override                                   { return themeSetting; }
    void applyThemeSetting (int setting) override                          { themeSetting = setting; calls.add ("theme " + juce::String (setting)); }
    void openPluginEffect (int n) override                                 { calls.add ("plugin " + juce::String (n)); }
    juce::StringArray getRecordInputNames() const override                 { return { "Input 1", "Input 2", "Inputs 1 + 2" }; }
    // Matches getRecordInputNames() entry by entry, so the two lists must be changed together. A
    // single input is written as the same index twice: "Input 2" is { 1, 1 }, while "Inputs 1 + 2"
    // is { 0, 1 }.
    std::vector<InputPair> getRecordInputPairs() const override            { return { { 0, 0 }, { 1, 1 }, { 0, 1 } }; }
    InputPair getRecordInputPair() const override                          { return inputPair; }
    void setRecordInputPair (InputPair p) override                         { inputPair = p; }
    void showShortcuts() override                                          { calls.add ("shortcuts"); }
    void revealLogFolder() override                                        { calls.add ("log folder"); }

    // The rest of the hosts: queries answer from the flags, actions are logged.
    void newFile() override                                                { calls.add ("new file"); }
    void closeCurrentFile() override                                       { calls.add ("close file"); }
    void updateTitle() override                                            {}
    void refreshFileList() override                                        {}
    void detachPlayer() override                                           {}
    void attachPlayer() override                                           {}

    void runStaged (const juce::String&, bool, std::function<bool (const StagedProgress&)> job,
                    Completion completion) override
    {
        // The job runs to its end on the calling thread, with a progress callback that answers
        // true each time, and the completion is called before runStaged() returns. A test can
        // therefore check the result on its next line without waiting.
        const bool ok = job ([] (float, const juce::String&) { return true; });
        if (completion)
            completion (ok, false);
    }

    EditPositions getTargetPositions() override                            { return EditPositions::of (document); }
    void setTargetPositions (const EditPositions& p) override
    {
        // The host keeps no copy of the positions. They go into the document, which is also where
        // getTargetPositions() takes them from.
        document.setCursor (p.cursor);

        document.setSelectionStart (p.selStart);

        document.setSelectionEnd (p.selEnd);

    }
    void zoomOutFull() override                                            { calls.add ("zoom out full"); }
    void zoomToSelection() override                                        { calls.add ("zoom to selection"); }
    void notifyViewChanged() override                                      { document.sendChangeMessage(); }
    bool isSpectralView() const override                                   { return view.isSpectralView(); }
    void setSpectralView (bool on) override                                { view.setSpectralView (on); }

    // Fixed answers: togglePause() and the play calls are logged, but neither this nor the play
    // position changes because of them.
    bool isPaused() const override                                         { return false; }
    juce::int64 getPlayPosition() const override                           { return -1; }
    void playLooped() override                                             { calls.add ("play looped"); }
    void playToEnd() override                                              { calls.add ("play to end"); }
    void playRange (juce::int64 s, juce::int64 e, bool loop) override
    {
        // For example, 100 to 200 with loop set is logged as "play range 100 200 looped"; without
        // it the entry ends after the second number.
        calls.add ("play range " + juce::String (s) + " " + juce::String (e) + (loop ? " looped" : ""));
    }
    void togglePause() override                                            { calls.add ("pause"); }
    void skipSeconds (double seconds) override                             { calls.add ("skip " + juce::String (seconds)); }
    void setReturnPosition (juce::int64 p) override                        { returnPosition = p; }

    void showUndoHistory() override                                        { calls.add ("undo history"); }
    void showCueList() override                                            { calls.add ("cue list"); }
    void showProperties() override                                         { calls.add ("properties"); }
    void showTempFolderDialog() override                                   { calls.add ("temp folder"); }
    void showMixPasteDialog() override                                     { calls.add ("mix paste"); }

    void showAudioDeviceSettings() override                                { calls.add ("device settings"); }
    void quit() override                                                   { calls.add ("quit"); }
    void showAbout() override                                              { calls.add ("about"); }
    void openWebsite() override                                            { calls.add ("website"); }


    // Stays true whatever setAutomaticUpdateChecks() is given; the log is where a change shows up.
    // isMonitoring() and toggleMonitoring() work the same way.
    bool getAutomaticUpdateChecks() const override                         { return true; }
    void setAutomaticUpdateChecks (bool on) override                       { calls.add (on ? "updates on" : "updates off"); }
    void checkForUpdates() override                                        { calls.add ("check for updates"); }

    bool isMonitoring() const override                                     { return false; }
    void toggleMonitoring() override                                       { calls.add ("monitor"); }

    juce::PopupMenu buildPluginsMenu() override                            { return {}; }

    //==========================================================================
    AudioDocument document;
    Clipboards clipboards;
    WaveformView view;
    juce::ApplicationCommandManager manager;
    CommandRegistry actions;
    // The host is passed three times, once for each interface the dispatcher wants from it. The
    // manager and the registry are declared above because they have to exist before the dispatcher
    // is given them.
    CommandDispatcher dispatcher { { *this, *this, *this, manager, actions } };

    bool recording = false, playing = false, undoHistoryVisible = false, noiseProfile = false;
    bool clips = false, selectedClip = false;
    int tracks = 6;
    // 0 is no command's id, so it means that no effect has been run yet.
    int lastEffect = 0;
    int themeSetting = 0;
    InputPair inputPair { 0, 1 };
    juce::String status, lastWarning;
    juce::StringArray calls;
    std::vector<int> performed;
    int menuRefreshes = 0, edits = 0;
    double lastZoomFactor = 0.0;
    juce::int64 lastZoomAnchor = -1;
    juce::int64 returnPosition = -1;

    /** The session side reduced to the log: its undo and redo are the
        Multitrack View's undo and redo commands. */
    struct SessionStandIn : SessionEditTarget
    {
        SessionStandIn (Session& s, juce::StringArray& log) : SessionEditTarget (s), calls (log) {}
        void undo() override { calls.add (multitrackCall (CommandIds::undo)); }
        void redo() override { calls.add (multitrackCall (CommandIds::redo)); }
        juce::StringArray& calls;
    };

    Session session;
    // Edits made through this target go through applyEdit(), so they are counted in edits and
    // dropped while nothing is loaded.
    DocumentEditTarget documentTarget { document, [this] (const std::function<void()>& edit) { applyEdit (document, edit); } };
    SessionStandIn sessionTarget { session, calls };

    /** The document in the Edit View and the session in the Multitrack
        View, both moved through this host's viewport. */
    ViewTargets views { { documentTarget, *this }, { sessionTarget, *this } };
};
} // namespace app_test
