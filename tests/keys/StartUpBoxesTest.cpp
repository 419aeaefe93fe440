// The boxes of a start after a crash: the offer of the work the crashed run
// left, and the box of a file named on the command line that fails to open.
// They come one after the other, the offer first, each on top with the
// keyboard focus, and each answers a real click or key.
#include "tests/app/AppFixture.h"
#include "app/CrashRecovery.h"
#include "app/WavelotApplication.h"
#include "document/TempFolder.h"
#include "services/AppFolders.h"
#include "services/RecoveryData.h"
#include "document/SampleStore.h"
#include "support/RecoveryStates.h"
// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/OwnWindowsInput.h"

using app_test::MainComponentTest;
using keys_test::OwnWindowsInput;

namespace
{
/** The files a crash leaves: running.lock, and recovery.json with one
    unsaved document over a store left in the temp audio folder. */
void leaveCrash()
{
    const auto id = makeStoreId();
    std::vector<float> samples (1000, 0.25f);
    ASSERT_TRUE (storeChannelFile (tempAudioFolder(), id, 0).replaceWithData (samples.data(), samples.size() * sizeof (float)));

    auto* object = new juce::DynamicObject();
    object->setProperty ("docs", juce::Array<juce::var> { wavelot::test::documentState (id, {}) });
    object->setProperty ("activeDoc", 0);
    object->setProperty ("saved", "2025-03-05T14:03:07.000Z");

    ASSERT_TRUE (recoveryLockFile().replaceWithText ("2025-03-05T14:00:00.000Z"));
    ASSERT_TRUE (recoveryFile().replaceWithText (juce::JSON::toString (juce::var (object))));
}

juce::Array<juce::AlertWindow*> alertBoxes()
{
    juce::Array<juce::AlertWindow*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
            boxes.add (box);
    return boxes;
}

/** Waits for the one box titled so; checks it is the only box, holds the
    modal state, is in front and has the keyboard focus. */
juce::AlertWindow* waitForOnlyBox (const juce::String& title, OwnWindowsInput& input)
{
    juce::AlertWindow* box = nullptr;
    const bool came = wavelot::test::pumpUntil ([&]
    {
        const auto boxes = alertBoxes();
        box = boxes.size() == 1 && boxes[0]->getName() == title ? boxes[0] : nullptr;
        return box != nullptr && box->isCurrentlyModal (true) && input.keysGoTo (*box);
    }, 5000);

    const auto boxes = alertBoxes();
    juce::StringArray titles;
    for (auto* b : boxes)
        titles.add (b->getName());
    EXPECT_TRUE (came) << "wanted only " << title << ", on top with the focus; shown: " << titles.joinIntoString (", ");
    return came ? box : nullptr;
}

juce::Button* buttonOf (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

struct StartUp : public MainComponentTest
{
    void SetUp() override
    {
        MainComponentTest::SetUp();
        ASSERT_TRUE (input.isReady()) << "no X display with the XTest extension";
        leaveCrash();
        broken = folder.getChildFile ("broken.wav");
        ASSERT_TRUE (broken.replaceWithText ("not audio"));
    }

    void TearDown() override
    {
        EXPECT_TRUE (alertBoxes().isEmpty());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        recoveryFile().deleteFile();
        recoveryLockFile().deleteFile();
    }

    /** Discards with a click, then answers the open box with Return. */
    void answerBothInTurn()
    {
        auto* offer = waitForOnlyBox ("Recover unsaved work?", input);
        ASSERT_NE (offer, nullptr);
        auto* discard = buttonOf (*offer, "Discard");
        ASSERT_NE (discard, nullptr);
        input.click (discard->getScreenBounds().getCentre());

        auto* failed = waitForOnlyBox ("Open failed", input);
        ASSERT_NE (failed, nullptr);
        input.press (XK_Return);
        EXPECT_TRUE (wavelot::test::pumpUntil ([] { return alertBoxes().isEmpty(); }, 5000));
        EXPECT_FALSE (recoveryFile().exists()) << "the click reached Discard";
    }

    OwnWindowsInput input;
    juce::File broken;
};

/** The editor's main window, as a start makes it. */
struct Started
{
    WavelotApplication::MainWindow window { "Wavelot" };
    MainComponent& mc { *window.mainComponent };
};
} // namespace

TEST_F (StartUp, AFileThatFailsBeforeTheOfferWaitsBehindIt)
{
    Started started;
    // The file named on the command line fails at once, before the start-up
    // check has run.
    started.mc.getFiles().openFile (broken, {});
    answerBothInTurn();
}

TEST_F (StartUp, AFileThatFailsWhileTheOfferIsUpWaitsBehindIt)
{
    Started started;
    ASSERT_NE (waitForOnlyBox ("Recover unsaved work?", input), nullptr);
    started.mc.getFiles().openFile (broken, {});
    wavelot::test::pumpFor (200);
    EXPECT_EQ (alertBoxes().size(), 1) << "the open box waits";
    answerBothInTurn();
}
