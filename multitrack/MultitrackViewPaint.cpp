/*
 * Paints the whole view: rows, clips, running takes, selection, cursor, playhead and ruler. For
 * each row on screen, paint first works out which clips can be seen, then has paintClip draw those
 * from the bottom of the pile up, with their waveforms, fades and envelopes. The session is only
 * read here, and so is the gesture state, which marks an envelope point that will go on release.
 * Horizontal positions come from the session's visible range spread over the timeline's width, and
 * much of the drawing uses whole-pixel fills in place of paths.
 */
#include "multitrack/MultitrackView.h"

#include "document/StoreWriter.h"
#include "ui/TimeRuler.h"
#include "multitrack/TrackColours.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
/** Up to this width a clip shows no fade handles, and its envelope line is
    drawn in whole-pixel columns. */
constexpr int narrowClipWidth = 24;

const juce::Colour black (0xFF000000);
const juce::Colour white (0xFFFFFFFF);

/** The colours a clip is drawn in: the fixed green scheme for the first track
    colour, else a scheme derived from the track's colour. */
struct ClipColours
{
    juce::Colour body, title, name, wave, outline;
};

// The scheme is chosen by comparing colours, not track numbers, so any track that has the first
// colour gets the green one. In the derived scheme the amounts are shares of the track's colour
// mixed into black: 14 % for a body, 24 % when selected.
ClipColours clipColoursFor (juce::Colour c, bool selected)
{
    ClipColours colours;

    if (c == trackColourFor (0))
    {
        colours.body = juce::Colour (selected ? 0xFF17401Au : 0xFF0B220Bu);
        colours.title = juce::Colour (0xFF061806);
        colours.name = juce::Colour (0xFFBFEABF);
        colours.wave = juce::Colour (0xFF22D34A);
        colours.outline = juce::Colour (0xFF2F6F2F);
    }
    else
    {
        colours.body = black.interpolatedWith (c, selected ? 0.24f : 0.14f);
        colours.title = black.interpolatedWith (c, 0.08f);
        colours.name = c.interpolatedWith (white, 0.6f);
        colours.wave = c;
        colours.outline = black.interpolatedWith (c, 0.45f);
    }

    if (selected)
    {
        // Shrinks the distance to full brightness by a factor of about 0.77, so no channel can
        // overflow: 155 becomes 178, and 255 stays 255.
        auto brighten = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (float) (255 - v) * 0.7692308f); };
        const auto w = colours.wave;
        colours.wave = juce::Colour (brighten (w.getRed()), brighten (w.getGreen()), brighten (w.getBlue()), w.getAlpha());
        colours.outline = juce::Colour (0xFFFFD60A);
    }

    return colours;
}

// An invalid track number falls back to colour 0 in place of reading past the list.
juce::Colour trackColourAt (const Session& session, int track)
{
    return trackColourFor (session.isValidTrack (track) ? session.getTracks()[(size_t) track].colour : 0);
}

/** A rectangle's outline inside its edges, as four fills: the framework's
    drawRect goes through an edge table for every rectangle. */
template <typename Type>
void outline (juce::Graphics& g, juce::Rectangle<Type> r, Type thickness)
{
    // Capped at half the size so that opposite sides do not overlap. With whole pixels, a
    // rectangle one pixel wide gets thickness 0 and no outline.
    thickness = std::min ({ thickness, r.getWidth() / 2, r.getHeight() / 2 });
    g.fillRect (r.withHeight (thickness));
    g.fillRect (r.withTop (r.getBottom() - thickness));
    // The upright sides leave out the corners, which the top and bottom bars have already filled;
    // a see-through colour would show darker there if painted twice.
    g.fillRect (r.withWidth (thickness).withTrimmedTop (thickness).withTrimmedBottom (thickness));
    g.fillRect (r.withLeft (r.getRight() - thickness).withTrimmedTop (thickness).withTrimmedBottom (thickness));
}

/** One waveform column from hi down to lo around a centre line, in whole
    pixels (at least one): a float rectangle per column would make the
    renderer anti-alias thousands of one-pixel fills. */
void fillWaveColumn (juce::Graphics& g, int x, int centre, float scale, float lo, float hi)
{
    // Since y grows downwards, hi gives the top. With centre 100, scale 20, hi 0.5 and lo -0.25
    // the column runs from 90 to 105; silence gives one pixel on the centre line.
    const auto top = juce::roundToInt ((float) centre - hi * scale);
    g.fillRect (x, top, 1, std::max (1, juce::roundToInt ((float) centre - lo * scale) - top));
}

} // namespace

//==============================================================================
juce::Rectangle<int> MultitrackView::visibleLanes (juce::Rectangle<int> area) const noexcept
{
    // Used for captions: the name of a clip that starts off screen is laid out in the part that
    // shows, not at the hidden left end.
    return area.getIntersection (tracksArea());
}

void MultitrackView::paint (juce::Graphics& g)
{
    const auto W = timelineWidth();
    const auto H = lanesHeight();

    // Each pixel is filled once where possible: the background around the
    // lanes, the lanes' own colour only below the last row, since the rows
    // cover the rest.
    juce::RectangleList<int> outside (getLocalBounds());
    outside.subtract (tracksArea());
    g.setColour (Palette::window);
    g.fillRectList (outside);

    juce::Path lanes;
    lanes.addRoundedRectangle ((float) headerWidth, 0.0f, (float) W, (float) H, 6.0f);

    {
        // Everything over the lanes is clipped to their rounded rectangle. A
        // path clip would make every fill an edge-table intersection, so the
        // lanes are clipped to their rectangle and the four corners outside
        // the rounding are painted back in the background colour afterwards.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (tracksArea());

        // The limit at 0 matters when scrolling has taken the last row above the top; the fill
        // then covers the full height.
        const auto rowsEnd = std::max (0, trackTop ((int) session.getTracks().size()));
        g.setColour (juce::Colour (0xFF141814));
        g.fillRect (headerWidth, rowsEnd, W, H - rowsEnd);

        bool anyClip = false;
        std::vector<char> translucent;           // per clip: 0 hidden, 1 see-through, 2 opaque
        std::vector<std::pair<int, int>> covered; // x spans of the opaque clips of a row
        // One cache per track, kept between paints. It must be resized before the loop, which
        // indexes it by row.
        overlapCaches.resize (session.getTracks().size());

        for (int i = 0; i < (int) session.getTracks().size(); ++i)
        {
            const auto& track = session.getTracks()[(size_t) i];
            // Counted before rows off screen are skipped, so the hint for an empty session stays
            // away when the only clips are scrolled out of view.
            anyClip = anyClip || ! track.clips.empty();
            const auto y = trackTop (i);

            if (y + trackHeight < 0 || y > H)
                continue;

            // Which clips show, and which of them are painted see-through.
            // From the top of the pile down, a clip whose columns are all
            // hidden already is left out, so a row costs painting work by
            // its width however many clips it holds.
            const auto& overlaps = overlapCaches[(size_t) i].flagsFor (track.clips);
            translucent.assign (track.clips.size(), 0);
            covered.clear();
            clippile::ColumnCover pile (W);

            // Counts down from the last clip, which lies on top. Testing before the decrement ends
            // the loop at 0 without wrapping the unsigned index.
            for (auto k = track.clips.size(); k-- > 0;)
            {
                const auto r = clipRect (i, track.clips[k]);

                if (r.getRight() < headerWidth || r.getX() > headerWidth + W)
                    continue;

                // Overlap flag 0 means that the clip is painted solid; any other value makes it
                // see-through.
                const auto opaque = overlaps[k] == 0;

                // cover answers whether any of the clip still shows, and is told whether the clip
                // hides what lies below it. The columns are relative to the timeline's left edge,
                // hence the subtraction.
                if (! pile.cover (r.getX() - headerWidth, r.getRight() - headerWidth, opaque))
                    continue;

                translucent[k] = opaque ? 2 : 1;

                if (opaque)
                    covered.push_back ({ std::max (r.getX(), (int) headerWidth), std::min (r.getRight(), headerWidth + W) });
            }

            // The row's colour, only where no opaque clip will cover it.
            g.setColour (juce::Colour (i == session.getSelectedTrack() ? 0xFF132013u : 0xFF0A0A0Au));
            // The strips above and below the clips are filled over the full width, because no clip
            // body covers them. The last pixel of the row is left for the separator line.
            g.fillRect (headerWidth, y, W, clipInset);
            g.fillRect (headerWidth, y + clipInset + clipHeight, W, trackHeight - clipInset - clipHeight - 1);
            // Sorted by left edge, the spans yield the gaps in one pass: spans 100 to 200, 150 to
            // 300 and 350 to 400 leave the gap 300 to 350.
            std::sort (covered.begin(), covered.end());
            auto gapStart = (int) headerWidth;

            for (const auto& span : covered)
            {
                if (span.first > gapStart)
                    g.fillRect (gapStart, y + clipInset, span.first - gapStart, clipHeight);

                // The maximum keeps a short span that lies within an earlier, longer one from
                // moving the gap's start back to the left.
                gapStart = std::max (gapStart, span.second);
            }

            if (gapStart < headerWidth + W)
                g.fillRect (gapStart, y + clipInset, headerWidth + W - gapStart, clipHeight);

            g.setColour (juce::Colour (0xFF26302A));
            g.fillRect (headerWidth, y + trackHeight - 1, W, 1);

            const auto colour = trackColourAt (session, i);

            // The opposite direction to the pass above: clips later in the list are drawn over
            // earlier ones.
            for (size_t k = 0; k < track.clips.size(); ++k)
            {
                if (translucent[k] == 0)
                    continue;

                const auto& clip = track.clips[k];
                const auto r = clipRect (i, clip);
                const auto selected = clip.id == session.getSelectedClip();

                if (translucent[k] == 1)
                {
                    // Painted through an image of the clip's visible part at
                    // 72 %: the framework's transparency layer would be as wide
                    // as the whole lanes clip region, once per such clip.
                    const auto area = r.expanded (4).getIntersection (tracksArea());

                    if (area.isEmpty())
                        continue;

                    juce::Image layer (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
                    {
                        juce::Graphics layerGraphics (layer);
                        // Shifts the origin so that paintClip can draw in the view's own
                        // coordinates: the area's top left corner lands on the image's pixel 0, 0.
                        layerGraphics.setOrigin (-area.getPosition());
                        paintClip (layerGraphics, clip, r, selected, colour);
                    }

                    juce::Graphics::ScopedSaveState layerState (g);
                    // The opacity acts on the finished image, so parts of one clip that overlap do
                    // not show through each other. The saved state puts the opacity back
                    // afterwards.
                    g.setOpacity (0.72f);
                    g.drawImageAt (layer, area.getX(), area.getY());
                }
                else
                {
                    paintClip (g, clip, r, selected, colour);
                }
            }
        }

        for (const auto& take : liveTakes)
            paintLiveTake (g, take);

        // Drawn after the clips, so it tints them. A range shorter than a pixel is still shown one
        // pixel wide.
        if (session.getSelectionStart() < session.getSelectionEnd())
        {
            const auto x1 = timeToX (session.getSelectionStart());
            const auto x2 = timeToX (session.getSelectionEnd());
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 71));
            g.fillRect (juce::Rectangle<float> (x1, 0.0f, std::max (1.0f, x2 - x1), (float) H));
        }

        g.setColour (juce::Colour (0xFFFFD60A));
        const auto cursorX = (int) timeToX (session.getCursor());

        // Two pixels drawn and two left out, which tells the cursor from the playhead's solid
        // line.
        for (int k = 0; k < H; k += 4)
            g.fillRect (cursorX, k, 1, 2);

        if (playheadPosition)
        {
            const auto p = playheadPosition();

            // A negative position means that there is no playhead to draw.
            if (p >= 0)
            {
                g.setColour (juce::Colour (0xFFFF453A));
                g.fillRect ((int) timeToX (p), 0, 1, H);
            }
        }

        if (! anyClip)
        {
            const auto y = session.getTracks().size() >= 2 ? trackHeight : 0;
            g.setColour (juce::Colour (0xFF22D34A).withAlpha ((juce::uint8) 140));
            g.setFont (juce::Font (15.0f));
            g.drawText ("Drop audio files here, or Multitrack > Insert Audio File...",
                        juce::Rectangle<int> (headerWidth, y, W, trackHeight), juce::Justification::centred, true);
        }
    }

    juce::Path corners;
    corners.addRectangle (tracksArea().toFloat());
    corners.addPath (lanes);
    // With the even-odd rule, a point inside both shapes counts twice and is left alone, so only
    // the four corners between rectangle and rounding are filled.
    corners.setUsingNonZeroWinding (false);
    g.setColour (Palette::window);
    g.fillPath (corners);

    g.setColour (Palette::border);
    g.fillRect (0, getHeight() - bottomStripHeight, getWidth(), 1);

    const auto rulerH = std::min (getHeight(), (int) rulerHeight);
    drawTimeRuler (g, { headerWidth, getHeight() - rulerH, W, rulerH }, session.getViewStart(), session.getViewEnd(),
                   session.getSampleRate());
}

//==============================================================================
void MultitrackView::paintClip (juce::Graphics& g, const Session::Clip& clip, juce::Rectangle<int> r, bool selected,
                                juce::Colour trackColour)
{
    const auto colours = clipColoursFor (trackColour, selected);

    // The body colour goes under the title too; the title strip is then painted over it.
    g.setColour (colours.body);
    g.fillRect (r);

    const auto th = std::min (r.getHeight(), (int) titleHeight);
    const juce::Rectangle<int> title (r.getX(), r.getY(), r.getWidth(), th);
    g.setColour (colours.title);
    g.fillRect (title);

    const auto body = juce::Rectangle<int> (r.getX(), r.getY() + th, r.getWidth(), r.getHeight() - th);
    const auto badge = gainBadgeRect (r);

    // Name, in the visible part of the title strip, ending before the badge.
    auto nameArea = visibleLanes (title).withTrimmedLeft (4).withTrimmedRight (4);

    // An empty badge rectangle means the clip shows no badge, and the name may use the full strip.
    if (! badge.isEmpty())
        nameArea = nameArea.withRight (std::min (nameArea.getRight(), badge.getX() - 2));

    // An area narrower than the ellipsis shows no name: the framework would
    // draw the ellipsis past the area's end, over the next clip.
    if (nameArea.getWidth() >= 10 && clip.source != nullptr)
    {
        g.setColour (colours.name);
        g.setFont (juce::Font (11.0f));
        g.drawText (clip.source->name, nameArea, juce::Justification::centredLeft, true);
    }

    if (! badge.isEmpty())
    {
        // At a gain of exactly 1 the badge is drawn fainter, so that clips with a changed volume
        // stand out.
        const auto exactlyUnity = clip.gain == 1.0f;
        const auto db = dbFromGain (clip.gain);

        g.setColour (black.withAlpha ((juce::uint8) (exactlyUnity ? 76 : 140)));
        g.fillRoundedRectangle (badge.toFloat().withTrimmedTop (1.0f).withTrimmedBottom (1.0f), 3.0f);

        juce::String text;

        // A gain of 0 has no finite dB value, so it gets its own text. Otherwise only the plus
        // sign is added here, as a negative number brings its own minus.
        if (clip.gain <= 0.0f)
            text = "-inf dB";
        else
            text = (db > 0.0f ? "+" : "") + juce::String (db, 1) + " dB";

        g.setColour (white.withAlpha ((juce::uint8) (exactlyUnity ? 178 : 255)));
        g.setFont (juce::Font (10.0f));
        g.drawText (text, badge, juce::Justification::centred, false);
    }

    paintClipWaveform (g, clip, body, colours.wave);

    if (clip.fadeIn > 0)
        paintFade (g, clip, body, true);

    if (clip.fadeOut > 0)
        paintFade (g, clip, body, false);

    if (body.getWidth() > narrowClipWidth)
    {
        // Drawn for a fade of length 0 as well, so that there is something to grab to start one.
        paintFadeHandle (g, timeToX (clip.start + clip.fadeIn), body);
        paintFadeHandle (g, timeToX (clip.start + clip.length - clip.fadeOut), body);
    }

    // The envelope being edited is drawn even without points, as a flat line to click on. The
    // other one shows only if it has points, and fainter.
    if (envelopeMode == 1 || ! clip.volumeEnv.empty())
        paintEnvelope (g, clip, body, false, envelopeMode == 1);

    if (envelopeMode == 2 || ! clip.panEnv.empty())
        paintEnvelope (g, clip, body, true, envelopeMode == 2);

    g.setColour (colours.outline);
    outline (g, juce::Rectangle<int> (r.getX(), body.getY() - titleHeight, r.getWidth(), body.getHeight() + titleHeight),
             selected ? 2 : 1);
}

// Goes column by column: the pixel becomes a stretch of timeline, that becomes a stretch of the
// source, and the lowest and highest sample in it become one upright line.
void MultitrackView::paintClipWaveform (juce::Graphics& g, const Session::Clip& clip, juce::Rectangle<int> r,
                                        juce::Colour colour)
{
    const auto W = timelineWidth();
    const auto* store = clip.source != nullptr ? clip.source->store.get() : nullptr;
    // One lane per channel. A clip without a store still gets one lane, where lo and hi stay 0 and
    // draw a flat line.
    const auto lanesCount = store != nullptr ? std::max (1, store->numChannels) : 1;
    const auto spp = (double) (session.getViewEnd() - session.getViewStart()) / (double) std::max (1, W);
    const auto xFrom = std::max (r.getX(), (int) headerWidth);
    const auto xTo = std::min (headerWidth + W, r.getRight());

    g.setColour (colour);

    for (int k = 0; k < lanesCount; ++k)
    {
        const auto laneHeight = std::max (0, r.getHeight() / lanesCount);
        // Multiplied before dividing, so that rounding does not add up over the lanes: a height of
        // 81 with two channels gives lanes of 40 with centres 20 and 60 below the top.
        const auto centre = r.getHeight() * k / lanesCount + laneHeight / 2 + r.getY();
        const auto scale = (float) laneHeight * 0.5f - 1.0f;

        for (int x = xFrom; x < xTo; ++x)
        {
            const auto t0 = session.getViewStart() + (juce::int64) ((double) (x - headerWidth) * spp);
            // The end is computed like the next column's start, so columns meet without a gap. At
            // least one sample is taken, as several pixels can share a sample when zoomed in.
            const auto t1 = std::max (session.getViewStart() + (juce::int64) ((double) (x - headerWidth + 1) * spp), t0 + 1);
            // Cuts the stretch to the clip. With start 1000, offset 200, length 500 and a column
            // from 900 to 1100, a is 200 and b is 300.
            const auto a = std::max (clip.offset, clip.offset + t0 - clip.start);
            const auto b = clip.offset + std::min (t1 - clip.start, clip.length);

            if (b <= a)
                continue;

            float lo = 0.0f, hi = 0.0f;

            if (store != nullptr)
                store->getMinMax (k, a, b, lo, hi);

            // Limited after the gain is applied, so that a boosted clip does not draw out of its
            // lane.
            fillWaveColumn (g, x, centre, scale, juce::jlimit (-1.0f, 1.0f, lo * clip.gain),
                            juce::jlimit (-1.0f, 1.0f, hi * clip.gain));
        }
    }
}

// Shades the part above the fade's curve and strokes its outline. The curve is a quarter of a sine
// wave, mirrored for a fade-out.
void MultitrackView::paintFade (juce::Graphics& g, const Session::Clip& clip, juce::Rectangle<int> body, bool fadeIn)
{
    const auto xa = fadeIn ? timeToX (clip.start) : timeToX (clip.start + clip.length - clip.fadeOut);
    const auto xb = fadeIn ? timeToX (clip.start + clip.fadeIn) : timeToX (clip.start + clip.length);
    const auto top = (float) body.getY();
    const auto height = (float) body.getHeight();
    // u runs from 0 to 1 across the fade. Half way, sin of 45 degrees puts the curve at about 71 %
    // of the body's height.
    const auto curveY = [&] (float u)
    {
        const auto v = fadeIn ? u : 1.0f - u;
        return top + height - std::sin (v * juce::MathConstants<float>::halfPi) * height;
    };

    if (xb < (float) headerWidth || xa > (float) (headerWidth + timelineWidth()))
        return;

    // The shaded part, above the curve, in whole-pixel columns of the
    // visible lanes: a path fill per fade costs an edge table each, which
    // thousands of clips cannot afford.
    const auto first = std::max ((int) std::floor (xa), (int) headerWidth);
    const auto last = std::min ((int) std::ceil (xb), headerWidth + timelineWidth());
    // Keeps the division below away from 0 when a fade is tiny on screen.
    const auto width = std::max (xb - xa, 0.001f);
    g.setColour (juce::Colour (0x73000000));

    for (int x = first; x < last; ++x)
    {
        // Taken at the middle of the pixel column. The limit is needed because rounding outwards
        // lets the first and last columns reach past the fade's ends.
        const auto u = juce::jlimit (0.0f, 1.0f, ((float) x + 0.5f - xa) / width);
        g.fillRect (x, body.getY(), 1, juce::roundToInt (curveY (u) - top));
    }

    g.setColour (juce::Colour (0xFFD0D0D0));

    if (xb - xa < 3.0f)
    {
        // A fade a few pixels wide: its outline's top and vertical edges.
        g.fillRect ((int) std::floor (xa), body.getY(), std::max (1, (int) std::ceil (xb) - (int) std::floor (xa)), 1);
        g.fillRect (fadeIn ? (int) std::floor (xa) : (int) std::ceil (xb) - 1, body.getY(), 1, body.getHeight());
        return;
    }

    juce::Path path;
    // Starting and ending at the top edge makes the closed outline include the upright side at the
    // silent end.
    path.startNewSubPath (xa, top);

    for (int k = 0; k <= 24; ++k)
    {
        const auto u = (float) k / 24.0f;
        path.lineTo (xa + (xb - xa) * u, curveY (u));
    }

    path.lineTo (xb, top);
    path.closeSubPath();
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void MultitrackView::paintFadeHandle (juce::Graphics& g, float x, juce::Rectangle<int> body)
{
    // Keeps the handle's middle 4 pixels inside the body, so the 7 pixel square fits. The handle
    // of a fade of length 0 sits in the upper corner.
    x = std::max ((float) body.getX() + 4.0f, std::min (x, (float) body.getRight() - 4.0f));
    const juce::Rectangle<float> square (x - 3.5f, (float) body.getY() + 4.0f - 3.5f, 7.0f, 7.0f);
    g.setColour (white);
    g.fillRect (square);
    g.setColour (black);
    outline (g, square, 1.0f);
}

// Draws the line of one envelope and, when it is the one being edited, a square for its points. It
// relies on the points being sorted by position.
void MultitrackView::paintEnvelope (juce::Graphics& g, const Session::Clip& clip, juce::Rectangle<int> body, bool pan,
                                    bool active)
{
    const auto& points = pan ? clip.panEnv : clip.volumeEnv;
    const auto fallback = pan ? 0.0f : 1.0f;
    const auto rgb = pan ? 0x40C8FFu : 0xC8FF40u;
    const auto thickness = active ? 1.6f : 1.0f;
    g.setColour (juce::Colour (rgb | (active ? 0xFF000000u : 0x80000000u)));

    if (points.empty())
    {
        // A straight stroke with flat ends is its rectangle.
        const auto y = envelopeY (pan, fallback, body);
        const auto x0 = timeToX (clip.start);
        g.fillRect (juce::Rectangle<float> (x0, y - thickness * 0.5f, timeToX (clip.end()) - x0, thickness));
        return;
    }

    // Only the stretch of the clip inside the view is drawn, and of the
    // points only those in it: a clip may reach far off screen and hold
    // more points than the lanes have pixels.
    auto from = std::max (clip.start, session.getViewStart());
    auto to = std::min (clip.end(), session.getViewEnd());

    // A clip that only touches the view's edge has no stretch inside it; the whole clip is used
    // then.
    if (to <= from)
    {
        from = clip.start;
        to = clip.end();
    }

    const auto sourceAt = [&clip] (juce::int64 t) { return clip.offset + t - clip.start; };
    const auto byPosition = [] (const EnvelopePoint& e, juce::int64 p) { return e.pos < p; };
    // Leaves out a point exactly at from or to, because the line gets its own vertices there, with
    // the value worked out between the neighbouring points.
    const auto firstInside = std::upper_bound (points.begin(), points.end(), sourceAt (from),
                                               [] (juce::int64 p, const EnvelopePoint& e) { return p < e.pos; });
    const auto endInside = std::lower_bound (points.begin(), points.end(), sourceAt (to), byPosition);
    const auto columnFrom = std::max ((int) headerWidth, body.getX());
    const auto columnTo = std::min (headerWidth + timelineWidth(), body.getRight());

    if (body.getWidth() <= narrowClipWidth || endInside - firstInside > 2 * (columnTo - columnFrom))
    {
        // A clip a few pixels wide, or more points than pixels: the line in
        // whole-pixel columns, each joined to the one before, in place of a
        // stroked path.
        const auto half = thickness * 0.5f;
        auto previous = -1;

        for (int x = columnFrom; x < columnTo; ++x)
        {
            // The middle of the first or last column can lie just outside the clip, so the time is
            // held within it.
            const auto t = juce::jlimit (clip.start, clip.end(), xToTime ((float) x + 0.5f));
            const auto y = juce::roundToInt (envelopeY (pan, envelopeValueAt (points, sourceAt (t), fallback), body) - half);
            // Bridges the step from the column before: after y = 40, a y of 50 fills 41 to 50;
            // after 50, a y of 40 fills 40 to 49. previous is -1 for the first column, which has
            // nothing to join.
            const auto y0 = previous < 0 ? y : std::min (y, previous + 1);
            const auto y1 = previous < 0 ? y + 1 : std::max (y + 1, previous);
            g.fillRect (x, y0, 1, std::max (1, y1 - y0));
            previous = y;
        }
    }
    else
    {
        juce::Path line;
        line.startNewSubPath (timeToX (from), envelopeY (pan, envelopeValueAt (points, sourceAt (from), fallback), body));

        for (auto point = firstInside; point < endInside; ++point)
            line.lineTo (timeToX (clip.start + point->pos - clip.offset), envelopeY (pan, point->value, body));

        line.lineTo (timeToX (to), envelopeY (pan, envelopeValueAt (points, sourceAt (to), fallback), body));
        g.strokePath (line, juce::PathStrokeType (thickness));
    }

    if (! active)
        return;

    // The points on the clip, ends included, that the view shows; one square
    // a pixel column (the one being removed always shows).
    const auto firstShown = std::lower_bound (points.begin(), points.end(), sourceAt (from), byPosition);
    const auto endShown = std::upper_bound (points.begin(), points.end(), sourceAt (to),
                                            [] (juce::int64 p, const EnvelopePoint& e) { return p < e.pos; });
    auto lastColumn = std::numeric_limits<int>::min();

    for (auto point = firstShown; point < endShown; ++point)
    {
        const auto k = (int) (point - points.begin());
        const auto t = clip.start + point->pos - clip.offset;
        const auto x = timeToX (t);
        const auto removing = removePointOnRelease && k == dragPointIndex && clip.id == dragClipId;

        // Points arrive in order from left to right, so comparing with the last column drawn is
        // enough to thin them out.
        if ((int) x == lastColumn && ! removing)
            continue;

        lastColumn = (int) x;
        const juce::Rectangle<float> square (x - 3.5f, envelopeY (pan, point->value, body) - 3.5f, 7.0f, 7.0f);
        g.setColour (juce::Colour (removing ? 0xFFFF0000u : (0xFF000000u | rgb)));
        g.fillRect (square);
        g.setColour (black);
        outline (g, square, 1.0f);
    }
}

// Draws a recording while it runs, from the writer's summary blocks. The writer counts in its own
// rate, and rateRatio turns its lengths into timeline lengths: 1000 written at a ratio of 2 cover
// 2000 on the timeline.
void MultitrackView::paintLiveTake (juce::Graphics& g, const LiveTake& take)
{
    if (take.writer == nullptr || ! session.isValidTrack (take.track))
        return;

    const auto W = timelineWidth();
    const auto written = (juce::int64) ((double) take.writer->total * take.rateRatio);
    const auto left = (int) std::floor (timeToX (take.start));
    const auto right = (int) std::ceil (timeToX (take.start + written));
    const auto y = trackTop (take.track) + clipInset;
    // A take that has just begun is shown at the smallest clip width, so that it can be seen at
    // once.
    const auto width = right - left < 3 ? minClipWidth : right - left;

    if (left + width < headerWidth || left > headerWidth + W)
        return;

    const juce::Rectangle<int> lane (left, y, width, clipHeight);
    g.setColour (juce::Colour (0xFF3A1416));
    g.fillRect (lane);
    g.setColour (juce::Colour (0xFF8A1C22));
    g.fillRect (lane.withHeight (titleHeight));

    const auto captionArea = visibleLanes (lane.withHeight (titleHeight)).withTrimmedLeft (4).withTrimmedRight (4);

    if (captionArea.getWidth() > 0)
    {
        g.setColour (white);
        g.setFont (juce::Font (11.0f));
        g.drawText ("Recording", captionArea, juce::Justification::centredLeft, true);
    }

    const auto channels = take.writer->getNumChannels();
    const auto laneHeight = (clipHeight - titleHeight) / channels;
    const auto scale = (float) laneHeight * 0.5f - 1.0f;
    const auto spp = (double) (session.getViewEnd() - session.getViewStart()) / (double) std::max (1, W);
    const auto entries = take.writer->getNumSummaryBlocks();
    // The columns below divide by the ratio, so 0 or less is replaced by 1.
    const auto ratio = take.rateRatio > 0.0 ? take.rateRatio : 1.0;

    g.setColour (juce::Colour (0xFF22D34A));

    for (int k = 0; k < channels; ++k)
    {
        const auto centre = laneHeight / 2 + (clipHeight - titleHeight) * k / channels + y + titleHeight;
        const auto xTo = std::min (headerWidth + W, left + width);

        for (int x = std::max (left, (int) headerWidth); x < xTo; ++x)
        {
            // Offsets from the take's start in timeline samples; dividing by the ratio then gives
            // positions in the writer. A column that begins before the take reads from 0.
            const auto o0 = session.getViewStart() + (juce::int64) ((double) (x - headerWidth) * spp) - take.start;
            const auto o1 = std::max (o0 + 1, session.getViewStart() + (juce::int64) ((double) (x - headerWidth + 1) * spp) - take.start);
            const auto r0 = (juce::int64) ((double) std::max<juce::int64> (0, o0) / ratio);
            const auto r1 = (juce::int64) ((double) o1 / ratio);
            const auto e0 = r0 / SampleStore::blockSize;
            // One past the last block, limited to the blocks that exist: with r0 in block 3 and r1
            // in block 5, blocks 3, 4 and 5 are read. Columns beyond the written part end up empty
            // and are skipped.
            const auto e1 = std::min (entries, std::max (e0, r1 / SampleStore::blockSize) + 1);

            if (e1 <= e0)
                continue;

            // Starts at the opposite extremes, so that the first block read can replace both; the
            // test above ensures that there is at least one.
            float hi = -1.0f, lo = 1.0f;

            for (auto e = e0; e < e1; ++e)
            {
                const auto pair = take.writer->getSummaryBlock (k, e);
                hi = std::max (hi, pair.max);
                lo = std::min (lo, pair.min);
            }

            fillWaveColumn (g, x, centre, scale, lo, hi);
        }
    }
}
