/*
 * Draws the whole document as a small picture with the visible range marked on it, and turns mouse
 * actions on that picture into changes of the range. sampleToX and xToSample tie pixels to
 * samples; visibleBox and hitZone serve both the drawing and the mouse. mouseDown fixes a drag
 * mode and offset that mouseDrag applies until mouseUp clears the mode. The range is read from the
 * document each time, so no copy of it is kept here. paint and refreshHead share lastHeadX, the
 * pixel where the play head was last put.
 */
#include "editview/OverviewBar.h"

#include "ui/Palette.h"

namespace
{
const juce::Colour stripBackground (0xff0a0f0b);
const juce::Colour yellow (0xffffd60a);
} // namespace

OverviewBar::OverviewBar (AudioDocument& documentToShow, WaveformView& viewToDrive)
    : document (documentToShow), view (viewToDrive)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // The bar keeps references to the document and the view, so both must outlive it; the
    // destructor takes the listener off so that the document does not call a destroyed bar.
    document.addChangeListener (this);
}

OverviewBar::~OverviewBar()
{
    document.removeChangeListener (this);
}

//==============================================================================
float OverviewBar::sampleToX (juce::int64 position) const noexcept
{
    return (float) ((double) position / (double) std::max<juce::int64> (document.getLength(), 1) * innerWidth() + 1.0);
}

juce::int64 OverviewBar::xToSample (double x) const noexcept
{
    // Undoes sampleToX, including its 1 px border. Clamping f keeps the result within the document
    // even when a drag leaves the bar: with a width of 1002 and 500000 samples, x = 501 gives
    // 250000 and x = -40 gives 0.
    const double f = juce::jlimit (0.0, 1.0, (x - 1.0) / std::max (getWidth() - 2, 1));
    return (juce::int64) std::llround ((double) document.getLength() * f);
}

juce::Rectangle<float> OverviewBar::visibleBox() const noexcept
{
    float x0 = sampleToX (document.getViewStart()), x1 = sampleToX (document.getViewEnd());
    // A deep zoom in a long file would shrink the box below a pixel, so it is widened about its
    // centre. It can then reach past the border: a centre at 1 gives x0 = -2.
    if (x1 - x0 < 6.0f)
    {
        const float c = (x0 + x1) / 2.0f;
        x0 = c - 3.0f;
        x1 = c + 3.0f;
    }
    return { x0, 1.0f, x1 - x0, (float) innerHeight() };
}

int OverviewBar::hitZone (float x) const noexcept
{
    const auto box = visibleBox();
    const float bx = box.getX(), bw = box.getWidth();

    // The edges are tested before the inside because their zones reach 5 px to both sides of the
    // line. For a box from 100 to 200, 95 to 105 is the left edge, 195 to 205 the right, and what
    // lies between is inside.
    if (bw > 15.0f && std::abs (x - bx) <= 5.0f)
        return leftEdge;
    if (bw > 15.0f && std::abs (x - (bx + bw)) <= 5.0f)
        return rightEdge;
    if (bx <= x && x <= bx + bw)
        return inside;
    return outside;
}

//==============================================================================
void OverviewBar::updateMouseCursor (float x)
{
    if (! document.isLoaded())
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    switch (hitZone (x))
    {
        case leftEdge:
        case rightEdge: setMouseCursor (juce::MouseCursor::LeftRightResizeCursor); break;
        case inside:    setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        default:        setMouseCursor (juce::MouseCursor::PointingHandCursor); break;
    }
}

void OverviewBar::mouseMove (const juce::MouseEvent& e)
{
    updateMouseCursor ((float) e.x);
}

void OverviewBar::mouseDown (const juce::MouseEvent& e)
{
    if (! document.isLoaded())
        return;

    const auto p = xToSample (e.x);
    const auto width = document.getViewEnd() - document.getViewStart();
    dragMode = hitZone ((float) e.x);

    if (dragMode != outside)
    {
        // Remembering where the box was gripped lets mouseDrag move it without a jump.
        dragOffset = p - document.getViewStart();
        return;
    }

    // A press outside the box centres the view on it and goes on as a move.
    dragOffset = width / 2;
    view.setViewStart (p - width / 2);
    dragMode = inside;
}

void OverviewBar::mouseDrag (const juce::MouseEvent& e)
{
    if (! document.isLoaded())
        return;

    const auto p = xToSample (e.x);
    const auto vs = document.getViewStart(), ve = document.getViewEnd();

    switch (dragMode)
    {
        case inside:    view.setViewStart (p - dragOffset); break;
        // The dragged edge follows the pointer while the other stays, and stops minimumViewWidth
        // short of it, so the two cannot cross.
        case leftEdge:  view.showRange (std::min (p, ve - WaveformView::minimumViewWidth), ve); break;
        case rightEdge: view.showRange (vs, std::max (p, vs + WaveformView::minimumViewWidth)); break;
        default:        break;
    }
}

void OverviewBar::mouseUp (const juce::MouseEvent& e)
{
    dragMode = outside;
    updateMouseCursor ((float) e.x);
}

void OverviewBar::mouseDoubleClick (const juce::MouseEvent&)
{
    if (document.isLoaded())
        view.zoomOutFull();
}

void OverviewBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! document.isLoaded())
        return;

    // Zooming about a point outside the box would throw the view elsewhere: the centre stays.
    const auto vs = document.getViewStart(), ve = document.getViewEnd();
    auto anchor = xToSample (e.x);
    if (anchor < vs || anchor > ve)
        anchor = vs + (ve - vs) / 2;
    view.scrollOrZoom (wheel, anchor);
}

void OverviewBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

//==============================================================================
void OverviewBar::updateImage()
{
    const int iw = innerWidth(), ih = innerHeight();
    const auto layout = document.getLayout();
    const int channels = document.getNumChannels();

    if (overviewImage.isValid() && overviewImage.getWidth() == std::max (iw, 1)
        && overviewImage.getHeight() == std::max (ih, 1) && imageLayout == layout && imageChannels == channels)
        return;

    imageLayout = layout;
    imageChannels = channels;
    overviewImage = juce::Image (juce::Image::ARGB, std::max (iw, 1), std::max (ih, 1), true);

    juce::Graphics g (overviewImage);
    const double samplesPerColumn = (double) layout->totalLength / overviewImage.getWidth();
    const float half = (float) overviewImage.getHeight() * 0.5f;
    const float amplitude = half - 1.0f;
    g.setColour (juce::Colour (0xff22d34a).withAlpha ((juce::uint8) 217));

    for (int i = 0; i < overviewImage.getWidth(); ++i)
    {
        // Starting from 0 makes every column touch the centre line, even where the audio stays on
        // one side of it. In a picture 42 high, half is 21 and amplitude 20: a maximum of 0.5 and
        // a minimum of -0.25 give a top of 11 and a height of 15.
        float mn = 0.0f, mx = 0.0f;
        const auto from = (juce::int64) (i * samplesPerColumn);
        // The extra sample keeps the range from being empty when there are fewer samples than
        // columns: at 0.5 per column, column 0 would otherwise ask for 0 to 0.
        const auto to = (juce::int64) ((i + 1) * samplesPerColumn) + 1;
        for (int c = 0; c < imageChannels; ++c)
        {
            float lo = 0.0f, hi = 0.0f;
            layout->getMinMax (c, from, to, lo, hi);
            mn = std::min (mn, lo);
            mx = std::max (mx, hi);
        }
        g.fillRect ((float) i, half - mx * amplitude, 1.0f, std::max ((mx - mn) * amplitude, 1.0f));
    }
}

void OverviewBar::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int iw = innerWidth(), ih = innerHeight();

    g.fillAll (Palette::window);
    g.setColour (stripBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 5.0f);

    if (! hasAudio())
    {
        // No head is drawn on this path, so refreshHead must not take an old one to be still on
        // screen.
        lastHeadX = -1;
        return;
    }

    updateImage();
    if (! g.isClipEmpty())
    {
        g.setOpacity (1.0f);   // images take the opacity of the last colour set
        g.drawImageAt (overviewImage, 1, 1);
    }

    if (document.getSelectionStart() < document.getSelectionEnd())
    {
        const float s0 = sampleToX (document.getSelectionStart()), s1 = sampleToX (document.getSelectionEnd());
        g.setColour (juce::Colour (0xffe4e7e5).withAlpha ((juce::uint8) 56));
        g.fillRect (s0, 1.0f, std::max (s1 - s0, 1.0f), (float) ih);
    }

    const auto box = visibleBox();
    const float bx = box.getX(), bw = box.getWidth();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
    // A widened box may start left of the border; the limits then give a shade of no width instead
    // of a negative one.
    g.fillRect (std::min (bx, 1.0f), 1.0f, std::max (bx - 1.0f, 0.0f), (float) ih);
    g.fillRect (bx + bw, 1.0f, std::max ((float) (iw + 1) - (bx + bw), 0.0f), (float) ih);

    g.setColour (yellow.withAlpha ((juce::uint8) 26));
    g.fillRect (box);
    g.setColour (yellow);
    g.drawRect (box, 1.5f);

    if (bw > 15.0f)
    {
        const float handleY = 1.0f + (float) (ih / 2) - 8.0f;
        g.fillRoundedRectangle (bx - 2.0f, handleY, 4.0f, 16.0f, 2.0f);
        g.fillRoundedRectangle (bx + bw - 2.0f, handleY, 4.0f, 16.0f, 2.0f);
    }

    g.setColour (yellow.withAlpha ((juce::uint8) 230));
    g.fillRect (sampleToX (document.getCursor()), 1.0f, 1.0f, (float) ih);

    const float headX = currentHeadX();
    lastHeadX = headX >= 0.0f ? (int) headX : -1;
    if (headX >= 0.0f)
    {
        g.setColour (juce::Colour (0xffff453a));
        g.fillRect (headX, 1.0f, 1.5f, (float) ih);
    }
}

float OverviewBar::currentHeadX() const
{
    if (! view.getPlayPosition)
        return -1.0f;
    const auto p = view.getPlayPosition();
    return p >= 0 ? sampleToX (p) : -1.0f;
}

void OverviewBar::refreshHead()
{
    const float headX = hasAudio() ? currentHeadX() : -1.0f;
    const int x = headX >= 0.0f ? (int) headX : -1;
    // Comparing whole pixels spares the repaint while the head moves within one.
    if (x == lastHeadX)
        return;

    // Four pixels from x - 1 cover the head, which is 1.5 wide and starts somewhere within pixel
    // x: one at 10.9 reaches 12.4, inside 9 to 13.
    if (lastHeadX >= 0)
        repaint (lastHeadX - 1, 0, 4, getHeight());
    if (x >= 0)
        repaint (x - 1, 0, 4, getHeight());
    lastHeadX = x;
}
