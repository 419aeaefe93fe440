/*
 * Follows one clip back and forth between the Multitrack View and the Edit View, and measures
 * peaks, gains and lengths after the steps. The steps build on each other: the peaks taken at the
 * start are the reference for the later ones, and edits, trims and gains are put back before a
 * check that needs the original state. The clip is kept by its id and looked up again when needed,
 * as its data changes along the way. A second, shorter chain does the same for a take that has no
 * file.
 */
#include "app/SelfTestsClips.h"

#include "app/ExchangeController.h"
#include "app/MainCommands.h"
#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "app/SelfTestSteps.h"
#include "app/SelfTestProbes.h"
#include "services/CheckLine.h"
#include "ui/CommandIds.h"

#include <cmath>

namespace SelfTestsClips
{
namespace
{
using SelfTestSteps::runCommand;
using SelfTestSteps::closeWithoutSaving;
using SelfTestProbes::clipGainDb;
using SelfTestProbes::clipSourcePeak;
using SelfTestProbes::makeMultitrackMouseEvent;
using SelfTestProbes::sessionMixPeak;

/** Multiplies every channel of the whole document by factor as one undo step. */
void scaleWholeDocument (AudioDocument& d, float factor)
{
    // An opened clip can leave a part selected, and the gain would then reach only that part. An
    // empty selection is what makes processSelection take the whole document.
    d.setSelection (0, 0);
    d.setCursor (0);
    juce::String error;
    d.processSelection ([factor] (juce::AudioBuffer<float>& buffer, double) {
        buffer.applyGain (factor);
        return true;
    }, error);
}

// A clip without a file has an empty path, which is ruled out before a juce::File is made from it.
bool isTestFile (const juce::String& path, const juce::File& testFile)
{
    return path.isNotEmpty() && juce::File (path) == testFile;
}

juce::String gainText (double db)
{
    return juce::String (db, 2) + " dB";
}
} // namespace

void checkClipsInTheMultitrackView (const SelfTestTarget& mc, const juce::File& testFile, int& failures)
{
    auto& d = mc.getDocument();
    auto& session = mc.getSession();
    auto& view = mc.getMultitrackView();
    const auto R = (juce::int64) d.getSampleRate();
    // These ask for the view when they are called, so each check sees the view as the step before
    // it left it.
    const auto editViewShowing = [&mc] { return mc.getCurrentView() == EditorView::edit; };
    const auto multitrackShowing = [&mc] { return mc.getCurrentView() == EditorView::multitrack; };

    // Clips left in the session would add to the mix peaks and break the later check that the
    // first track holds exactly one clip.
    session.reset();

    mc.getExchange().insertEditViewAudio (d, false, session.getSelectedTrack(), session.getCursor());
    // Inserting leaves the new clip selected, which is how its id is found.
    const int id = session.getSelectedClip();
    // The reference for two checks: opening a clip must leave this count as it is, and Mix Down
    // must raise it by exactly one.
    const int n = mc.getFiles().openFileCount();
    const auto name = d.getFile().getFileName();
    printCheck (failures, session.findClip (id) != nullptr && multitrackShowing(),
                "Inserting a file makes a clip, in the Multitrack View", {});

    // The whole session on screen, so that the clip is wide enough for the
    // mouse points below whatever the test file's length.
    view.zoomOutFull();

    // The untouched peaks of the clip's source and of the mix, which later steps are measured
    // against.
    const auto p0 = clipSourcePeak (session, id);
    const auto m0 = sessionMixPeak (session);
    mc.getExchange().openClipInEditView (id);
    printCheck (failures, editViewShowing() && d.getFile().getFileName() == name && mc.getFiles().openFileCount() == n,
                "Opening a clip returns to its file, not a copy", {});

    printCheck (failures, std::abs (clipSourcePeak (session, id) - p0) < 1e-6f, "...and looking at it changes nothing", {});

    // With its file closed, the clip can't just switch to an open one: it has to load the file
    // again, and the file must come back unmodified.
    runCommand (mc, CommandIds::closeFile);
    mc.getExchange().openClipInEditView (id);
    {
        const auto* clip = session.findClip (id);
        const bool sourceIsTestFile = clip != nullptr && clip->source != nullptr && isTestFile (clip->source->file, testFile);
        printCheck (failures, editViewShowing() && d.isLoaded() && d.getFile() == testFile && sourceIsTestFile && ! d.isModified(),
                    "A clip opens its file again if it's been closed", d.getFile().getFileName());
    }

    if (const auto* clip = session.findClip (id))
    {
        // A copy, because the first trim changes the clip and the second needs the old offset and
        // length to restore it. In between, the clip has offset R and length R, so the document
        // must open with R to 2R selected: 44100 to 88200 at 44100 Hz.
        const auto copy = *clip;
        session.trimClip (id, copy.start, R, R);
        mc.getExchange().openClipInEditView (id);
        session.trimClip (id, copy.start, copy.offset, copy.length);
    }
    printCheck (failures, d.getSelectionStart() == R && d.getSelectionEnd() == 2 * R,
                "A trimmed clip opens with its part selected",
                juce::String (d.getSelectionStart()) + "-" + juce::String (d.getSelectionEnd()));

    // Halves the file, so a source peak of 0.8 has to become 0.4, and the peak of the mix has to
    // halve with it. The clip is measured after the change to the Multitrack View.
    scaleWholeDocument (d, 0.5f);
    mc.setView (EditorView::multitrack);
    const auto p1 = clipSourcePeak (session, id);
    printCheck (failures, std::abs (p1 - 0.5f * p0) < 1e-5f && std::abs (sessionMixPeak (session) - 0.5f * m0) < 0.001f,
                "Turning a file down in the Edit View turns its clips down",
                juce::String (p1) + " from " + juce::String (p0));

    {
        const auto* clip = session.findClip (id);
        printCheck (failures, clip != nullptr && clip->source != nullptr && clip->source->edited,
                    "...and a session save will keep that audio", {});
    }

    // The undo is made while the Multitrack View is showing, so the view goes to the Edit View and
    // back before the clip is measured.
    d.undo();
    mc.setView (EditorView::edit);
    mc.setView (EditorView::multitrack);
    const auto p2 = clipSourcePeak (session, id);
    printCheck (failures, std::abs (p2 - p0) < 1e-5f, "Undo in the Edit View reaches the clip too", juce::String (p2));

    // Stays empty if the clip is gone, which the check below reports as a failure.
    juce::Rectangle<int> r;
    if (const auto* clip = session.findClip (id))
        r = view.gainBadgeBounds (0, *clip);
    printCheck (failures, multitrackShowing() && ! r.isEmpty(), "A clip shows its volume",
                juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
                    + juce::String (r.getHeight()));

    // The middle of the volume badge, used for the drag here and again for the double-click that
    // resets the volume.
    const auto c = r.getCentre().toFloat();
    const auto* before = session.findClip (id);
    // Keeps the clip's place, length and audio store from before the drag, to show that the
    // gesture changes the gain and nothing else.
    const auto copy = before != nullptr ? *before : Session::Clip();
    const auto storeBefore = copy.source != nullptr ? copy.source->store : nullptr;
    view.mouseDown (makeMultitrackMouseEvent (view, c, c, false, 1));
    // Screen y grows downwards, so -24 is upwards. The 24 pixels are expected to give 6 dB, a
    // quarter of a dB per pixel, within 0.3 dB.
    const auto up = c + juce::Point<float> (0.0f, -24.0f);
    view.mouseDrag (makeMultitrackMouseEvent (view, up, c, true, 1));
    view.mouseUp (makeMultitrackMouseEvent (view, up, c, true, 1));
    printCheck (failures, std::abs (clipGainDb (session, id) - 6.0) < 0.3, "Dragging up on a clip's volume turns it up",
                gainText (clipGainDb (session, id)));

    {
        const auto* clip = session.findClip (id);
        printCheck (failures, clip != nullptr && clip->start == copy.start && clip->offset == copy.offset
                                  && clip->length == copy.length && clip->source != nullptr && storeBefore != nullptr
                                  && clip->source->store == storeBefore && session.getTracks()[0].clips.size() == 1,
                    "...without moving or trimming the clip", {});
    }

    const auto louder = sessionMixPeak (session);
    printCheck (failures, ! juce::approximatelyEqual (louder, 0.0f), "...and it's heard in the mix", juce::String (louder));

    // The whole drag has to be one undo step: a single undo must bring the gain from about 6 dB
    // back to 0.
    session.undo();
    printCheck (failures, std::abs (clipGainDb (session, id)) < 0.01, "...and one undo puts it back",
                gainText (clipGainDb (session, id)));

    // Brings the 6 dB back, so that the double-click has something to reset.
    session.redo();
    view.mouseDoubleClick (makeMultitrackMouseEvent (view, c, c, false, 2));
    printCheck (failures, std::abs (clipGainDb (session, id)) < 0.01 && multitrackShowing(),
                "Double-clicking the volume resets it to 0 dB, and stays here", gainText (clipGainDb (session, id)));

    // 60 pixels left of the badge and 20 below it: still on the clip but off the badge, so the
    // double-click opens the file and doesn't reset the volume. This relies on the full zoom-out
    // above for a clip that is wide enough.
    const juce::Point<float> onClip ((float) (r.getX() - 60), (float) (r.getBottom() + 20));
    view.mouseDoubleClick (makeMultitrackMouseEvent (view, onClip, onClip, false, 2));
    printCheck (failures, editViewShowing() && d.getFile() == testFile,
                "Double-clicking a clip opens its file in the Edit View", d.getFile().getFileName());

    mc.setView (EditorView::multitrack);
    session.setClipGainDb (id, -6.0f);
    const auto m = sessionMixPeak (session);
    // -6 dB is a factor of about 0.501, so a mix peak of 0.8 has to drop to about 0.401, while the
    // source peak stays at p0.
    const auto g = juce::Decibels::decibelsToGain (-6.0f, -100.0f);
    printCheck (failures, std::abs (m - g * m0) < 0.001f, "A clip's own volume changes the mix, not its audio",
                gainText (juce::Decibels::gainToDecibels (m0 > 0.0f ? m / m0 : 0.0f, -100.0f)));

    printCheck (failures, std::abs (clipSourcePeak (session, id) - p0) < 1e-5f, "...and leaves the file as it was", {});

    // Taken before Mix Down, as the new file has to be exactly as long as the session.
    const auto S = session.length();
    mc.getExchange().mixDownCommand (false);
    printCheck (failures, editViewShowing() && mc.getFiles().openFileCount() == n + 1 && d.getLength() == S
                              && d.getFile() == juce::File() && d.getUntitledName().isNotEmpty() && d.isModified(),
                "Mix Down makes a new unsaved file in the Edit View", d.getUntitledName());

    {
        const auto layout = d.getLayout();
        // A first segment whose store is as long as the whole session shows that the mix was
        // written out as new audio and not pieced together from the clip's segments.
        const bool flat = layout != nullptr && ! layout->segments.empty() && layout->segments.front().store != nullptr
                          && layout->segments.front().store->length == S;
        printCheck (failures, flat && d.getNumChannels() == 2, "...flattened to stereo", {});
    }

    // The mix is unsaved; with the flag cleared, the Close command runs without the save question.
    d.setModified (false);
    runCommand (mc, CommandIds::closeFile);
    session.reset();
    // Only the left channel carries a signal, a constant 0.25, so after the doubling below any
    // sample of it must read 0.5.
    juce::AudioBuffer<float> take (2, 48000);
    take.clear();
    juce::FloatVectorOperations::fill (take.getWritePointer (0), 0.25f, take.getNumSamples());
    session.addAudio (take, session.getSampleRate(), "Take 1", {}, 0, 0);
    const int id2 = session.getSelectedClip();
    mc.getExchange().openClipInEditView (id2);
    printCheck (failures, editViewShowing() && d.isLoaded() && d.getFile() == juce::File() && d.getUntitledName() == "Take 1",
                "A take with no file opens in the Edit View too", d.getUntitledName());

    scaleWholeDocument (d, 2.0f);
    mc.setView (EditorView::multitrack);
    // Stays 0 when the clip, its source or its store is missing, so the check then fails.
    float x = 0.0f;
    if (const auto* clip = session.findClip (id2); clip != nullptr && clip->source != nullptr && clip->source->store != nullptr)
        clip->source->store->read (0, 1000, 1, &x);
    printCheck (failures, std::abs (x - 0.5f) < 1e-5f, "...and its edits reach the clip", juce::String (x));

    // Two files are still open: the take, closed from the Multitrack View, and the test file,
    // closed from the Edit View. The session is emptied and marked clean in between.
    closeWithoutSaving (mc);
    session.reset();
    session.setDirty (false);
    mc.setView (EditorView::edit);
    closeWithoutSaving (mc);
}
} // namespace SelfTestsClips
