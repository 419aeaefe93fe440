#include "ui/Palette.h"
#include "ui/Theme.h"
#include "services/AppFolders.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Relative luminance of an opaque colour, as the accessibility guidelines define it. */
double luminance (juce::Colour c)
{
    auto channel = [] (juce::uint8 v)
    {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

/** The contrast ratio of two opaque colours, 1 (none) to 21 (black on white). */
double contrast (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}
} // namespace

TEST (Palette, BothVariantsKeepTextReadableAndEdgesVisible)
{
    for (const bool dark : { true, false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        setPalette (dark);
        EXPECT_EQ (Palette::dark, dark);

        const juce::Colour surfaces[] = { Palette::window, Palette::field, Palette::panel, Palette::control,
                                          Palette::controlHover, Palette::controlPressed };
        for (auto surface : surfaces)
        {
            EXPECT_TRUE (surface.isOpaque()) << surface.toDisplayString (true);
            // Body text at the enhanced level, secondary text at least at the normal one.
            EXPECT_GE (contrast (Palette::text, surface), 7.0) << surface.toDisplayString (true);
            EXPECT_GE (contrast (Palette::textDim, surface), 4.5) << surface.toDisplayString (true);
        }

        EXPECT_GE (contrast (Palette::onAccent, Palette::accent), 4.5) << "text on accent-filled buttons";
        EXPECT_GE (contrast (Palette::accent, Palette::window), 3.0) << "focus and selection stand out";
        EXPECT_GE (contrast (Palette::accent, Palette::field), 3.0);

        // Outlines show against the surfaces they divide; strong ones more so.
        for (auto surface : { Palette::window, Palette::panel, Palette::field })
        {
            EXPECT_GT (contrast (Palette::border, surface), 1.1) << surface.toDisplayString (true);
            EXPECT_GT (contrast (Palette::borderStrong, surface), contrast (Palette::border, surface));
        }

        // The three faces of a button differ, and the hover overlay only tints.
        EXPECT_NE (Palette::controlHover, Palette::control);
        EXPECT_NE (Palette::controlPressed, Palette::control);
        EXPECT_NE (Palette::controlPressed, Palette::controlHover);
        EXPECT_GT (Palette::hover.getAlpha(), 0);
        EXPECT_LT (Palette::hover.getAlpha(), 64);

        // Dark means a dark window under light text, light the other way round.
        EXPECT_EQ (luminance (Palette::window) < luminance (Palette::text), dark);
        EXPECT_EQ (luminance (Palette::window) < 0.18, dark);
    }
}

TEST (Theme, SettingTextIsReadByItsLeadingNumberAndClamped)
{
    struct Case { const char* text; int setting; };
    const Case cases[] = {
        { "0", 0 }, { "1", 1 }, { "2", 2 }, { "", 0 }, { "7", 2 }, { "-3", 0 }, { " 1\r\n", 1 }, { "x", 0 },
        { "2abc", 2 }, { "+1", 1 }, { "-", 0 }, { "99999999999999999999", 2 }, { "\t2 1", 2 },
        { "1\n", 1 }, { "  2\n\n", 2 }, { "\n+1\t", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseThemeSetting (c.text), c.setting) << '"' << c.text << '"';
}

TEST (Theme, ThemeFileRoundTripsAsOneDigitWithoutLineEnd)
{
    const auto file = themeSettingFile();
    EXPECT_EQ (file, settingsFolder().getChildFile ("theme.txt"));
    file.deleteFile();
    EXPECT_EQ (readThemeSetting(), 0); // no file: follow the desktop

    for (const int setting : { 2, 1, 0, 2 })
    {
        ASSERT_TRUE (writeThemeSetting (setting));
        EXPECT_EQ (file.loadFileAsString(), juce::String (setting));
        EXPECT_EQ (file.getSize(), 1);
        EXPECT_EQ (readThemeSetting(), setting);
    }

    ASSERT_TRUE (writeThemeSetting (9));
    EXPECT_EQ (file.loadFileAsString(), "2");

    // Only the file itself is left: the temporary beside it is gone.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "theme*").size(), 1);

    // A setting is private: even one that was readable by all becomes the user's alone.
    wavelot::test::setFileMode (file, 0644);
    ASSERT_TRUE (writeThemeSetting (1));
    EXPECT_EQ (wavelot::test::fileMode (file), 0600);
}

TEST (Theme, WhichSettingsMeanDark)
{
    EXPECT_TRUE (isDarkTheme (2));
    EXPECT_FALSE (isDarkTheme (1));
    EXPECT_FALSE (isDarkTheme (5));
    EXPECT_EQ (isDarkTheme (0), juce::Desktop::getInstance().isDarkModeActive());
}
