#include "app/MainLayout.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

TEST (MainLayout, EditViewAtTheStartSize)
{
    const auto l = MainLayout::compute (1100, 680, false);

    EXPECT_EQ (l.menuBar, R (0, 0, 1100, 22));
    EXPECT_EQ (l.editViewButton, R (4, 25, 90, 24));
    EXPECT_EQ (l.multitrackViewButton, R (98, 25, 120, 24));
    EXPECT_EQ (l.openButton, R (230, 25, 60, 24));
    EXPECT_EQ (l.autoEditButton, R (294, 25, 90, 24));
    EXPECT_EQ (l.cleanUpButton, R (388, 25, 84, 24));
    EXPECT_EQ (l.volEnvButton, R (484, 25, 70, 24));
    EXPECT_EQ (l.panEnvButton, R (558, 25, 70, 24));

    EXPECT_EQ (l.transportPanel, R (0, 680 - 158, 1100, 158));
    // Body from y = 52, height 680 - 52 - 158 = 470.
    EXPECT_EQ (l.fileList, R (4, 54, 186, 466));
    EXPECT_EQ (l.viewArea, R (194, 54, 1100 - 190 - 8, 466));
    EXPECT_EQ (l.overviewBar, R (194, 54, 902, 42));
    EXPECT_EQ (l.waveformView, R (194, 100, 902, 470 - 46 - 4));
    EXPECT_EQ (l.waveformView.getBottom(), l.viewArea.getBottom());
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
