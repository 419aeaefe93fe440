// The selection band of the waveform in both themes, checked on its pixels
// and written as pictures for a person to look at.
#include "DocumentFixture.h"

#include "editview/WaveformView.h"
#include "support/Pictures.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace editview_test;

namespace
{
TEST (SelectionPicture, TheBandSuitsEachTheme)
{
    AudioDocument doc;
    loadAudio (doc, 2, 44100, 44100.0, [] (int, int i) { return 0.3f * std::sin ((float) i * 0.01f); });
    setSelection (doc, 11025, 33075, 11025);

    struct Case { bool dark; const char* file; };
    for (const auto& c : { Case { true, "selection-dark.png" }, Case { false, "selection-light.png" } })
    {
        SCOPED_TRACE (c.file);
        setPalette (c.dark);
        WaveformView view (doc);
        view.setSize (600, 300);
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        EXPECT_TRUE (wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile (c.file)).existsAsFile());

        // Inside the band, above the waveform's reach (|0.3| of the lane),
        // and the waveform itself in the middle of the band.
        const int x = 250, laneTop = 0, laneHeight = image.getHeight() / 2;
        const auto band = image.getPixelAt (x, laneTop + laneHeight / 8);
        float waveContrast = 0.0f;
        for (int y = laneTop + laneHeight / 3; y < laneTop + 2 * laneHeight / 3; ++y)
            waveContrast = std::max (waveContrast, std::abs (image.getPixelAt (x, y).getPerceivedBrightness()
                                                             - band.getPerceivedBrightness()));

        if (c.dark)
            EXPECT_LT (band.getPerceivedBrightness(), 0.45f) << "a light block glares in the dark theme";
        else
            EXPECT_GT (band.getPerceivedBrightness(), 0.8f);
        EXPECT_GT (waveContrast, 0.3f) << "the waveform does not stand out on the band";

        const auto outside = image.getPixelAt (40, laneTop + laneHeight / 8);
        EXPECT_GT (std::abs (outside.getPerceivedBrightness() - band.getPerceivedBrightness()), 0.08f)
            << "the band does not show against the unselected part";
    }
}
} // namespace
