/*
 * Plays mouse gestures into the waveform view by calling its handlers with hand-made events, then
 * reads the outcome from the document and the playback state. A gesture is a press, optional drags
 * and a release, in that order, because the view carries state from one to the next. The scrubbing
 * part runs while a guard object keeps the transport silent and provides an output device. At the
 * end the open files are swapped, so later checks don't see these edits.
 */
#include "app/SelfTestsGestures.h"

#include "app/MainCommands.h"
#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "app/SelfTestSteps.h"
#include "ui/TimeRuler.h"
#include "platform/VirtualAudioDevice.h"
#include "services/CheckLine.h"

#include <cmath>

namespace SelfTestsGestures
{
namespace
{
using SelfTestSteps::runCommand;
using SelfTestSteps::placeCursor;
using SelfTestSteps::closeWithoutSaving;

/** An event as the framework delivers it to `view`, which is both its
    event component and its originator, with no modifier keys and one click. */
juce::MouseEvent makeEvent (juce::Component& view, juce::Point<float> position, juce::Point<float> downPosition, bool moved)
{
    // The same moment serves as event time and press time, so the button counts as held for no
    // time at all.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &view, &view, now, downPosition, now, 1, moved);
}

/** The playback engine for the scrubbing checks: the transport muted and,
    on a machine with no output device (a build server), the virtual device
    opened so a scrub really starts playback; both undone at the end. */
class MutedPlayback
{
public:
    explicit MutedPlayback (PlaybackController& p) : playback (p)
    {
        // Muting comes before the early return, so a real device stays silent too. That return
        // leaves openedVirtualDevice false, which keeps the destructor from closing a device this
        // class didn't open.
        playback.getTransport().setGain (0.0f);
        if (playback.hasOutputDevice())
            return;

        platform::VirtualAudioSettings settings;
        settings.input = platform::VirtualAudioSettings::Input::silence;
        settings.inputs = 0;
        settings.rate = 44100.0;
        auto& devices = playback.getDeviceManager();
        auto type = platform::makeVirtualAudioDeviceType (settings);
        // The name is read before the type is moved into the device manager, after which the
        // pointer is empty.
        const auto typeName = type->getTypeName();
        devices.addAudioDeviceType (std::move (type));
        // Passing false means the device type isn't treated as one the user chose.
        devices.setCurrentAudioDeviceType (typeName, false);
        openedVirtualDevice = playback.hasOutputDevice();
    }

    ~MutedPlayback()
    {
        if (openedVirtualDevice)
            playback.getDeviceManager().closeAudioDevice();
        playback.getTransport().setGain (1.0f);
    }

private:
    PlaybackController& playback;
    bool openedVirtualDevice = false;

    JUCE_DECLARE_NON_COPYABLE (MutedPlayback)
};

} // namespace

// The press position is fixed at 0.3 of the width, so a gesture built from these events has to
// start with a mouseDown at that same x.
juce::MouseEvent makeWaveMouseEvent (juce::Component& view, float x, bool moved)
{
    const auto y = 0.4f * (float) view.getHeight();
    return makeEvent (view, { x, y }, { 0.3f * (float) view.getWidth(), y }, moved);
}

juce::MouseEvent makeRulerMouseEvent (juce::Component& view, float x, float downX, bool moved)
{
    const auto y = (float) view.getHeight() - 10.0f;
    return makeEvent (view, { x, y }, { downX, y }, moved);
}

void checkMouseGestures (const SelfTestTarget& mc, const juce::File& testFile, int& failures)
{
    auto& d = mc.getDocument();
    auto& view = mc.getWaveformView();
    const auto& playback = mc.getPlayback();
    const auto rate = d.getSampleRate();
    const auto time = [rate] (juce::int64 samples) { return formatTime (samples, rate); };
    const auto w = (float) view.getWidth();
    const auto h = (float) view.getHeight();

    // Showing only the first quarter leaves room to scroll right: with 66000 samples the view ends
    // at 16500. That old edge, v, must end up inside the selection.
    view.showRange (0, d.getLength() / 4);
    const auto v = d.getViewEnd();
    view.mouseDown (makeWaveMouseEvent (view, 0.3f * w, false));
    // The pointer stays 80 pixels beyond the right edge while the drag is repeated, so the
    // progress comes from the view scrolling under it, not from mouse movement.
    for (int i = 0; i < 12; ++i)
        view.mouseDrag (makeWaveMouseEvent (view, w + 80.0f, true));
    view.mouseUp (makeWaveMouseEvent (view, w + 80.0f, true));
    printCheck (failures, d.getViewStart() > 0 && d.getSelectionEnd() > v && d.getSelectionStart() < v,
                "Drag-select past the edge scrolls the view and keeps selecting",
                "view starts " + time (d.getViewStart()) + ", selection to " + time (d.getSelectionEnd()));

    {
        // The braces end the muting before the files are closed and reopened below.
        MutedPlayback muted (mc.getPlayback());

        placeCursor (d, 0);
        view.zoomOutFull();
        // The level ruler's width is taken off because the wave doesn't extend under it. Zoomed
        // out fully, x1 then stands for a quarter of the file and x2 for half: with a view 1000
        // wide and a ruler of 40, x2 is 480.
        const auto x1 = 0.25f * (w - (float) WaveformView::levelRulerWidth);
        const auto x2 = 0.5f * (w - (float) WaveformView::levelRulerWidth);
        const auto length = d.getLength();
        d.setCursor (length / 10);
        // A selection of 1000 samples serves as a marker: it must survive the drag and be gone
        // after the release.
        d.setSelection (length / 10, length / 10 + 1000);

        view.mouseDown (makeRulerMouseEvent (view, x1, x1, false));
        printCheck (failures, playback.isScrubbing() && playback.isPlaying(), "A drag on the time ruler starts scrubbing", {});

        view.mouseDrag (makeRulerMouseEvent (view, x2, x1, true));
        printCheck (failures, d.getSelectionEnd() - d.getSelectionStart() == 1000,
                    "...without touching the selection until it ends", {});

        view.mouseUp (makeRulerMouseEvent (view, x2, x1, true));
        // The release at x2 should put the cursor at half the length; one hundredth of the length
        // is allowed for pixel rounding.
        printCheck (failures, ! playback.isScrubbing() && ! playback.isPlaying()
                                  && std::abs (d.getCursor() - length / 2) < length / 100
                                  && d.getSelectionStart() == d.getSelectionEnd(),
                    "...and the cursor lands where it was let go, playback stopped", time (d.getCursor()));

        placeCursor (d, 0);
        view.mouseDown (makeRulerMouseEvent (view, x1, x1, false));
        // The transport stops while the button is still down. The drag and release that follow
        // must neither restart playback nor move the cursor from 0, so stopping has to end the
        // scrub as well.
        mc.stopTransport();
        view.mouseDrag (makeRulerMouseEvent (view, x2, x1, true));
        view.mouseUp (makeRulerMouseEvent (view, x2, x1, true));
        printCheck (failures, ! playback.isPlaying() && d.getCursor() == 0, "Stopping mid-scrub really stops it", {});

        // Press and current position are the same and nothing has moved, so one event can serve
        // for both down and up. A cursor above 0 afterwards shows the click did register.
        const auto click = makeEvent (view, { x1, 0.4f * h }, { x1, 0.4f * h }, false);
        view.mouseDown (click);
        view.mouseUp (click);
        printCheck (failures, ! playback.isScrubbing() && ! playback.isPlaying() && d.getCursor() > 0,
                    "A click in the wave doesn't scrub", {});

        placeCursor (d, 0);
    }

    // The checks that follow start from an untouched copy of the test file
    // as the only open file: the generated file goes, and so does the test
    // file edited by the checks before (opening it again only shows it).
    closeWithoutSaving (mc);
    mc.getFiles().openFile (testFile, nullptr);
    closeWithoutSaving (mc);
    mc.getFiles().openFile (testFile, nullptr);
}
} // namespace SelfTestsGestures
