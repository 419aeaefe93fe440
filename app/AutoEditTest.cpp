/*
 * Runs the whole Auto Edit chain on one recording, prints what happens and returns the number of
 * failures. It stops early with 1 when the recording can't be loaded, the helpers or the
 * recogniser's model are missing, or the analysis fails. Otherwise the analysis is turned into one
 * list of cuts, which is applied to the open document, measured, undone, and then scored against a
 * JSON file beside the recording. Environment variables can add a word listing and a picture of
 * the review, which is taken before the edit.
 */
#include "app/AutoEditTest.h"

// The listening run's headers name the Overlap record, which the cut kind
// of the same name would hide if it came first.
#include "autoedit/AnalysisRun.h"
#include "app/AutoEditScore.h"
#include "app/GuideShots.h"
#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "app/AutoEditController.h"
#include "autoedit/AutoEditPanel.h"
#include "autoedit/CutList.h"
#include "autoedit/CutPlanner.h"
#include "autoedit/HelperPrograms.h"
#include "autoedit/SpeechModels.h"
#include "effects/AutoEditCleanUp.h"
#include "fx/Loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace
{
/** printf onto standard output, the strings as UTF-8. */
void say (const char* pattern, ...)
{
    // The arguments go to vfprintf as they come, so each must fit its specifier; a juce::String
    // has to pass through utf8() first.
    va_list args;
    va_start (args, pattern);
    std::vfprintf (stdout, pattern, args);
    va_end (args);
}

const char* utf8 (const juce::String& text)
{
    // The pointer belongs to the string. A temporary lives until the end of the full expression,
    // so this works inside a say() call, but the result must not be kept beyond it when the string
    // is a temporary.
    return text.toRawUTF8();
}

juce::String environment (const char* name)
{
    // An unset variable and an empty one both come back as an empty string, so callers only test
    // for isNotEmpty().
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

bool printProgress (float progress, const juce::String& stage)
{
    say ("  %3d %%  %s\n", (int) (progress * 100.0f), utf8 (stage));
    // Flushed at once so that progress shows during a long run even when the output is piped and
    // buffered.
    std::fflush (stdout);
    return true;
}

/** 20 log10 of the RMS of channel 0 over [from, to) of the open document; -200 for silence. */
float rangeRmsDb (const SelfTestTarget& mc, juce::int64 from, juce::int64 to)
{
    const auto buffer = mc.getDocument().readRange (from, to);
    if (buffer.getNumSamples() == 0)
        return -200.0f;
    const auto rms = buffer.getRMSLevel (0, 0, buffer.getNumSamples());
    // The logarithm of zero is minus infinity; the floor keeps the difference between two readings
    // finite. An RMS of 0.1 gives -20 dB.
    if (rms <= 0.0f)
        return -200.0f;
    return std::max (-200.0f, 20.0f * std::log10 (rms));
}

char speakerMark (bool presenter)
{
    return presenter ? 'P' : 'c';
}

void printAnalysis (const autoedit::Analysis& analysis)
{
    say ("ran on %s in %.1f s; speakers %s\n", utf8 (analysis.device), analysis.elapsedSeconds,
         utf8 (analysis.speakersKnown ? analysis.speakersMethod : juce::String ("unknown")));

    juce::String transcript;
    for (const auto& word : analysis.words)
        transcript << (word.presenter ? "P:" : "") << word.text << " ";
    say ("transcript: %s\n", utf8 (transcript));

    for (const auto& word : analysis.words)
        if (word.added)
            say ("second listen added \"%s\" %.2f-%.2f\n", utf8 (word.text), word.start, word.end);

    say ("quiet below %.1f dB, speech %.1f dB, room %.1f dB; %d turns:", (double) analysis.quietDb, (double) analysis.speechDb,
         (double) analysis.roomDb, (int) analysis.turns.size());
    for (const auto& turn : analysis.turns)
        say (" %c %.2f-%.2f", speakerMark (turn.presenter), turn.start, turn.end);
    say ("\n");

    // Any non-empty value switches on the word by word listing; what it holds doesn't matter.
    if (environment ("WAVELOT_AE_WORDS").isNotEmpty())
    {
        for (const auto& word : analysis.secondListen)
            say ("  heard %6.2f-%6.2f  %s\n", word.start, word.end, utf8 (word.text));
        for (const auto& word : analysis.words)
            say ("  %6.2f-%6.2f  %c  hf %6.1f  conf %5.2f  %s%s\n", word.start, word.end, speakerMark (word.presenter),
                 (double) word.tiltDb, (double) word.confidence, utf8 (word.text), word.untimed ? "  (untimed)" : "");
    }

    say ("mode: %s\n", analysis.singleVoice == 1 ? "Voice-over" : "Phone-in");
}

/** The review over the main window as one picture; false when the file could not be written. */
bool writeReviewShot (const SelfTestTarget& mc, const std::shared_ptr<const autoedit::Analysis>& analysis, const juce::File& file)
{
    // The controller gets the analysis before the markers, which are placed relative to the
    // analysed range, and gives it up at the end, after the markers are cleared.
    mc.getAutoEdit().setAnalysis (analysis);
    bool written = false;
    {
        AutoEditPanel panel (analysis, 1);
        panel.setSize (560, 560);
        mc.getAutoEdit().showMarkers (panel.getCuts());
        mc.getWindow().setSize (1400, 880);

        auto shot = mc.getWindow().createComponentSnapshot (mc.getWindow().getLocalBounds(), true, 2.0f);
        const auto review = panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f);
        {
            // Both snapshots are taken at twice the size, so this scale lets the layout below use
            // window units. The inner block ends the drawing before the picture is written.
            juce::Graphics g (shot);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            const int w = panel.getWidth(), h = panel.getHeight();
            // The panel is 560 wide, so the frame starts at x = 1400 - 560 - 36 = 804. The 30
            // extra units of height hold the title bar.
            const juce::Rectangle<int> frame (1400 - w - 36, 96, w, h + 30);
            juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 28, { 0, 10 }).drawForRectangle (g, frame);
            drawShotTitle (g, frame.withHeight (30), "Auto Edit");
            g.drawImage (review, frame.withTrimmedTop (30).toFloat(), juce::RectanglePlacement::stretchToFit);
        }

        written = writePng (file.getParentDirectory(), shot, file.getFileName());
        mc.getAutoEdit().showMarkers ({});
    }
    mc.getAutoEdit().setAnalysis (nullptr);
    return written;
}

/** Applies the planned edit to the document, checks it and undoes it; the failures among the checks. */
int checkApply (const SelfTestTarget& mc, const autoedit::Analysis& analysis, const std::vector<autoedit::Cut>& cuts)
{
    auto& document = mc.getDocument();
    auto levels = autoedit::levelEdits (analysis, cuts);
    const auto ranges = autoedit::removalRanges (analysis, cuts);
    // Moves the edits that turn the level down ahead of the bleeps, each group keeping its order,
    // so the front element alone tells whether there is a turn-down to measure.
    std::stable_partition (levels.begin(), levels.end(), [] (const autoedit::LevelEdit& e) { return ! e.bleep; });

    int bleeps = 0;
    for (const auto& edit : levels)
        if (edit.bleep)
            ++bleeps;
    juce::int64 removed = 0;
    for (const auto& range : ranges)
        removed += range.second - range.first;

    const bool hasTurnDown = ! levels.empty() && ! levels.front().bleep;
    const auto first = hasTurnDown ? levels.front() : autoedit::LevelEdit();
    // Only the middle half is measured, which keeps the edit's edges out of the reading: for
    // samples 1000-5000 the quarter is 1000 and the range read is 2000-4000.
    const auto quarter = (first.end - first.start) / 4;
    const float before = hasTurnDown ? rangeRmsDb (mc, first.start + quarter, first.end - quarter) : 0.0f;

    const auto length = document.getLength();
    const auto undoSteps = document.getUndoNames().size();
    juce::String error;
    const auto applyStarted = juce::Time::getMillisecondCounterHiRes();
    // From here on the document holds the edit. The positions in first refer to the recording
    // before it, and so need shifting for the second reading.
    if (! document.applyAutoEdit (levels, ranges, error))
    {
        say ("apply failed: %s\n", utf8 (error));
        return 1;
    }
    const auto applySeconds = (juce::Time::getMillisecondCounterHiRes() - applyStarted) / 1000.0;

    // An edit that applies nothing leaves the recording as it was and adds
    // no undo step: nothing applied is a pass, with nothing to undo.
    const bool nothingApplied = levels.empty() && ranges.empty();
    // Level changes keep the length, so only the removed samples may be missing, and both kinds of
    // edit together must make a single undo step.
    const bool lengthRight = document.getLength() == length - removed
                          && document.getUndoNames().size() == undoSteps + (nothingApplied ? 0 : 1);

    // The clean-up as Apply runs it, streamed from the stores into a store of
    // its own (the document keeps the edit alone), then measured the same way.
    const auto cleanUpStarted = juce::Time::getMillisecondCounterHiRes();
    const bool phoneIn = analysis.singleVoice == 0;
    const int channels = document.getNumChannels();
    const int mask = channels == 1 ? 1 : 3;
    auto outcome = BlockRunner::Outcome::nothing;
    // Reads the document's layout while the edit is still in place, so it has to come before the
    // undo. The speaker turns are moved to the shortened timeline to match.
    const auto cleaned = BlockRunner::runStages ({ document.getLayout(), 0, document.getLength(), mask, document.getSampleRate() },
                                                 AutoEditCleanUp::stages (autoedit::turnsAfterCuts (analysis, cuts), phoneIn, -23.0),
                                                 {}, outcome);
    fx::Loudness measured;
    if (cleaned != nullptr)
        BlockRunner::measureLoudness ({ makeLayout ({ { cleaned, 0, cleaned->length } }, channels), 0, cleaned->length, mask,
                                        document.getSampleRate() },
                                      measured, {});
    // Without a cleaned result the loudness is minus infinity, which fails the check below instead
    // of passing on an unmeasured value.
    const auto loudness = cleaned != nullptr ? measured.integratedLufs : -std::numeric_limits<double>::infinity();
    const auto cleanUpSeconds = (juce::Time::getMillisecondCounterHiRes() - cleanUpStarted) / 1000.0;

    float after = 0.0f;
    if (hasTurnDown)
    {
        juce::int64 removedBefore = 0;
        // Removals that end at or before the turned-down stretch pull it earlier. With 300 samples
        // gone before it, the middle half at 2000-4000 is now found at 1700-3700.
        for (const auto& range : ranges)
            if (range.second <= first.start)
                removedBefore += range.second - range.first;
        after = rangeRmsDb (mc, first.start + quarter - removedBefore, first.end - removedBefore - quarter);
    }
    // Undoing after an edit that added no step would take back some earlier step instead.
    if (! nothingApplied)
        document.undo();
    const bool undoRight = document.getLength() == length && document.getUndoNames().size() == undoSteps;
    // The turn-down is expected to be 15 dB: a drop between 13.5 and 16.5 dB passes, and with no
    // turn-down there is nothing to check.
    const bool breathRight = ! hasTurnDown || std::abs (before - after - 15.0f) < 1.5f;
    // Passes between -23.5 and -22.5 LUFS, around the -23 asked of the clean-up stages.
    const bool loudRight = std::abs (loudness + 23.0) < 0.5;

    const auto firstBy = hasTurnDown ? " (first by " + juce::String (before - after, 1) + " dB)" : juce::String();
    say ("apply: %d cuts (%.2f s), %d made quieter%s, %d bleeped; %s, %s%s; clean-up to %.1f LUFS%s\n", (int) ranges.size(),
         (double) removed / document.getSampleRate(), (int) levels.size() - bleeps, utf8 (firstBy), bleeps,
         lengthRight ? "length right" : "LENGTH WRONG",
         ! undoRight ? "UNDO WRONG" : nothingApplied ? "nothing to undo" : "undo restores it",
         breathRight ? "" : ", BREATH NOT QUIETER", loudness, loudRight ? "" : " (WRONG)");

    say ("apply took %.1f s, clean-up and its measurement %.1f s\n", applySeconds, cleanUpSeconds);

    // Each check counts once, so the result runs from 0 to 4; a refused apply has already returned
    // 1.
    return (breathRight ? 0 : 1) + (lengthRight ? 0 : 1) + (loudRight ? 0 : 1) + (undoRight ? 0 : 1);
}
} // namespace

int runAutoEditTest (const SelfTestTarget& mc, const juce::File& recording)
{
    mc.getFiles().openFile (recording, [] {});
    auto& document = mc.getDocument();
    if (! document.isLoaded())
    {
        say ("can't open %s\n", utf8 (recording.getFullPathName()));
        return 1;
    }

    const auto missing = autoedit::missingHelpers();
    if (missing.isNotEmpty())
    {
        say ("helpers missing: %s (in %s)\n", utf8 (missing), utf8 (autoedit::helpersFolder().getFullPathName()));
        return 1;
    }
    if (! autoedit::recogniserModelPresent())
    {
        say ("models missing in %s (the Debian package pocketsphinx-en-us)\n",
             utf8 (autoedit::recogniserModelFolder().getFullPathName()));
        return 1;
    }
    // Like the command after a declined download: the stages whose models
    // are missing are left out, and the analysis says which.
    if (! autoedit::speechModelsPresent())
        say ("models missing in %s: their stages are left out\n", utf8 (autoedit::speechModelsFolder().getFullPathName()));

    auto analysis = std::make_shared<autoedit::Analysis>();
    juce::String error;
    // The range is the whole file, so times and sample positions in the analysis count from the
    // start of the document and can be used on it directly.
    if (! autoedit::runAnalysis (document.getLayout(), document.getNumChannels(), document.getSampleRate(), 0, document.getLength(),
                                 *analysis, error, printProgress))
    {
        say ("analysis failed: %s\n", utf8 (error));
        return 1;
    }
    printAnalysis (*analysis);

    auto options = autoedit::PlanOptions();
    options.breathsCutOut = 0;
    options.swearingBleeped = true;
    options.personalBleeped = false;
    // Every kind is switched on so that no planted event is missed merely because its kind is off
    // in the default options.
    for (int kind = 0; kind < autoedit::numCutKinds; ++kind)
        options.kindOn[kind] = true;
    const auto cuts = autoedit::planCuts (*analysis, 1, analysis->singleVoice, options);
    for (const auto& cut : cuts)
    {
        // The order matters: a cut that isn't applicable is reported as shown only, whatever its
        // on flag says.
        const auto state = ! cut.applicable ? juce::String ("shown only")
                           : cut.on         ? juce::String ("applied")
                                            : "not applied: " + (cut.offReason.isNotEmpty() ? cut.offReason : juce::String ("off by default"));
        say ("%-11s %6.2f-%6.2f  %-28s %s  [%s]\n", utf8 (autoedit::cutKindName (cut.kind, false)), cut.start, cut.end,
             utf8 (cut.label), utf8 (cut.detail), utf8 (state));
    }

    int failures = 0;
    const auto shotPath = environment ("WAVELOT_AE_SHOT");
    // A relative path is taken from the working directory, an absolute one is used as it is. A
    // picture that can't be written counts as one failure.
    if (shotPath.isNotEmpty() && ! writeReviewShot (mc, analysis, juce::File::getCurrentWorkingDirectory().getChildFile (shotPath)))
        ++failures;

    // Leaves the cuts untouched, so the scoring below judges the same list. That scoring ignores
    // whether a cut is on: a planted event counts as found even when its cut is not applied.
    failures += checkApply (mc, *analysis, cuts);

    const auto scoreFile = recording.withFileExtension ("json");
    // For talk.wav this reads talk.json. A missing or unreadable file parses to an empty value
    // without events, which adds no failures.
    const auto score = autoeditscore::scoreCuts (juce::JSON::parse (scoreFile.loadFileAsString()), cuts, analysis->singleVoice);
    if (! score.hasEvents)
        say ("no %s: nothing to score against\n", utf8 (scoreFile.getFileName()));
    for (const auto& line : score.lines)
        say ("%s\n", utf8 (line));
    failures += score.failures;

    say ("%d failure(s)\n", failures);
    std::fflush (stdout);
    return failures;
}
