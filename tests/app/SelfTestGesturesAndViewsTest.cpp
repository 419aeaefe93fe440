// The self test's mouse-gesture and view checks on a headless main
// component: they must pass whether or not the machine has an output device
// and whichever view shows, and hand the checks after them the state they
// start from.
#include "app/SelfTestTarget.h"
#include "app/SelfTestsGestures.h"
#include "app/SelfTestsViews.h"
#include "support/TestAudioOutput.h"
#include "tests/app/AppFixture.h"
#include "app/FilesController.h"

using app_test::MainComponentTest;
using app_test::openNow;

TEST_F (MainComponentTest, GestureChecksPassAndLeaveAFreshTestFileAndTheEngineAsTheyFoundIt)
{
    const double rate = 44100.0;

    struct Case
    {
        const char* name;
        bool outputDevice;
    };

    for (const auto& c : { Case { "no output device, as on a build server", false },
                           Case { "an output device", true } })
    {
        SCOPED_TRACE (c.name);
        MainComponent mc (true);
        auto& playback = mc.getPlayback();
        if (c.outputDevice)
            wavelot::test::useTestOutput (playback.getDeviceManager());
        ASSERT_EQ (playback.hasOutputDevice(), c.outputDevice);

        // As the checks before leave it: the test file edited, and a 1.5 s
        // generated file on screen.
        const auto testFile = makeWav ("call.wav", 6.0);
        openNow (mc, testFile);
        mc.getDocument().deleteRange (0, (juce::int64) rate);
        openNow (mc, makeWav ("generated.wav", 1.5));
        ASSERT_EQ (mc.getFiles().openFileCount(), 2);

        int failures = 0;
        testing::internal::CaptureStdout();
        SelfTestsGestures::checkMouseGestures (mc.selfTestTarget(), testFile, failures);
        const auto lines = testing::internal::GetCapturedStdout();
        EXPECT_EQ (failures, 0) << lines;

        const auto& d = mc.getDocument();
        EXPECT_EQ (mc.getFiles().openFileCount(), 1);
        EXPECT_EQ (d.getFile(), testFile);
        EXPECT_EQ (d.getLength(), (juce::int64) (6.0 * rate)) << "a fresh copy, not the edited one";
        EXPECT_FALSE (d.canUndo());
        EXPECT_FALSE (d.isModified());
        EXPECT_EQ (d.getCursor(), 0);
        EXPECT_EQ (d.getSelectionStart(), d.getSelectionEnd());

        EXPECT_FALSE (playback.isPlaying());
        EXPECT_FLOAT_EQ (playback.getTransport().getGain(), 1.0f);
        EXPECT_EQ (playback.hasOutputDevice(), c.outputDevice) << "a device opened for the checks is closed again";
    }
}

TEST_F (MainComponentTest, ViewChecksPassAndShowTheViewFromBeforeAgain)
{
    for (const auto viewBefore : { EditorView::edit, EditorView::multitrack })
    {
        SCOPED_TRACE ((int) viewBefore);
        MainComponent mc (true);
        openNow (mc, makeWav ("call.wav", 2.0));
        mc.setView (viewBefore);

        int failures = 0;
        testing::internal::CaptureStdout();
        SelfTestsViews::checkViews (mc.selfTestTarget(), failures);
        const auto lines = testing::internal::GetCapturedStdout();
        EXPECT_EQ (failures, 0) << lines;
        EXPECT_EQ (mc.getCurrentView(), viewBefore);
    }
}
