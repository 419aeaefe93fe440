#include "app/MainLayout.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

TEST (MainLayout, EveryPartHasItsPlaceAtEverySize)
{
    for (const bool multitrack : { false, true })
        for (const auto size : { R (0, 0, 1100, 680), R (0, 0, 1920, 1080), R (0, 0, 800, 600), R (0, 0, 640, 400) })
        {
            SCOPED_TRACE (juce::String (size.getWidth()) + " x " + juce::String (size.getHeight())
                          + (multitrack ? " multitrack" : " edit"));
            const auto l = MainLayout::compute (size.getWidth(), size.getHeight(), multitrack);

            // The menu bar across the top, the transport panel across the bottom.
            EXPECT_EQ (l.menuBar, size.withHeight (MainLayout::menuBarHeight));
            EXPECT_EQ (l.transportPanel, size.withTop (size.getBottom() - MainLayout::transportHeight));

            // The tool row: buttons of one height under the menu bar, left to right, apart.
            const R buttons[] = { l.editViewButton, l.multitrackViewButton, l.openButton, l.autoEditButton,
                                  l.cleanUpButton, l.volEnvButton, l.panEnvButton };
            int right = 0;
            for (const auto& button : buttons)
            {
                if (button.isEmpty())
                    continue;
                EXPECT_GE (button.getY(), l.menuBar.getBottom());
                EXPECT_LE (button.getBottom(), l.menuBar.getBottom() + MainLayout::toolRowHeight);
                EXPECT_EQ (button.getHeight(), l.editViewButton.getHeight());
                EXPECT_GT (button.getX(), right);
                EXPECT_LE (button.getRight(), size.getRight());
                right = button.getRight();
            }

            // The body between the tool row and the panel: the file list on the
            // left, the view area to its right, apart and inside the window.
            const auto bodyTop = MainLayout::menuBarHeight + MainLayout::toolRowHeight;
            for (const auto& part : { l.fileList, l.viewArea })
            {
                EXPECT_GE (part.getY(), bodyTop);
                EXPECT_LE (part.getBottom(), l.transportPanel.getY());
                EXPECT_TRUE (size.contains (part));
            }
            EXPECT_LE (l.fileList.getRight(), MainLayout::fileListWidth);
            EXPECT_GT (l.viewArea.getX(), l.fileList.getRight());
            EXPECT_EQ (l.fileList.getY(), l.viewArea.getY());
            EXPECT_EQ (l.fileList.getHeight(), l.viewArea.getHeight());

            // The overview bar over the waveform, both filling the view area's width,
            // the waveform down to the view area's bottom.
            EXPECT_EQ (l.overviewBar.getY(), l.viewArea.getY());
            EXPECT_EQ (l.overviewBar.getWidth(), l.viewArea.getWidth());
            EXPECT_EQ (l.waveformView.getWidth(), l.viewArea.getWidth());
            EXPECT_GT (l.waveformView.getY(), l.overviewBar.getBottom());
            EXPECT_LE (l.overviewBar.getHeight(), MainLayout::overviewHeight);
            EXPECT_EQ (l.waveformView.getBottom(), l.viewArea.getBottom());
            EXPECT_FALSE (l.waveformView.intersects (l.overviewBar));
        }
}

TEST (MainLayout, MultitrackViewHasTheWideOpenButtonAndNoEditButtons)
{
    const auto l = MainLayout::compute (1100, 680, true);
    EXPECT_EQ (l.openButton, R (230, 25, 110, 24));
    EXPECT_TRUE (l.autoEditButton.isEmpty());
    EXPECT_TRUE (l.cleanUpButton.isEmpty());
    EXPECT_EQ (l.volEnvButton.getX(), l.openButton.getRight() + 16);
}

TEST (MainLayout, SmallWindowsCutSizesInsteadOfOverlapping)
{
    // A row narrower than the buttons: the last ones get width 0.
    const auto narrow = MainLayout::compute (300, 680, false);
    EXPECT_EQ (narrow.openButton, R (230, 25, 60, 24));
    EXPECT_EQ (narrow.autoEditButton.getWidth(), 2);
    EXPECT_EQ (narrow.cleanUpButton.getWidth(), 0);
    EXPECT_EQ (narrow.panEnvButton.getWidth(), 0);
    EXPECT_LE (narrow.panEnvButton.getX(), 296);
    // The file list takes all it can, the right part nothing.
    EXPECT_EQ (narrow.fileList.getWidth(), 186);
    EXPECT_EQ (narrow.viewArea.getWidth(), 300 - 190 - 8);

    const auto tiny = MainLayout::compute (150, 680, false);
    EXPECT_EQ (tiny.fileList.getWidth(), 146);
    EXPECT_EQ (tiny.viewArea.getWidth(), 0);

    // A body shorter than 46 px: the overview bar is 4 px shorter than the
    // body and the waveform gets nothing.
    const auto low = MainLayout::compute (1100, 22 + 30 + 158 + 30, false);
    EXPECT_EQ (low.overviewBar.getHeight(), 26);
    EXPECT_EQ (low.waveformView.getHeight(), 0);

    const auto nothing = MainLayout::compute (0, 0, false);
    EXPECT_TRUE (nothing.waveformView.isEmpty());
    EXPECT_GE (nothing.fileList.getWidth(), 0);
    EXPECT_GE (nothing.fileList.getHeight(), 0);
}
