/*
 * Cuts a window size into rectangles by taking strips off one shrinking rectangle: each removeFrom
 * call returns a strip and leaves the rest, so the order of the calls is the layout. The file list
 * and the views are then worked out from what remains.
 */
#include "app/MainLayout.h"

MainLayout MainLayout::compute (int w, int h, bool multitrack)
{
    MainLayout layout;
    juce::Rectangle<int> bounds (0, 0, juce::jmax (w, 0), juce::jmax (h, 0));

    layout.menuBar = bounds.removeFromTop (menuBarHeight);

    auto row = bounds.removeFromTop (toolRowHeight).reduced (4, 3);
    auto take = [&row] (int width) { return row.removeFromLeft (width); };
    auto gap = [&row] (int width) { row.removeFromLeft (width); };

    layout.editViewButton = take (90);
    gap (4);
    layout.multitrackViewButton = take (120);
    gap (12);
    layout.openButton = take (multitrack ? 110 : 60);
    gap (4);
    // In the Multitrack View both buttons keep their default empty rectangles.
    if (! multitrack)
    {
        layout.autoEditButton = take (90);
        gap (4);
        layout.cleanUpButton = take (84);
    }
    gap (12);
    layout.volEnvButton = take (70);
    gap (4);
    layout.panEnvButton = take (70);

    layout.transportPanel = bounds.removeFromBottom (transportHeight);

    const int bodyTop = bounds.getY();
    const int bodyHeight = bounds.getHeight();
    const int listPart = juce::jmin (bounds.getWidth(), fileListWidth);
    const int top = juce::jmin (bodyHeight, overviewHeight);

    layout.fileList = { 4, bodyTop + 2, juce::jmax (listPart - 4, 0), juce::jmax (bodyHeight - 4, 0) };
    layout.viewArea = { listPart + 4, bodyTop + 2, juce::jmax (bounds.getWidth() - listPart - 8, 0),
                        juce::jmax (bodyHeight - 4, 0) };
    layout.overviewBar = layout.viewArea.withHeight (juce::jmax (top - 4, 0));
    // For 1000 by 600 the body starts at 52 and is 390 high: viewArea is (194, 54, 802, 386), the
    // overview is 42 high, and the waveform runs from 100 to 440, where viewArea ends too.
    layout.waveformView = { layout.viewArea.getX(), layout.viewArea.getY() + top, layout.viewArea.getWidth(),
                            juce::jmax (bodyHeight - top - 4, 0) };
    return layout;
}
