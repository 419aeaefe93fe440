// WaveformView's waveform lanes (a sample line when zoomed in past one
// sample per pixel, min/max columns otherwise) and the level ruler.
#include "editview/WaveformView.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
const juce::Colour waveGreen (0xff22d34a);
// The selected part of a lane: light with a dark waveform in the light
// theme; in the dark theme a light block would glare, so a muted blue band
// with a light waveform.
juce::Colour selectionBand()   { return juce::Colour (Palette::dark ? 0xff2f4c66 : 0xffe4e7e5); }
// A function rather than a constant, like the band's colour, so that the theme is looked up at
// each paint.
juce::Colour waveOnSelection() { return juce::Colour (Palette::dark ? 0xff9df5b1 : 0xff0b3d14); }
const juce::Colour gridLine (0xff0f2c16);
const juce::Colour centreLine (0xff10501f);
} // namespace

// Writes whole hertz below 1000 and otherwise kilohertz with at most one decimal: 5512.5 gives
// "5.5k" and 10000 gives "10k". Zeros are trimmed before the point and in a separate step, so the
// zero in "10" survives.
juce::String WaveformView::frequencyMarkText (double hz)
{
    if (hz < 1000.0)
        return juce::String ((int) hz);

    return juce::String (hz / 1000.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + "k";
}

// Draws one lane in one of three ways: a spectrogram, a line through single samples, or a min/max
// bar per pixel column. While a live take exists the columns are used at any zoom, because
// columnMinMax() is what merges the take into the document.
void WaveformView::drawWaveform (juce::Graphics& g, int channel, juce::Rectangle<int> lane)
{
    const int x = lane.getX(), y = lane.getY(), w = lane.getWidth(), h = lane.getHeight();
    const auto vs = document.getViewStart(), ve = document.getViewEnd();

    int sx0 = 0, sx1 = 0;
    if (document.getSelectionStart() < document.getSelectionEnd() && ((document.getEditChannels() >> channel) & 1) != 0)
    {
        sx0 = (int) std::floor (sampleToX (document.getSelectionStart()));
        sx1 = (int) std::ceil (sampleToX (document.getSelectionEnd()));
    }
    // A lane without a selection, or whose channel is not being edited, keeps 0 for both; clamping
    // then gives equal ends, which the later tests treat as empty.
    sx0 = juce::jlimit (x, x + w, sx0);
    sx1 = juce::jlimit (x, x + w, sx1);

    if (spectral && document.isLoaded() && liveTake == nullptr)
    {
        paintSpectrogram (g, channel, lane);
        if (sx0 < sx1)
        {
            // The spectrogram covers the whole lane, so the selection is a translucent layer on
            // top, whereas the waveform gets its band underneath.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 56));
            g.fillRect (sx0, y, sx1 - sx0, h);
        }
        return;
    }

    if (sx0 < sx1)
    {
        g.setColour (selectionBand());
        g.fillRect (sx0, y, sx1 - sx0, h);
    }

    const int mid = y + h / 2;
    const float halfHeight = (float) h * 0.5f - 1.0f;
    // Each zoom step doubles the height. In a lane 200 high halfHeight is 99, so at zoom 1 the
    // gain is 198 and a sample of 0.5 already reaches the edge.
    const float gain = std::ldexp (1.0f, juce::jlimit (0, 30, document.getVerticalZoom())) * halfHeight;

    const float q = halfHeight * 0.5f;
    g.setColour (gridLine);
    g.fillRect ((float) x, (float) mid - q, (float) w, 1.0f);
    g.fillRect ((float) x, (float) mid + q, (float) w, 1.0f);
    g.setColour (centreLine);
    g.fillRect (x, mid, w, 1);

    const auto top = (float) y, bottom = (float) (y + h);
    const double samplesPerPixel = (double) (ve - vs) / std::max (w, 1);
    const auto length = document.getLength();
    const auto layout = paintLayout != nullptr ? paintLayout : document.getLayout();

    if (samplesPerPixel < 1.0 && liveTake == nullptr)
    {
        // The sample at the view's end is included so that the line runs to the right edge, but
        // nothing past the document's last sample is read.
        const auto last = std::min (length - 1, ve);
        const auto count = std::max<juce::int64> (last - vs + 1, 1);
        std::vector<float> samples ((size_t) count);
        layout->read (channel, vs, (int) count, samples.data());

        juce::Path line;
        for (auto i = vs; i <= last; ++i)
        {
            const float px = sampleToX (i);
            const float py = juce::jlimit (top, bottom, (float) mid - gain * samples[(size_t) (i - vs)]);
            if (i == vs)
                line.startNewSubPath (px, py);
            else
                line.lineTo (px, py);
        }

        // A single point makes no line, so there is nothing to stroke.
        if (last > vs)
        {
            g.setColour (waveGreen);
            g.strokePath (line, juce::PathStrokeType (1.0f));
        }
        return;
    }

    // Only the columns inside the clip are drawn, so a repaint of a few
    // columns (the play head moving) reads only those.
    const auto clip = g.getClipBounds();
    const int first = std::max (x, clip.getX());
    const int end = std::min (x + w, clip.getRight());
    // The take is shown as inserted, so the drawable length grows by its extent.
    const auto limit = length + liveTakeExtent();

    for (int i = first; i < end; ++i)
    {
        // Both edges are computed from the column index, so neighbours share an edge and rounding
        // errors do not add up. With a view starting at 1000 and 2.5 samples per pixel, column 3
        // covers 1007 up to 1010 and column 4 begins at 1010.
        const auto a = vs + (juce::int64) ((double) (i - x) * samplesPerPixel);
        const auto b = vs + (juce::int64) ((double) (i - x + 1) * samplesPerPixel);
        if (a >= limit)
            break;

        float mn = 0.0f, mx = 0.0f;
        // During a take a column can be narrower than one sample, so the range is widened to hold
        // at least one.
        columnMinMax (channel, a, std::max (b, a + 1), mn, mx);

        // Whole pixels: a column of sub-pixel height costs twice as much to fill
        // and looks the same at one pixel wide.
        const int colTop = juce::roundToInt (juce::jlimit (top, bottom, (float) mid - mx * gain));
        const int colBottom = juce::roundToInt (juce::jlimit (top, bottom, (float) mid - mn * gain));
        g.setColour (i >= sx0 && i < sx1 ? waveOnSelection() : waveGreen);
        // At least one pixel high, so silence still draws as a line.
        g.fillRect (i, colTop, 1, std::max (colBottom - colTop, 1));
    }
}

// Finds the extremes of a range on the displayed timeline. With a live take that timeline has
// three parts: the document before the insertion point, the take, and the rest of the document
// moved right by the take's extent. A column across a boundary merges what it touches of each.
void WaveformView::columnMinMax (int channel, juce::int64 from, juce::int64 to, float& minimum, float& maximum) const
{
    const auto layout = paintLayout != nullptr ? paintLayout : document.getLayout();

    if (liveTake == nullptr)
    {
        layout->getMinMax (channel, from, to, minimum, maximum);
        return;
    }

    // Starts with minimum above maximum, so the first merge replaces both and an untouched pair
    // can be recognised at the end.
    float mn = 1.0f, mx = -1.0f;
    auto merge = [&mn, &mx] (float lo, float hi)
    {
        mn = std::min (mn, lo);
        mx = std::max (mx, hi);
    };

    const auto insertAt = liveTakeStart;
    const auto extra = liveTakeExtent();
    const auto takeEnd = insertAt + extra;
    // Displayed samples per sample of the take: at a ratio of 2, an offset of 8000 on the timeline
    // is sample 4000 of the take. A ratio that is not positive counts as 1.
    const double ratio = liveTakeRatio > 0.0 ? liveTakeRatio : 1.0;
    const bool loaded = document.isLoaded();

    if (from < insertAt && loaded)
    {
        float lo = 0.0f, hi = 0.0f;
        layout->getMinMax (channel, from, std::min (insertAt, to), lo, hi);
        merge (lo, hi);
    }

    if (insertAt < to && from < takeEnd)
    {
        const auto blockSize = (juce::int64) SampleStore::blockSize;
        const auto k0 = (juce::int64) ((double) (std::max (from, insertAt) - insertAt) / ratio) / blockSize;
        // The end is rounded up to whole summary blocks and covers at least one, then limited to
        // the blocks that exist. The extremes may therefore come from slightly outside the column,
        // and a take with no blocks yet adds nothing.
        auto k1 = ((juce::int64) std::ceil ((double) (std::min (takeEnd, to) - insertAt) / ratio) + blockSize - 1) / blockSize;
        k1 = std::min (std::max (k1, k0 + 1), liveTake->getNumSummaryBlocks());

        for (auto k = k0; k < k1; ++k)
        {
            const auto pair = liveTake->getSummaryBlock (channel, k);
            merge (pair.min, pair.max);
        }
    }

    if (takeEnd < to && loaded)
    {
        float lo = 0.0f, hi = 0.0f;
        // Shifts back to document positions: with a take of 500 inserted at 1000, displayed sample
        // 1600 is read from 1100.
        layout->getMinMax (channel, std::max (from, takeEnd) - extra, to - extra, lo, hi);
        merge (lo, hi);
    }

    // No part contributed, so the column is drawn as silence.
    if (mx < mn)
        mn = mx = 0.0f;

    minimum = mn;
    maximum = mx;
}

void WaveformView::drawDbRuler (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();

    g.setColour (Palette::window);
    g.fillRect (area);
    g.setFont (juce::Font (10.0f));

    const int lanes = std::max (document.isLoaded() ? document.getNumChannels()
                                                    : (liveTake != nullptr ? liveTake->getNumChannels() : 1), 1);
    const int laneHeight = std::max (H / lanes, 0);
    const bool showFrequencies = spectral && document.isLoaded() && liveTake == nullptr;

    for (int i = 0; i < lanes; ++i)
    {
        // Multiplying before dividing spreads the leftover pixels over the lanes instead of
        // leaving them all at the bottom.
        const int top = Y + i * H / lanes;

        // Labels end at the ruler's right edge, well apart from the tick, so
        // the tick never reads as a minus sign ("--6").
        auto mark = [&] (int tickY, const juce::String& label)
        {
            g.setColour (Palette::borderStrong);
            g.fillRect (X + 2, tickY, 4, 1);
            if (label.isEmpty())
                return;
            // Centres the 12 pixel label on its tick but keeps it within the lane. The inner
            // maximum keeps the limits in order when the lane is lower than a label.
            const int labelY = juce::jlimit (top, std::max (top, top + laneHeight - 12), tickY - 6);
            g.setColour (Palette::textDim);
            g.drawText (label, juce::Rectangle<int> (X + 9, labelY, std::max (W - 12, 0), 12),
                        juce::Justification::centredRight, false);
        };

        if (showFrequencies)
        {
            // Fractions of half the sample rate, highest at the top: at 44100 Hz the middle mark
            // is 11025 Hz and reads "11k".
            for (double f : { 1.0, 0.75, 0.5, 0.25, 0.0 })
                mark (top + (int) ((1.0 - f) * (laneHeight - 1)), frequencyMarkText (f * document.getSampleRate() * 0.5));
        }
        else
        {
            const int half = laneHeight / 2, mid = top + half, r = half - 1;
            const int z = document.getVerticalZoom();
            for (double f : { 1.0, 0.5, 0.0, -0.5, -1.0 })
            {
                // A lane's bottom label would sit on the next lane's top one.
                const bool hidden = f == -1.0 && i < lanes - 1;
                // Halving the amplitude is about 6 dB and each zoom step halves what the lane's
                // edge stands for: at zoom 2 the edge reads -12 and the halfway mark -18. A hidden
                // label still gets its tick.
                const juce::String label = hidden ? juce::String()
                                         : f == 0.0 ? juce::String ("-inf")
                                                    : juce::String (std::abs (f) == 1.0 ? -6 * z : -6 - 6 * z);
                mark (mid - (int) (r * f), label);
            }
        }
    }
}
