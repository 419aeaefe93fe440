/*
 * Exercises the transport panel and its glyph buttons through three kinds of evidence: the
 * rectangles it lays out, the state its getters report, and the pixels of component snapshots.
 * Buttons are reached by index, and the same index is the glyph number and the position in the
 * name and callback tables; the toggle tests rely on 1 for play, 2 for pause, 4 for looped play
 * and 9 for record. Clicks travel as posted messages, so pumpMessages has to run before their
 * effects are checked. The pixel tests choose a palette first, because they compare against its
 * colours.
 */
#include "EditViewTestSupport.h"

#include "ui/Palette.h"
#include "ui/WavelotLook.h"
#include "editview/TransportPanel.h"

#include <gtest/gtest.h>

#include <thread>

using namespace editview_test;

namespace
{
struct LayoutCase
{
    int width;
    bool wide;
    // Expected bounds in panel coordinates; the four button fields belong to buttons 0, 9, 10 and
    // 13.
    juce::Rectangle<int> firstButton, record, zoomIn, zoomToSelection, clock, readout;
};

// At 867 px the wide row just fits a 300 px readout: 563 + 300 plus a 4 px margin. One pixel less
// gives the narrow order, with the transport buttons at the left. There the clock gives way first:
// 230 px at 866, 160 px at 748 while the readout holds 300. At 600 the clock stays at 150 and the
// readout gets what is left, 600 - 4 - 434 = 162.
TEST (TransportPanel, LayoutSwitchesToWideAt867Pixels)
{
    // Panel height 158 as the main window places it: controls band c = 84.
    const LayoutCase cases[] = {
        { 866, false, { 4, 10, 34, 32 }, { 156, 46, 34, 32 }, { 204, 20, 27, 23 }, { 234, 46, 27, 23 },
          { 274, 6, 230, 82 }, { 514, 6, 348, 82 } },
        { 867, true, { 313, 8, 44, 34 }, { 505, 46, 44, 34 }, { 4, 20, 27, 23 }, { 34, 46, 27, 23 },
          { 74, 6, 229, 82 }, { 563, 6, 300, 82 } },
        // The first wide condition alone would already hold at 748 px.
        { 748, false, { 4, 10, 34, 32 }, { 156, 46, 34, 32 }, { 204, 20, 27, 23 }, { 234, 46, 27, 23 },
          { 274, 6, 160, 82 }, { 444, 6, 300, 82 } },
        { 1100, true, { 430, 8, 44, 34 }, { 622, 46, 44, 34 }, { 4, 20, 27, 23 }, { 34, 46, 27, 23 },
          { 74, 6, 230, 82 }, { 680, 6, 416, 82 } },
        // Narrow and small: the clock keeps 150 px while the room allows it.
        { 600, false, { 4, 10, 34, 32 }, { 156, 46, 34, 32 }, { 204, 20, 27, 23 }, { 234, 46, 27, 23 },
          { 274, 6, 150, 82 }, { 434, 6, 162, 82 } },
    };

    for (const auto& c : cases)
    {
        TransportPanel panel;
        panel.setSize (c.width, 158);
        SCOPED_TRACE (c.width);
        EXPECT_EQ (panel.isWideLayout(), c.wide);
        EXPECT_EQ (panel.getButton (0).getBounds(), c.firstButton);
        EXPECT_EQ (panel.getButton (9).getBounds(), c.record);
        EXPECT_EQ (panel.getButton (10).getBounds(), c.zoomIn);
        EXPECT_EQ (panel.getButton (13).getBounds(), c.zoomToSelection);
        EXPECT_EQ (panel.getClockArea(), c.clock);
        EXPECT_EQ (panel.getReadoutArea(), c.readout);
        EXPECT_EQ (panel.getStatusArea(), juce::Rectangle<int> (0, 140, c.width, 18));
        // The meter ends at 94 + 44 = 138, 2 px above the status line, which takes the last 18 of
        // the 158 px.
        EXPECT_EQ (panel.getMeter().getBounds(), juce::Rectangle<int> (4, 94, c.width - 8, 44));
    }
}

TEST (TransportPanel, ButtonsAreNamedByTheirTooltipsAndCallTheirCallbackWhenSetLater)
{
    TransportPanel panel;
    const char* names[] = { "Stop", "Play", "Pause", "Play to end", "Play looped", "Go to beginning", "Rewind",
                            "Fast forward", "Go to end", "Record", "Zoom in (=)", "Zoom out (-)",
                            "Zoom out full: the whole file", "Zoom to the selection" };
    // Entry i has to belong to names[i] and button i. The loops run to numButtons, so both tables
    // need at least that many entries.
    std::function<void()> TransportPanel::*callbacks[] = {
        &TransportPanel::onStop, &TransportPanel::onPlay, &TransportPanel::onPause, &TransportPanel::onPlayToEnd,
        &TransportPanel::onPlayLooped, &TransportPanel::onGoToStart, &TransportPanel::onRewind,
        &TransportPanel::onFastForward, &TransportPanel::onGoToEnd, &TransportPanel::onRecord,
        &TransportPanel::onZoomIn, &TransportPanel::onZoomOut, &TransportPanel::onZoomOutFull,
        &TransportPanel::onZoomToSelection
    };

    // A click with no callback set does nothing.
    for (int i = 0; i < TransportPanel::numButtons; ++i)
        panel.getButton (i).triggerClick();
    // triggerClick only posts the click. These clicks must be delivered while the callbacks are
    // still empty, or they would reach the ones set below and be counted there.
    pumpMessages();

    std::vector<int> clicked;
    for (int i = 0; i < TransportPanel::numButtons; ++i)
    {
        EXPECT_EQ (panel.getButton (i).getName(), juce::String (names[i]));
        EXPECT_EQ (panel.getButton (i).getTooltip(), juce::String (names[i]));
        EXPECT_FALSE (panel.getButton (i).getWantsKeyboardFocus());
        EXPECT_EQ (panel.getButton (i).getGlyph(), i);
        // The index is captured by value, so each callback keeps its own number after the loop has
        // moved on.
        panel.*callbacks[i] = [&clicked, i] { clicked.push_back (i); };
    }

    // Clicking from the last button to the first makes the expected record 13, 12, down to 0, so
    // entry i must be numButtons - 1 - i.
    for (int i = TransportPanel::numButtons; --i >= 0;)
        panel.getButton (i).triggerClick();
    pumpMessages();

    // A missing click ends the test here, because the next loop indexes clicked once per button.
    ASSERT_EQ (clicked.size(), (size_t) TransportPanel::numButtons);
    for (int i = 0; i < TransportPanel::numButtons; ++i)
        EXPECT_EQ (clicked[(size_t) i], TransportPanel::numButtons - 1 - i);
}

TEST (TransportPanel, TransportStateAndRecordingSetTogglesWithoutCallingBack)
{
    TransportPanel panel;
    int calls = 0;
    panel.onPlay = panel.onPause = panel.onPlayLooped = panel.onRecord = [&calls] { ++calls; };

    struct Case { bool playing, paused, looping; bool play, looped, pause; };
    // While playing, the looping flag decides whether button 4 lights instead of button 1. Looping
    // without playing lights none of the three.
    const Case cases[] = {
        { true, false, false, true, false, false },
        { true, false, true, false, true, false },
        { false, true, false, false, false, true },
        { false, false, true, false, false, false },
    };
    for (const auto& c : cases)
    {
        panel.setTransportState (c.playing, c.paused, c.looping);
        EXPECT_EQ (panel.getButton (1).getToggleState(), c.play);
        EXPECT_EQ (panel.getButton (4).getToggleState(), c.looped);
        EXPECT_EQ (panel.getButton (2).getToggleState(), c.pause);
    }

    panel.setRecording (true);
    EXPECT_TRUE (panel.getButton (9).getToggleState());
    panel.setRecording (false);
    EXPECT_FALSE (panel.getButton (9).getToggleState());

    // A notification might still be queued, so the count only proves something once the queue is
    // empty.
    pumpMessages();
    EXPECT_EQ (calls, 0);
}

TEST (TransportPanel, StatusFromAnotherThreadShowsAfterThePostedRepaint)
{
    TransportPanel panel;
    panel.setSize (900, 158);
    EXPECT_EQ (panel.getStatus(), juce::String());

    // setStatus runs off the message thread here, while this thread paints the status area and so
    // reads the same text.
    std::thread worker ([&panel]
    {
        for (int i = 0; i < 1000; ++i)
            panel.setStatus ("Step " + juce::String (i));
    });
    // Paints copy the text while the worker swaps it.
    for (int i = 0; i < 50; ++i)
        panel.createComponentSnapshot (panel.getStatusArea());
    // The join comes before the final check, so "Step 999" is certain to be the last text written,
    // and before panel goes out of scope, since the worker holds a reference to it.
    worker.join();
    pumpMessages();

    EXPECT_EQ (panel.getStatus(), "Step 999");

    panel.setStatus ("first");
    panel.setStatus ("second");
    // The getter gives the newest text at once, with no message pumped in between.
    EXPECT_EQ (panel.getStatus(), "second");
    panel.setStatus ({});
    EXPECT_EQ (panel.getStatus(), juce::String());
}

/** Pixels in the area that are not the given colour. */
int pixelsOtherThan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Right and bottom are exclusive, so a 104 x 12 box tests 1248 pixels. The match is exact:
    // even a faint antialiased edge counts.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) != colour ? 1 : 0;
    return count;
}

TEST (TransportPanel, ReadoutShowsTheSelectionOnlyWhenThereIsOne)
{
    setPalette (true);
    TransportPanel panel;
    panel.setSize (1100, 158);   // readout (680, 6, 416, 82): columns of 126 px, rows of 22 px

    PanelInfo info;
    info.hasAudio = true;
    info.sampleRate = 48000.0;
    info.viewStart = 48000;
    info.viewEnd = 96000;
    // info is captured by reference, so the edits further down show up in the next snapshot
    // without any call to the panel.
    panel.getInfo = [&info] { return info; };

    // The inside of each field of a row, away from its outline.
    auto fieldInsides = [] (int row)
    {
        std::vector<juce::Rectangle<int>> boxes;
        // Row 0 gives boxes at x 724, 850 and 976, y 33; row 1 lies 22 px lower, at y 55. The row
        // + 1 skips the readout's top 22 px.
        for (int k = 0; k < 3; ++k)
            boxes.push_back ({ 680 + 38 + k * 126 + 6, 6 + (row + 1) * 22 + 1 + 4, 104, 12 });
        return boxes;
    };
    auto textIn = [&] (int row)
    {
        // Every call renders afresh, then counts the fields holding at least one pixel that
        // differs from the field colour, giving 0 to 3.
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);
        int count = 0;
        for (auto box : fieldInsides (row))
            count += pixelsOtherThan (image, box, Palette::field) > 0 ? 1 : 0;
        return count;
    };

    EXPECT_EQ (textIn (0), 0);        // empty selection: three empty fields
    EXPECT_EQ (textIn (1), 3);        // the view still shows its values

    info.selectionStart = 100;
    info.selectionEnd = 5000;
    EXPECT_EQ (textIn (0), 3);

    info.hasAudio = false;            // no file open: both rows empty
    EXPECT_EQ (textIn (0), 0);
    EXPECT_EQ (textIn (1), 0);
}

TEST (TransportPanel, ReadoutNarrowerThan120PixelsDrawsNothing)
{
    setPalette (true);
    TransportPanel panel;
    panel.setSize (500, 158);
    // In the narrow layout the clock's 150 px end at 424 and the readout starts at 434, which
    // leaves 500 - 4 - 434 = 62 px. The second check keeps the pixel count below from passing on
    // an empty area.
    ASSERT_LT (panel.getReadoutArea().getWidth(), 120);
    ASSERT_GT (panel.getReadoutArea().getWidth(), 0);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (pixelsOtherThan (image, panel.getReadoutArea(), Palette::window), 0);
}

TEST (GlyphButton, DisabledGlyphsFadeButRecordKeepsItsRed)
{
    setPalette (true);
    WavelotLook look;
    auto centreOf = [&look] (int glyph, bool enabled, bool toggled)
    {
        GlyphButton button (glyph, "x");
        button.setLookAndFeel (&look);
        button.setSize (44, 34);
        button.setEnabled (enabled);
        button.setToggleState (toggled, juce::dontSendNotification);
        const auto image = button.createComponentSnapshot (button.getLocalBounds(), false, 1.0f);
        button.setLookAndFeel (nullptr);
        // (22, 17) is the middle of the 44 x 34 button, where the glyph is expected to cover the
        // background.
        return image.getPixelAt (22, 17);
    };

    const auto stop = centreOf (0, true, false);
    const auto stopDisabled = centreOf (0, false, false);
    // Gives the bare disabled background as a baseline: the faded glyph must be at least 0.2
    // brighter than it and 0.2 darker than the enabled one, on a scale of 0 to 1.
    const auto backgroundDisabled = centreOf (-1, false, false);   // no glyph
    EXPECT_EQ (stop, Palette::text);
    EXPECT_GT (stopDisabled.getBrightness(), backgroundDisabled.getBrightness() + 0.2f);
    EXPECT_LT (stopDisabled.getBrightness(), stop.getBrightness() - 0.2f);

    EXPECT_EQ (centreOf (9, false, false), juce::Colour (0xffe0312b));
    EXPECT_EQ (centreOf (9, true, true), juce::Colours::white);
    EXPECT_EQ (centreOf (1, true, true), Palette::onAccent);
}
} // namespace
