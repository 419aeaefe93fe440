// Audio between the Edit View and the Multitrack View, over the services of
// a test run with the exchange and the parts it works with: inserting open
// files and audio files, opening clips, bringing clips up to date after
// edits and saves, and mixing down. Audio dropped beside the Multitrack View
// is the main window's to hand on, so that case builds a main component.
#include "tests/fileio/Fixtures.h"
#include "tests/app/AppFixture.h"
#include "tests/app_commands/AppTestHost.h"
#include "tests/app_commands/FakeServices.h"
#include "app/EffectsController.h"
#include "app/FilesController.h"
#include "app/FileList.h"
#include "app/ExchangeController.h"
#include "app/OpenFiles.h"
#include "app/PluginsController.h"
#include "app/WindowStatusLine.h"
#include "app/WindowTaskRunner.h"
#include "document/AudioImport.h"
#include "editview/TransportPanel.h"
#include "support/AlertBoxes.h"

#include "support/CapturedLog.h"
#include "support/GainDelayFormat.h"
#include "support/GainDelayPlugin.h"

#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "app/BackgroundTask.h"

#include <gtest/gtest.h>

using app_test::MainComponentTest;

namespace
{
/** The exchange as the editor makes it, over the services of a test run:
    the open files (whose live document the services show, and which bring
    the clips taken from a file up to date when it is saved), the plug-ins
    whose factory makes the mix's own inserts, and the exchange itself.
    Showing the Multitrack View brings the clips up to date, as the main
    window does. A windowed run gives the jobs their progress windows and
    the warnings their boxes, through the window's own status line. */
struct ExchangeParts
{
    // The choice holds for the object's life, since services is a reference. Both candidates are
    // declared above it and so exist when it is bound, and the controllers below it all take the
    // chosen one.
    explicit ExchangeParts (bool headless) : services (headless ? fake.services : windowServices)
    {
        registerAudioFileFormats (formats);
        // The open files are built before the effects, the plug-ins and the exchange, so they
        // reach these through links that are set once all of them exist. The third link passes on
        // the file just saved, the fourth lets the flow go on at once, and the last two do
        // nothing.
        files.setLinks ({ [this] { plugins.closeEffect(); },
                          [this] { return effects.isDialogOpen(); },
                          [this] (const juce::File& savedFile) { exchange.syncClipsFromEdits (nullptr, &savedFile); },
                          [] (SaveFlow::Continuation continuation) { continuation(); },
                          [] (const juce::File&) {},
                          [] {} });
        // Only a real change to the Multitrack View syncs; setting it again while it shows does
        // nothing. Tests that want an update this way therefore go to the Edit View first.
        fake.shell.onSetView = [this] (EditorView before, EditorView now)
        {
            if (now == EditorView::multitrack && before != now)
                exchange.syncClipsFromEdits (nullptr);
        };
    }

    // The body runs while the members are still alive: the hook that captures this object is
    // removed, then background jobs are cancelled and waited for, since they may still use the
    // services and controllers.
    ~ExchangeParts()
    {
        fake.shell.onSetView = nullptr;
        BackgroundTask::cancelAllAndWait();
    }

    /** The status line's text and its last warning. */
    juce::String status() const                 { return &services == &fake.services ? fake.status.status : panel.getStatus(); }
    juce::String lastWarning() const            { return services.status.getLastWarning(); }

    EditorView currentView() const              { return fake.views.currentView(); }
    AudioDocument& document()                   { return openFiles.getLiveDocument(); }

    // The order of these members matters. Those that take references are declared below what they
    // refer to, and destruction runs the other way, so the exchange goes before the files,
    // services and documents it uses.
    OpenFiles openFiles;
    FileList fileList;
    app_test::AppTestHost host;     // the Edit View host the effects and the plug-ins work through
    app_test::FakeServices fake { openFiles.getLiveDocument() };
    TransportPanel panel;
    WindowStatusLine windowStatus { panel, fake.alerts, fake.window, false };
    WindowTaskRunner windowTasks { &fake.window, false };
    // Takes the views, playback, edits, shell, commands, window and alerts from fake, so a
    // windowed run is observed through the same objects. Only the status line and the task runner
    // are the window's own.
    EditorServices windowServices { fake.views, fake.playback, windowStatus, windowTasks, fake.edits,
                                    fake.shell, fake.commands, fake.window, fake.alerts, false };
    EditorServices& services;
    juce::AudioFormatManager formats;
    FilesController files { services, openFiles, fileList, fake.waveformView, formats };
    EffectsController effects { services, host };
    PluginsController plugins { services, { host, effects, fake.session, fake.multitrackView } };
    ExchangeController exchange { services, files, fake.session, fake.multitrackView, fake.waveformView, formats,
                                  plugins.sessionPluginFactory() };
};

/** Opens a file through the open files (headless: loaded when this returns). */
void openNow (ExchangeParts& parts, const juce::File& file)
{
    // The callback must run before openFile returns. A windowed run uses this helper too, with a
    // two-second file, and the same must hold there.
    bool finished = false;
    parts.files.openFile (file, [&finished] { finished = true; });
    ASSERT_TRUE (finished) << "a headless open finishes before it returns";
}

class Exchange : public app_test::MainComponentTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        mc = std::make_unique<ExchangeParts> (true);
    }

    // Destroying the parts also waits for their background tasks, here rather than in the
    // fixture's destructor. Tests that build a windowed set have reset mc already, and then this
    // does nothing.
    void TearDown() override { mc.reset(); }

    /** A 16-bit mono WAV of silence with a full-scale click at clickAt. */
    juce::File clickWav (const juce::String& name, juce::int64 length, double rate, juce::int64 clickAt)
    {
        // Length and clickAt are in samples at the given rate, and clickAt must lie below length.
        // For example, 96000 samples at 48000 Hz with the click at 48000 make two seconds with the
        // click after one.
        juce::AudioBuffer<float> buffer (1, (int) length);
        buffer.clear();
        buffer.setSample (0, (int) clickAt, 1.0f);
        return writeWav (name, buffer, rate);
    }

    // The inner call needs its full name, because a plain writeWav inside the class would find
    // this member. A failed write fails the test, but the path is still returned.
    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& buffer, double rate)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (wavelot::test::writeWav (file, buffer, rate)) << name;
        return file;
    }

    void open (const juce::File& file) { openNow (*mc, file); }

    Session& session()              { return mc->fake.session; }
    AudioDocument& document()       { return mc->document(); }
    juce::String status()           { return mc->status(); }

    /** Inserts the live document on the selected track at the cursor, as command 29 does. */
    void insertLive() { mc->exchange.insertEditViewAudio (document(), true, session().getSelectedTrack(), session().getCursor()); }

    // Relies on an insert leaving its new clip selected. After an insert that failed this is still
    // the clip selected before, which the disk-full case makes use of.
    const Session::Clip* lastClip() { return session().findClip (session().getSelectedClip()); }

    // Deletions run in the background, so they are drained first; otherwise files already given up
    // could still be counted and a before-and-after comparison would waver.
    static int rawFiles()
    {
        platform::drainFileDeletions();
        return tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
    }

    /** Sample i of a store's first channel. */
    static float sampleAt (const SampleStorePtr& store, juce::int64 i)
    {
        // A store is read through a layout, so one segment covering the whole store is built for
        // each call. That is enough for a few thousand samples, as loudestIn uses it, but slow for
        // long stretches.
        const auto layout = makeLayout ({ { store, 0, store->length } }, 1);
        float v = 0.0f;
        layout->read (0, i, 1, &v);
        return v;
    }

    // Searches from up to but not including to, by absolute value. The first of equal peaks wins,
    // and best starts below zero so that silence, like an empty range, gives from.
    static juce::int64 loudestIn (const SampleStorePtr& store, juce::int64 from, juce::int64 to)
    {
        juce::int64 at = from;
        float best = -1.0f;
        for (auto i = from; i < to; ++i)
            if (const auto v = std::abs (sampleAt (store, i)); v > best)
                best = v, at = i;
        return at;
    }

    std::unique_ptr<ExchangeParts> mc;
};
} // namespace

TEST_F (Exchange, InsertingEditViewFiles)
{
    const auto call = makeWav ("call.wav", 10.0);

    {
        SCOPED_TRACE ("a saved, unedited file inserted whole shares its store and keeps its file");
        open (call);
        // An unedited file is one segment over one store, so finding the same pointer in the clip
        // shows that no audio was copied.
        const auto store = document().getLayout()->segments.front().store;
        insertLive();
        ASSERT_NE (lastClip(), nullptr);
        EXPECT_EQ (lastClip()->source->store, store);
        EXPECT_EQ (lastClip()->source->file, call.getFullPathName());
        EXPECT_EQ (lastClip()->source->docId, document().getId());
        EXPECT_EQ (status(), "Inserted 0:10.000 of call");
        EXPECT_EQ (mc->currentView(), EditorView::multitrack);
    }
    {
        SCOPED_TRACE ("a selection is copied and named for it, and not linked");
        // 88200 - 44100 = 44100 samples, one second at 44.1 kHz: the clip length and the 0:01.000
        // checked below.
        document().setSelection (44100, 88200);
        insertLive();
        EXPECT_NE (lastClip()->source->store, document().getLayout()->segments.front().store);
        EXPECT_EQ (lastClip()->source->name, "call (selection)");
        EXPECT_TRUE (lastClip()->source->file.isEmpty());
        EXPECT_TRUE (lastClip()->source->docId.isEmpty());
        EXPECT_EQ (lastClip()->length, 44100);
        EXPECT_EQ (status(), "Inserted 0:01.000 of call (selection)");
    }
    {
        SCOPED_TRACE ("disk full: the message, no clip and no link");
        mc->fake.shell.setView (EditorView::edit);
        // Once edited, the document no longer matches the store it was loaded with, so inserting
        // it must write new audio. Without this edit the store would be shared and the write limit
        // never met.
        mc->services.edits.applyEdit (document(), [this] { document().deleteRange (0, 100); });
        // An empty selection makes the insert take the whole document again, not the range left
        // from the block above.
        document().setSelection (0, 0);
        const auto clips = session().getTracks()[(size_t) session().getSelectedTrack()].clips.size();
        const auto selected = session().getSelectedClip();
        // Set after the edit so that it meets only the insert, and lifted at the end of the block.
        const ScopedStoreWriteLimit full (1000);
        insertLive();
        EXPECT_EQ (status(), "Could not write to the temp folder (disk full?)");
        EXPECT_EQ (session().getTracks()[(size_t) session().getSelectedTrack()].clips.size(), clips);
        EXPECT_EQ (session().getSelectedClip(), selected);
        // The selected clip is still the selection's copy from the block above, which has no link.
        // An insert that linked the selected clip without checking for failure would show here.
        EXPECT_TRUE (lastClip()->source->docId.isEmpty()) << "the selected clip is not linked";
    }
}

TEST_F (Exchange, OtherRatesAreConvertedIntoASessionWithClips)
{
    const auto click = clickWav ("click48.wav", 96000, 48000.0, 48000);

    {
        SCOPED_TRACE ("into an empty session: the session takes 48 kHz");
        open (click);
        insertLive();
        // The first clip sets the rate of an empty session, so the audio goes in unconverted at
        // its 96000 samples.
        EXPECT_EQ (session().getSampleRate(), 48000.0);
        EXPECT_EQ (lastClip()->length, 96000);
    }

    // Starts again with an empty session, which then takes 44.1 kHz from the tone. With a clip in
    // it the session keeps that rate, and the next insert has to convert.
    session().reset();
    open (makeWav ("tone.wav", 1.0));
    insertLive();
    ASSERT_EQ (session().getSampleRate(), 44100.0);

    {
        SCOPED_TRACE ("into a 44.1 kHz session with clips: converted, the click in place");
        // Row 0 is the 48 kHz click, opened first; the tone is live until this switch. The
        // assertion below makes sure the right file is inserted.
        mc->files.switchToFile (0);
        ASSERT_EQ (document().getSampleRate(), 48000.0);
        session().selectTrack (2);
        insertLive();
        const auto* clip = lastClip();
        ASSERT_NE (clip, nullptr);
        // 96000 x 44100 / 48000 = 88200 samples, and the click moves from 48000 to 44100.
        // Conversion may spread the click over its neighbours, hence the tolerance of one sample;
        // the search covers only 40000 to 48000 around it.
        EXPECT_EQ (clip->length, 88200);
        EXPECT_NEAR ((double) loudestIn (clip->source->store, 40000, 48000), 44100.0, 1.0);
    }
}

TEST_F (Exchange, InsertingAudioFilesOnConsecutiveTracks)
{
    const auto bad = folder.getChildFile ("bad.wav");
    // A WAV in name only, placed between two good files so that the insert has to carry on after a
    // failure.
    bad.replaceWithText ("not audio at all");
    const juce::StringArray paths { makeWav ("a.wav", 1.0).getFullPathName(), bad.getFullPathName(),
                                    makeWav ("b.wav", 2.0).getFullPathName() };

    wavelot::test::CapturedLog log;
    // Starts on track 1 at sample 22050. The bad file uses up no track, so b goes on track 2 and
    // not on 3.
    mc->exchange.insertAudioFiles (paths, 1, 22050);

    ASSERT_EQ (session().getTracks()[1].clips.size(), 1u);
    ASSERT_EQ (session().getTracks()[2].clips.size(), 1u);
    EXPECT_EQ (session().getTracks()[1].clips[0].source->name, "a");
    EXPECT_EQ (session().getTracks()[2].clips[0].source->name, "b");
    EXPECT_EQ (session().getTracks()[2].clips[0].start, 22050);
    EXPECT_EQ (status(), "Inserted 2 files");
    EXPECT_TRUE (mc->lastWarning().startsWith ("Insert: bad.wav: "));
    EXPECT_FALSE (mc->lastWarning().containsChar ('\n')) << "one line per failed file";
    // The reason is cut out of the warning, so the test ties the log to the warning without fixing
    // the reader's words. The index comparison requires the line to be the last one logged.
    EXPECT_EQ (log.lines.indexOf ("Insert failed: " + bad.getFullPathName() + ": "
                                  + mc->lastWarning().fromFirstOccurrenceOf ("bad.wav: ", false, false)),
               log.lines.size() - 1);
    EXPECT_EQ (mc->currentView(), EditorView::multitrack);
}

TEST_F (Exchange, AFileReadOnlyInPartIsInsertedWithWhatOpenSaysOfIt)
{
    // Chained streams under opusenc's own name: the first is inserted, and
    // the sentence Open gives comes with it.
    const auto first = makeWav ("first.wav", 1.0, 48000.0, 1), second = makeWav ("second.wav", 1.0, 44100.0, 2);
    const auto chained = folder.getChildFile ("chained.opus");
    // Makes a mono Opus stream at 48 kHz and a stereo Vorbis stream at 44.1 kHz, then joins their
    // bytes into one file. The test needs opusenc and oggenc on the machine; the && chain turns a
    // failure of any step into a failed assertion.
    ASSERT_TRUE (wavelot::test::runTool ("opusenc --quiet " + wavelot::test::quoted (first) + " " + wavelot::test::quoted (chained) + ".a && "
                                         "oggenc -Q -o " + wavelot::test::quoted (chained) + ".b " + wavelot::test::quoted (second) + " && cat "
                                         + wavelot::test::quoted (chained) + ".a " + wavelot::test::quoted (chained) + ".b > "
                                         + wavelot::test::quoted (chained)));

    wavelot::test::CapturedLog log;
    mc->exchange.insertAudioFiles ({ chained.getFullPathName() }, 0, 0);

    ASSERT_EQ (session().getTracks()[0].clips.size(), 1u) << mc->lastWarning();
    // One second at 48 kHz, the first stream alone; the empty session takes that rate, so nothing
    // is converted.
    EXPECT_EQ (session().getTracks()[0].clips[0].length, 48000);
    EXPECT_EQ (status(), "Inserted 1 file");
    EXPECT_EQ (mc->lastWarning(), "Insert: chained.opus: The file holds more than one stream; only the first was read.");
    // Logged as a warning, not as a failed insert, because the clip did go in.
    EXPECT_TRUE (log.lines.contains ("Insert warning: " + chained.getFullPathName()
                                     + ": The file holds more than one stream; only the first was read."));
}

TEST_F (Exchange, OpeningClipsInTheEditView)
{
    const auto call = clickWav ("call48.wav", 96000, 48000.0, 100);
    juce::AudioBuffer<float> take (2, 30000);
    take.clear();
    // This 44.1 kHz clip comes first so that the session already has a rate. The 48 kHz file is
    // then converted on insertion, and opening its clip must convert positions back.
    ASSERT_GE (session().addClip (storeFromBuffer (take), 44100.0, "Take", {}, 0, 0), 0);
    session().selectTrack (1);
    open (call);
    const auto id = [this] { insertLive(); return session().getSelectedClip(); }();
    // The arguments after the id are start, offset and length: the clip now plays samples 4410 to
    // 26460 of its source.
    session().trimClip (id, 0, 4410, 22050); // a partial clip at the session's 44.1 kHz

    struct Case { const char* name; std::function<void()> before; };
    // The cases run in this order on one session and build on each other. The first finds the open
    // document by its id, the second has only the path to go by, and the third closes the live
    // file, so that it has to be loaded again.
    const Case cases[] = {
        { "by document id", [] {} },
        { "by path, with the link gone", [this, id] { session().findClip (id)->source->docId.clear(); } },
        { "after the file was closed", [this] { mc->files.closeCurrentFile(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.before();
        // Makes an empty document live first, so the checks pass only if opening the clip really
        // brings its file back.
        mc->files.newFile();
        mc->exchange.openClipInEditView (id);
        EXPECT_EQ (mc->currentView(), EditorView::edit);
        EXPECT_EQ (document().getFile(), call);
        // Positions go from the session's rate to the file's: 4410 x 48000 / 44100 = 4800, and the
        // end 26460 x 48000 / 44100 = 28800.
        EXPECT_EQ (document().getSelectionStart(), 4800);
        EXPECT_EQ (document().getSelectionEnd(), 28800);
        EXPECT_EQ (document().getCursor(), 4800);
    }
}

TEST_F (Exchange, OpeningAClipWithoutAFileFromItsStore)
{
    juce::AudioBuffer<float> take (2, 30000);
    take.clear();
    // The empty braces leave the clip without a file, so its store is the only place its audio can
    // come from.
    const int id = session().addClip (storeFromBuffer (take), 44100.0, "Take", {}, 0, 0);
    open (makeWav ("other.wav", 1.0));

    mc->exchange.openClipInEditView (id);
    EXPECT_EQ (mc->currentView(), EditorView::edit);
    EXPECT_EQ (document().getUntitledName(), "Take");
    EXPECT_EQ (document().getFile(), juce::File());
    // The audio exists in no file of its own yet, so the new document counts as unsaved.
    EXPECT_TRUE (document().isModified());
    EXPECT_EQ (document().getLength(), 30000);
    EXPECT_FALSE (document().hasSelection()) << "a whole clip selects nothing";
    // The clip is linked to the document made from it, and so can follow edits made there.
    EXPECT_EQ (session().findClip (id)->source->docId, document().getId());
    EXPECT_EQ (mc->files.openFileCount(), 2);
}

TEST_F (Exchange, SyncingClipsAfterEdits)
{
    const auto call = makeWav ("call.wav", 10.0);
    open (call);
    insertLive();
    const int whole = session().getSelectedClip();
    session().selectTrack (1);
    insertLive();
    const int trimmed = session().getSelectedClip();
    // Plays samples 44100 to 132300 of the source, a range that still fits after the cut below.
    session().trimClip (trimmed, 0, 44100, 88200);

    mc->fake.shell.setView (EditorView::edit);
    // Cuts five of the ten seconds: 441000 - 220500 = 220500 samples stay. The whole clip shrinks
    // to that length, while the trimmed one, ending at 132300, keeps its offset and length.
    mc->services.edits.applyEdit (document(), [this] { document().deleteRange (0, 220500); });
    mc->fake.shell.setView (EditorView::multitrack);
    EXPECT_EQ (status(), "Multitrack clips updated from call.wav");
    EXPECT_EQ (session().findClip (whole)->length, 220500);
    EXPECT_EQ (session().findClip (trimmed)->offset, 44100);
    EXPECT_EQ (session().findClip (trimmed)->length, 88200);
    // Kept across the blocks below: updates change the store inside this source object, so a new
    // store shows through the same pointer.
    const auto source = session().findClip (whole)->source;
    EXPECT_TRUE (source->edited);
    const auto store = source->store;

    {
        SCOPED_TRACE ("a second switch renders nothing");
        mc->fake.shell.setView (EditorView::edit);
        // A marker text: if it is still there after the switch, no update was reported. Later
        // tests and blocks use it the same way.
        mc->services.status.setStatus ("-");
        mc->fake.shell.setView (EditorView::multitrack);
        EXPECT_EQ (status(), "-");
        EXPECT_EQ (source->store, store);
    }
    {
        SCOPED_TRACE ("saving the file re-points the source and clears edited");
        mc->fake.shell.setView (EditorView::edit);
        bool saved = false;
        // The save syncs through the link set in the constructor of ExchangeParts, so the clips
        // are brought up to date while the Edit View still shows.
        mc->files.save ([&saved] (bool ok) { saved = ok; });
        ASSERT_TRUE (saved);
        EXPECT_EQ (source->file, call.getFullPathName());
        EXPECT_FALSE (source->edited);
        // layoutSeen is a weak pointer to the layout the source last matched. Being the document's
        // present layout, it leaves the next sync nothing to render.
        EXPECT_EQ (source->layoutSeen.lock(), document().getLayout());
    }

    const auto savedStore = source->store;
    {
        SCOPED_TRACE ("a failed update changes nothing and still continues, once");
        // The document is now 219500 samples long, so a clip still at 220500 below shows that the
        // failed update did not change it.
        mc->services.edits.applyEdit (document(), [this] { document().deleteRange (0, 1000); });
        const ScopedStoreWriteLimit full (1000);
        int continued = 0;
        wavelot::test::CapturedLog log;
        // Called directly rather than by switching views, because the view's hook passes no
        // continuation to count.
        mc->exchange.syncClipsFromEdits ([&continued] { ++continued; });
        EXPECT_EQ (continued, 1);
        EXPECT_EQ (status(), "The multitrack clips weren't updated");
        EXPECT_TRUE (log.lines.contains ("Updating multitrack clips from the Edit View failed or was cancelled"));
        EXPECT_EQ (source->store, savedStore);
        EXPECT_EQ (session().findClip (whole)->length, 220500);
    }
    {
        SCOPED_TRACE ("nothing to do: the continuation runs at once");
        // Comes after the write limit has ended, so the quiet result is due to the empty document
        // and not to a failed write.
        mc->services.edits.applyEdit (document(), [this] { document().deleteRange (0, document().getLength()); });
        int continued = 0;
        mc->services.status.setStatus ("-");
        mc->exchange.syncClipsFromEdits ([&continued] { ++continued; });
        EXPECT_EQ (continued, 1);
        EXPECT_EQ (status(), "-") << "a document edited down to nothing is skipped";
    }
}

TEST_F (Exchange, MixingDown)
{
    open (makeWav ("call.wav", 10.0));
    insertLive();
    // The view shows 30 seconds against 10 of audio. A mix of 441000 samples below therefore shows
    // that the last clip sets the end, not the visible range.
    session().setVisibleRange (session().getViewStart(), 44100 * 30);
    const auto undoSteps = session().getNumUndoSteps();

    {
        SCOPED_TRACE ("without a selection, Mix Down Selection does nothing");
        mc->services.status.setStatus ("-");
        mc->exchange.mixDownCommand (true);
        EXPECT_EQ (status(), "-");
        EXPECT_EQ (mc->files.openFileCount(), 1);
    }
    {
        SCOPED_TRACE ("the whole session ends with its last clip");
        mc->exchange.mixDownCommand (false);
        EXPECT_EQ (mc->currentView(), EditorView::edit);
        EXPECT_EQ (document().getLength(), 441000);
        EXPECT_EQ (document().getNumChannels(), 2);
        EXPECT_EQ (document().getSampleRate(), 44100.0);
        EXPECT_TRUE (document().isModified());
        EXPECT_EQ (document().getUntitledName(), "Session mix");
        EXPECT_EQ (document().getFile(), juce::File());
        EXPECT_EQ (status(), "Mixed down: Session mix  (0:10.000) - File > Save As to keep it");
        EXPECT_EQ (mc->files.openFileCount(), 2);
    }
    {
        SCOPED_TRACE ("the selection mixes its range");
        // 132300 - 44100 = 88200 samples, the two seconds in the status. The first mix left the
        // Edit View showing, so this also mixes from there.
        session().setSelection (44100, 132300);
        mc->exchange.mixDownCommand (true);
        EXPECT_EQ (document().getLength(), 88200);
        EXPECT_EQ (status(), "Mixed down: Session mix  (0:02.000) - File > Save As to keep it");
    }

    EXPECT_EQ (session().getNumUndoSteps(), undoSteps) << "a mix down is no session edit";
}

TEST_F (Exchange, AMixRendersThroughPlugInInstancesOfItsOwn)
{
    // The mix makes its own instances of the track's inserts through the
    // plug-in host, with the track's settings (here -6 dB) and its bypass:
    // the track's instances are never run by the mix. A plug-in the host
    // cannot make stops the mix with the plug-in's failure.
    open (makeWav ("call.wav", 1.0));
    insertLive();
    // The format manager takes ownership of the format; the raw pointer is kept only to read how
    // many instances were made.
    auto* format = new wavelot::test::GainDelayFormat();
    mc->plugins.getHost().getFormatManager().addFormat (format);
    // Adds a plug-in to track 0 with its description, from which the host can make another
    // instance. The TrackFx owns the plug-in and the session holds the TrackFx, so the returned
    // pointer is only for looking.
    const auto addInsert = [this] (float gainDb, bool bypassed) {
        auto fx = std::make_shared<TrackFx>();
        fx->description = wavelot::test::GainDelayPlugin::makeDescription (true);
        auto* plugin = new wavelot::test::GainDelayPlugin (true, gainDb, 0);
        fx->instance.reset (plugin);
        fx->bypass = bypassed;
        session().addInsert (0, fx);
        return plugin;
    };
    // A finished mix becomes the live document, so document() here is the mix and no longer
    // call.wav. One sample of its first channel is enough to measure the gain.
    const auto mixedSample = [this] {
        mc->exchange.mixDownCommand (false);
        float value = 0.0f;
        document().read (0, 22055, 1, &value);
        return value;
    };
    // Taken before there are inserts, as the reference. It must not be zero, or the comparison of
    // gains below would hold whatever the mix did.
    const float bare = mixedSample();
    ASSERT_NE (bare, 0.0f);

    // -6 dB is a factor of about 0.5. The second insert would bring the sample down by another
    // factor of 10 if its bypass were lost, far outside the tolerance.
    auto* halving = addInsert (-6.0f, false);
    auto* bypassed = addInsert (-20.0f, true);
    EXPECT_NEAR (mixedSample(), bare * juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);
    // One instance for each insert, the bypassed one included; the reference mix had no inserts
    // and made none.
    EXPECT_EQ (format->made, 2);
    EXPECT_EQ (halving->processCalls.load(), 0) << "the mix ran the track's own instance";
    EXPECT_EQ (bypassed->processCalls.load(), 0);
    EXPECT_FALSE (halving->isNonRealtime());

    auto gone = std::make_shared<TrackFx>();
    gone->description = wavelot::test::GainDelayPlugin::makeDescription (true);
    // An identifier the test format does not accept, so the host cannot make an instance, although
    // the track itself has one that works.
    gone->description.fileOrIdentifier = "test:gone";
    gone->description.name = "Gone";
    gone->instance = std::make_unique<wavelot::test::GainDelayPlugin> (true, 0.0f, 0);
    session().addInsert (0, gone);
    wavelot::test::CapturedLog log;
    // The earlier mixes each opened a document, so the count is taken here instead of being
    // written as a fixed number.
    const int openFiles = mc->files.openFileCount();
    mc->exchange.mixDownCommand (false);
    EXPECT_EQ (status(), "Mix down failed");
    EXPECT_EQ (mc->lastWarning(), "Plugin: Gone could not be loaded: not a test plug-in");
    EXPECT_TRUE (log.lines.contains ("Plugin failed to load: Gone (test:gone): not a test plug-in"));
    EXPECT_EQ (mc->files.openFileCount(), openFiles);
}

TEST_F (Exchange, AFailedMixLeavesNothing)
{
    open (makeWav ("call.wav", 2.0));
    insertLive();
    // Counted after the insert, so that only files the mix itself leaves behind can change it.
    const int files = rawFiles();
    const auto live = document().getId();

    wavelot::test::CapturedLog log;
    {
        // Holds for the mix alone; the checks below run with writing allowed again.
        const ScopedStoreWriteLimit full (0);
        mc->exchange.mixDownCommand (false);
    }

    EXPECT_EQ (status(), "Mix down failed");
    EXPECT_TRUE (log.lines.contains ("Mix down failed: could not write to " + tempAudioFolder().getFullPathName()));
    EXPECT_EQ (mc->lastWarning(), "Mix down failed: Couldn't write the mix to the temp folder. Is the disk full?");
    EXPECT_EQ (rawFiles(), files);
    EXPECT_EQ (mc->files.openFileCount(), 1);
    EXPECT_EQ (document().getId(), live);
}

TEST_F (Exchange, AWindowedMixCancelledOrFailingLeavesEverythingAsItWas)
{
    // The fixture's headless parts go first, so that only one set of controllers and fakes is
    // alive during the test.
    mc.reset();
    ExchangeParts windowed (false);
    auto& s = windowed.fake.session;
    openNow (windowed, makeWav ("call.wav", 2.0));
    windowed.exchange.insertEditViewAudio (windowed.document(), true, 0, 0);
    ASSERT_FALSE (s.isEmpty());

    // An hour of the same clip, so that the mix is still running when cancelled.
    const auto store = s.getTracks()[0].clips[0].source->store;
    // Clips of 88200 samples, two seconds each, are laid end to end up to 3600 seconds: 1799 more
    // beside the first. They all share one store, so the hour adds no audio data.
    for (juce::int64 start = 88200; start < 44100 * 3600; start += 88200)
        s.addClip (store, 44100.0, "call", {}, 0, start, false);

    // The mix makes instances of its own of the inserts through the host.
    auto* format = new wavelot::test::GainDelayFormat();
    windowed.plugins.getHost().getFormatManager().addFormat (format);
    auto fx = std::make_shared<TrackFx>();
    fx->description = wavelot::test::GainDelayPlugin::makeDescription (true);
    auto* plugin = new wavelot::test::GainDelayPlugin (true, 0.0f, 0);
    fx->instance.reset (plugin);
    s.addInsert (0, fx);

    // What both mixes must leave as it was, noted once the session is complete so that building it
    // does not count.
    const int files = rawFiles();
    const auto undoSteps = s.getNumUndoSteps();
    const auto length = s.length();
    const auto live = windowed.document().getId();
    const auto status = [&windowed] { return windowed.status(); };

    {
        SCOPED_TRACE ("cancelled");
        // Returns while the job still runs behind its window, so the window can be looked up and
        // cancelled straight after.
        windowed.exchange.mixDownCommand (false);
        auto* window = BackgroundTask::getNewestWindow();
        ASSERT_NE (window, nullptr) << status() << " / " << windowed.lastWarning();
        EXPECT_EQ (window->getName(), "Mixing down");
        BackgroundTask::pressCancelOnAll();
        // The outcome arrives through the message loop, so the test pumps messages until the
        // status changes, for up to a minute.
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return status() == "Mix down cancelled"; }, 60000));
    }
    {
        SCOPED_TRACE ("a write failure");
        wavelot::test::CapturedLog log;
        // The job writes after the command has returned, so the limit has to last through the
        // pumping below, not just the call.
        const ScopedStoreWriteLimit full (0);
        windowed.exchange.mixDownCommand (false);
        ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return status() == "Mix down failed"; }, 60000));
        EXPECT_TRUE (log.lines.contains ("Mix down failed: could not write to " + tempAudioFolder().getFullPathName()));
        EXPECT_EQ (windowed.lastWarning(),
                   "Mix down failed: Couldn't write the mix to the temp folder. Is the disk full?");

        auto* box = wavelot::test::waitForAlertBox();
        ASSERT_NE (box, nullptr) << "the warning is shown";
        // Closes the warning's box as a user would, then pumps briefly so that it is gone before
        // the parts it belongs to are destroyed.
        box->exitModalState (0);
        wavelot::test::pumpFor (100);
    }

    EXPECT_EQ (rawFiles(), files);
    EXPECT_EQ (windowed.files.openFileCount(), 1);
    EXPECT_EQ (windowed.document().getId(), live);
    EXPECT_EQ (s.getNumUndoSteps(), undoSteps);
    EXPECT_EQ (s.length(), length);
    EXPECT_FALSE (plugin->isNonRealtime()) << "the track's inserts stay in real-time mode";
    EXPECT_EQ (plugin->processCalls.load(), 0) << "the mix ran through the track's own instance";
    // Two mixes were started, one cancelled and one failed, with a single insert on the track: 2 x
    // 1 instances.
    EXPECT_EQ (format->made, 2) << "one instance of the mix's own per mix";
}

TEST_F (Exchange, TheViewsCallbacks)
{
    auto& view = mc->fake.multitrackView;
    const auto call = makeWav ("call.wav", 1.0);
    open (call);
    mc->fake.shell.setView (EditorView::multitrack);

    {
        SCOPED_TRACE ("a file-list row dropped on a track");
        // The arguments are the row in the file list, the track and the start sample. The file is
        // unedited and inserted whole, so the clip is linked to its document.
        view.onOpenFileDropped (0, 3, 4410);
        ASSERT_EQ (session().getTracks()[3].clips.size(), 1u);
        EXPECT_EQ (session().getTracks()[3].clips[0].start, 4410);
        EXPECT_EQ (session().getTracks()[3].clips[0].source->docId, document().getId());
        EXPECT_EQ (status(), "Inserted 0:01.000 of call");
    }
    {
        SCOPED_TRACE ("a row that is no open file with audio");
        // Only one file is open, so row 7 matches none; the callback must answer with a message
        // instead of using the row.
        view.onOpenFileDropped (7, 0, 0);
        EXPECT_EQ (status(), "That file has nothing in it to add");
    }
    {
        SCOPED_TRACE ("audio files dropped on the view go where they were dropped");
        view.onFilesDropped ({ makeWav ("a.wav", 0.5).getFullPathName() }, 4, 100);
        ASSERT_EQ (session().getTracks()[4].clips.size(), 1u);
        EXPECT_EQ (session().getTracks()[4].clips[0].start, 100);
    }
    {
        SCOPED_TRACE ("a clip opened from the view");
        // Puts another document in front, so that finding call.wav live afterwards shows that the
        // clip's file was switched to.
        mc->files.newFile();
        view.onOpenClip (session().getTracks()[3].clips[0].id);
        EXPECT_EQ (mc->currentView(), EditorView::edit);
        EXPECT_EQ (document().getFile(), call);
    }
}

// Uses the plain fixture because the path from drop to exchange lies in the main component, which
// ExchangeParts does not build.
TEST_F (MainComponentTest, AudioDroppedBesideTheMultitrackViewGoesOnTheSelectedTrackAtTheCursor)
{
    // The main window takes drops beside the view (on the file list or the
    // panel) and hands them to the exchange.
    MainComponent mc (true);
    auto& session = mc.getSession();
    mc.setView (EditorView::multitrack);
    session.selectTrack (5);
    session.setCursor (2000);
    // The drop position (0, 0) plays no part in where the audio goes: the clip must be on track 5
    // at sample 2000, the selected track and the cursor.
    mc.filesDropped ({ makeWav ("b.wav", 0.5).getFullPathName() }, 0, 0);
    ASSERT_EQ (session.getTracks()[5].clips.size(), 1u);
    EXPECT_EQ (session.getTracks()[5].clips[0].start, 2000);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Inserted 1 file");
}

TEST_F (Exchange, ALargeUpdateCancelledInItsWindowChangesNoClipAndStillContinues)
{
    mc.reset();
    ExchangeParts windowed (false);
    auto& s = windowed.fake.session;

    // Two and a half minutes of stereo: above the size that gets a progress window.
    juce::AudioBuffer<float> audio (2, 44100 * 150);
    audio.clear();
    windowed.document().loadStore (storeFromBuffer (audio), 44100.0, 24, juce::File(), true);
    windowed.exchange.insertEditViewAudio (windowed.document(), false, 0, 0);
    ASSERT_FALSE (s.isEmpty());
    const auto source = s.getTracks()[0].clips[0].source;
    const auto store = source->store;

    windowed.fake.shell.setView (EditorView::edit);
    // A cut of 1000 samples is enough to make the clip out of date, and the update then has nearly
    // the whole document to render.
    windowed.services.edits.applyEdit (windowed.document(), [&windowed] { windowed.document().deleteRange (0, 1000); });

    wavelot::test::CapturedLog log;
    int continued = 0;
    // Called while the Edit View shows and with a continuation of its own, so this is the only
    // sync that runs and its outcome can be counted.
    windowed.exchange.syncClipsFromEdits ([&continued] { ++continued; });
    auto* window = BackgroundTask::getNewestWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Updating the multitrack clips");
    BackgroundTask::pressCancelOnAll();
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return continued > 0; }, 60000));
    // The wait above ends at the first call; pumping on gives a second, unwanted call time to
    // arrive before the count is checked.
    wavelot::test::pumpFor (100);

    EXPECT_EQ (continued, 1);
    EXPECT_EQ (windowed.status(), "The multitrack clips weren't updated");
    EXPECT_TRUE (log.lines.contains ("Updating multitrack clips from the Edit View failed or was cancelled"));
    EXPECT_EQ (source->store, store);
    // Still the length from before the cut, 6615000 and not 6614000, so no clip was changed by the
    // cancelled update.
    EXPECT_EQ (s.getTracks()[0].clips[0].length, 44100 * 150);
}
