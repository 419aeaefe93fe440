/*
 * Checks the file list on its own, without a main component: its rows, actions and drag permission
 * all come from callbacks that a small fake fills in. The tests call the list's handlers directly
 * with made-up clicks and menu results, then look at what the fake recorded. One test leaves the
 * callbacks empty, and the last one renders the list to an image and samples its pixels. The fake
 * must be wired to the list before its rows count for anything.
 */
#include "app/FileList.h"
#include "ui/Palette.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a single click without a drag at a fixed point. The row is not derived from that point:
// the tests pass it to the handler as a number.
juce::MouseEvent clickOn (juce::Component& component, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (10.0f, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, at, now, 1, false);
}

struct Files
{
    std::vector<FileList::Row> rows;
    int current = 0;
    bool multitrack = false;
    juce::Array<int> selected, closed;

    // The callbacks capture this, so the object must stay at its address for as long as the list
    // may call them. Rows and flags are read at each call, which lets a test change them after
    // wiring.
    void wire (FileList& list)
    {
        list.rowCount = [this] { return (int) rows.size(); };
        list.rowAt = [this] (int i) { return rows[(size_t) i]; };
        list.currentRow = [this] { return current; };
        list.onSelect = [this] (int i) { selected.add (i); };
        list.onClose = [this] (int i) { closed.add (i); };
        list.canDrag = [this] { return multitrack; };
    }
};
} // namespace

TEST (FileList, EmptyCallbacksMeanNoRowsNoActionAndNoDrag)
{
    FileList list;
    EXPECT_EQ (list.getNumRows(), 0);

    juce::SparseSet<int> rows;
    // The range's end is exclusive, so { 0, 1 } selects row 0 alone.
    rows.addRange ({ 0, 1 });
    EXPECT_TRUE (list.getDragSourceDescription (rows).isVoid());

    list.listBoxItemClicked (0, clickOn (list, {}));
    list.rowMenuFinished (0, 1);

    juce::Image image (juce::Image::ARGB, 200, 36, true);
    juce::Graphics g (image);
    list.paintListBoxItem (0, g, 200, 36, true); // draws nothing, must not call anything
}

TEST (FileList, ClicksMenuAndDragGoThroughTheCallbacks)
{
    FileList list;
    Files files;
    files.rows = { { "a.wav", "0:01.000   44.1 kHz stereo", false }, { "b.wav", "", true }, { "c.wav", "", false } };
    files.wire (list);

    EXPECT_EQ (list.getNumRows(), 3);

    list.listBoxItemClicked (2, clickOn (list, {}));
    EXPECT_EQ (files.selected, juce::Array<int> ({ 2 }));

    // Close only on item 1; a dismissed menu (0) does nothing.
    list.rowMenuFinished (1, 0);
    EXPECT_TRUE (files.closed.isEmpty());
    list.rowMenuFinished (1, 1);
    EXPECT_EQ (files.closed, juce::Array<int> ({ 1 }));

    juce::SparseSet<int> dragged;
    // Again one row, number 2; the description expected below ends in that number.
    dragged.addRange ({ 2, 3 });
    EXPECT_TRUE (list.getDragSourceDescription (dragged).isVoid()) << "no drag in the Edit View";
    files.multitrack = true;
    EXPECT_EQ (list.getDragSourceDescription (dragged).toString(), "wavelot-open-file:2");
    // An empty selection gives no drag even though the multitrack flag is now set.
    EXPECT_TRUE (list.getDragSourceDescription ({}).isVoid());
}

TEST (FileList, TheCurrentRowIsTintedAndTheHintShowsOnlyWithoutRows)
{
    wavelot::test::prepareTestDisplay();
    setPalette (true);

    FileList list;
    Files files;
    files.wire (list);
    list.setBounds (0, 0, 186, 200);

    // No rows: the hint is drawn below the heading.
    auto countTextPixels = [&] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.45f)
                    ++n;
        return n;
    };
    const juce::Rectangle<int> hintArea (10, 32, 166, 40);
    EXPECT_GT (countTextPixels (list.createComponentSnapshot (list.getLocalBounds()), hintArea), 20);

    files.rows = { { "a.wav", "detail", false }, { "b.wav", "detail", true } };
    files.current = 1;
    // The rows were changed in the fake, not through the list, so the list has to be told.
    list.refresh();

    const auto image = list.createComponentSnapshot (list.getLocalBounds());
    // Rows start at y = 26; sample a spot inside each row's tint, right of the text.
    const auto plainRow = image.getPixelAt (170, 26 + 18);
    // Rows are 36 high: the first spans y 26 to 62 and is sampled at 44, the second spans 62 to 98
    // and is sampled at 80.
    const auto currentRow = image.getPixelAt (170, 26 + 36 + 18);
    EXPECT_EQ (plainRow, Palette::panel);
    EXPECT_NE (currentRow, Palette::panel);
    EXPECT_GT (currentRow.getFloatBlue(), Palette::panel.getFloatBlue());   // accent is blue
    // The accent bar at the left of the current row.
    EXPECT_EQ (image.getPixelAt (2 + 3, 26 + 36 + 18), Palette::accent);
}
