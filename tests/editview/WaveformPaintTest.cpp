// What the waveform view draws: selection bands per channel, markers, the
// live take merged into the lanes, the spectrum and its cache, ruler marks.
#include "DocumentFixture.h"
#include "EditViewTestSupport.h"

#include "ui/Palette.h"
#include "editview/WaveformView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace editview_test;

namespace
{
const juce::Colour waveBackground (0xff0a0f0b);
// The dark theme's band (the light theme's is 0xffe4e7e5).
const juce::Colour selectionBand (0xff2f4c66);

juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

// The spectral view computes its spectra off the message thread: the first
// paint asks for them, the second shows them.
juce::Image renderSpectra (WaveformView& view)
{
    render (view);
    EXPECT_TRUE (view.waitForSpectra());
    return render (view);
}

bool isReddish (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; }

struct PaintFixture : public ::testing::Test
{
    void SetUp() override
    {
        setPalette (true);
        view.setSize (1044, 420);   // 1000 x 400 wave area, lanes of 200 px
    }

    AudioDocument doc;
    WaveformView view { doc };
};

using WaveformPaint = PaintFixture;

TEST_F (WaveformPaint, SelectionBandOnlyInTheEditedChannels)
{
    loadSilence (doc, 2, 100000, 10000.0);
    setSelection (doc, 20000, 60000, 20000);

    // (mask, top lane selected, bottom lane selected); y = 20 and 220 lie off every grid line.
    struct Case { int mask; bool top, bottom; };
    const Case cases[] = { { 1, true, false }, { 2, false, true }, { 3, true, true } };
    for (const auto& c : cases)
    {
        doc.setEditChannels (c.mask);
        const auto image = render (view);
        EXPECT_EQ (image.getPixelAt (400, 20) == selectionBand, c.top) << c.mask;
        EXPECT_EQ (image.getPixelAt (400, 220) == selectionBand, c.bottom) << c.mask;
        EXPECT_EQ (image.getPixelAt (700, 20), waveBackground) << c.mask;
    }
}

TEST_F (WaveformPaint, ColumnsFollowTheAudioAndTheVerticalZoom)
{
    // A half-scale square wave, left only: its columns span 3/4 of the lane around the centre.
    loadAudio (doc, 2, 100000, 10000.0, [] (int c, int i) { return c == 0 ? ((i / 50) % 2 == 0 ? 0.5f : -0.5f) : 0.0f; });
    auto image = render (view);
    const juce::Colour green (0xff22d34a);
    EXPECT_EQ (image.getPixelAt (300, 100 - 40), green);     // mid 100, gain 99: +0.5 reaches y = 50.5
    EXPECT_EQ (image.getPixelAt (300, 100 + 40), green);
    EXPECT_EQ (image.getPixelAt (300, 20), waveBackground);  // beyond the half-scale level
    EXPECT_EQ (image.getPixelAt (300, 260), waveBackground); // the silent right lane: only its centre line

    doc.setVerticalZoom (1);                                     // twice the height: now full scale
    image = render (view);
    EXPECT_EQ (image.getPixelAt (300, 5), green);
    EXPECT_EQ (image.getPixelAt (300, 195), green);
}

TEST_F (WaveformPaint, MarkersCuesAndCursor)
{
    loadSilence (doc, 1, 100000, 10000.0);
    setSelection (doc, 0, 0, 70000);
    auto cues = doc.getCues();
    cues.push_back ({ 30000, "Cue 1" });
    doc.setCues (cues);
    view.setMarkers ({ { 50000, 50000, 0xffff0000, true },      // zero length: still 1.5 px wide
                       { 200000, 300000, 0xff00ff00, true },    // beyond the view: skipped
                       { 80000, 90000, 0xff0000ff, false } });  // off: faint

    const auto image = render (view);
    EXPECT_TRUE (isReddish (image.getPixelAt (500, 1)));
    EXPECT_GT (image.getPixelAt (850, 1).getBlue(), 60);     // an off marker: faint top strip
    EXPECT_LT (image.getPixelAt (850, 1).getBlue(), 200);
    EXPECT_LT (image.getPixelAt (850, 100).getBlue(), 60);

    const auto cursorColour = image.getPixelAt (700, 1);
    EXPECT_EQ (cursorColour, juce::Colour (0xffffd60a));
    EXPECT_EQ (image.getPixelAt (700, 3), waveBackground);        // dashes: 2 px on, 2 off

    EXPECT_GT (image.getPixelAt (300, 390).getBlue(), 150);        // the cue's dashed line
    EXPECT_EQ (image.getPixelAt (320, 3), juce::Colour (0xff1d4f8a));   // the label box
}

TEST_F (WaveformPaint, LiveTakeMergesIntoTheColumnsAtItsInsertionPoint)
{
    loadAudio (doc, 1, 1000, 10000.0, [] (int, int) { return 0.25f; });

    // The take: block 0 at -0.5, block 1 at 0.75, then 88 frames at -0.9 (a partial block).
    StoreWriter take (1);
    auto appendConstant = [&take] (float value, int count)
    {
        std::vector<float> samples ((size_t) count, value);
        const float* channels[] = { samples.data() };
        ASSERT_TRUE (take.append (channels, count));
    };
    appendConstant (-0.5f, 256);
    appendConstant (0.75f, 256);
    appendConstant (-0.9f, 88);

    view.liveTake = &take;
    view.liveTakeStart = 500;

    struct Case { double ratio; juce::int64 from, to; float mn, mx; };
    const Case cases[] = {
        { 1.0, 0, 400, 0.25f, 0.25f },          // document before the take
        { 1.0, 600, 700, -0.5f, -0.5f },        // take block 0
        { 1.0, 800, 900, 0.75f, 0.75f },        // take block 1
        { 1.0, 1050, 1090, -0.9f, -0.9f },      // the partial block being filled
        { 1.0, 1150, 1250, 0.25f, 0.25f },      // document after the take, moved right by 600
        { 1.0, 1700, 1800, 0.0f, 0.0f },        // past the end of everything
        { 1.0, 400, 1200, -0.9f, 0.75f },
        { 2.0, 1100, 1200, 0.75f, 0.75f },      // 2 document samples per take frame: frame 300 is block 1
        { 2.0, 1750, 1800, 0.25f, 0.25f },      // the take now spans 1200 samples
    };
    for (const auto& c : cases)
    {
        view.liveTakeRatio = c.ratio;
        float mn = 7.0f, mx = 7.0f;
        view.columnMinMax (0, c.from, c.to, mn, mx);
        EXPECT_FLOAT_EQ (mn, c.mn) << c.from << ".." << c.to << " ratio " << c.ratio;
        EXPECT_FLOAT_EQ (mx, c.mx) << c.from << ".." << c.to << " ratio " << c.ratio;
    }
    view.liveTake = nullptr;
}

TEST_F (WaveformPaint, TakeIntoAnEmptyDocumentDrawsLanesAndTheRecordHeadWithoutTheSplash)
{
    StoreWriter take (2);
    juce::AudioBuffer<float> chunk (2, 10000);
    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        chunk.setSample (0, i, 0.8f * std::sin ((float) i * 0.05f));
        chunk.setSample (1, i, 0.0f);
    }
    ASSERT_TRUE (take.appendBuffer (chunk, 0, chunk.getNumSamples()));

    setView (doc, 0, 30000);                  // the recording follow-up gives an empty document a view
    view.liveTake = &take;
    const auto image = render (view);
    view.liveTake = nullptr;

    // The head at 10000 of 30000 samples: x = 333, 2 px wide.
    EXPECT_EQ (image.getPixelAt (333, 150), juce::Colour (0xffff3b30));
    EXPECT_EQ (image.getPixelAt (334, 150), juce::Colour (0xffff3b30));
    EXPECT_NE (image.getPixelAt (336, 150), juce::Colour (0xffff3b30));
    // The take's left lane shows its swing, where the splash text would otherwise be.
    int green = 0;
    for (int y = 0; y < 200; ++y)
        green += image.getPixelAt (100, y).getGreen() > 150 ? 1 : 0;
    EXPECT_GT (green, 100);
    // The time ruler is drawn (ticks), not only the panel colour.
    bool ticks = false;
    for (int x = 0; x < 1000 && ! ticks; ++x)
        ticks = image.getPixelAt (x, 404) == Palette::borderStrong;
    EXPECT_TRUE (ticks);
}

TEST_F (WaveformPaint, EmptyViewShowsTheSplashAndNoRulers)
{
    const auto image = render (view);
    int splash = 0;
    for (int x = 400; x < 600; ++x)
        for (int y = 160; y < 260; ++y)
            splash += image.getPixelAt (x, y).getGreen() > 60 ? 1 : 0;
    EXPECT_GT (splash, 50);
    EXPECT_EQ (image.getPixelAt (1020, 100), Palette::window);   // no level ruler marks
    EXPECT_EQ (image.getPixelAt (1020, 2), Palette::window);
    for (int x = 0; x < 1000; x += 3)
        ASSERT_EQ (image.getPixelAt (x, 404), Palette::window) << x;   // a blank time ruler
}

TEST_F (WaveformPaint, SpectrumShowsASineAtItsFrequency)
{
    // 2000 Hz at 8000 Hz is bin 256 of 512: half-way up the lane.
    loadAudio (doc, 1, 80000, 8000.0, [] (int, int i)
               { return (float) std::sin (juce::MathConstants<double>::twoPi * 2000.0 * i / 8000.0); });
    view.setSpectralView (true);
    const auto image = renderSpectra (view);

    // One lane of 400 rows: the bright row lies near row 200.
    int brightest = -1;
    float best = -1.0f;
    for (int y = 0; y < 400; ++y)
        if (image.getPixelAt (500, y).getBrightness() > best)
            best = image.getPixelAt (500, y).getBrightness(), brightest = y;
    EXPECT_NEAR (brightest, 200, 2);
    EXPECT_GT (best, 0.9f);
    EXPECT_LT (image.getPixelAt (500, 20).getBrightness(), 0.1f);
    EXPECT_LT (image.getPixelAt (500, 380).getBrightness(), 0.1f);
}

TEST_F (WaveformPaint, PaintingLeavesTheSpectraToTheirOwnThread)
{
    loadAudio (doc, 2, 80000, 8000.0, [] (int, int i) { return (float) std::sin (0.3 * i); });
    view.setSpectralView (true);

    // The lower lane is painted last: its spectrum is asked for in that very
    // paint, so only a paint that computed it itself could show it already.
    // (The upper lane's may come back from the builder while the lower lane
    // paints, on a machine that stalls the painting thread.)
    render (view);
    EXPECT_TRUE (view.getSpectrogramImage (1).isNull()) << "the paint computed no spectrum itself";

    ASSERT_TRUE (view.waitForSpectra());
    EXPECT_EQ (view.getSpectrogramImage (0).getWidth(), view.getWidth() - WaveformView::levelRulerWidth);
    EXPECT_FALSE (view.getSpectrogramImage (1).isNull());

    // A paint while the next spectrum is computed shows the last one, stretched.
    view.setSize (view.getWidth() + 100, view.getHeight());
    render (view);
    EXPECT_EQ (view.getSpectrogramImage (1).getWidth(), view.getWidth() - 100 - WaveformView::levelRulerWidth);
    ASSERT_TRUE (view.waitForSpectra());
    EXPECT_EQ (view.getSpectrogramImage (0).getWidth(), view.getWidth() - WaveformView::levelRulerWidth);
}

TEST_F (WaveformPaint, EveryLaneShowsItsSpectrumAtFullStrength)
{
    // The top lane's selection overlay is translucent; the lane below must not inherit its opacity.
    loadAudio (doc, 2, 80000, 8000.0, [] (int, int i) { return (float) std::sin (0.3 * i); });
    setSelection (doc, 0, 40000, 0);
    doc.setEditChannels (1);
    view.setSpectralView (true);
    const auto image = renderSpectra (view);

    for (int x : { 700, 900 })
        for (int y = 5; y < 200; y += 10)   // below the lane's divider line
            EXPECT_EQ (image.getPixelAt (x, 200 + y), view.getSpectrogramImage (1).getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (WaveformPaint, SpectrumCacheIsReusedUntilAudioViewOrSizeChanges)
{
    loadSilence (doc, 2, 50000, 8000.0);
    view.setSpectralView (true);

    auto identity = [this] (int channel) { return view.getSpectrogramImage (channel).getPixelData(); };

    renderSpectra (view);
    const auto first = identity (0);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (identity (1), nullptr);

    doc.setCursor (1234);                         // cursor, selection and markers reuse it
    setSelection (doc, 100, 2000, 100);
    renderSpectra (view);
    EXPECT_EQ (identity (0), first);

    view.setSpectralView (true);               // switching it on again recomputes
    renderSpectra (view);
    auto second = identity (0);
    EXPECT_NE (second, first);

    doc.setLayout (makeLayout (doc.getLayout()->slice (0, doc.getLength())));   // same audio, new layout
    renderSpectra (view);
    EXPECT_NE (identity (0), second);
    second = identity (0);

    setView (doc, 0, 40000);
    renderSpectra (view);
    EXPECT_NE (identity (0), second);
    second = identity (0);

    view.setSize (1044, 300);
    renderSpectra (view);
    EXPECT_NE (identity (0), second);
    EXPECT_EQ (view.getSpectrogramImage (0).getHeight(), 140);
}

TEST (SpectrogramPalette, RunsFromBlackToNearWhiteThroughTheStops)
{
    const auto& palette = WaveformView::spectrogramPalette();
    ASSERT_EQ (palette.size(), 256u);
    auto argb = [&palette] (int i) { return juce::Colour (palette[(size_t) i].getNativeARGB()).getARGB() | 0xff000000u; };
    EXPECT_EQ (argb (0), 0xff000000u);
    EXPECT_EQ (argb (255), 0xfffffff0u);
    // 0.5 falls exactly between entries 127 and 128; entry 128 is just past the magenta stop.
    EXPECT_EQ (palette[128].getRed(), 0x8a + juce::roundToInt ((0xe0 - 0x8a) * (128 / 255.0 - 0.5) / 0.2));
}

TEST (RulerMarks, FrequencyText)
{
    struct Case { double hz; const char* text; };
    const Case cases[] = {
        { 22050, "22.1k" }, { 16537.5, "16.5k" }, { 11025, "11k" }, { 5512.5, "5.5k" }, { 0, "0" },
        { 24000, "24k" }, { 18000, "18k" }, { 12000, "12k" }, { 6000, "6k" }, { 999.9, "999" }, { 1000, "1k" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WaveformView::frequencyMarkText (c.hz), juce::String (c.text)) << c.hz;
}
} // namespace
