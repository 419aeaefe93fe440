// The user guide's pictures as a new user meets the editor: the level meter
// at rest and the model dialog with every model.
#include "tests/app/AppFixture.h"

#include "app/SelfTestTarget.h"
#include "app/GuideShots.h"

using app_test::MainComponentTest;

TEST_F (MainComponentTest, GuideShotsShowTheMeterAtRestAndEveryModel)
{
    // No optional helper on this machine: the model dialog still shows all three.
    const auto noHelpers = wavelot::test::makeScratchSubfolder ("no helpers");
    wavelot::test::ScopedEnv helpers ("WAVELOT_AUTOEDIT_HELPERS", noHelpers.getFullPathName());

    MainComponent mc (true);
    const auto call = makeWav ("call.wav", 18.0, 16000.0, 1);
    const auto shots = folder.getChildFile ("shots");
    ASSERT_EQ (makeGuideShots (mc.selfTestTarget(), call, shots), 0);

    const auto editView = juce::ImageFileFormat::loadFrom (shots.getChildFile ("edit-view.png"));
    ASSERT_TRUE (editView.isValid());

    // A new main component's meter starts at full scale; the picture shows
    // it as silence leaves it.
    auto& meter = mc.getTransportPanel().getMeter();
    for (int tick = 0; tick < 1000 && ! meter.isAtRest(); ++tick)
        meter.setLevels (0.0f, 0.0f);
    ASSERT_TRUE (meter.isAtRest());

    const auto area = mc.getLocalArea (&meter, meter.getLocalBounds());
    const auto resting = mc.createComponentSnapshot (area, true, 2.0f);
    const auto shown = editView.getClippedImage (area * 2);
    ASSERT_EQ (shown.getBounds(), resting.getBounds());

    // Give or take the antialiasing of an edge the clipped snapshot cuts.
    const auto far = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) > 8 || std::abs (a.getGreen() - b.getGreen()) > 8
            || std::abs (a.getBlue() - b.getBlue()) > 8;
    };
    int differing = 0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            differing += far (shown.getPixelAt (x, y), resting.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_EQ (differing, 0) << "the meter in edit-view.png is not at rest";

    const auto models = juce::ImageFileFormat::loadFrom (shots.getChildFile ("model-download.png"));
    EXPECT_EQ (models.getHeight(), 560 + 68 * 3) << "a row for each of the three models";
}
