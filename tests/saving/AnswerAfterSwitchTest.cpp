// A save question answered after another file became current (a file
// chosen in the list while a save of the one before was being written, or a
// file opened under the chooser): the answer writes the file it was asked
// about, and only that document counts as saved.
#include "SavingTestSupport.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

using namespace saving_test;

namespace
{
enum class Road { saveChangesPrompt, saveAsChooser, closedMeanwhile };

const char* nameOf (Road road)
{
    return road == Road::saveChangesPrompt ? "Save changes? answered Save"
         : road == Road::saveAsChooser     ? "Save As, the chooser answered"
                                           : "the file asked about closed before the answer";
}
} // namespace

TEST (AnswerAfterSwitch, TheAnswerWritesTheFileAskedAboutAndMarksOnlyItSaved)
{
    for (const auto road : { Road::saveChangesPrompt, Road::saveAsChooser, Road::closedMeanwhile })
    {
        SCOPED_TRACE (nameOf (road));
        FakeHost host;
        FakeUi ui;
        SaveFlow flow (host, host, host, host, ui);
        const auto folder = wavelot::test::makeScratchSubfolder ("switch");
        const auto show = folder.getChildFile ("show.wav"), vo = folder.getChildFile ("vo.wav"),
                   final = folder.getChildFile ("final.wav");

        host.addFile (makeTones (2, 4410, 44100.0), 44100.0, 16, show, true);
        host.addFile (makeTones (2, 2205, 44100.0), 44100.0, 16, vo, true);
        host.switchToFile (0);
        ASSERT_EQ (host.document.getFile(), show);

        int continued = 0;
        Outcome outcome;
        if (road == Road::saveAsChooser)
        {
            flow.saveAs (false, outcome.saver());
            ASSERT_TRUE (ui.optionsWaiting());
            ui.chooseFormat (exportPresets()[0]);
            pumpMessages();
            ASSERT_TRUE (ui.chooserWaiting());
        }
        else
        {
            flow.askToSaveFile ([&continued] { ++continued; });
            ASSERT_TRUE (ui.promptWaiting());
        }

        // Another file becomes current while the question waits.
        host.switchToFile (1);
        ASSERT_EQ (host.document.getFile(), vo);
        if (road == Road::closedMeanwhile)
            host.files.closeAt (0);

        if (road == Road::saveAsChooser)
            ui.chooseFile (final);
        else
            ui.answerPrompt (SaveUi::Answer::save);

        // The voice-over was never written and keeps its unsaved change.
        EXPECT_FALSE (vo.exists());
        EXPECT_TRUE (host.document.isModified());
        EXPECT_EQ (host.document.getFile(), vo);

        if (road == Road::closedMeanwhile)
        {
            EXPECT_FALSE (show.exists());
            EXPECT_EQ (continued, 0) << "a close or quit went on without the save";
            EXPECT_TRUE (host.statuses[host.statuses.size() - 1].contains ("show.wav was closed")) << host.statuses.joinIntoString ("|");
            continue;
        }

        const auto written = road == Road::saveAsChooser ? final : show;
        auto reader = readerFor (written);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 4410) << "the file written holds another document's audio";

        auto& asked = host.documentAt (0);
        EXPECT_FALSE (asked.isModified());
        EXPECT_EQ (asked.getFile(), written);
        EXPECT_EQ (road == Road::saveAsChooser ? outcome.calls : continued, 1);
    }
}
