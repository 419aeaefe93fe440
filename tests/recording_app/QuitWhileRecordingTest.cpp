// A quit while a take grows ends the recording, keeping the take, and only
// then asks about unsaved work, so the take is among what is asked about.
#include "tests/recording_app/RecordingFixture.h"
#include "app/FilesController.h"
#include "support/AlertBoxes.h"

using namespace recording_test;
using wavelot::test::pumpUntil;


TEST_F (RecordingTest, QuitStopsTheRecordingKeepingItBeforeAskingToSave)
{
    makeMain();
    mc->getRecording().toggleRecord();
    ASSERT_TRUE (mc->isRecording());
    record (24000);

    int quits = 0;
    mc->getFiles().askToSaveAll ([&quits] { ++quits; });

    // Stopped and kept at once, before any question is answered.
    EXPECT_FALSE (mc->isRecording());
    EXPECT_EQ (document().getLength(), 24000);
    EXPECT_TRUE (document().isModified());
    EXPECT_EQ (status(), "Recorded 0:00.500 - Save As to keep it");

    // The take is what the quit asks about; Cancel keeps everything running.
    auto* box = wavelot::test::waitForAlertBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Save changes?");
    EXPECT_EQ (quits, 0);
    wavelot::test::pressAlertButton (*box, "Cancel");
    pumpUntil ([] { return false; }, 100);

    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (document().isLoaded());
    EXPECT_TRUE (document().isModified());
    EXPECT_FALSE (mc->isRecording());
}
