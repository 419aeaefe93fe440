/*
 * Checks the editor's look by its colours, font, menu sizes and drawn pixels. For the pixel checks
 * a palette is chosen, a look is built from it, and a panel of sample controls is painted into an
 * image that is also saved as a PNG. The palette is state shared by all tests here, so each one
 * picks its theme before comparing colours. A look built before a switch needs its colours loaded
 * again. The last test installs its look as the default for a window and must remove it before the
 * look is destroyed.
 */
#include "ui/Palette.h"
#include "ui/Theme.h"
#include "ui/WavelotLook.h"
#include "support/Scratch.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

namespace
{
// A small panel with one of each control the look draws itself.
struct Sample : public juce::Component
{
    explicit Sample (juce::LookAndFeel& look)
    {
        // Set before the children are added, so that they inherit this look from the panel as soon
        // as they join it.
        setLookAndFeel (&look);
        // Children first: an editor takes its text colour when the text goes in.
        for (auto* c : std::initializer_list<juce::Component*> { &plain, &toggled, &disabled, &combo, &bar, &editor })
            addAndMakeVisible (c);
        plain.setButtonText ("Play");
        toggled.setToggleState (true, juce::dontSendNotification);
        toggled.setClickingTogglesState (true);
        disabled.setButtonText ("Off");
        disabled.setEnabled (false);
        combo.addItem ("48000 Hz", 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        bar.setSliderStyle (juce::Slider::LinearBar);
        bar.setRange (0.0, 1.0);
        // The minimum value is chosen on purpose: the pixel test looks for the sliver of track
        // that remains at zero.
        bar.setValue (0.0, juce::dontSendNotification);
        bar.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        editor.setText ("Cue 1");

        setSize (240, 120);
        plain.setBounds (10, 10, 60, 24);
        toggled.setBounds (80, 10, 60, 24);
        disabled.setBounds (150, 10, 60, 24);
        combo.setBounds (10, 44, 120, 24);
        bar.setBounds (140, 44, 90, 24);
        editor.setBounds (10, 80, 220, 28);
    }

    // The component does not own the look, so it lets go of it before its own parts are destroyed.
    ~Sample() override { setLookAndFeel (nullptr); }

    // Fills the gaps between the controls, which gives the pixel test a spot of plain window
    // background.
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

    juce::TextButton plain, toggled, disabled;
    juce::ComboBox combo;
    juce::Slider bar;
    juce::TextEditor editor;
};

// How many pixels of the image are (nearly) the colour.
int countPixels (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The three channel differences are added up and must stay below 30: 10 + 10 + 9
            // counts, 10 + 10 + 10 does not. The margin takes in the softened edges of drawn text.
            // Alpha is ignored.
            if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                    + std::abs (p.getBlue() - colour.getBlue()) < 30)
                ++count;
        }
    return count;
}

juce::Image render (bool dark, const juce::String& name)
{
    // The palette comes first because the look takes its colours from it. The look is declared
    // before the panel that uses it, so it is also destroyed after it.
    setPalette (dark);
    WavelotLook look;
    Sample sample (look);
    // At a scale of 1.0 one image pixel is one component unit, so the tests can use the positions
    // from setBounds directly.
    const auto image = sample.createComponentSnapshot (sample.getLocalBounds(), true, 1.0f);

    wavelot::test::writePng (image, wavelot::test::scratchFolder().getChildFile (name));
    return image;
}
} // namespace

TEST (WavelotLook, DrawsBothThemesInTheirOwnColours)
{
    for (const bool dark : { true, false })
    {
        const auto image = render (dark, dark ? "look-dark.png" : "look-light.png");
        setPalette (dark);
        EXPECT_TRUE (wavelot::test::scratchFolder().getChildFile (dark ? "look-dark.png" : "look-light.png").existsAsFile());

        // The window background between the controls.
        EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), Palette::window.getARGB());
        // A toggled-on button without its own colour is filled with the accent.
        EXPECT_EQ (image.getPixelAt (85, 14).getARGB(), Palette::accent.getARGB());
        // A plain button shows the control face.
        EXPECT_EQ (image.getPixelAt (14, 14).getARGB(), Palette::control.getARGB());
        // The editor's text is drawn in the theme's text colour.
        EXPECT_GT (countPixels (image.getClippedImage ({ 14, 84, 60, 20 }), Palette::text), 5);
        // A bar slider at its minimum still shows a sliver of track over the field.
        const auto sliver = image.getPixelAt (142, 56);
        // The bar spans x from 140 to 230. At value 0, x = 142 falls in the sliver at its left end
        // and x = 200 on the empty field.
        const auto field = image.getPixelAt (200, 56);
        EXPECT_EQ (field.getARGB(), Palette::field.getARGB());
        EXPECT_NE (sliver.getARGB(), field.getARGB());
    }
}

TEST (WavelotLook, FrameworkColoursComeFromThePalette)
{
    for (const bool dark : { true, false })
    {
        setPalette (dark);
        WavelotLook look;
        EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId), Palette::window);
        EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), Palette::hover);
        EXPECT_EQ (look.findColour (juce::TextEditor::highlightColourId), Palette::accent.withAlpha ((juce::uint8) 76));
        // The track's opacity depends on the theme, so both values are checked; the scroll bar's
        // track below is fully transparent in either.
        EXPECT_EQ (look.findColour (juce::Slider::trackColourId).getAlpha(), dark ? 140 : 89);
        EXPECT_EQ (look.findColour (juce::ScrollBar::trackColourId).getARGB(), 0u);
        EXPECT_EQ (look.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::menuBackground), Palette::panel);
    }
}

TEST (WavelotLook, FontsAndSizes)
{
    setPalette (false);
    WavelotLook look;
    EXPECT_EQ (look.getTypefaceForFont (juce::Font (14.0f))->getName(), "DejaVu Sans");

    int w = 0, h = 0;
    // The true asks for a separator: the requested height of 20 is ignored and a thin row of 50 x
    // 9 comes back.
    look.getIdealPopupMenuItemSize ({}, true, 20, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);
    look.getIdealPopupMenuItemSize ("Open...", false, 20, w, h);
    // A normal entry is 30 high although 20 was asked for. Its width is the text's width, rounded
    // up, plus 64.
    EXPECT_EQ (h, 30);
    EXPECT_EQ (w, (int) std::ceil (juce::Font (14.0f).getStringWidthFloat ("Open...")) + 64);

    // The text colour depends on how bright the background is: white on dark green, nearly black
    // on yellow.
    EXPECT_EQ (WavelotLook::textColourOn (juce::Colour (0xff006400)).getARGB(), 0xffffffffu);
    EXPECT_EQ (WavelotLook::textColourOn (juce::Colour (0xffffff00)).getARGB(), 0xff111111u);
}

TEST (WavelotLook, ApplyThemeRecoloursOpenWindows)
{
    wavelot::test::prepareTestDisplay();
    WavelotLook look;
    // Made the default so that the window and editor below, which are given no look of their own,
    // use this one.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        // The inner scope destroys the window and its editor while the look is still installed and
        // alive.
        setPalette (true);
        // The look was built before the palette was switched to dark, so its colours have to be
        // loaded again.
        look.applyColours();
        juce::DocumentWindow window ("theme", juce::Colours::red, juce::DocumentWindow::allButtons);
        auto* editor = new juce::TextEditor();
        editor->setText ("Cue 1"); // typed while the theme is dark
        editor->setSize (120, 40);
        // The window takes ownership of the editor here, so the raw pointer is valid until the
        // scope ends and must not be deleted.
        window.setContentOwned (editor, true);
        window.addToDesktop();

        // Theme 2 is dark and theme 1 is light, as the checks after each call show. The window was
        // created red, so a match with the palette proves that open windows are recoloured.
        applyTheme (2);
        EXPECT_TRUE (Palette::dark);
        EXPECT_EQ (window.getBackgroundColour(), Palette::window);
        EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff202020u);

        applyTheme (1);
        EXPECT_FALSE (Palette::dark);
        EXPECT_EQ (window.getBackgroundColour().getARGB(), 0xfff3f3f3u);
        EXPECT_TRUE (window.isOpaque());
        // The text typed under the dark theme now shows dark on the light field.
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Text in an editor keeps the colour it was entered with, so a switch has to recolour
        // existing text too. More than 5 matching pixels are enough to show that it did.
        EXPECT_GT (countPixels (shot, Palette::text), 5);
    }
    // The look is a local object, so the default must stop pointing to it before the function
    // ends.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
