/*
 * Keeps the multitrack view's geometry, zoom, scroll and child controls in step with one Session.
 * timeToX and xToTime convert between session samples and pixels, and the rectangles and handle
 * places of clips are built on them and on trackTop, so they follow the visible range and scrollY.
 * Zooming and scrolling do not repaint directly: they set the session's range and send its change
 * message, and changeListenerCallback then refreshes the headers and master slider and repaints.
 */
#include "multitrack/MultitrackView.h"
#include "ui/ZoomPlace.h"

#include <cmath>
#include <limits>

MultitrackView::MultitrackView (Session& s)
    : session (s)
{
    session.addChangeListener (this);

    // The column only holds the header rows: clicks between them reach the view.
    headerColumn.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (headerColumn);

    buildMasterStrip();
    rebuildHeaders();
}

MultitrackView::~MultitrackView()
{
    // The session outlives the view, so a listener left registered would be called after the view
    // is gone.
    session.removeChangeListener (this);
}

//==============================================================================
void MultitrackView::setLiveTakes (std::vector<LiveTake> takes)
{
    liveTakes = std::move (takes);
    repaint();
}

void MultitrackView::setInputChoices (const juce::StringArray& names, std::vector<TrackInputPair> pairs)
{
    // Kept as well as handed on, because rebuildHeaders gives the same choices to headers made
    // later.
    inputNames = names;
    inputChoices = std::move (pairs);

    for (auto& header : headers)
        header->setInputChoices (inputNames, inputChoices);
}

void MultitrackView::setEnvelopeMode (int mode)
{
    envelopeMode = mode;
    repaint();
}

void MultitrackView::scrollTo (juce::int64 newStart)
{
    const auto width = session.getViewEnd() - session.getViewStart();
    const auto start = newStart < 1 ? 0 : newStart;
    session.setVisibleRange (start, start + width);
    session.sendChangeMessage();
}

void MultitrackView::zoomAbout (double factor, juce::int64 anchor)
{
    const auto span = (double) (session.getViewEnd() - session.getViewStart());
    auto newSpan = span * factor;

    // The span stays between 64 samples and the larger of ten minutes and one and a half times the
    // session's length. At 44100 Hz ten minutes are 26460000 samples.
    if (newSpan < 64.0)
        newSpan = 64.0;
    else
        newSpan = std::min (newSpan, std::max (session.getSampleRate() * 600.0, (double) session.length() * 1.5));

    // The ratio is the anchor's place across the old view, and the new start puts it at the same
    // place. With the anchor at 250, a ratio of 0.25 and a new span of 500, the view starts at
    // 125.
    const auto ratio = zoomPlace (anchor, session.getViewStart(), session.getViewEnd());
    auto newStart = (juce::int64) std::llround ((double) anchor - newSpan * ratio);

    // Near the session's start the view stops at 0, and the anchor then shifts on screen.
    if (newStart < 1)
        newStart = 0;

    session.setVisibleRange (newStart, newStart + (juce::int64) newSpan);
    session.sendChangeMessage();
}

void MultitrackView::zoomToSelection()
{
    if (session.getSelectionStart() >= session.getSelectionEnd())
        return;

    // A selection of 10 samples is shown as 64 from its start.
    session.setVisibleRange (session.getSelectionStart(),
                             std::max (session.getSelectionEnd(), session.getSelectionStart() + 64));
    session.sendChangeMessage();
}

void MultitrackView::zoomOutFull()
{
    const auto length = session.length();
    // A length of 1000000 shows 0 to 1050000.
    session.setVisibleRange (0, length < 1 ? (juce::int64) (session.getSampleRate() * 60.0) : length + length / 20);
    session.sendChangeMessage();
}

//==============================================================================
int MultitrackView::timelineWidth() const noexcept   { return std::max (0, getWidth() - headerWidth); }
int MultitrackView::lanesHeight() const noexcept     { return std::max (0, getHeight() - bottomStripHeight); }

float MultitrackView::timeToX (juce::int64 t) const noexcept
{
    // Far off screen the position is held at a billion pixels, so that
    // converting it to a pixel column never overflows an int: deep zoom into
    // a long session would otherwise make a clip spanning the view vanish.
    const auto span = (double) std::max<juce::int64> (1, session.getViewEnd() - session.getViewStart());
    // With a view of 0 to 1000 over 500 pixels, sample 500 lands at 250 + 190 = 440. The span is
    // held to at least 1 so that an empty view cannot divide by zero.
    const auto x = (double) (t - session.getViewStart()) / span * (double) timelineWidth() + headerWidth;
    return (float) juce::jlimit (-1.0e9, 1.0e9, x);
}

// The inverse of timeToX, rounded to the nearest sample. An x over the headers gives a time before
// the view's start, but never one below 0.
juce::int64 MultitrackView::xToTime (float x) const noexcept
{
    const auto width = (double) std::max (1, timelineWidth());
    const auto t = session.getViewStart()
                 + (juce::int64) std::llround (((double) x - headerWidth) / width
                                               * (double) (session.getViewEnd() - session.getViewStart()));
    return std::max<juce::int64> (0, t);
}

int MultitrackView::trackTop (int trackIndex) const noexcept
{
    return trackIndex * trackHeight - scrollY;
}

int MultitrackView::trackAtY (int y) const noexcept
{
    // Negative y is refused before dividing, since integer division rounds toward zero and would
    // put -10 in row 0 when unscrolled.
    if (y < 0)
        return -1;

    const auto row = (y + scrollY) / trackHeight;
    return row < (int) session.getTracks().size() ? row : -1;
}

juce::Rectangle<int> MultitrackView::tracksArea() const noexcept
{
    return { headerWidth, 0, timelineWidth(), lanesHeight() };
}

juce::Rectangle<int> MultitrackView::clipRect (int trackIndex, const Session::Clip& clip) const noexcept
{
    // Rounding outward covers every pixel the clip touches. Widths below 3 become minClipWidth, so
    // a clip shorter than a pixel still shows.
    const auto left = (int) std::floor (timeToX (clip.start));
    const auto right = (int) std::ceil (timeToX (clip.start + clip.length));
    const auto width = right - left;
    return { left, trackTop (trackIndex) + clipInset, width < 3 ? minClipWidth : width, clipHeight };
}

juce::Rectangle<int> MultitrackView::clipBodyRect (int trackIndex, const Session::Clip& clip) const noexcept
{
    const auto r = clipRect (trackIndex, clip);
    return { r.getX(), r.getY() + titleHeight, r.getWidth(), std::max (0, r.getHeight() - titleHeight) };
}

// Works on the part of the title bar that is visible in the lanes, so the badge stays in view
// while the clip runs off the right or top edge. It is 50 pixels wide and ends 8 before the
// visible right edge, and it is left out when under 76 pixels of the clip show.
juce::Rectangle<int> MultitrackView::gainBadgeRect (juce::Rectangle<int> r) const noexcept
{
    const auto right = std::min (headerWidth + timelineWidth(), r.getRight());
    const auto visibleWidth = right - std::max (r.getX(), headerWidth);
    const auto top = std::max (r.getY(), 0);
    const auto visibleHeight = std::min (lanesHeight(), r.getY() + std::min (r.getHeight(), (int) titleHeight)) - top;

    if (visibleWidth >= 76 && visibleHeight > 0)
        return { right - 58, top, 50, visibleHeight };

    return {};
}

juce::Rectangle<int> MultitrackView::gainBadgeBounds (int trackIndex, const Session::Clip& clip) const
{
    return gainBadgeRect (clipRect (trackIndex, clip));
}

juce::Point<float> MultitrackView::fadeHandlePosition (int trackIndex, const Session::Clip& clip, bool fadeIn) const noexcept
{
    const auto r = clipRect (trackIndex, clip);
    const auto x = fadeIn ? timeToX (clip.start + clip.fadeIn) : timeToX (clip.start + clip.length - clip.fadeOut);
    const auto lo = (float) r.getX() + 4.0f;
    const auto hi = (float) r.getRight() - 4.0f;
    // The handle stays 4 pixels inside the clip's edges. On a clip narrower than 8 pixels the two
    // limits cross, and the left one wins because max is applied last.
    return { std::max (lo, std::min (x, hi)), (float) (r.getY() + titleHeight + 4) };
}

// Both scales keep 2 pixels free at top and bottom. In a body 66 high, pan runs from 2 at -1
// through 33 at 0 to 64 at 1, so positive values lie lower. Volume runs upward from 64 at 0 to 2
// at 1.5.
float MultitrackView::envelopeY (bool pan, float value, juce::Rectangle<int> b) noexcept
{
    if (pan)
        return (float) (b.getY() + b.getHeight() / 2) + ((float) b.getHeight() * 0.5f - 2.0f) * value;

    return (float) (b.getY() + b.getHeight() - 2)
         - (float) (b.getHeight() - 4) * (juce::jlimit (0.0f, 1.5f, value) / 1.5f);
}

// Undoes envelopeY and must change together with it. A body 4 pixels high leaves no scale to
// divide by, so it gives 0, and a y outside the body is held at the end of the range.
float MultitrackView::envelopeValueFromY (bool pan, float y, juce::Rectangle<int> b) noexcept
{
    if (pan)
    {
        const auto scale = (float) b.getHeight() * 0.5f - 2.0f;
        const auto value = scale != 0.0f ? (y - (float) (b.getY() + b.getHeight() / 2)) / scale : 0.0f;
        return juce::jlimit (-1.0f, 1.0f, value);
    }

    const auto range = (float) (b.getHeight() - 4);
    const auto value = range != 0.0f ? ((float) (b.getY() + b.getHeight() - 2) - y) / range * 1.5f : 0.0f;
    return juce::jlimit (0.0f, 1.5f, value);
}

int MultitrackView::envelopePointAt (int trackIndex, const Session::Clip& clip, bool pan, juce::Point<float> p) const noexcept
{
    const auto& points = pan ? clip.panEnv : clip.volumeEnv;
    const auto body = clipBodyRect (trackIndex, clip);

    for (size_t k = 0; k < points.size(); ++k)
    {
        // Point positions count from the same origin as the clip's offset, not from its start:
        // start 1000, offset 200 and pos 500 draw the point at 1300. The first point within 7
        // pixels is taken, so the lower index wins where points overlap.
        const juce::Point<float> drawn (timeToX (clip.start + points[k].pos - clip.offset),
                                        envelopeY (pan, points[k].value, body));

        if (drawn.getDistanceFrom (p) <= 7.0f)
            return (int) k;
    }

    return -1;
}

juce::int64 MultitrackView::snapPosition (juce::int64 p, int excludeClipId) const noexcept
{
    // Eight pixels expressed in samples: 100000 samples over 1000 pixels give 800. Zoomed in so
    // far that this truncates to 0, nothing snaps and p comes back unchanged.
    const auto threshold = (juce::int64) ((double) (session.getViewEnd() - session.getViewStart())
                                          / (double) std::max (1, timelineWidth()) * snapPixels);
    auto best = p;
    auto bestDistance = threshold;

    auto consider = [&] (juce::int64 candidate)
    {
        const auto distance = std::abs (candidate - p);

        // Strictly less, so a candidate exactly at the threshold does not snap, and on a tie the
        // one considered first is kept.
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    };

    consider (0);
    consider (session.getCursor());

    for (const auto& track : session.getTracks())
        for (const auto& clip : track.clips)
            if (clip.id != excludeClipId)
            {
                consider (clip.start);
                consider (clip.end());
            }

    return best;
}

//==============================================================================
TrackHeader* MultitrackView::getHeader (int index) const noexcept
{
    return index >= 0 && index < (int) headers.size() ? headers[(size_t) index].get() : nullptr;
}

void MultitrackView::rebuildHeaders()
{
    headers.clear();

    for (int i = 0; i < (int) session.getTracks().size(); ++i)
    {
        auto header = std::make_unique<TrackHeader> (session, i);
        // The index is fixed when the header is made, but the view's callback is looked up on each
        // call, so it may be set after the headers exist.
        header->onShowFx = [this, i]
        {
            if (onShowTrackFx)
                onShowTrackFx (i);
        };
        header->setInputChoices (inputNames, inputChoices);
        headerColumn.addAndMakeVisible (*header);
        headers.push_back (std::move (header));
    }

    layoutHeaders();
}

void MultitrackView::layoutHeaders()
{
    // Scrolling ends when the last row reaches the bottom of the lanes: 10 tracks take 840 pixels,
    // so lanes 400 high allow up to 440. Limiting it here also corrects scrollY after tracks are
    // removed or the view grows.
    const auto largest = std::max (0, (int) session.getTracks().size() * trackHeight - lanesHeight());
    scrollY = scrollY < 0 ? 0 : std::min (scrollY, largest);

    for (size_t i = 0; i < headers.size(); ++i)
        headers[i]->setBounds (0, (int) i * trackHeight - scrollY, headerWidth, trackHeight);
}

void MultitrackView::resized()
{
    headerColumn.setBounds (0, 0, headerWidth, lanesHeight());

    // Leaves 8 pixels at each side. The label takes its 64 first and the slider gets the rest up
    // to 278, so a view 100 wide gives them 64 and 20.
    const auto usable = std::max (0, getWidth() - 16);
    const auto m = std::min (64, usable);
    masterLabel.setBounds (8, getHeight() - 47, m, 22);
    masterSlider.setBounds (8 + m, getHeight() - 47, std::min (278, usable - m), 22);

    layoutHeaders();
}

void MultitrackView::buildMasterStrip()
{
    masterLabel.setText ("Master", juce::dontSendNotification);
    masterLabel.setFont (juce::Font (13.0f, juce::Font::bold));

    setUpVolumeBar (masterSlider, "Master");
    masterSlider.setValue (session.getMasterVolumeDb(), juce::dontSendNotification);
    masterSlider.setTooltip ("Master volume, after all tracks (double-click for 0 dB)");
    masterSlider.onValueChange = [this] { session.setMasterVolumeDb ((float) masterSlider.getValue()); };
    masterSlider.onDragStart = [this] { masterHeld = true; };
    masterSlider.onDragEnd = [this] { masterHeld = false; };

    addAndMakeVisible (masterLabel);
    addAndMakeVisible (masterSlider);
}

void MultitrackView::refreshMasterSlider()
{
    // While the slider is held its value is left to the drag, so a change message arriving
    // meanwhile cannot move it under the mouse.
    if (! masterHeld)
        masterSlider.setValue (session.getMasterVolumeDb(), juce::dontSendNotification);

    masterSlider.updateText();
}

void MultitrackView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Headers are tied to track indices, so a changed count rebuilds them all. With an equal count
    // the existing ones stay and are only refreshed.
    if (headers.size() != session.getTracks().size())
        rebuildHeaders();

    for (auto& header : headers)
        header->refresh();

    refreshMasterSlider();
    repaint();
}
