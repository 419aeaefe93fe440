// WaveformView's painting: background, lanes, markers, cues, cursor, heads
// and rulers, in that order, and the splash of an empty view.
#include "editview/WaveformView.h"

#include "ui/Palette.h"
#include "ui/TimeRuler.h"

#include <cmath>
#include <functional>

namespace
{
const juce::Colour waveBackground (0xff0a0f0b);
const juce::Colour laneDivider (0xff536858);
const juce::Colour liveTakeRed (0xffff3b30);
const juce::Colour playHeadRed (0xffff453a);
const juce::Colour cursorYellow (0xffffd60a);
const juce::Colour cueLine (0xff7ab8ff);
const juce::Colour cueLabel (0xff1d4f8a);
const juce::Colour splashGreen (0xff22d34a);

/** The colour with its alpha byte replaced by the nearest integer to a x 255. */
juce::Colour withAlphaByte (juce::Colour c, double a)
{
    return c.withAlpha ((juce::uint8) juce::roundToInt (a * 255.0));
}

/** A vertical dashed line in the current colour: dashes of `on` pixels
    every `period` pixels from y = 0 down to height. */
void drawDashedLine (juce::Graphics& g, int x, int height, int on, int period)
{
    for (int y = 0; y < height; y += period)
        g.fillRect (x, y, 1, on);
}
} // namespace

juce::int64 WaveformView::liveTakeExtent() const noexcept
{
    return liveTake != nullptr ? (juce::int64) ((double) liveTake->total * liveTakeRatio) : 0;
}

void WaveformView::paint (juce::Graphics& g)
{
    const int waveW = getWaveWidth(), waveH = getWaveHeight();
    const bool loaded = document.isLoaded();

    paintLayout = document.getLayout();

    {
        // The waveform area is covered by its own background at once, so the
        // panel colour goes only around it (a full-size fill costs ~10 % of a paint).
        juce::Graphics::ScopedSaveState outside (g);
        g.excludeClipRegion ({ 0, 0, waveW, waveH });
        g.fillAll (Palette::window);
    }

    g.setColour (waveBackground);
    g.fillRect (0, 0, waveW, waveH);

    {
        // Steps inside the waveform area are clipped to its rectangle; its
        // rounded corners are cut out afterwards. Clipping every fill to the
        // rounded outline itself costs several times the whole paint.
        juce::Graphics::ScopedSaveState clipState (g);
        g.reduceClipRegion (0, 0, waveW, waveH);
        const int lanes = loaded ? document.getNumChannels() : (liveTake != nullptr ? liveTake->getNumChannels() : 0);

        if (lanes <= 0)
        {
            paintEmptyState (g, waveW, waveH);
        }
        else
        {
            if (liveTake != nullptr)
            {
                const float x0 = juce::jlimit (0.0f, (float) waveW, sampleToX (liveTakeStart));
                const float x1 = juce::jlimit (0.0f, (float) waveW, sampleToX (liveTakeStart + liveTakeExtent()));
                g.setColour (withAlphaByte (liveTakeRed, 0.1));
                g.fillRect (x0, 0.0f, x1 - x0, (float) waveH);
            }

            for (int i = 0; i < lanes; ++i)
            {
                const int top = i * waveH / lanes;
                drawWaveform (g, i, { 0, top, waveW, std::max (waveH / lanes, 0) });
                if (i > 0)
                {
                    g.setColour (laneDivider);
                    g.fillRect (0, top, waveW, 1);
                }
            }

            paintMarkersAndCues (g, waveW, waveH);
            paintHead (g, waveW, waveH);
        }
    }

    juce::Path corners;
    corners.addRectangle (0.0f, 0.0f, (float) waveW, (float) waveH);
    corners.addRoundedRectangle (0.0f, 0.0f, (float) waveW, (float) waveH, 6.0f);
    corners.setUsingNonZeroWinding (false);
    g.setColour (Palette::window);
    g.fillPath (corners);

    if (loaded || liveTake != nullptr)
    {
        drawTimeRuler (g, getTimeRulerArea(), document.getViewStart(), document.getViewEnd(), document.getSampleRate());
        drawDbRuler (g, getLevelRulerArea());
    }
    else
    {
        g.setColour (Palette::window);
        g.fillRect (getTimeRulerArea());
    }

    paintLayout.reset();

    if (loaded && nextPaintLogLine.isNotEmpty())
    {
        juce::Logger::writeToLog (nextPaintLogLine);
        nextPaintLogLine.clear();
    }
}

void WaveformView::paintEmptyState (juce::Graphics& g, int waveW, int waveH)
{
    g.setColour (withAlphaByte (splashGreen, 0.6));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText ("Wavelot", juce::Rectangle<int> (0, 0, waveW, std::max (waveH - 40, 0)), juce::Justification::centred, false);

    g.setFont (juce::Font (14.0f));
    g.setColour (withAlphaByte (splashGreen, 0.45));
    g.drawText ("by Orvanel", juce::Rectangle<int> (0, 8, waveW, std::max (waveH - 8, 0)), juce::Justification::centred, false);

    g.setColour (withAlphaByte (splashGreen, 0.6));
    g.drawText ("File > Open (Ctrl+O), drop a file here, or press Record",
                juce::Rectangle<int> (0, 64, waveW, std::max (waveH - 64, 0)), juce::Justification::centred, false);
}

namespace
{
/** Markers packed closer than the pixel columns (a long call's cuts seen
    whole): each column takes the last marker over it, and runs of columns
    with the same marker look are filled once, so the paint costs the width
    rather than thousands of stacked translucent strips. */
void paintDenseMarkers (juce::Graphics& g, const std::vector<WaveformView::Marker>& markers, int waveW, int waveH,
                        const std::function<float (juce::int64)>& sampleToX)
{
    // Per column: the marker's colour with its on state in bit 0 of a spare
    // word, 0 where no marker lies.
    std::vector<juce::uint64> columns ((size_t) waveW, 0);
    for (const auto& m : markers)
    {
        const float x1 = std::min (sampleToX (m.end), (float) waveW);
        const float x0 = std::max (sampleToX (m.start), 0.0f);
        if (x1 < 0.0f || x0 > (float) waveW)
            continue;
        const auto first = (int) std::floor (x0);
        const auto last = std::min (waveW, (int) std::ceil (x0 + std::max (x1 - x0, 1.5f)));
        const auto look = ((juce::uint64) m.colour << 2) | (m.on ? 3u : 2u);
        for (int c = std::max (first, 0); c < last; ++c)
            columns[(size_t) c] = look;
    }

    for (int c = 0; c < waveW;)
    {
        const auto look = columns[(size_t) c];
        int end = c + 1;
        while (end < waveW && columns[(size_t) end] == look)
            ++end;
        if (look != 0)
        {
            const juce::Colour colour ((juce::uint32) (look >> 2));
            const bool on = (look & 1u) != 0;
            g.setColour (withAlphaByte (colour, on ? 0.28 : 0.08));
            g.fillRect (c, 0, end - c, waveH);
            g.setColour (withAlphaByte (colour, on ? 0.95 : 0.35));
            g.fillRect (c, 0, end - c, 4);
        }
        c = end;
    }
}
} // namespace

void WaveformView::paintMarkersAndCues (juce::Graphics& g, int waveW, int waveH)
{
    const bool dense = (int) markers.size() > waveW;
    if (dense)
        paintDenseMarkers (g, markers, waveW, waveH, [this] (juce::int64 sample) { return sampleToX (sample); });

    static const std::vector<Marker> none;
    for (const auto& m : dense ? none : markers)
    {

        const float x1 = std::min (sampleToX (m.end), (float) waveW);
        if (x1 < 0.0f)
            continue;
        const float x0 = std::max (sampleToX (m.start), 0.0f);
        if (x0 > (float) waveW)
            continue;

        const float width = std::max (x1 - x0, 1.5f);
        const juce::Colour colour (m.colour);
        g.setColour (withAlphaByte (colour, m.on ? 0.28 : 0.08));
        g.fillRect (x0, 0.0f, width, (float) waveH);
        g.setColour (withAlphaByte (colour, m.on ? 0.95 : 0.35));
        g.fillRect (x0, 0.0f, width, 4.0f);
    }

    const juce::Font cueFont (11.0f);
    g.setFont (cueFont);
    for (const auto& cue : document.getCues())
    {
        const float x = sampleToX (cue.position);
        if (x < 0.0f || x > (float) waveW)
            continue;

        g.setColour (withAlphaByte (cueLine, 0.8));
        drawDashedLine (g, (int) x, waveH, 4, 6);

        const int m = std::min ((int) std::ceil (cueFont.getStringWidthFloat (cue.name)) + 10, 140);
        g.setColour (cueLabel);
        g.fillRoundedRectangle (x + 1.0f, 2.0f, (float) m, 15.0f, 3.0f);
        g.setColour (juce::Colours::white);
        g.drawText (cue.name, juce::Rectangle<float> (x + 5.0f, 2.0f, (float) std::max (m - 8, 0), 15.0f),
                    juce::Justification::centredLeft, true);
    }

    const float cx = sampleToX (document.getCursor());
    if (cx >= 0.0f && cx <= (float) waveW)
    {
        g.setColour (cursorYellow);
        drawDashedLine (g, (int) cx, waveH, 2, 4);
    }
}

void WaveformView::paintHead (juce::Graphics& g, int, int waveH)
{
    lastHeadX = currentHeadX();
    if (lastHeadX < 0)
        return;

    if (liveTake != nullptr)
    {
        g.setColour (liveTakeRed);
        g.fillRect (lastHeadX, 0, 2, waveH);
    }
    else
    {
        g.setColour (playHeadRed);
        g.fillRect (lastHeadX, 0, 1, waveH);
    }
}

int WaveformView::currentHeadX() const
{
    float x = -1.0f;
    if (liveTake != nullptr)
        x = sampleToX (liveTakeStart + liveTakeExtent());
    else if (getPlayPosition)
    {
        const auto p = getPlayPosition();
        if (p < 0)
            return -1;
        x = sampleToX (p);
    }
    else
        return -1;

    if (x < 0.0f || x > (float) getWaveWidth())
        return -1;
    return (int) x;
}

void WaveformView::refreshHead()
{
    const bool hasLanes = document.isLoaded() || liveTake != nullptr;
    const int x = hasLanes ? currentHeadX() : -1;
    if (x == lastHeadX)
        return;

    // The old and new columns (the record head is 2 px wide); the rest of
    // the picture has not changed.
    if (lastHeadX >= 0)
        repaint (lastHeadX - 1, 0, 4, getWaveHeight());
    if (x >= 0)
        repaint (x - 1, 0, 4, getWaveHeight());
    lastHeadX = x;
}
