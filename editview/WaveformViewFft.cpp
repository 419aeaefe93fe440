// WaveformView's spectral mode: one 1024-point spectrum per pixel column,
// cached per channel until the audio, the view range or the lane size changes.
#include "editview/WaveformView.h"
#include "platform/ResidentFft.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
constexpr int fftOrder = 10;
constexpr int fftSize = 1 << fftOrder;
constexpr int halfBins = fftSize / 2;    // bins 0 to 512 are used

const std::vector<float>& hannWindow()
{
    static const std::vector<float> window = []
    {
        std::vector<float> w ((size_t) fftSize);
        for (int i = 0; i < fftSize; ++i)
            w[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (fftSize - 1)));
        return w;
    }();
    return window;
}
} // namespace

const std::vector<juce::PixelRGB>& WaveformView::spectrogramPalette()
{
    static const std::vector<juce::PixelRGB> palette = []
    {
        struct Stop { double position; juce::uint32 colour; };
        const Stop stops[] = { { 0.0, 0xff000000 }, { 0.25, 0xff181060 }, { 0.5, 0xff8a1a70 },
                               { 0.7, 0xffe0401a }, { 0.86, 0xffffb020 }, { 1.0, 0xfffffff0 } };

        std::vector<juce::PixelRGB> table (256);
        for (int i = 0; i < 256; ++i)
        {
            const double t = i / 255.0;
            int s = 0;
            while (s < 4 && t > stops[s + 1].position)
                ++s;

            const auto a = juce::Colour (stops[s].colour), b = juce::Colour (stops[s + 1].colour);
            const double f = (t - stops[s].position) / (stops[s + 1].position - stops[s].position);
            auto channel = [f] (juce::uint8 from, juce::uint8 to)
            {
                return (juce::uint8) juce::roundToInt (from + (to - from) * f);
            };
            table[(size_t) i].setARGB (255, channel (a.getRed(), b.getRed()), channel (a.getGreen(), b.getGreen()),
                                       channel (a.getBlue(), b.getBlue()));
        }
        return table;
    }();
    return palette;
}

void WaveformView::paintSpectrogram (juce::Graphics& g, int channel, juce::Rectangle<int> lane)
{
    const int index = juce::jlimit (0, 1, channel);
    const auto layout = paintLayout != nullptr ? paintLayout : document.getLayout();
    const SpectrogramKey wanted { layout, document.getViewStart(), document.getViewEnd(), lane.getWidth(), lane.getHeight() };

    takeSpectra();

    // The FFTs run on the builder's thread; until they are done the lane
    // shows the last spectrum it had, stretched to the lane.
    if (spectrogramKeys[index] != wanted)
        spectrogramBuilder.request (index, wanted);

    if (g.isClipEmpty())
        return;

    const auto& image = spectrogramImages[index];

    if (image.isNull())
    {
        g.setColour (juce::Colour (0xff000000));
        g.fillRect (lane);
        return;
    }

    g.setOpacity (1.0f);   // images take the opacity of the last colour set

    if (image.getWidth() == lane.getWidth() && image.getHeight() == lane.getHeight())
        g.drawImageAt (image, lane.getX(), lane.getY());
    else
        g.drawImage (image, lane.toFloat());
}

bool WaveformView::takeSpectra()
{
    bool taken = false;

    for (int lane = 0; lane < 2; ++lane)
        taken = spectrogramBuilder.take (lane, spectrogramImages[lane], spectrogramKeys[lane]) || taken;

    return taken;
}

bool WaveformView::waitForSpectra (int timeoutMs)
{
    const bool idle = spectrogramBuilder.waitUntilIdle (timeoutMs);

    if (takeSpectra())
        repaint();

    return idle;
}

void WaveformView::buildSpectrogram (juce::Image& image, const SpectrogramKey& key, int channel,
                                     const std::function<bool()>& shouldStop)
{
    if (key.layout == nullptr)
        return;

    const int width = image.getWidth(), height = image.getHeight();
    const auto& layout = key.layout;
    const auto vs = key.viewStart, ve = key.viewEnd;
    const auto length = layout->totalLength;
    const auto& window = hannWindow();
    const auto& palette = spectrogramPalette();

    platform::ResidentFft fft (fftOrder);
    std::vector<float> block ((size_t) fftSize), buffer ((size_t) fftSize * 2);

    // Each row's bin range depends only on the height.
    std::vector<int> rowLo ((size_t) height), rowHi ((size_t) height);
    for (int n = 0; n < height; ++n)
    {
        const int lo = (int) ((1.0 - (double) (n + 1) / height) * halfBins);
        const int hi = std::max ((int) ((1.0 - (double) n / height) * halfBins), lo + 1);
        rowLo[(size_t) n] = juce::jlimit (0, halfBins, lo);
        rowHi[(size_t) n] = juce::jlimit (rowLo[(size_t) n] + 1, halfBins + 1, hi);
    }

    const double samplesPerColumn = (double) (ve - vs) / std::max (width, 1);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int u = 0; u < width; ++u)
    {
        if ((u & 15) == 0 && shouldStop != nullptr && shouldStop())
            return;

        const auto centre = vs + (juce::int64) ((u + 0.5) * samplesPerColumn);
        const auto blockStart = centre - halfBins;
        const auto readFrom = std::max<juce::int64> (blockStart, 0);
        const auto readTo = std::min<juce::int64> (centre + halfBins, length);

        std::fill (block.begin(), block.end(), 0.0f);
        if (readTo > readFrom)
            layout->read (channel, readFrom, (int) (readTo - readFrom), block.data() + (readFrom - blockStart));

        juce::FloatVectorOperations::multiply (buffer.data(), block.data(), window.data(), fftSize);
        std::fill (buffer.begin() + fftSize, buffer.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);

        for (int n = 0; n < height; ++n)
        {
            float m = 0.0f;
            for (int bin = rowLo[(size_t) n]; bin < rowHi[(size_t) n]; ++bin)
                m = std::max (m, buffer[(size_t) bin]);
            m /= 256.0f;

            const float level = m > 0.0f ? std::max (20.0f * std::log10 (m), -120.0f) : -120.0f;
            const float t = juce::jlimit (0.0f, 1.0f, (level + 100.0f) / 100.0f);
            *reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (u, n)) = palette[(size_t) (t * 255.0f)];
        }
    }
}
