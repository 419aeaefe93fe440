// The Multitrack View inside the editor: the switch between the views, the
// transport on the session, the readout, the title and a dropped session file
// on a main component; the session's commands through the dispatch, over the
// services of a test run with the multitrack controller alone.
#include "tests/app/AppFixture.h"
#include "tests/app_commands/ServicesCommandHost.h"
#include "app/FilesController.h"
#include "app/MultitrackController.h"
#include "tests/multitrack/SessionFixtures.h"
#include "multitrack/SessionFile.h"

#include "app/MainCommands.h"
#include "app/MainLayout.h"
#include "support/CapturedLog.h"
#include "support/TestAudioOutput.h"

using app_test::MainComponentTest;
using wavelot::test::pumpFor;

namespace
{
/** A headless main component inside a window that is never shown, so the
    title can be watched. */
struct WindowedComponent
{
    // The window only borrows the component, which stays a member here, and playback goes to the
    // test output instead of a real sound card.
    WindowedComponent() : window ("Wavelot", juce::Colours::black, 0, false)
    {
        window.setContentNonOwned (&mc, true);
        wavelot::test::useTestOutput (mc.getPlayback().getDeviceManager());
    }
    // mc is declared after the window and so is destroyed before it. The window has to let go of
    // its content here, while both still exist.
    ~WindowedComponent() { window.clearContentComponent(); }

    juce::DocumentWindow window;
    MainComponent mc { true };
};

// Looks through the direct children only and returns the first button whose text matches exactly,
// or nullptr. Hidden buttons are found too, so a test that cares must check isVisible() itself.
juce::TextButton* buttonReading (MainComponent& mc, const juce::String& text)
{
    for (auto* child : mc.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return button;
    return nullptr;
}

/** A clip of constant audio on a track; the session's rate is 44100 Hz. */
int addClip (Session& session, int track, juce::int64 start, int length)
{
    // Returns the new clip's id. The session also selects the clip it adds, which is why tests
    // below can delete or nudge a clip straight after this call, and call selectClip (-1) when
    // they want none selected.
    return session.addClip (wavelot::test::constantStore (length, 0.25f), session.getSampleRate(), "clip", {}, track, start);
}

void perform (MainComponent& mc, int id)
{
    mc.getCommands().getDispatcher().perform (id);
}

/** The multitrack controller and the dispatch over the services of a test
    run, with every command registered as the editor registers them; the
    clip nudges move by the fine step of the view that shows. */
struct MultitrackCommands
{
    // Only the shell and multitrack targets are filled in, so the tests of this fixture are
    // limited to commands that those two handle.
    MultitrackCommands()
    {
        // Evaluated at each nudge, so it follows the visible range at that moment. With 2000
        // samples visible the fine step is 10, the distance the nudge case below expects.
        multitrack.fineStep = [this] { return StepSizes::of (host.fake.views.target().getPositions()).fine; };
        CommandTargets targets;
        targets.shell = &dispatcher;
        targets.multitrack = &multitrack;
        registerAllCommands (registry, targets);
    }

    // The registry belongs to host, which outlives the controller and the dispatcher. Its actions
    // lead to those two, so they are dropped before the members are destroyed.
    ~MultitrackCommands() { registry.clearActions(); }

    void perform (int id)                   { dispatcher.perform (id); }
    const juce::String& status() const      { return host.fake.status.status; }

    // Has to stay the first member: the references below bind to objects inside it, and the
    // controller and dispatcher are built from them in the order of declaration.
    app_test::ServicesCommandHost host;
    Session& session { host.fake.session };
    MultitrackView& view { host.fake.multitrackView };
    MultitrackController multitrack { host.fake.services, session, view };
    CommandRegistry& registry { host.fake.commands };
    CommandDispatcher dispatcher { { host, host, host, host.manager, registry } };
};

/** Stands in for a sound card pulling the transport. */
void pullAudio (MainComponent& mc, int blocks)
{
    // Pulls blocks of 512 samples on the calling thread, so a test decides exactly how much audio
    // has played: 4 blocks are 2048 samples. The audio itself is thrown away; only the moved
    // position matters. Call it after play(), since a stopped transport would not advance.
    auto& transport = mc.getPlayback().getTransport();
    transport.prepareToPlay (512, 44100.0);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < blocks; ++i)
    {
        juce::AudioSourceChannelInfo info (&buffer, 0, 512);
        transport.getNextAudioBlock (info);
    }
    transport.releaseResources();
}
} // namespace

TEST_F (MainComponentTest, TheMultitrackViewReplacesTheEditViewWithItsButtons)
{
    WindowedComponent w;
    auto& mc = w.mc;
    auto& session = mc.getSession();

    perform (mc, CommandIds::multitrackView);
    EXPECT_EQ (mc.getCurrentView(), EditorView::multitrack);
    EXPECT_TRUE (mc.getMultitrackView().isVisible());
    EXPECT_FALSE (mc.getWaveformView().isVisible());
    // A session without a file is called "Untitled Session", and with no change made yet the title
    // has no leading asterisk.
    EXPECT_EQ (w.window.getName(), "Untitled Session - Wavelot Multitrack");
    EXPECT_TRUE (mc.getPlayback().isPlayingSession());

    // The expected bounds come from the layout function itself, so this checks that the component
    // applies the layout, whatever size it was given.
    const auto layout = MainLayout::compute (mc.getWidth(), mc.getHeight(), true);
    EXPECT_EQ (mc.getMultitrackView().getBounds(), layout.viewArea);
    auto* insert = buttonReading (mc, "Insert Audio");
    auto* volEnv = buttonReading (mc, "Vol Env");
    ASSERT_NE (insert, nullptr);
    ASSERT_NE (volEnv, nullptr);
    EXPECT_EQ (insert->getWidth(), 110);
    EXPECT_EQ (volEnv->getX(), insert->getRight() + 16);
    EXPECT_TRUE (volEnv->isVisible());
    EXPECT_TRUE (buttonReading (mc, "Multitrack View")->getToggleState());

    // The envelope buttons show the envelope mode, whichever command set it.
    auto* panEnv = buttonReading (mc, "Pan Env");
    ASSERT_NE (panEnv, nullptr);
    // The pan command appears twice on purpose: coming from volume mode it switches straight to
    // pan, and given again in pan mode it turns envelope editing off. At most one of the two
    // buttons is lit after each press.
    const struct { int command; int mode; } presses[] = {
        { CommandIds::editVolumeEnvelopes, 1 }, { CommandIds::editPanEnvelopes, 2 }, { CommandIds::editPanEnvelopes, 0 },
    };
    for (const auto& p : presses)
    {
        perform (mc, p.command);
        EXPECT_EQ (volEnv->getToggleState(), p.mode == 1);
        EXPECT_EQ (panEnv->getToggleState(), p.mode == 2);
    }

    // The readout describes the session.
    EXPECT_EQ (mc.panelInfo().details, "6 tracks  0 clips  44100 Hz  length 0:00.000");
    // 66150 samples at 44100 Hz are 1.5 s, hence the length 0:01.500 in the readout. Adding the
    // clip also makes the session dirty, which puts the asterisk in the title.
    addClip (session, 1, 0, 66150);
    // Lets pending messages run before the readout and the title are read again.
    pumpFor (30);
    EXPECT_EQ (mc.panelInfo().details, "6 tracks  1 clips  44100 Hz  length 0:01.500");
    EXPECT_EQ (w.window.getName(), "*Untitled Session - Wavelot Multitrack");

    perform (mc, CommandIds::editView);
    EXPECT_FALSE (mc.getMultitrackView().isVisible());
    // volEnv was looked up while the Multitrack View showed and is still used here, so the tool
    // row must hide its buttons when the view changes and not delete them.
    EXPECT_FALSE (volEnv->isVisible());
    EXPECT_NE (buttonReading (mc, "Open"), nullptr);
    EXPECT_EQ (w.window.getName(), "Wavelot");
    // Leaving the view also hands playback back from the session, the reverse of the check made
    // after entering it.
    EXPECT_FALSE (mc.getPlayback().isPlayingSession());
}

TEST (MultitrackCommands, SessionCommandsThroughTheDispatch)
{
    MultitrackCommands mc;
    auto& session = mc.session;
    wavelot::test::keepTracks (session, 2);
    mc.host.setView (EditorView::multitrack);

    const int rate = 44100;
    // Brings the session back to two empty tracks before each case and clears the status, so text
    // left by one command cannot pass for the next one's. A reset alone would give the default six
    // tracks.
    const auto setUp = [&]
    {
        session.reset();
        wavelot::test::keepTracks (session, 2);
        mc.host.setStatus ({});
    };

    // One command run on a prepared session. Both functions may be empty: without arrange the
    // command meets the bare two tracks, without check only the status is compared. An empty
    // status means that the command must say nothing.
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        int command;
        const char* status;
        std::function<void()> check;
    };

    // Clips stay in the order they were added, not in order of time: in the next and previous
    // cases clips[0] starts at 5 s and clips[1] at 2 s, so "first" and "last" are judged by start.
    // The three overlaps come from four 1 s clips placed every 0.5 s, where each overlaps only its
    // neighbour. Zooming out full shows 60 s when empty and 105 s for a 100 s session. A nudge
    // left from 3 by 10 would give -7 and is held at 0.
    const Case cases[] = {
        { "split with nothing under the cursor", [&] { session.setCursor (rate); }, CommandIds::splitAtCursor,
          "Nothing under the cursor to split", [&] { EXPECT_FALSE (session.canUndo()); } },
        { "split a clip at the cursor", [&] { addClip (session, 0, 0, 3 * rate); session.selectClip (-1); session.setCursor (rate); },
          CommandIds::splitAtCursor, "Split at 0:01.000", [&] { EXPECT_EQ (session.getTracks()[0].clips.size(), 2u); } },
        { "crossfade with nothing overlapping", [&] { addClip (session, 0, 0, rate); addClip (session, 0, 2 * rate, rate); },
          CommandIds::crossfadeOverlaps, "No overlapping clips on the selected track", nullptr },
        { "crossfade one overlap, falling back to the whole track",
          [&] { addClip (session, 0, 0, rate); addClip (session, 0, rate / 2, rate); addClip (session, 0, 4 * rate, rate);
                // The selected third clip starts at 4 s and overlaps nothing, so the command turns
                // to the whole track. There the clips at 0 to 1 s and 0.5 to 1.5 s make the one
                // overlap.
                session.selectClip (session.getTracks()[0].clips[2].id); },
          CommandIds::crossfadeOverlaps, "Crossfaded 1 overlap", nullptr },
        { "crossfade three overlaps",
          [&] { for (int i = 0; i < 4; ++i) addClip (session, 0, i * rate / 2, rate); session.selectClip (-1); },
          CommandIds::crossfadeOverlaps, "Crossfaded 3 overlaps", nullptr },
        { "delete the selected clip", [&] { addClip (session, 0, 0, rate); }, CommandIds::deleteClip, "Clip deleted",
          [&] { EXPECT_TRUE (session.isEmpty()); } },
        { "delete the selection deletes the selected clip", [&] { addClip (session, 0, 0, rate); },
          CommandIds::deleteSelection, "Clip deleted", [&] { EXPECT_TRUE (session.isEmpty()); } },
        { "delete the selected track: one undo step", [&] { session.selectTrack (1); session.clearHistory(); },
          CommandIds::deleteSelectedTrack, "", [&] { EXPECT_EQ (session.getTracks().size(), 1u); EXPECT_EQ (session.getNumUndoSteps(), 1u); } },
        { "add a track", nullptr, CommandIds::addTrack, "", [&] { EXPECT_EQ (session.getTracks().size(), 3u); } },
        { "undo", [&] { session.addTrack(); }, CommandIds::undo, "Undo", [&] { EXPECT_EQ (session.getTracks().size(), 2u); } },
        { "redo", [&] { session.addTrack(); session.undo(); }, CommandIds::redo, "Redo",
          [&] { EXPECT_EQ (session.getTracks().size(), 3u); } },
        { "select entire wave", [&] { addClip (session, 1, rate, rate); session.setCursor (5); },
          CommandIds::selectEntireWave, "", [&] { EXPECT_EQ (session.getSelectionStart(), 0); EXPECT_EQ (session.getSelectionEnd(), 2 * rate);
                                                 // The clip runs from 1 s to 2 s, yet the selection
                                                 // starts at 0: it covers the session from its
                                                 // beginning to the end of the last clip, and the
                                                 // cursor goes from 5 to its start.
                                                 EXPECT_EQ (session.getCursor(), 0); } },
        { "deselect", [&] { session.setCursor (7); session.setSelection (3, 9); },
          CommandIds::deselect, "", [&] { EXPECT_EQ (session.getSelectionStart(), 7); EXPECT_EQ (session.getSelectionEnd(), 7); } },
        { "select the visible range", [&] { session.setVisibleRange (100, 900); },
          CommandIds::selectVisibleRange, "", [&] { EXPECT_EQ (session.getSelectionStart(), 100); EXPECT_EQ (session.getSelectionEnd(), 900);
                                                   // The cursor moves along to the start of the new
                                                   // selection.
                                                   EXPECT_EQ (session.getCursor(), 100); } },
        { "zoom in about the selection", [&] { session.setVisibleRange (0, 1000); session.setSelection (100, 201); },
          CommandIds::zoomIn, "", [&] { EXPECT_EQ (session.getViewEnd() - session.getViewStart(), 500);
                                       // The selection 100 to 201 has its middle at 150, rounded
                                       // down. That point lies at 15 % of the old view of 1000
                                       // samples and must stay at 15 % of the new 500, which is 75
                                       // samples from the left edge: 150 - 75 = 75.
                                       EXPECT_EQ (session.getViewStart(), 150 - 75); } },
        { "zoom out full on an empty session", nullptr, CommandIds::zoomOutFull, "",
          [&] { EXPECT_EQ (session.getViewStart(), 0); EXPECT_EQ (session.getViewEnd(), 60 * rate); } },
        { "zoom out full on a 100 s session", [&] { addClip (session, 0, 0, 100 * rate); }, CommandIds::zoomOutFull, "",
          [&] { EXPECT_EQ (session.getViewEnd(), 105 * rate); } },
        { "nudge the selected clip right by the fine step", [&] { addClip (session, 0, rate, rate); session.setVisibleRange (0, 2000); },
          CommandIds::nudgeClipRight, "", [&] { EXPECT_EQ (session.getTracks()[0].clips[0].start, rate + 10); EXPECT_TRUE (session.canUndo()); } },
        { "nudge left stops at 0", [&] { addClip (session, 0, 3, rate); session.setVisibleRange (0, 2000); },
          CommandIds::nudgeClipLeft, "", [&] { EXPECT_EQ (session.getTracks()[0].clips[0].start, 0); } },
        { "the next clip from elsewhere is the first",
          [&] { addClip (session, 0, 5 * rate, rate); addClip (session, 0, 2 * rate, rate); addClip (session, 1, 0, rate); session.selectTrack (0); },
          CommandIds::nextClip, "", [&] { EXPECT_EQ (session.getSelectedClip(), session.getTracks()[0].clips[1].id); EXPECT_EQ (session.getCursor(), 2 * rate); } },
        { "the previous clip from elsewhere is the last",
          [&] { addClip (session, 0, 5 * rate, rate); addClip (session, 0, 2 * rate, rate); addClip (session, 1, 0, rate); session.selectTrack (0); },
          CommandIds::previousClip, "", [&] { EXPECT_EQ (session.getSelectedClip(), session.getTracks()[0].clips[0].id); EXPECT_EQ (session.getCursor(), 5 * rate); } },
        { "clear the volume envelope", [&] { const int id = addClip (session, 0, 0, rate); session.setClipEnvelope (id, false, { { 0, 0.5f } }); },
          CommandIds::clearVolumeEnvelope, "Volume envelope cleared", [&] { EXPECT_TRUE (session.getTracks()[0].clips[0].volumeEnv.empty()); } },
        { "clear the pan envelope", [&] { const int id = addClip (session, 0, 0, rate); session.setClipEnvelope (id, true, { { 0, 0.5f } }); },
          CommandIds::clearPanEnvelope, "Pan envelope cleared", [&] { EXPECT_TRUE (session.getTracks()[0].clips[0].panEnv.empty()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setUp();
        if (c.arrange)
            c.arrange();
        mc.perform (c.command);
        EXPECT_EQ (mc.status(), juce::String (c.status));
        if (c.check)
            c.check();
    }
}

TEST (MultitrackCommands, EnvelopeModesAndTheMenusFollowTheSession)
{
    MultitrackCommands mc;
    // Starts at a value that is no mode, so a callback that never comes shows up at the first
    // press.
    int buttonsMode = -1;
    mc.multitrack.onEnvelopeModeChanged = [&buttonsMode] (int mode) { buttonsMode = mode; };
    const juce::String tail (" envelopes: click a clip to add a point, drag to move, right-click or drag off to remove");

    // The same command twice turns the mode off, while the other command switches over directly
    // without passing through off. The sequence 1, 0, 1, 2, 0 covers both ways out of volume mode.
    const struct { int command; int mode; juce::String status; } presses[] = {
        { CommandIds::editVolumeEnvelopes, 1, "Volume" + tail },
        { CommandIds::editVolumeEnvelopes, 0, "Envelope editing off" },
        { CommandIds::editVolumeEnvelopes, 1, "Volume" + tail },
        { CommandIds::editPanEnvelopes, 2, "Pan" + tail },
        { CommandIds::editPanEnvelopes, 0, "Envelope editing off" },
    };

    for (const auto& p : presses)
    {
        mc.perform (p.command);
        // No view was set beforehand, so it is the first envelope command itself that brings the
        // Multitrack View up.
        EXPECT_EQ (mc.host.getViews().currentView(), EditorView::multitrack) << "an envelope command shows the Multitrack View";
        EXPECT_EQ (mc.view.getEnvelopeMode(), p.mode);
        EXPECT_EQ (mc.status(), p.status);
        EXPECT_EQ (buttonsMode, p.mode) << "the tool row's envelope buttons are told the mode";
    }

    // The command states read the session: without clips there is nothing to save.
    auto& session = mc.session;
    // Asks the dispatcher afresh on each call, as a menu does when it opens, and reads only the
    // disabled bit of the flags.
    const auto enabled = [&mc] (int id)
    {
        juce::ApplicationCommandInfo info (id);
        mc.dispatcher.getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };
    EXPECT_FALSE (enabled (CommandIds::saveSession));
    EXPECT_TRUE (enabled (CommandIds::newSession));
    // This one clip changes three answers: there is something to save, the new clip is selected
    // and can be deleted, and adding it can be undone.
    const int id = addClip (session, 0, 0, 100);
    EXPECT_TRUE (enabled (CommandIds::saveSession));
    EXPECT_TRUE (enabled (CommandIds::deleteClip));
    EXPECT_TRUE (enabled (CommandIds::undo));
    // Deleting the clip through the session leaves none selected, so the command must turn itself
    // off without having been the one that ran.
    session.deleteClip (id);
    EXPECT_FALSE (enabled (CommandIds::deleteClip));
    EXPECT_FALSE (enabled (CommandIds::mixDown)) << "mixing down is not built";
}

TEST_F (MainComponentTest, TheTransportPlaysTheSessionAndComesBackToTheCursor)
{
    WindowedComponent w;
    auto& mc = w.mc;
    auto& session = mc.getSession();
    mc.setView (EditorView::multitrack);

    // No clip: nothing to play.
    mc.getEditView().play();
    EXPECT_FALSE (mc.getPlayback().isPlaying());

    addClip (session, 0, 0, 44100);
    session.setCursor (1000);
    mc.getEditView().play();
    ASSERT_TRUE (mc.getPlayback().isPlaying());
    // Four blocks take the play head from 1000 to at least 1000 + 2048 = 3048. The upper limit of
    // 3560 allows less than one further block.
    pullAudio (mc, 4);
    const auto position = mc.getPlayPosition();
    EXPECT_GE (position, 1000 + 4 * 512);
    EXPECT_LT (position, 1000 + 5 * 512) << "the transport's resampler reads a few samples ahead";
    EXPECT_EQ (mc.getMultitrackView().playheadPosition(), position);
    EXPECT_EQ (mc.getWaveformView().getPlayPosition(), -1) << "the hidden view draws no play head";

    // Skipping while playing moves the play head only.
    mc.getEditView().skipSeconds (-2.0);
    EXPECT_EQ (mc.getPlayPosition(), 0);
    EXPECT_EQ (session.getCursor(), 1000);

    mc.stopTransport();
    EXPECT_EQ (session.getCursor(), 1000) << "Stop puts the cursor back where playback started";

    // Stopped, a skip moves the cursor and collapses the selection; the ends clamp.
    session.setSelection (10, 20);
    mc.getEditView().skipSeconds (-2.0);
    EXPECT_EQ (session.getCursor(), 0);
    EXPECT_EQ (session.getSelectionStart(), 0);
    EXPECT_EQ (session.getSelectionEnd(), 0);

    // A range plays out and the clock stops it.
    session.setSelection (0, 600);
    mc.getEditView().play();
    pullAudio (mc, 3);
    mc.timerCallback();
    EXPECT_FALSE (mc.getPlayback().isPlaying());

    // Go to end: the cursor at the end and the view starting there.
    mc.goToEnd();
    // The only clip is one second long, so the session ends at sample 44100.
    EXPECT_EQ (session.getCursor(), 44100);
    EXPECT_EQ (session.getViewStart(), 44100);
    mc.goToStart();
    EXPECT_EQ (session.getCursor(), 0);
    EXPECT_EQ (session.getViewStart(), 0);
}

TEST_F (MainComponentTest, ADroppedSessionFileOpensAsTheSession)
{
    MainComponent mc (true);
    Session saved;
    wavelot::test::keepTracks (saved, 3);
    // Placed on the last of three tracks, so the check after the drop shows that the clip kept its
    // track and was not merely loaded.
    addClip (saved, 2, 0, 1000);
    juce::String error;
    const auto file = folder.getChildFile ("Dropped.wavelot");
    ASSERT_TRUE (SessionFile::save (saved, file, error)) << error;

    const auto audio = makeWav ("other.wav", 0.2);
    // The session file comes first in the list, with an audio file beside it that could be opened
    // by itself.
    mc.filesDropped ({ file.getFullPathName(), audio.getFullPathName() }, 0, 0);

    EXPECT_EQ (mc.getCurrentView(), EditorView::multitrack);
    EXPECT_EQ (mc.getSession().getTracks().size(), 3u);
    EXPECT_EQ (mc.getSession().getTracks()[2].clips.size(), 1u);
    EXPECT_EQ (mc.getFiles().openFileCount(), 0) << "the other paths are not opened";
    EXPECT_EQ (mc.getSession().getFile(), file.getFullPathName());
}

TEST_F (MainComponentTest, ASessionFileGivenToOpenOpensAsTheSession)
{
    // The command line and a second start hand their file to openFile: a
    // session file there opens as Open Session opens it, not as audio.
    Session saved;
    wavelot::test::keepTracks (saved, 2);
    addClip (saved, 1, 0, 1000);
    juce::String error;
    const auto file = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (SessionFile::save (saved, file, error)) << error;

    MainComponent mc (true);
    bool wentOn = false;
    // The second argument is the caller's next step. It has to run for a session file as well, or
    // a chain of files given at the start would stop here.
    mc.getFiles().openFile (file, [&wentOn] { wentOn = true; });
    // The opening may finish after openFile has returned, so messages are run before anything is
    // checked.
    pumpFor (50);

    EXPECT_TRUE (wentOn);
    EXPECT_TRUE (mc.getLastWarning().isEmpty()) << mc.getLastWarning();
    EXPECT_EQ (mc.getCurrentView(), EditorView::multitrack);
    EXPECT_EQ (mc.getSession().getFile(), file.getFullPathName());
    ASSERT_EQ (mc.getSession().getTracks().size(), 2u);
    EXPECT_EQ (mc.getSession().getTracks()[1].clips.size(), 1u);
    EXPECT_EQ (mc.getFiles().openFileCount(), 0) << "nothing opened in the Edit View";

    // One that cannot be read says so as Open Session does, naming the file.
    const auto bad = folder.getChildFile ("Bad.wavelot");
    ASSERT_TRUE (bad.replaceWithText ("not json"));
    wavelot::test::CapturedLog log;
    // Without a next step the call must still work. The failure is looked for in the log, while
    // getLastWarning stays empty.
    mc.getFiles().openFile (bad, nullptr);
    pumpFor (50);
    EXPECT_TRUE (log.lines.contains ("Open session failed: " + bad.getFullPathName() + ": Not a Wavelot session file"))
        << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (mc.getLastWarning().isEmpty()) << mc.getLastWarning();
    EXPECT_EQ (mc.getSession().getFile(), file.getFullPathName()) << "the session on screen stays";
}
