#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "FILES" panel at the left of the main window: one row per open file
    of the Edit View, its name (starred when changed) over a line of details,
    the current file tinted in the accent colour. A click switches files, a
    right click offers "Close", and in the Multitrack View a row can be
    dragged onto a track.

    The panel knows nothing of documents: what it shows and does goes through
    the callbacks the main component fills in. An empty callback counts as no
    rows, a blank row, no current row, no action and no drag. Every paint asks
    the callbacks again, so refresh() after a change keeps it current. */
class FileList : public juce::Component,
                 public juce::ListBoxModel
{
public:
    /** What one row shows. */
    struct Row
    {
        juce::String name;
        juce::String detail;
        bool modified = false;
    };

    /** The start of the drag description of a row; the row index follows. */
    static constexpr const char* dragPrefix = "wavelot-open-file:";

    /** The hint shown while there are no rows. */
    static constexpr const char* emptyHint = "Open or record a file and it appears here";

    FileList();
    ~FileList() override;

    std::function<int()> rowCount;
    std::function<Row (int)> rowAt;
    std::function<int()> currentRow;
    std::function<void (int)> onSelect;
    std::function<void (int)> onClose;
    std::function<bool()> canDrag;

    /** Re-reads the row count and the rows, and repaints. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    /** The menu action of a row: calls onClose for item 1 (Close). */
    void rowMenuFinished (int row, int menuResult);

    juce::ListBox list;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileList)
};
