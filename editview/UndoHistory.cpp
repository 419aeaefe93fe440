/*
 * Shows the document's undo and redo steps as one list and reports clicks on rows other than the
 * current one. A change message leads to refresh(), which copies the step names, and the row
 * count, the current row and the row texts are derived from those copies. A click changes nothing
 * here: onJump lets the owner move the document, and the selection follows at the next refresh.
 */
#include "editview/UndoHistory.h"

#include "ui/Palette.h"

UndoHistory::UndoHistory (AudioDocument& documentToShow)
    : document (documentToShow)
{
    document.addChangeListener (this);

    list.setModel (this);
    list.setRowHeight (24);
    list.setWantsKeyboardFocus (false);
    list.setColour (juce::ListBox::backgroundColourId, Palette::panel);
    addAndMakeVisible (list);

    setSize (300, 380);
}

UndoHistory::~UndoHistory()
{
    document.removeChangeListener (this);
    // Detached so that the list, a member destroyed later, does not call back into a
    // half-destroyed model.
    list.setModel (nullptr);
}

void UndoHistory::refresh()
{
    // The names are copied before updateContent(), because the list then asks getNumRows(), which
    // counts them.
    undoNames = document.getUndoNames();
    redoNames = document.getRedoNames();
    list.updateContent();
    list.repaint();

    if (getNumRows() > 0)
        list.selectRow (getCurrentRow());
    else
        list.deselectAllRows();
}

int UndoHistory::getNumRows()
{
    return document.isLoaded() ? undoNames.size() + redoNames.size() + 1 : 0;
}

juce::String UndoHistory::getRowText (int row) const
{
    const int current = getCurrentRow();

    if (row == 0)
        return document.getFile() == juce::File() ? juce::String ("New file") : "Opened " + document.getFile().getFileName();
    if (row <= current)
        return undoNames[row - 1];
    // With 3 undo and 2 redo names the current row is 3, so row 4 is redoNames[0] and row 5
    // redoNames[1].
    return redoNames[row - current - 1];
}

void UndoHistory::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const int current = getCurrentRow();

    if (row == current)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 46));
        g.fillRoundedRectangle (1.0f, 1.0f, (float) (width - 2), (float) (height - 2), 4.0f);
    }

    g.setColour (row > current ? Palette::textDim.withAlpha ((juce::uint8) 178) : Palette::text);
    g.setFont (juce::Font (13.0f, row == current ? juce::Font::bold : juce::Font::plain));
    g.drawText (getRowText (row), juce::Rectangle<int> (10, 0, width - 16, height), juce::Justification::centredLeft, true);
}

void UndoHistory::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (onJump && row != getCurrentRow())
        onJump (row);
}

void UndoHistory::resized()
{
    list.setBounds (6, 6, std::max (getWidth() - 12, 0), std::max (getHeight() - 12, 0));
}

void UndoHistory::lookAndFeelChanged()
{
    // A theme change re-colours the list with the new palette.
    list.setColour (juce::ListBox::backgroundColourId, Palette::panel);
}

void UndoHistory::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}
