// The message boxes as the look draws them: the type icon whole and inside
// the box. Written as pictures for a person to look at.
#include "support/Pictures.h"
#include "support/TestDisplay.h"
#include "ui/Palette.h"
#include "ui/WavelotLook.h"

#include <gtest/gtest.h>

namespace
{
/** The bounding box of the pixels of one colour, give or take antialiasing. */
juce::Rectangle<int> areaOf (const juce::Image& image, juce::Colour colour)
{
    // The area stays empty when no pixel matches, and the test reads that as "no icon drawn".
    juce::Rectangle<int> area;
    bool found = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Each channel may differ by up to 7 either way. The channel values widen to int
            // before the subtraction, so the difference can go negative and std::abs sees the true
            // distance. Alpha is not compared.
            if (std::abs (p.getRed() - colour.getRed()) < 8 && std::abs (p.getGreen() - colour.getGreen()) < 8
                && std::abs (p.getBlue() - colour.getBlue()) < 8)
            {
                // Each match stretches the area to take in one more pixel: matches at (10, 12) and
                // (40, 50) give x 10, y 12, width 31, height 39. A lone pixel of that colour
                // elsewhere would stretch it too.
                area = found ? area.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                found = true;
            }
        }
    return area;
}

TEST (MessageBoxPicture, TheIconSitsWholeInsideTheBox)
{
    wavelot::test::prepareTestDisplay();
    setPalette (true);
    WavelotLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    struct Case { juce::MessageBoxIconType type; juce::Colour iconColour; const char* file; };
    const Case cases[] = {
        { juce::MessageBoxIconType::WarningIcon, juce::Colour (0xffe8a317), "message-box-warning.png" },
        { juce::MessageBoxIconType::InfoIcon, juce::Colour (Palette::accent), "message-box-info.png" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        juce::AlertWindow box ("Save failed", "The disk is full. Nothing was lost: the file on screen is unchanged.", c.type);
        box.addButton ("OK", 1);
        // The box paints itself into the image in its own coordinates, so the limits below are
        // pixels from its top left corner.
        const auto image = box.createComponentSnapshot (box.getLocalBounds());
        EXPECT_TRUE (wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile (c.file)).existsAsFile());

        const auto icon = areaOf (image, c.iconColour);
        // An empty area would pass the upper limit of 48, so a lost icon has to be caught first.
        ASSERT_FALSE (icon.isEmpty()) << "no icon drawn";
        EXPECT_LE (icon.getWidth(), 48) << "the icon is oversized";
        EXPECT_GE (icon.getWidth(), 30);
        EXPECT_GE (icon.getX(), 8) << "the icon hangs over the box's left edge";
        EXPECT_GE (icon.getY(), 8) << "the icon hangs over the box's top edge";
        // The left and top edges are held to 8 above; this keeps the right and bottom edges 4
        // pixels inside as well.
        EXPECT_TRUE (image.getBounds().reduced (4).contains (icon));
    }

    // Null puts JUCE's own default look back before look goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace
