// The two rulers drawn as the Edit View draws them, checked on their pixels
// and written as pictures for a person to look at.
#include "DocumentFixture.h"

#include "ui/TimeRuler.h"
#include "editview/WaveformView.h"
#include "support/Pictures.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace editview_test;

namespace
{
/** Pixels that are not the background, in a column range of a row range. */
int ink (const juce::Image& image, int x0, int x1, int y0, int y1)
{
    const auto background = juce::Colour (Palette::window);
    int count = 0;
    for (int y = std::max (y0, 0); y < std::min (y1, image.getHeight()); ++y)
        for (int x = std::max (x0, 0); x < std::min (x1, image.getWidth()); ++x)
            if (image.getPixelAt (x, y) != background)
                ++count;
    return count;
}

juce::Image timeRuler (juce::int64 viewStart, juce::int64 viewEnd, double rate, int width)
{
    juce::Image image (juce::Image::RGB, width, 20, true);
    juce::Graphics g (image);
    drawTimeRuler (g, { 0, 0, width, 20 }, viewStart, viewEnd, rate);
    return image;
}

/** The ink of a text drawn alone as the ruler draws its labels. */
int inkOfLabel (const juce::String& text)
{
    juce::Image image (juce::Image::RGB, 200, 20, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (Palette::window));
        g.setFont (juce::Font (11.0f));
        g.setColour (juce::Colour (Palette::textDim));
        g.drawText (text, juce::Rectangle<int> (3, 4, 190, 16), juce::Justification::centredLeft, false);
    }
    return ink (image, 0, 200, 0, 20);
}

TEST (RulerPictures, TheTimeRulersLastLabelIsWhole)
{
    setPalette (true);

    // The last tick a few pixels before the right end: its label cannot
    // start at the tick and still fit.
    struct Case { juce::int64 end; double rate; int width; const char* lastLabel; };
    const Case cases[] = {
        { 48000LL * 603, 48000.0, 900, "10:00.000" },
        { 48000LL * 3620, 48000.0, 900, "1:00:00.000" },
    };

    juce::Image sheet (juce::Image::RGB, 900, 40, true);
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lastLabel);
        const auto image = timeRuler (0, c.end, c.rate, c.width);
        const int labelInk = ink (image, c.width - 110, c.width, 8, 20);
        const int whole = inkOfLabel (c.lastLabel);
        EXPECT_GE (labelInk, whole * 9 / 10) << "the last label is cut";
        EXPECT_EQ (ink (image, c.width - 1, c.width, 8, 20), 0) << "the label ends inside the strip";

        juce::Graphics (sheet).drawImageAt (image, 0, 20 * row++);
    }
    EXPECT_TRUE (wavelot::test::writePng (sheet, wavelot::test::snapshotFolder().getChildFile ("time-ruler-ends.png")).existsAsFile());
}

TEST (RulerPictures, TheLevelRulerKeepsLabelsApartFromTicksAndLanes)
{
    setPalette (true);
    AudioDocument doc;
    loadSilence (doc, 2, 44100, 44100.0);
    WaveformView view (doc);

    const int w = 44, h = 400;
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        juce::Graphics g (image);
        view.drawDbRuler (g, { 0, 0, w, h });
    }
    EXPECT_TRUE (wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile ("level-ruler-stereo.png")).existsAsFile());

    // Every tick (x 2..5) has a clear gap after it, so no label reads "--6".
    const auto tick = juce::Colour (Palette::borderStrong);
    int ticks = 0;
    for (int y = 0; y < h; ++y)
    {
        if (image.getPixelAt (3, y) != tick)
            continue;
        ++ticks;
        EXPECT_EQ (ink (image, 6, 14, y - 1, y + 2), 0) << "something drawn right after the tick at y " << y;
    }
    EXPECT_EQ (ticks, 10) << "five marks in each of two lanes";

    // Where the lanes meet, one "0" label only: the upper lane's bottom
    // label is left out, the lower lane's top one stays.
    const int boundary = h / 2;
    EXPECT_EQ (ink (image, 9, w, boundary - 12, boundary), 0) << "the upper lane's bottom label is drawn";
    EXPECT_GT (ink (image, 9, w, boundary, boundary + 12), 0) << "the lower lane's top label is missing";
    EXPECT_GT (ink (image, 9, w, h - 12, h), 0) << "the last lane keeps its bottom label";
}
} // namespace
