#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything of the main window goes, for a window of w by h pixels:
    the menu bar on top, the tool row under it, the transport panel at the
    bottom, and between them the file list on the left with the views on the
    right. Every size is cut to what is left and never goes below 0, so on a
    narrow window the buttons at the right end of the tool row get width 0
    rather than overlap. */
struct MainLayout
{
    juce::Rectangle<int> menuBar;
    juce::Rectangle<int> editViewButton, multitrackViewButton, openButton,
                         autoEditButton, cleanUpButton, volEnvButton, panEnvButton;
    juce::Rectangle<int> transportPanel;
    juce::Rectangle<int> fileList;
    juce::Rectangle<int> viewArea;       // the right part: the whole multitrack view
    juce::Rectangle<int> overviewBar;
    juce::Rectangle<int> waveformView;

    static constexpr int menuBarHeight = 22;
    static constexpr int toolRowHeight = 30;
    static constexpr int transportHeight = 158;
    static constexpr int fileListWidth = 190;
    static constexpr int overviewHeight = 46;

    /** The layout of the Edit View (multitrack false) or the Multitrack View,
        which has a wider Open button ("Insert Audio") and no Auto Edit and
        Clean Up buttons. */
    static MainLayout compute (int w, int h, bool multitrack);
};
