// The self test's Spectral View check must be able to fail: in the light
// palette the view's background and rulers are bright themselves, and the
// cursor is bright over a black lane, so bright pixels anywhere in the view
// prove nothing. Over silence the spectrum is dark, and the check fails
// there while it passes over a tone.
#include "app/SelfTestsEffects.h"
#include "tests/app/AppFixture.h"

using app_test::MainComponentTest;
using app_test::openNow;

namespace
{
/** Bright pixels (brightness above 0.8) anywhere in the view, every 7th column. */
int brightPixelsInTheWholeView (juce::Component& view)
{
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); x += 7)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                ++count;
    return count;
}
} // namespace

TEST_F (MainComponentTest, SpectralViewCheckFailsOverSilenceAndPassesOverATone)
{
    setPalette (false);

    for (const bool silent : { true, false })
    {
        SCOPED_TRACE (silent ? "silence" : "a tone");
        MainComponent mc (true);
        openNow (mc, makeWav ("call.wav", 2.0));
        auto& d = mc.getDocument();
        if (silent)
        {
            juce::String error;
            ASSERT_TRUE (d.processSelection ([] (juce::AudioBuffer<float>& buffer, double) {
                buffer.clear();
                return true;
            }, error)) << error;
        }

        auto& view = mc.getWaveformView();
        ASSERT_GT (view.getWaveWidth(), 0);
        view.setSpectralView (true);
        EXPECT_GT (brightPixelsInTheWholeView (view), 0) << "the light palette alone gives bright pixels";
        view.setSpectralView (false);

        int bright = -1;
        EXPECT_EQ (SelfTestsEffects::spectralViewDrawsSpectrum (view, bright), ! silent) << bright << " bright pixels";
        EXPECT_FALSE (view.isSpectralView());
    }
}
