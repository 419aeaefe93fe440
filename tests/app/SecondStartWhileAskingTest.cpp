// A second start that hands a file over while a question or dialog about
// the current file waits for its answer: the answer acts on the file it was
// asked about, the file handed over opens once nothing waits for the user
// (and says meanwhile that it waits), and every other open file keeps its
// audio and its unsaved changes, on disk and in the list.
#include "tests/app/AppFixture.h"
#include "app/BackgroundTask.h"
#include "app/CommandLineFiles.h"
#include "app/EffectsController.h"
#include "app/MainCommands.h"
#include "app/SaveOptions.h"
#include "app/WavelotApplication.h"
#include "editview/CueListComponent.h"
#include "support/AlertBoxes.h"
#include "support/ApplicationObject.h"
#include "ui/CommandIds.h"

using wavelot::test::pumpUntil;

namespace
{
constexpr int waitMs = 60000;

/** The questions and dialogs about the current file that wait for an answer. */
enum class Asked { closeSave, closeDontSave, quitSave, quitDontSave, saveAsOptions, mixPaste, renameCue };

/** Which file the second start hands over: one already open (the other
    changed file), or one that is not open yet. */
enum class Handed { openFile, newFile };

struct Row
{
    Asked asked;
    Handed handed;
};

std::string nameOf (const ::testing::TestParamInfo<Row>& info)
{
    static const char* const asked[] = { "CloseSave", "CloseDontSave", "QuitSave", "QuitDontSave",
                                         "SaveAsOptions", "MixPaste", "RenameCue" };
    return std::string (asked[(int) info.param.asked]) + (info.param.handed == Handed::openFile ? "_OpenFile" : "_NewFile");
}

/** The content of a dialog window on the desktop, of this type. */
template <typename Type>
Type* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (auto* found = dynamic_cast<Type*> (window->getContentComponent()))
                return found;
    return nullptr;
}

/** Clicks the button and waits until the box has gone, so that the next
    box looked for is not this one. */
void answer (juce::AlertWindow* box, const juce::String& button)
{
    ASSERT_NE (box, nullptr);
    juce::Component::SafePointer<juce::Component> shown (box);
    wavelot::test::pressAlertButton (*box, button);
    ASSERT_TRUE (pumpUntil ([&shown] { return shown == nullptr || ! shown->isShowing(); }, waitMs));
}

/** The length of a WAV on disk, in samples; -1 when it cannot be read. */
juce::int64 lengthOnDisk (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    return reader == nullptr ? -1 : reader->lengthInSamples;
}

/** The editor's window under an application object, which takes the second starts. */
class SecondStarts : public app_test::MainComponentTest
{
protected:
    static constexpr juce::int64 showLength = 88200, voLength = 44100;
    static constexpr juce::int64 showCut = 2205, voCut = 1000;

    void SetUp() override
    {
        MainComponentTest::SetUp();
        show = makeWav ("show.wav", 2.0);
        vo = makeWav ("vo.wav", 1.0);
        fresh = makeWav ("new.wav", 0.5);
        app = wavelot::test::makeApplicationObject<WavelotApplication>();
        app->mainWindow = std::make_unique<WavelotApplication::MainWindow> ("Wavelot");
        mc = app->mainWindow->mainComponent;
    }

    void TearDown() override
    {
        app->mainWindow.reset();
        app.reset();
    }

    FilesController& files()                { return mc->getFiles(); }
    AudioDocument& live()                   { return mc->getDocument(); }

    const AudioDocument* openDocument (const juce::File& file)
    {
        return files().getOpenFiles().documentAt (files().getOpenFiles().indexOfFile (file));
    }

    void openAndCut (const juce::File& file, juce::int64 cut)
    {
        bool opened = false;
        files().openFile (file, [&opened] { opened = true; });
        ASSERT_TRUE (pumpUntil ([&] { return opened; }, waitMs));
        ASSERT_EQ (live().getFile(), file);
        mc->applyEdit (live(), [this, cut] { live().deleteRange (0, cut); });
        ASSERT_TRUE (live().isModified());
    }

    /** The second start's road: the message a start with this file sends. */
    void handOver (const juce::File& file)
    {
        app->anotherInstanceStarted (startup::handOverMessage ({ file.getFullPathName() }));
    }

    std::unique_ptr<WavelotApplication> app;
    MainComponent* mc = nullptr;
    juce::File show, vo, fresh;
};

class SecondStartWhileAsking : public SecondStarts,
                               public ::testing::WithParamInterface<Row>
{
};
} // namespace

TEST_P (SecondStartWhileAsking, TheAnswerActsOnTheFileAskedAboutAndTheHandedFileOpensAfter)
{
    const auto row = GetParam();
    const auto handed = row.handed == Handed::openFile ? vo : fresh;
    auto* messages = juce::MessageManager::getInstance();

    // The show and the voice-over are open and changed; the show has a cue,
    // the voice-over one of its own.
    openAndCut (show, showCut);
    live().addCue (1000);
    openAndCut (vo, voCut);
    live().addCue (500);
    live().renameCue (0, "vo cue");
    const auto voUndoSteps = live().getUndoNames().size();
    ASSERT_EQ (files().currentFileIndex(), 1);

    // The question about the show goes up.
    std::unique_ptr<CueWindow> cues;
    const bool quits = row.asked == Asked::quitSave || row.asked == Asked::quitDontSave;
    switch (row.asked)
    {
        case Asked::closeSave:
        case Asked::closeDontSave:
            mc->getFileList().onClose (0);
            ASSERT_NE (wavelot::test::waitForAlertBox (waitMs), nullptr);
            break;
        case Asked::quitSave:
        case Asked::quitDontSave:
            app->systemRequestedQuit();
            ASSERT_NE (wavelot::test::waitForAlertBox (waitMs), nullptr);
            break;
        case Asked::saveAsOptions:
            files().switchToFile (0);
            files().saveAs (false, {});
            ASSERT_TRUE (pumpUntil ([] { return findOnDesktop<SaveOptions>() != nullptr; }, waitMs));
            break;
        case Asked::mixPaste:
        {
            files().switchToFile (0);
            auto& commands = mc->getCommands().getCommandManager();
            live().setSelection (0, 4410);
            commands.invokeDirectly (CommandIds::copy, false);
            live().setSelection (22050, 22050);
            commands.invokeDirectly (CommandIds::mixPaste, false);
            auto& effects = mc->getEffects().getEffects();
            ASSERT_TRUE (pumpUntil ([&effects]
            {
                auto* dialog = effects.getOpenEffectDialog();
                return dialog != nullptr && dialog->isCurrentlyModal();
            }, waitMs));
            break;
        }
        case Asked::renameCue:
        {
            files().switchToFile (0);
            cues = std::make_unique<CueWindow> (live(), mc->getAlerts(), nullptr);
            cues->setVisible (true);
            cues->getPanel().renameCue (0);
            auto* box = wavelot::test::waitForAlertBox (waitMs);
            ASSERT_NE (box, nullptr);
            ASSERT_NE (box->getTextEditor ("name"), nullptr);
            box->getTextEditor ("name")->setText ("Guest");
            break;
        }
    }
    ASSERT_EQ (live().getFile(), show) << "the question is about the show";

    // A second start hands a file over while the question waits.
    handOver (handed);
    EXPECT_EQ (live().getFile(), show) << "the file on screen changed under the question";
    EXPECT_TRUE (mc->getTransportPanel().getStatus().contains ("will open when")) << mc->getTransportPanel().getStatus();

    // The answer.
    switch (row.asked)
    {
        case Asked::closeSave:
        case Asked::quitSave:
            answer (wavelot::test::waitForAlertBox (waitMs), "Save");
            break;
        case Asked::closeDontSave:
        case Asked::quitDontSave:
            answer (wavelot::test::waitForAlertBox (waitMs), "Don't Save");
            break;
        case Asked::saveAsOptions:
            findOnDesktop<SaveOptions>()->findParentComponentOfClass<juce::DialogWindow>()->exitModalState (0);
            break;
        case Asked::mixPaste:
            wavelot::test::pressAlertButton (*mc->getEffects().getEffects().getOpenEffectDialog(), "OK");
            break;
        case Asked::renameCue:
            answer (wavelot::test::waitForAlertBox (waitMs), "OK");
            break;
    }

    if (quits)
    {
        // The voice-over is asked about next: Don't Save it, so that only
        // the answer about the show can have written anything.
        if (row.asked == Asked::quitSave)
            ASSERT_TRUE (pumpUntil ([&] { return lengthOnDisk (show) == showLength - showCut; }, waitMs));
        auto* next = wavelot::test::waitForAlertBox (waitMs);
        ASSERT_NE (next, nullptr) << "the quit never asked about the voice-over";
        EXPECT_EQ (live().getFile(), vo) << "the next question is not about the voice-over";
        answer (next, "Don't Save");
        EXPECT_TRUE (pumpUntil ([&] { return messages->hasStopMessageBeenSent(); }, waitMs));
        EXPECT_EQ (lengthOnDisk (show), row.asked == Asked::quitSave ? showLength - showCut : showLength);
        EXPECT_EQ (lengthOnDisk (vo), voLength);
        return;
    }

    // The handed file opens once the question has gone, and is shown.
    ASSERT_TRUE (pumpUntil ([&] { return live().getFile() == handed; }, waitMs)) << mc->getTransportPanel().getStatus();

    // The voice-over keeps its unsaved change, on disk and in the list.
    EXPECT_EQ (lengthOnDisk (vo), voLength);
    const auto* voDoc = openDocument (vo);
    ASSERT_NE (voDoc, nullptr) << "the voice-over was closed";
    EXPECT_TRUE (voDoc->isModified());
    EXPECT_EQ (voDoc->getLength(), voLength - voCut);
    EXPECT_EQ (voDoc->getUndoNames().size(), voUndoSteps);
    ASSERT_EQ (voDoc->getCues().size(), 1u);
    EXPECT_EQ (voDoc->getCues()[0].name, "vo cue");

    const auto* showDoc = openDocument (show);
    switch (row.asked)
    {
        case Asked::closeSave:
            EXPECT_EQ (showDoc, nullptr) << "the show was not closed";
            EXPECT_EQ (lengthOnDisk (show), showLength - showCut);
            break;
        case Asked::closeDontSave:
            EXPECT_EQ (showDoc, nullptr) << "the show was not closed";
            EXPECT_EQ (lengthOnDisk (show), showLength);
            break;
        case Asked::saveAsOptions:
            ASSERT_NE (showDoc, nullptr);
            EXPECT_TRUE (showDoc->isModified());
            break;
        case Asked::mixPaste:
            ASSERT_NE (showDoc, nullptr);
            EXPECT_TRUE (pumpUntil ([&] { return showDoc->getUndoNames().contains ("Mix Paste"); }, waitMs))
                << showDoc->getUndoNames().joinIntoString (", ");
            EXPECT_FALSE (voDoc->getUndoNames().contains ("Mix Paste"));
            break;
        case Asked::renameCue:
            ASSERT_NE (showDoc, nullptr);
            ASSERT_EQ (showDoc->getCues().size(), 1u);
            EXPECT_EQ (showDoc->getCues()[0].name, "Guest");
            break;
        case Asked::quitSave:
        case Asked::quitDontSave:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryQuestion, SecondStartWhileAsking,
                          ::testing::Values (Row { Asked::closeSave, Handed::openFile }, Row { Asked::closeSave, Handed::newFile },
                                             Row { Asked::closeDontSave, Handed::openFile }, Row { Asked::closeDontSave, Handed::newFile },
                                             Row { Asked::quitSave, Handed::openFile }, Row { Asked::quitSave, Handed::newFile },
                                             Row { Asked::quitDontSave, Handed::openFile }, Row { Asked::quitDontSave, Handed::newFile },
                                             Row { Asked::saveAsOptions, Handed::openFile }, Row { Asked::saveAsOptions, Handed::newFile },
                                             Row { Asked::mixPaste, Handed::openFile }, Row { Asked::mixPaste, Handed::newFile },
                                             Row { Asked::renameCue, Handed::openFile }, Row { Asked::renameCue, Handed::newFile }),
                          nameOf);

// Two second starts in quick succession: the slow decode of the first does
// not end after the second's and take its place on screen.
TEST_F (SecondStarts, TwoQuickSecondStartsEndOnTheLastFileHandedOver)
{
    const auto slow = folder.getChildFile ("long.flac");
    ASSERT_TRUE (app_test::writeTone (slow, 60.0));

    handOver (slow);
    handOver (fresh);
    ASSERT_TRUE (pumpUntil ([&] { return openDocument (slow) != nullptr && openDocument (fresh) != nullptr; }, waitMs));
    ASSERT_TRUE (pumpUntil ([&] { return ! BackgroundTask::getNumRunning(); }, waitMs));
    EXPECT_EQ (live().getFile(), fresh);
}
