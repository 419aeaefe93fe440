// Pictures of the Save As options panel and of the About box in both
// themes, for a person to look at, and the About box's own behaviour.
#include "SavingTestSupport.h"

#include "app/AboutArtwork.h"
#include "app/AboutComponent.h"
#include "ui/Palette.h"
#include "services/ProductInfo.h"
#include "app/SaveOptions.h"
#include "ui/WavelotLook.h"

#include <gtest/gtest.h>

using namespace saving_test;

namespace
{
// Draws the Save As panel and the About box in the dark and light themes, writes the pictures as
// PNG files and checks what can be measured in them: sizes, places of the parts and brightness of
// the lettering. The fixture makes its own look the default for the length of a case. The palette
// is shared state that titledShot also reads, so a case sets the theme before it builds and draws
// a component. The last case skips the pictures and sends made-up mouse events to the About box,
// with its link callbacks replaced by recorders.
struct Pictures : ::testing::Test
{
    WavelotLook look;

    void SetUp() override     { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    // Runs before the fixture's members are destroyed, so the default never points to a look that
    // is gone.
    void TearDown() override  { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    void useTheme (bool dark)
    {
        // The palette changes first and the look takes up its colours after that. The choice stays
        // in force until the next call.
        setPalette (dark);
        look.applyColours();
    }
};

/** A shot of a panel under a 30-unit title strip at twice the size, the way
    the guide's pictures of dialogs are made. */
juce::Image titledShot (juce::Component& component, const juce::String& title)
{
    constexpr float scale = 2.0f;
    const int w = component.getWidth(), h = component.getHeight();
    const auto shot = component.createComponentSnapshot (component.getLocalBounds(), true, scale);

    // The strip adds 60 pixels, 30 units at scale 2. A panel 447 units high gives a shot of 894
    // pixels and an image of 954.
    juce::Image image (juce::Image::ARGB, shot.getWidth(), shot.getHeight() + (int) (scale * 30), true);
    juce::Graphics g (image);
    // From here on all drawing is in the component's units, so the 30 used for the strip covers 60
    // pixels.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto strip = Palette::window;
    // Dividing by 1.15 makes the strip a little darker than the window: a channel of 230 becomes
    // 200. Alpha stays as it is.
    g.setColour (juce::Colour ((juce::uint8) (strip.getRed() / 1.15f), (juce::uint8) (strip.getGreen() / 1.15f),
                               (juce::uint8) (strip.getBlue() / 1.15f), strip.getAlpha()));
    g.fillRect (0, 0, w, 30);
    g.setColour (Palette::text);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (title, 0, 0, w, 30, juce::Justification::centred, true);
    // The shot has twice as many pixels as this rectangle has units, so with the transform it
    // lands pixel for pixel, without resampling.
    g.drawImage (shot, juce::Rectangle<float> (0.0f, 30.0f, (float) w, (float) h));
    return image;
}

/** The lightest and darkest luminance of the image's pixels inside an area. */
std::pair<float, float> brightnessRange (const juce::Image& image, juce::Rectangle<int> area)
{
    // Both start at the opposite end of the range, so the first pixel read replaces them. An empty
    // area would give back 0 and 1. Every second pixel is enough, as the pictures are taken at
    // twice the size.
    float lightest = 0.0f, darkest = 1.0f;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
        {
            const auto b = image.getPixelAt (x, y).getPerceivedBrightness();
            lightest = std::max (lightest, b);
            darkest = std::min (darkest, b);
        }
    return { lightest, darkest };
}
} // namespace

TEST_F (Pictures, SaveAsPanelInBothThemes)
{
    for (bool dark : { true, false })
    {
        useTheme (dark);
        auto format = exportPresets()[3]; // the first MP3 row, as the guide shows it
        // 44100 * 600 samples at 44100 Hz are ten minutes of stereo.
        SaveOptions panel (format, 44100.0, 2, (juce::int64) 44100 * 600, "Save the call as:");

        const auto image = titledShot (panel, "Save As");
        EXPECT_EQ (image.getWidth(), panel.getWidth() * 2);
        EXPECT_EQ (image.getHeight(), panel.getHeight() * 2 + 60);
        EXPECT_EQ (panel.getHeight(), 128 + 29 * 11);
        EXPECT_TRUE (writePng (image, dark ? "save-as.png" : "save-as-light.png").existsAsFile());
    }
}

TEST_F (Pictures, AboutBoxInBothThemes)
{
    for (bool dark : { true, false })
    {
        useTheme (dark);
        AboutComponent about;
        // Fatal, because the wordmark's coordinates below only fit a box of this size.
        ASSERT_EQ (about.getBounds(), juce::Rectangle<int> (0, 0, 560, 620));

        const auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 2.0f);
        EXPECT_TRUE (writePng (image, dark ? "about-dark.png" : "about-light.png").existsAsFile());

        // The wordmark is light lettering in the dark theme, dark in the light one.
        const auto [lightest, darkest] = brightnessRange (image, { 154 * 2, 24 * 2, 378 * 2, 70 * 2 });
        // Only the end of the range that the lettering sets is checked; the other end comes from
        // the background.
        if (dark)
            EXPECT_GT (lightest, 0.85f);
        else
            EXPECT_LT (darkest, 0.2f);

        // The box fills in this area while it paints, so it can be read only after the snapshot
        // above. It is doubled to match the snapshot's scale.
        const auto logo = brightnessRange (image, about.makerLogoArea * 2);
        if (dark)
            EXPECT_GT (logo.first, 0.85f);
        else
            EXPECT_LT (logo.second, 0.2f);
    }
}

TEST_F (Pictures, ArtworkHasItsStatedSizes)
{
    struct Case { const char* name; int w, h; };
    for (auto c : { Case { "wavelot-icon-256.png", 256, 256 }, Case { "sidebeam-icon-256.png", 256, 256 },
                    Case { "wavelot-wordmark-dark.png", 914, 270 }, Case { "wavelot-wordmark-light.png", 914, 270 },
                    Case { "orvanel_full.png", 1492, 299 }, Case { "orvanel_full_light.png", 1492, 299 } })
    {
        const auto image = aboutArtwork (c.name);
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.w) << c.name;
        EXPECT_EQ (image.getHeight(), c.h) << c.name;
        writePng (image, c.name);
    }
    // An unknown name gives an invalid image, which callers can test for.
    EXPECT_FALSE (aboutArtwork ("missing.png").isValid());
}

TEST_F (Pictures, AboutBoxPlacesItsPartsAndOpensItsLinks)
{
    useTheme (false);
    AboutComponent about;
    juce::StringArray opened;
    int logFolders = 0;
    // Recording the addresses keeps the test from opening a browser and keeps their order for the
    // comparison.
    about.openWebSite = [&opened] (const juce::String& address) { opened.add (address); };
    about.showLogFolder = [&logFolders] { ++logFolders; };

    // The link areas exist once the box has been painted.
    EXPECT_TRUE (about.makerLogoArea.isEmpty());
    // Taken only to make the box paint; the image itself is dropped.
    about.createComponentSnapshot (about.getLocalBounds());
    EXPECT_EQ (about.makerLogoArea, juce::Rectangle<int> (48, 197, 464, 78));
    EXPECT_EQ (about.siblingCardArea, juce::Rectangle<int> (28, 291, 504, 92));

    EXPECT_EQ (about.closeButton.getBounds(), juce::Rectangle<int> (442, 570, 90, 30));
    EXPECT_EQ (about.webSiteButton.getBounds(), juce::Rectangle<int> (264, 570, 170, 30));
    EXPECT_EQ (about.logFolderButton.getBounds(), juce::Rectangle<int> (28, 570, 150, 30));
    // The button lies inside the card above, which spans 28 to 532 across and 291 to 383 down.
    EXPECT_EQ (about.siblingButton.getBounds(), juce::Rectangle<int> (388, 323, 130, 28));
    EXPECT_EQ (about.webSiteButton.getButtonText(), "Visit " + webSiteHostName (makerWebSite()));
    EXPECT_EQ (webSiteHostName ("https://www.example.org/a/b"), "example.org");

    auto click = [&about] (int x, int y)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> p ((float) x, (float) y);
        // The handler is called directly with a single click whose press and release are at the
        // same point, so it is no drag.
        about.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0,
                                         &about, &about, now, p, now, 1, false));
    };
    auto cursorAt = [&about] (int x, int y)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> p ((float) x, (float) y);
        about.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0,
                                           &about, &about, now, p, now, 0, false));
        return about.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    };

    // The first point lies in the maker's logo, the second in the sibling card but outside its
    // button, and the third in neither, so it must open nothing.
    click (280, 230);
    click (60, 370);
    click (280, 460);
    juce::StringArray expected { makerWebSite(), siblingWebSite() };
    EXPECT_EQ (opened, expected);
    EXPECT_TRUE (cursorAt (280, 230));
    EXPECT_TRUE (cursorAt (60, 370));
    EXPECT_FALSE (cursorAt (280, 460));

    about.webSiteButton.onClick();
    about.siblingButton.onClick();
    about.logFolderButton.onClick();
    // The two buttons open the same addresses as the two areas, in the same order, so the expected
    // list is itself twice over.
    expected.addArray (expected);
    EXPECT_EQ (opened, expected);
    EXPECT_EQ (logFolders, 1);
}
