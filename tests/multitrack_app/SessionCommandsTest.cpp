// New, Open, Save and Save As Session as chains of questions answered by
// the test: what each answer leads to, what is written, and where a chain
// stops.
#include "tests/multitrack_app/SessionCommandsTestSupport.h"
#include "tests/multitrack/SessionFixtures.h"

#include "multitrack/SessionFile.h"
#include "tests/fileio/Fixtures.h"

#include "support/CapturedLog.h"
#include "support/Scratch.h"

#include <algorithm>

using session_test::FakeHost;
using session_test::FakeUi;
using session_test::Outcome;

namespace
{
/** A mono WAV of a quiet ramp. */
juce::File writeWav (const juce::File& file, int length)
{
    // Subfolders such as docs are made on demand, since the scratch folder starts without them.
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, length);
    // The ramp starts again every 100 samples and peaks at 99 / 400 = 0.2475.
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, (float) (i % 100) / 400.0f);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return the file.
    EXPECT_TRUE (wavelot::test::writeWav (file, buffer, 44100.0)) << file.getFullPathName();
    return file;
}

// Runs SessionCommands against fakes: FakeUi records each question and holds it until the test
// answers, and FakeHost records what the commands ask of the application. No chain moves past a
// question on its own, so the state between question and answer can be checked too.
struct SessionChains : ::testing::Test
{
    SessionChains()
    {
        formats.registerBasicFormats();
        wavelot::test::keepTracks (session, 2);
    }

    /** A clip of a source without a file, as a recording leaves it; the session is then dirty. */
    int addTake (const juce::String& name = "Take")
    {
        // The empty path marks the source as having no file. The name matters when saving, as it
        // becomes the name of the WAV written for the clip.
        return session.addClip (wavelot::test::constantStore (2000, 0.25f), session.getSampleRate(), name, {}, 0, 0);
    }

    juce::File folder = wavelot::test::makeScratchSubfolder ("session-commands");
    Session session;
    FakeHost host;
    FakeUi ui;
    juce::AudioFormatManager formats;
    juce::KnownPluginList known;
    // Declared last because it is built from the members above. The one fake host fills four
    // roles, and the function at the end stands in for creating plug-ins.
    SessionCommands commands { session, host, host, host, host, ui, formats, known,
                               [] (const juce::PluginDescription&, juce::String& error) -> std::unique_ptr<juce::AudioPluginInstance>
                               {
                                   // Every request for a plug-in fails with a message, so no test
                                   // depends on what is installed on the machine.
                                   error = "no plug-ins here";
                                   return nullptr;
                               } };
};
} // namespace

TEST_F (SessionChains, NewSessionAsksOnlyAboutUnsavedClips)
{
    using A = SaveUi::Answer;
    // The question needs both a clip and unsaved changes; either one alone lets the session go at
    // once. In the rows that are not asked, the answer is never used.
    const struct
    {
        const char* name;
        bool clip, dirty, asked;
        A answer;
        bool reset;
    } cases[] = {
        { "a clean session with a clip", true, false, false, A::cancel, true },
        { "a changed session without clips", false, true, false, A::cancel, true },
        { "a changed session with a clip, Cancel", true, true, true, A::cancel, false },
        { "a changed session with a clip, Don't Save", true, true, true, A::dontSave, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        session.reset();
        wavelot::test::keepTracks (session, 2);
        if (c.clip)
            addTake();
        // Comes after addTake, which makes the session dirty by itself; the other way round the
        // clean case would not be clean.
        session.setDirty (c.dirty);
        // Assigns fresh values to the same objects, so the references that commands holds stay
        // valid.
        host = FakeHost();
        ui = FakeUi();

        commands.newSession();
        ASSERT_EQ (ui.waiting(), c.asked);
        if (c.asked)
        {
            EXPECT_EQ (ui.sessionPrompts[0], "Save changes to the multitrack session before closing it?");
            ui.answerSessionPrompt (c.answer);
        }

        // A new session has six tracks and the prepared one two, so the count alone tells whether
        // the reset took place.
        EXPECT_EQ (session.getTracks().size(), c.reset ? 6u : 2u);
        EXPECT_EQ (host.statuses, c.reset ? juce::StringArray ("New session") : juce::StringArray());
        EXPECT_EQ (host.viewShows, c.reset ? 1 : 0);
        EXPECT_EQ (host.pluginWindowCloses, c.reset ? 1 : 0);
        EXPECT_FALSE (ui.waiting());
    }
}

TEST_F (SessionChains, SaveAsWritesTheSessionAndItsAudioFolder)
{
    // The live audio file decides where the chooser starts: its folder, docs, with the default
    // session name.
    host.documentFile = writeWav (folder.getChildFile ("docs/Call.wav"), 100);
    addTake();

    Outcome outcome;
    wavelot::test::CapturedLog log;
    commands.saveSession (outcome.saver()); // never saved: Save As
    ASSERT_TRUE (ui.chooserWaiting());
    EXPECT_EQ (ui.choosers, juce::StringArray ("Save Session As"));
    EXPECT_EQ (ui.lastStart, folder.getChildFile ("docs/Untitled Session.wavelot"));
    EXPECT_EQ (ui.lastPattern, "*.wavelot");

    // The extension is added to the typed name, and the audio folder is named after the session:
    // Show gives Show.wavelot and Show Audio. The take had no file, so its audio is written there
    // under the clip's name.
    ui.choose (folder.getChildFile ("Show")); // typed without an extension
    const auto target = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Show Audio/Take.wav").existsAsFile());

    const auto text = target.loadFileAsString();
    // Two checks are needed. This one proves that there are line ends at all; the next removes
    // each CR LF pair and finds any CR or LF left standing alone.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";

    EXPECT_EQ (outcome.calls, 1);
    EXPECT_TRUE (outcome.saved);
    EXPECT_EQ (session.getFile(), target.getFullPathName());
    EXPECT_FALSE (session.isDirty());
    EXPECT_EQ (host.syncs, 1);
    EXPECT_EQ (host.statuses, juce::StringArray ("Saved session Show.wavelot"));
    EXPECT_EQ (host.titleUpdates, 1);
    EXPECT_TRUE (log.lines.contains ("Saved session " + target.getFullPathName()));

    // The next Save writes the same file without asking; Save As offers it.
    session.setDirty (true);
    // The saver is called a second time here and a third time by the cancelled Save As below,
    // which makes the count of 3.
    commands.saveSession (outcome.saver());
    EXPECT_FALSE (ui.waiting());
    EXPECT_FALSE (session.isDirty());
    commands.saveSessionAs (outcome.saver());
    EXPECT_EQ (ui.lastStart, target);
    // An empty file stands for a cancelled chooser. The caller is still told, with false, so a
    // chain waiting for the answer can end.
    ui.choose ({});
    EXPECT_EQ (outcome.calls, 3);
    EXPECT_FALSE (outcome.saved);

    // Without a live file the offer is in the home folder.
    session.markSaved ({});
    host.documentFile = juce::File();
    // A save without a callback is allowed, even when the chooser is then cancelled.
    commands.saveSessionAs (nullptr);
    EXPECT_EQ (ui.lastStart, juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                 .getChildFile ("Untitled Session.wavelot"));
    ui.choose ({});
}

TEST_F (SessionChains, SaveAsAsksBeforeTheExtensionLeadsToAnExistingFile)
{
    addTake();
    const auto existing = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    // The chooser asks about replacing only the name that was typed. A name changed afterwards to
    // one that exists needs a question of its own, which is why the first two rows are asked and
    // the third is not.
    const struct { const char* typed; bool asked; bool replace; bool written; } cases[] = {
        { "Show.txt", true, false, false },     // another extension changed to an existing name: refused
        { "Show", true, true, true },           // no extension, then agreed to replace
        { "Show.wavelot", false, false, true }, // the name the chooser already asked about
        { "Other.WAVELOT", false, false, true } // the extension in other letters is kept
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Written again for each row, because an earlier row may have replaced it with a real
        // session.
        ASSERT_TRUE (existing.replaceWithText ("keep me"));
        Outcome outcome;
        commands.saveSessionAs (outcome.saver());
        ui.choose (folder.getChildFile (c.typed));

        ASSERT_EQ (! ui.replaceQuestions.isEmpty(), c.asked);
        if (c.asked)
        {
            EXPECT_EQ (ui.replaceQuestions[0], existing.getFullPathName());
            EXPECT_EQ (outcome.calls, 0) << "nothing happens before the answer";
            ui.answerReplace (c.replace);
        }

        EXPECT_EQ (outcome.calls, 1);
        EXPECT_EQ (outcome.saved, c.written);
        // hasFileExtension ignores case, so Other.WAVELOT counts as complete and is looked for
        // under its own name. Show and Show.txt both lead to Show.wavelot.
        const auto written = folder.getChildFile (c.typed).hasFileExtension ("wavelot") ? folder.getChildFile (c.typed) : existing;
        EXPECT_EQ (written.loadFileAsString() != "keep me", c.written);
        // The name with the foreign extension must not appear on disk at all, whatever the answer
        // was.
        EXPECT_FALSE (folder.getChildFile (c.typed).hasFileExtension ("txt") && folder.getChildFile (c.typed).exists());
        ui.replaceQuestions.clear();
    }
}

TEST_F (SessionChains, OpeningShowsWhatWentWrongAndKeepsTheSession)
{
    const auto notSession = folder.getChildFile ("notes.wavelot");
    ASSERT_TRUE (notSession.replaceWithText ("hello"));
    // Makes the session dirty with a clip in it, so the first Open has to ask before its chooser
    // appears.
    addTake();

    // Cancelled chooser: nothing at all. The chooser starts at home without a session file.
    commands.openSession();  // the changed session asks first
    ui.answerSessionPrompt (SaveUi::Answer::dontSave);
    EXPECT_EQ (ui.choosers, juce::StringArray ("Open Session"));
    EXPECT_EQ (ui.lastStart, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    // Having answered Don't Save does not drop the session yet: with the chooser cancelled,
    // neither the view nor the transport is touched.
    ui.choose ({});
    EXPECT_EQ (host.viewShows, 0);
    EXPECT_EQ (host.stops, 0);

    // Not a session file: the alert names the file, the view shows, the session stays.
    session.setDirty (false);
    wavelot::test::CapturedLog log;
    commands.openSession();
    ui.choose (notSession);
    EXPECT_EQ (ui.warnings, juce::StringArray ("Open Session: notes.wavelot: Not a Wavelot session file"));
    EXPECT_EQ (host.viewShows, 1);
    EXPECT_TRUE (host.statuses.isEmpty());
    // The file is judged before the session is replaced, so the two tracks and the take survive a
    // failed open.
    EXPECT_EQ (session.getTracks().size(), 2u);
    EXPECT_EQ (session.getTracks()[0].clips.size(), 1u);
    EXPECT_TRUE (log.lines.contains ("Open session failed: " + notSession.getFullPathName() + ": Not a Wavelot session file"));
}

TEST_F (SessionChains, APartlyMissingSessionWarnsBeforeItIsSavedOver)
{
    // A session over two files, one of which then goes missing.
    const auto kept = writeWav (folder.getChildFile ("a.wav"), 500);
    const auto gone = writeWav (folder.getChildFile ("b.wav"), 500);
    juce::String error;
    ASSERT_TRUE (session.addFile (kept.getFullPathName(), 0, 0, formats, error)) << error;
    ASSERT_TRUE (session.addFile (gone.getFullPathName(), 1, 0, formats, error)) << error;
    const auto file = folder.getChildFile ("Part.wavelot");
    ASSERT_TRUE (SessionFile::save (session, file, error)) << error;
    ASSERT_TRUE (gone.deleteFile());
    // An empty session is not asked about, so the Open below starts with its chooser, and it has
    // no file whose folder could be offered.
    session.reset();

    commands.openSession();
    EXPECT_EQ (ui.lastStart, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    ui.choose (file);
    // A missing audio file is no failure: the session opens, the status says so, and the warning
    // comes in addition.
    EXPECT_EQ (host.statuses, juce::StringArray ("Opened session Part.wavelot"));
    ASSERT_EQ (ui.warnings.size(), 1);
    EXPECT_TRUE (ui.warnings[0].startsWith ("Open Session: Part.wavelot: Missing audio")) << ui.warnings[0];
    EXPECT_TRUE (ui.warnings[0].contains ("b.wav"));
    EXPECT_TRUE (session.hasLeftOutParts());

    // Save: the warning first. Cancel stops; Save As... goes to the chooser.
    Outcome outcome;
    // Saving now would write a file without the clip from b.wav. The flag from hasLeftOutParts
    // puts the warning in front of that.
    session.setDirty (true);
    commands.saveSession (outcome.saver());
    ASSERT_EQ (ui.missingPartsPrompts.size(), 1);
    EXPECT_EQ (ui.missingPartsPrompts[0], SessionCommands::missingPartsMessage ("Part.wavelot"));
    EXPECT_TRUE (ui.missingPartsPrompts[0].contains ("Saving over Part.wavelot would remove them from it for good.\n\nSave it"));
    ui.answerMissingParts (SaveUi::MissingPartsAnswer::cancel);
    // Cancel is reported to the caller as a save that did not happen, in the same way as a
    // cancelled chooser.
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.saved);

    commands.saveSession (outcome.saver());
    // This answer leads into Save As with the session's own file on offer. Cancelling there leaves
    // the flag set, so the next Save warns again.
    ui.answerMissingParts (SaveUi::MissingPartsAnswer::saveAs);
    EXPECT_EQ (ui.lastStart, file);
    ui.choose ({});
    EXPECT_TRUE (session.hasLeftOutParts());

    // Save As over its own file keeps the warning; Save Over It clears it, once.
    commands.writeSessionAs (file, outcome.saver());
    EXPECT_TRUE (outcome.saved);
    EXPECT_TRUE (session.hasLeftOutParts());
    commands.saveSession (outcome.saver());
    ui.answerMissingParts (SaveUi::MissingPartsAnswer::saveOver);
    EXPECT_TRUE (outcome.saved);
    EXPECT_FALSE (session.hasLeftOutParts());
    // The flag was cleared by the save before, so this one runs through without a question.
    commands.saveSession (outcome.saver());
    EXPECT_FALSE (ui.waiting());

    // A Save As to another file clears it too.
    {
        // Save Over It cleared the flag, so the session is put back as a partly loaded one: the
        // same tracks, rate and file, with leftOut set.
        Session::Contents partial;
        partial.tracks = session.getTracks();
        partial.sampleRate = session.getSampleRate();
        partial.file = session.getFile();
        partial.leftOut = true;
        session.replaceModel (partial);
    }
    // Under another name the original file keeps the missing parts, so there is nothing left to
    // warn about.
    commands.writeSessionAs (folder.getChildFile ("Copy.wavelot"), outcome.saver());
    EXPECT_TRUE (outcome.saved);
    EXPECT_FALSE (session.hasLeftOutParts());

    // The chooser of the next Open starts in the session file's folder.
    commands.openSession();
    EXPECT_EQ (ui.lastStart, folder);
    ui.choose ({});
}

TEST_F (SessionChains, AFailedSaveStopsTheChainAndKeepsTheSessionAsItWas)
{
    addTake();
    // An ordinary file used as if it were a folder: nothing can be created below it, so the save
    // is certain to fail.
    const auto blocker = folder.getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto unwritable = blocker.getChildFile ("Show.wavelot");

    // "Save session?" answered Save; the chooser names a place that cannot be written.
    bool wentOn = false;
    commands.askToSaveSession ([&wentOn] { wentOn = true; });
    ui.answerSessionPrompt (SaveUi::Answer::save);
    ui.choose (unwritable);

    // The next step must not run after a failed save, since it would go on to discard the only
    // copy of the take. The session stays dirty and without a file name.
    EXPECT_FALSE (wentOn);
    EXPECT_TRUE (session.isDirty());
    EXPECT_TRUE (session.getFile().isEmpty());
    ASSERT_EQ (ui.warnings.size(), 1);
    EXPECT_TRUE (ui.warnings[0].startsWith ("Save Session failed: ")) << ui.warnings[0];
    EXPECT_EQ (host.titleUpdates, 1);

    // The same prompt answered Save into a writable place goes on.
    commands.askToSaveSession ([&wentOn] { wentOn = true; });
    ui.answerSessionPrompt (SaveUi::Answer::save);
    ui.choose (folder.getChildFile ("Show.wavelot"));
    EXPECT_TRUE (wentOn);
}

TEST_F (SessionChains, APromptEndsARecording)
{
    // The session has no clips, so there is no question to answer. The recording is stopped first
    // all the same, and the next step runs within the call.
    host.recording = true;
    bool wentOn = false;
    commands.askToSaveSession ([&wentOn] { wentOn = true; });
    EXPECT_EQ (host.stops, 1);
    EXPECT_TRUE (wentOn);
}

TEST_F (SessionChains, ASessionFromElsewhereOpensAsOpenSessionOpensIt)
{
    // The chooser and a file from elsewhere (dropped, command line, second
    // start) end in the same warnings, status and log lines.
    const auto bad = folder.getChildFile ("dropped.wavelot");
    // Valid JSON without the content of a session, so it is refused for what it lacks and not for
    // its syntax.
    ASSERT_TRUE (bad.replaceWithText ("{}"));
    addTake();
    juce::String error;
    const auto good = folder.getChildFile ("Good.wavelot");
    ASSERT_TRUE (SessionFile::save (session, good, error)) << error;

    // What one way of opening leaves behind for the user, gathered over both files so that the two
    // ways can be compared as a whole.
    struct Seen
    {
        juce::StringArray warnings, statuses, log;
        int viewShows = 0;
        size_t clips = 0;
    };
    const auto openBoth = [&] (bool throughChooser)
    {
        Seen seen;
        for (const auto& file : { bad, good })
        {
            // The take is gone after this, so neither way stops to ask about unsaved clips and
            // both files start from the same state.
            session.reset();
            ui.warnings.clear();
            host.statuses.clear();
            host.viewShows = 0;
            wavelot::test::CapturedLog log;
            if (throughChooser)
            {
                commands.openSession();
                ui.choose (file);
            }
            else
            {
                commands.openSessionFromElsewhere (file);
            }
            seen.warnings.addArray (ui.warnings);
            seen.statuses.addArray (host.statuses);
            // Keeps only the lines about sessions, so other log output cannot upset the
            // comparison. Each file leaves one such line, which gives the 2 expected below.
            for (const auto& line : log.lines)
                if (line.contains ("session"))
                    seen.log.add (line);
            seen.viewShows += host.viewShows;
            // Overwritten by each file, so what remains is the count after the good one, which is
            // opened last.
            seen.clips = session.getTracks()[0].clips.size();
        }
        return seen;
    };

    const auto chosen = openBoth (true);
    const auto elsewhere = openBoth (false);
    EXPECT_EQ (elsewhere.warnings, juce::StringArray ({ "Open Session: dropped.wavelot: Not a Wavelot session file" }));
    EXPECT_EQ (elsewhere.statuses, juce::StringArray ({ "Opened session Good.wavelot" }));
    // The view is shown once for each file, for the refused one as well.
    EXPECT_EQ (elsewhere.viewShows, 2);
    EXPECT_EQ (elsewhere.clips, 1u);
    EXPECT_EQ (elsewhere.warnings, chosen.warnings);
    EXPECT_EQ (elsewhere.statuses, chosen.statuses);
    EXPECT_EQ (elsewhere.log, chosen.log);
    EXPECT_EQ (elsewhere.log.size(), 2);

    // A session with unsaved clips is asked about first; Cancel opens nothing.
    session.reset();
    addTake();
    commands.openSessionFromElsewhere (good);
    ASSERT_EQ (ui.sessionPrompts.size(), 1);
    ui.answerSessionPrompt (SaveUi::Answer::cancel);
    // The good file would have set a path, so an empty one shows that Cancel came before any
    // loading.
    EXPECT_TRUE (session.getFile().isEmpty());
}

TEST_F (SessionChains, ASessionOpensAsAJobAndComesOutAsALoadGivesIt)
{
    // Two files on two tracks with fades, gain and copies; a third goes missing.
    const auto a = writeWav (folder.getChildFile ("a.wav"), 3000);
    const auto b = writeWav (folder.getChildFile ("b.wav"), 2000);
    const auto gone = writeWav (folder.getChildFile ("gone.wav"), 1000);
    juce::String error;
    ASSERT_TRUE (session.addFile (a.getFullPathName(), 0, 0, formats, error)) << error;
    ASSERT_TRUE (session.addFile (b.getFullPathName(), 1, 500, formats, error)) << error;
    ASSERT_TRUE (session.addFile (gone.getFullPathName(), 1, 4000, formats, error)) << error;
    // A copy of the clip and not a reference, because insertClip below changes the vector that
    // holds it.
    const auto first = session.getTracks()[0].clips[0];
    // The second clip uses the same source, so the file has to describe one source shared by two
    // clips.
    session.insertClip (0, first.source, 5000);
    session.setClipFades (first.id, 100, 200);
    session.setClipGainDb (first.id, -6.0f);
    const auto file = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (SessionFile::save (session, file, error)) << error;
    ASSERT_TRUE (gone.deleteFile());

    // Loaded directly, without the command, as the reference for everything the job has to give.
    // Its message about the missing file is kept to compare with the warning.
    Session loaded;
    juce::String loadMessage;
    ASSERT_TRUE (SessionFile::load (loaded, file, formats, loadMessage, known, {}));

    // Through the command: the job runs on a thread of its own behind the
    // progress window, reports its progress, and the session comes out as
    // the load gave it.
    session.reset();
    session.setDirty (false);
    commands.openSessionFromElsewhere (file);
    EXPECT_EQ (host.tasks, juce::StringArray ("Opening Show.wavelot"));
    EXPECT_EQ (host.progressWindows, std::vector<bool> { true });
    ASSERT_FALSE (host.fractions.empty());
    // Progress may pause but must not run backwards, and the checks around this one keep it
    // between 0 and 1.
    EXPECT_TRUE (std::is_sorted (host.fractions.begin(), host.fractions.end()));
    EXPECT_GE (host.fractions.front(), 0.0f);
    EXPECT_LE (host.fractions.back(), 1.0f);
    EXPECT_EQ (host.statuses, juce::StringArray ("Opened session Show.wavelot"));
    EXPECT_EQ (ui.warnings, juce::StringArray ("Open Session: Show.wavelot: " + loadMessage));
    EXPECT_TRUE (loadMessage.contains ("gone.wav")) << loadMessage;

    EXPECT_EQ (session.getFile(), loaded.getFile());
    EXPECT_EQ (session.getSampleRate(), loaded.getSampleRate());
    EXPECT_EQ (session.getViewEnd(), loaded.getViewEnd());
    EXPECT_EQ (session.hasLeftOutParts(), loaded.hasLeftOutParts());
    // Ids go on from what the session gave before: the same ids in the same order.
    ASSERT_EQ (session.getTracks().size(), loaded.getTracks().size());
    // The two sessions number their clips from different starting points, so only the distance is
    // compared. If the first ids were 7 and 1, the shift would be 6 and every later pair would
    // have to differ by 6 as well.
    const int idShift = session.getTracks()[0].clips[0].id - loaded.getTracks()[0].clips[0].id;
    for (size_t t = 0; t < loaded.getTracks().size(); ++t)
    {
        const auto& got = session.getTracks()[t].clips;
        const auto& want = loaded.getTracks()[t].clips;
        ASSERT_EQ (got.size(), want.size()) << "track " << t;
        for (size_t c = 0; c < want.size(); ++c)
        {
            SCOPED_TRACE ("track " + std::to_string (t) + ", clip " + std::to_string (c));
            EXPECT_EQ (got[c].id, want[c].id + idShift);
            EXPECT_EQ (got[c].start, want[c].start);
            EXPECT_EQ (got[c].offset, want[c].offset);
            EXPECT_EQ (got[c].length, want[c].length);
            EXPECT_EQ (got[c].fadeIn, want[c].fadeIn);
            EXPECT_EQ (got[c].fadeOut, want[c].fadeOut);
            EXPECT_EQ (got[c].gain, want[c].gain);
            // The source is compared by path, name and length, since each session loaded its own.
            EXPECT_EQ (got[c].source->file, want[c].source->file);
            EXPECT_EQ (got[c].source->name, want[c].source->name);
            EXPECT_EQ (got[c].source->store->length, want[c].source->store->length);
        }
    }
    // The original and its copy. Without this, two loads that both lost the clips would still
    // agree with each other.
    EXPECT_EQ (session.getTracks()[0].clips.size(), 2u);

    // Cancel pressed: the session stays as it was, nothing is said but the log line.
    const auto before = session.getTracks()[0].clips.size();
    // Clean, so no question comes before the job and the cancel reaches the loading itself.
    session.setDirty (false);
    ui.warnings.clear();
    host.statuses.clear();
    host.cancel = true;
    {
        wavelot::test::CapturedLog log;
        commands.openSessionFromElsewhere (folder.getChildFile ("Show.wavelot"));
        EXPECT_TRUE (log.lines.contains ("Open session cancelled: " + file.getFullPathName())) << log.lines.joinIntoString ("\n");
    }
    host.cancel = false;
    EXPECT_EQ (session.getTracks()[0].clips.size(), before);
    EXPECT_TRUE (ui.warnings.isEmpty());
    EXPECT_TRUE (host.statuses.isEmpty());

    // A file whose JSON breaks off: the job says so, the session keeps what it had.
    const auto broken = folder.getChildFile ("Broken.wavelot");
    // Cutting off the last 40 characters leaves a text that starts like a session but whose
    // brackets are never closed.
    ASSERT_TRUE (broken.replaceWithText (file.loadFileAsString().dropLastCharacters (40)));
    commands.openSessionFromElsewhere (broken);
    // The list was not cleared on the way: the first open, the cancelled one and this one each
    // started a task.
    EXPECT_EQ (host.tasks.size(), 3);
    EXPECT_EQ (ui.warnings, juce::StringArray ("Open Session: Broken.wavelot: Not a Wavelot session file"));
    // Still the path of the last session that opened in full, with its clips, so neither the
    // cancelled nor the broken file left a trace.
    EXPECT_EQ (session.getFile(), file.getFullPathName());
    EXPECT_EQ (session.getTracks()[0].clips.size(), before);
}
