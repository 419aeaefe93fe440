// The exchange between the views in the real main window, driven through the
// default keys and the menu command, with a picture of the mixed-down file
// for a person to look at (tests/screenshots in the build folder).
#include "tests/app/AppFixture.h"
#include "app/FilesController.h"

#include "app/MainCommands.h"
#include "app/WavelotApplication.h"
#include "support/Pictures.h"
#include "ui/CommandIds.h"
#include "ui/WavelotLook.h"

using wavelot::test::pumpUntil;

namespace
{
/** Performs what a key press does in the main window: the mapped command, at once. */
void press (MainComponent& mc, const juce::KeyPress& key)
{
    auto& manager = mc.getCommands().getCommandManager();
    const auto id = manager.getKeyMappings()->findCommandForKeyPress (key);
    ASSERT_NE (id, 0) << key.getTextDescription();
    ASSERT_TRUE (manager.invokeDirectly (id, false)) << key.getTextDescription();
}
} // namespace

using app_test::MainComponentTest;

TEST_F (MainComponentTest, InsertMixDownAndUpdateInTheMainWindow)
{
    const auto call = makeWav ("call.wav", 10.0);

    WavelotLook look;
    look.applyColours();
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        WavelotApplication::MainWindow window ("Wavelot");
        auto& mc = *window.mainComponent;
        const auto status = [&mc] { return mc.getTransportPanel().getStatus(); };

        app_test::openNow (mc, call);
        ASSERT_TRUE (pumpUntil ([&] { return mc.getDocument().isLoaded(); }));

        press (mc, juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier, 0));
        EXPECT_EQ (status(), "Inserted 0:10.000 of call");
        EXPECT_EQ (mc.getCurrentView(), EditorView::multitrack);

        ASSERT_TRUE (mc.getCommands().getCommandManager().invokeDirectly (CommandIds::mixDown, false));
        ASSERT_TRUE (pumpUntil ([&] { return status().startsWith ("Mixed down"); }, 60000));
        EXPECT_EQ (status(), "Mixed down: Session mix  (0:10.000) - File > Save As to keep it");
        EXPECT_EQ (mc.getCurrentView(), EditorView::edit);
        EXPECT_EQ (mc.getDocument().getUntitledName(), "Session mix");
        wavelot::test::pumpFor (200);

        auto pictures = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
        pictures.createDirectory();
        const auto picture = wavelot::test::writePng (mc.createComponentSnapshot (mc.getLocalBounds()),
                                                      pictures.getChildFile ("mix-down.png"));
        EXPECT_TRUE (picture.existsAsFile());

        // Halve call.wav in the Edit View; F12 shows the Multitrack View and
        // brings the clip up to date.
        mc.getFiles().switchToFile (0);
        ASSERT_EQ (mc.getDocument().getFile(), call);
        mc.applyEdit (mc.getDocument(), [&mc] { mc.getDocument().deleteRange (220500, 441000); });
        press (mc, juce::KeyPress (juce::KeyPress::F12Key));
        ASSERT_TRUE (pumpUntil ([&] { return status().startsWith ("Multitrack clips"); }, 30000));
        EXPECT_EQ (status(), "Multitrack clips updated from call.wav");
        EXPECT_EQ (mc.getCurrentView(), EditorView::multitrack);
        EXPECT_EQ (mc.getSession().length(), 220500);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
