#include "ui/Palette.h"
#include "ui/Theme.h"
#include "services/AppFolders.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

TEST (Palette, EveryColourOfBothVariants)
{
    struct Row { const char* name; const juce::Colour* colour; juce::uint32 dark, light; };
    const Row rows[] = {
        { "window",         &Palette::window,         0xff202020, 0xfff3f3f3 },
        { "field",          &Palette::field,          0xff1c1c1c, 0xffffffff },
        { "panel",          &Palette::panel,          0xff2b2b2b, 0xfffbfbfb },
        { "hover",          &Palette::hover,          0x18ffffff, 0x0c000000 },
        { "text",           &Palette::text,           0xffffffff, 0xff1a1a1a },
        { "textDim",        &Palette::textDim,        0xffa8a8a8, 0xff616161 },
        { "control",        &Palette::control,        0xff2d2d2d, 0xfffdfdfd },
        { "controlHover",   &Palette::controlHover,   0xff353535, 0xfff5f5f5 },
        { "controlPressed", &Palette::controlPressed, 0xff272727, 0xffededed },
        { "border",         &Palette::border,         0xff3a3a3a, 0xffe1e1e1 },
        { "borderStrong",   &Palette::borderStrong,   0xff505050, 0xffc8c8c8 },
        { "accent",         &Palette::accent,         0xff60cdff, 0xff005fb8 },
        { "onAccent",       &Palette::onAccent,       0xff000000, 0xffffffff },
    };

    for (const bool dark : { true, false, true })
    {
        setPalette (dark);
        EXPECT_EQ (Palette::dark, dark);
        for (const auto& row : rows)
            EXPECT_EQ (row.colour->getARGB(), dark ? row.dark : row.light) << row.name << (dark ? " dark" : " light");
    }
}

TEST (Theme, SettingTextIsReadByItsLeadingNumberAndClamped)
{
    struct Case { const char* text; int setting; };
    const Case cases[] = {
        { "0", 0 }, { "1", 1 }, { "2", 2 }, { "", 0 }, { "7", 2 }, { "-3", 0 }, { " 1\r\n", 1 }, { "x", 0 },
        { "2abc", 2 }, { "+1", 1 }, { "-", 0 }, { "99999999999999999999", 2 }, { "\t2 1", 2 },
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
}

TEST (Theme, WhichSettingsMeanDark)
{
    EXPECT_TRUE (isDarkTheme (2));
    EXPECT_FALSE (isDarkTheme (1));
    EXPECT_FALSE (isDarkTheme (5));
    EXPECT_EQ (isDarkTheme (0), juce::Desktop::getInstance().isDarkModeActive());
}
