#include "editview/WaveformView.h"
#include "ui/ZoomPlace.h"

#include <cmath>

namespace
{
constexpr int dragRepeatMs = 30;
constexpr float channelBandFraction = 0.12f;
} // namespace

WaveformView::WaveformView (AudioDocument& documentToShow)
    : document (documentToShow)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setOpaque (true);
    document.addChangeListener (this);

    spectrogramBuilder.onReady = [this]
    {
        if (takeSpectra())
            repaint();
    };
}

WaveformView::~WaveformView()
{
    document.removeChangeListener (this);
}

//==============================================================================
juce::Rectangle<int> WaveformView::getTimeRulerArea() const noexcept
{
    const int h = std::min (getHeight(), timeRulerHeight);
    return { 0, getHeight() - h, getWaveWidth(), h };
}

juce::Rectangle<int> WaveformView::getLevelRulerArea() const noexcept
{
    const int w = std::min (getWidth(), levelRulerWidth);
    return { getWidth() - w, 0, w, getWaveHeight() };
}

float WaveformView::sampleToX (juce::int64 position) const noexcept
{
    const auto vs = document.getViewStart(), ve = document.getViewEnd();
    return (float) ((double) (position - vs) / (double) std::max<juce::int64> (ve - vs, 1) * getWaveWidth());
}

juce::int64 WaveformView::xToSample (double x) const noexcept
{
    const auto vs = document.getViewStart(), ve = document.getViewEnd();
    const auto p = vs + (juce::int64) std::llround (x / std::max (getWaveWidth(), 1) * (double) (ve - vs));
    return juce::jlimit<juce::int64> (0, document.getLength(), p);
}

int WaveformView::channelAt (int y) const noexcept
{
    const float waveH = (float) getWaveHeight();
    if ((float) y < channelBandFraction * waveH)
        return 1;
    if ((float) y > waveH - channelBandFraction * waveH)
        return 2;
    return 3;
}

void WaveformView::notifyChanged()
{
    document.sendChangeMessage();
}

//==============================================================================
void WaveformView::setViewStart (juce::int64 start)
{
    const auto width = document.getViewEnd() - document.getViewStart();
    const auto length = document.getLength();

    document.setViewStart (length - width < 1 ? 0 : juce::jlimit<juce::int64> (0, length - width, start));
    document.setViewEnd (document.getViewStart() + width);
    notifyChanged();
}

void WaveformView::zoomOutFull()
{
    document.setViewStart (0);
    document.setViewEnd (document.getLength());
    notifyChanged();
}

void WaveformView::zoomAbout (double factor, juce::int64 anchor)
{
    if (! document.isLoaded())
        return;

    const auto length = document.getLength();
    const auto vs = document.getViewStart();
    const auto width = document.getViewEnd() - vs;

    double newWidth = (double) width * factor;
    if (newWidth < (double) minimumViewWidth)
        newWidth = (double) minimumViewWidth;
    else if (newWidth > (double) length)
        newWidth = (double) length;

    // The anchor keeps its place on screen, or comes to the middle from out of sight.
    const double f = zoomPlace (anchor, vs, vs + width);
    const auto start = (juce::int64) std::llround ((double) anchor - newWidth * f);
    const auto n = (juce::int64) newWidth;

    document.setViewStart (juce::jlimit<juce::int64> (0, std::max<juce::int64> (length - n, 0), start));
    document.setViewEnd (document.getViewStart() + n);
    notifyChanged();
}

void WaveformView::showRange (juce::int64 a, juce::int64 b)
{
    if (! document.isLoaded())
        return;

    const auto length = document.getLength();
    a = juce::jlimit<juce::int64> (0, length, a);
    b = juce::jlimit<juce::int64> (0, length, b);

    if (b >= a + minimumViewWidth)
    {
        document.setViewStart (a);
        document.setViewEnd (b);
    }
    else
    {
        const auto e = std::min (a + minimumViewWidth, length);
        document.setViewStart (std::max<juce::int64> (e - minimumViewWidth, 0));
        document.setViewEnd (e);
    }
    notifyChanged();
}

void WaveformView::zoomToSelection()
{
    if (document.getSelectionStart() >= document.getSelectionEnd())
        return;

    document.setViewStart (document.getSelectionStart());
    document.setViewEnd (std::max (document.getSelectionEnd(), document.getSelectionStart() + minimumViewWidth));
    notifyChanged();
}

void WaveformView::scrollOrZoom (const juce::MouseWheelDetails& wheel, juce::int64 anchor)
{
    const auto width = document.getViewEnd() - document.getViewStart();
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        setViewStart (document.getViewStart() - (juce::int64) ((double) width * wheel.deltaX * 0.5));
    else
        zoomAbout (wheel.deltaY > 0 ? 0.8 : 1.25, anchor);
}

void WaveformView::setMarkers (std::vector<Marker> newMarkers)
{
    markers = std::move (newMarkers);
    repaint();
}

void WaveformView::setSpectralView (bool on)
{
    spectral = on;
    for (auto& key : spectrogramKeys)
        key = SpectrogramKey();
    spectrogramBuilder.reset();
    repaint();
}

//==============================================================================
void WaveformView::autoScroll (int x)
{
    const int waveW = getWaveWidth();
    if (x >= 0 && x <= waveW)
        return;

    const int d = x > waveW ? x - waveW : x;
    const double fraction = juce::jlimit (0.01, 0.25, std::abs (d) / 400.0);
    const auto width = document.getViewEnd() - document.getViewStart();
    const auto step = std::max<juce::int64> ((juce::int64) ((double) width * fraction), 1);
    setViewStart (d > 0 ? document.getViewStart() + step : document.getViewStart() - step);
}

void WaveformView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (document.isLoaded() && getTimeRulerArea().contains (e.getPosition())
                        ? juce::MouseCursor::LeftRightResizeCursor
                        : juce::MouseCursor::NormalCursor);
}

void WaveformView::mouseDown (const juce::MouseEvent& e)
{
    if (! document.isLoaded())
        return;

    const int x = e.x, y = e.y;
    const bool rightButton = e.mods.isRightButtonDown();

    if (! rightButton && getTimeRulerArea().contains (x, y))
    {
        scrubbing = true;
        beginDragAutoRepeat (dragRepeatMs);
        if (onScrub)
            onScrub (xToSample (x), Scrub::begin);
        return;
    }

    if (x < 0 || y < 0 || x >= getWaveWidth() || y >= getWaveHeight())
        return;

    if (rightButton)
    {
        if (onContextMenu)
            onContextMenu();
        return;
    }

    const auto p = xToSample (x);
    dragging = true;
    beginDragAutoRepeat (dragRepeatMs);

    if (e.mods.isShiftDown())
    {
        auto s = document.getSelectionStart(), end = document.getSelectionEnd();
        if (s >= end)
            s = end = document.getCursor();

        if (p < s)
            s = p;
        else if (p > end)
            end = p;
        else if (p - s < end - p)
            s = p;
        else
            end = p;   // a click exactly in the middle moves the end

        dragAnchor = p == s ? end : s;
        document.setSelectionStart (s);
        document.setSelectionEnd (end);
        document.setCursor (s);
    }
    else
    {
        dragAnchor = p;
        document.setCursor (p);
        document.setSelection (p, p);
        document.setEditChannels (document.getNumChannels() < 2 ? 3 : channelAt (y));
        if (onCursorPlaced)
            onCursorPlaced();
    }

    notifyChanged();
}

void WaveformView::mouseDrag (const juce::MouseEvent& e)
{
    if (! document.isLoaded())
        return;

    if (scrubbing)
    {
        autoScroll (e.x);
        if (onScrub)
            onScrub (xToSample (e.x), Scrub::move);
        return;
    }

    if (e.mods.isRightButtonDown() || ! dragging)
        return;

    autoScroll (e.x);
    const auto c = xToSample (juce::jlimit (0, getWaveWidth(), e.x));
    document.setSelectionStart (std::min (c, dragAnchor));
    document.setSelectionEnd (std::max (c, dragAnchor));
    document.setCursor (document.getSelectionStart());
    notifyChanged();
}

void WaveformView::mouseUp (const juce::MouseEvent& e)
{
    dragging = false;

    if (scrubbing)
    {
        scrubbing = false;
        if (onScrub)
            onScrub (xToSample (e.x), Scrub::end);
    }
}

void WaveformView::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! document.isLoaded())
        return;

    document.setSelectionStart (document.getViewStart());
    document.setSelectionEnd (document.getViewEnd());
    document.setCursor (document.getViewStart());
    notifyChanged();
}

void WaveformView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! document.isLoaded())
        return;

    scrollOrZoom (wheel, xToSample (e.x));
}

juce::String WaveformView::getTooltip()
{
    if (document.isLoaded() && getTimeRulerArea().contains (getMouseXYRelative()))
        return "Drag along the ruler to scrub";
    return {};
}

void WaveformView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
