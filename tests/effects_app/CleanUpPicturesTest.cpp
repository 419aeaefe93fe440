// Pictures of the Batch Process dialog and of the tool row with its Clean Up
// button, and what they show.
#include "app/BatchCommands.h"
#include "app/EffectsController.h"
#include "app/MainComponent.h"
#include "app/MainLayout.h"
#include "document/StoreWriter.h"
#include "support/DeepFilterStandIn.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

TEST (CleanUpPictures, TheBatchProcessDialogOffersTheCleanUpOnlyWithDeepFilter)
{
    wavelot::test::prepareTestDisplay();
    // The palette is set before the component is built, so every picture is drawn in the same
    // colours whichever test ran first.
    setPalette (true);
    MainComponent mc (false);
    mc.setSize (1100, 680);
    auto& effects = mc.getEffects().getEffects();

    // The count is what the "clean" box should offer: three entries with the tool present, a
    // single one without it.
    struct Case { bool tool; int cleanUpChoices; const char* picture; };
    for (const auto& c : { Case { true, 3, "batch-process-dialog.png" }, Case { false, 1, "batch-process-dialog-no-deep-filter.png" } })
    {
        // Just one of the two is filled. They are declared at the loop's level, not inside the if,
        // so the chosen state lasts until the dialog has closed.
        std::unique_ptr<DeepFilterStandIn> standIn;
        std::unique_ptr<NoDeepFilter> none;
        if (c.tool)
            standIn = std::make_unique<DeepFilterStandIn>();
        else
            none = std::make_unique<NoDeepFilter>();

        // The dialog comes up in its turn, once the start-up's boxes have had theirs.
        mc.getBatch().showBatchProcessSteps ({ "/nowhere/a.wav", "/nowhere/b.wav" });
        // Being open isn't enough: the wait also asks for the dialog to be modal, so the checks
        // and the picture don't catch it half way up.
        ASSERT_TRUE (wavelot::test::pumpUntil ([&effects]
        {
            auto* dialog = effects.getOpenEffectDialog();
            return dialog != nullptr && dialog->isCurrentlyModal();
        }, 5000));
        auto* window = effects.getOpenEffectDialog();
        EXPECT_EQ (window->getName(), "Batch Process");
        // The boxes are looked up by key, so renaming one in the dialog makes this fail and name
        // the key.
        for (const auto* key : { "declip", "clean", "eq", "studio", "level" })
            EXPECT_NE (window->getComboBoxComponent (key), nullptr) << key;
        EXPECT_EQ (window->getComboBoxComponent ("clean")->getNumItems(), c.cleanUpChoices);
        EXPECT_EQ (window->getComboBoxComponent ("level")->getText(), "-23 LUFS (EBU R128)");

        const auto image = window->createComponentSnapshot (window->getLocalBounds());
        EXPECT_TRUE (wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile (c.picture)).existsAsFile());

        window->exitModalState (0);
        // Without this wait the next round could find the old dialog still open and check its
        // choices instead of the new ones.
        wavelot::test::pumpUntil ([&] { return effects.getOpenEffectDialog() == nullptr; });
    }
}

TEST (CleanUpPictures, TheToolRowShowsCleanUpBesideOpen)
{
    wavelot::test::prepareTestDisplay();
    setPalette (true);
    MainComponent mc (false);
    mc.setSize (1100, 680);

    juce::TextButton* cleanUp = nullptr;
    for (auto* child : mc.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Clean Up")
            cleanUp = b;
    ASSERT_NE (cleanUp, nullptr);
    EXPECT_TRUE (cleanUp->isVisible());
    // The layout is computed for the size set above, so both must change together.
    EXPECT_EQ (cleanUp->getBounds(), MainLayout::compute (1100, 680, false).cleanUpButton);
    EXPECT_TRUE (cleanUp->getTooltip().startsWith ("Clean Up Speech: take the background noise out"));

    // The strip starts right below the menu bar and spans the full 1100 pixels, leaving the rest
    // of the window out of the picture.
    const juce::Rectangle<int> row (0, MainLayout::menuBarHeight, 1100, MainLayout::toolRowHeight);
    // The scale of 2 draws the row at double resolution, 2200 pixels wide, so small lettering
    // stays legible.
    const auto image = mc.createComponentSnapshot (row, true, 2.0f);
    EXPECT_TRUE (wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile ("tool-row.png")).existsAsFile());
}
