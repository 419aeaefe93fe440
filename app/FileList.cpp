/*
 * Paints a framed panel and its file rows by asking the callbacks for fresh values each time, so
 * no row data is kept here. The inner list box uses this object as its model: clicks arrive in
 * listBoxItemClicked and drags in getDragSourceDescription, and both leave again as plain row
 * indices. The owner has to call refresh() when the files change, because nothing here watches
 * them.
 */
#include "app/FileList.h"

#include "ui/Palette.h"

FileList::FileList()
{
    list.setModel (this);
    list.setRowHeight (36);
    list.getViewport()->setSingleStepSizes (20, 36);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setWantsKeyboardFocus (false);
    list.setMouseClickGrabsKeyboardFocus (false);
    // Selecting on release lets a row be dragged without becoming current.
    list.setRowSelectedOnMouseDown (false);
    addAndMakeVisible (list);
}

FileList::~FileList()
{
    // The list box is a member and is still alive at this point, so it must let go of its model
    // pointer before this object is taken apart.
    list.setModel (nullptr);
}

void FileList::refresh()
{
    // The list box rereads its row count first. The repaints then cover changes that leave the
    // count alone, such as a new name, and the empty hint drawn by the panel itself.
    list.updateContent();
    list.repaint();
    repaint();
}

void FileList::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    drawFramedRect (g, { 0, 0, w, h }, Palette::panel, 4.0f);

    g.setColour (Palette::textDim);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText ("FILES", juce::Rectangle<int> (10, 0, juce::jmax (w - 20, 0), juce::jmin (h, 24)),
                juce::Justification::centredLeft, true);

    if (getNumRows() == 0)
    {
        g.setFont (juce::Font (12.0f));
        g.drawFittedText (emptyHint,
                          juce::Rectangle<int> (10, 32, juce::jmax (w - 20, 0), juce::jmin (juce::jmax (h - 40, 0), 40)),
                          juce::Justification::topLeft, 3);
    }
}

void FileList::resized()
{
    // The top 26 pixels are left for the heading and 2 at the other edges for the frame: a panel
    // 200 high gives a list of 172, from 26 to 198.
    list.setBounds (2, 26, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 28, 0));
}

int FileList::getNumRows()
{
    return rowCount ? rowCount() : 0;
}

void FileList::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool)
{
    if (! rowAt)
        return;

    const auto content = rowAt (row);
    // The highlight follows currentRow and ignores the list box's own selection, so a switch that
    // was refused does not leave the wrong row tinted.
    const bool isCurrent = currentRow && currentRow() == row;

    if (isCurrent)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 41));
        g.fillRoundedRectangle (juce::Rectangle<int> (2, 1, w - 4, h - 2).toFloat(), 4.0f);
        g.setColour (Palette::accent);
        g.fillRoundedRectangle (juce::Rectangle<int> (2, 9, 3, juce::jmax (h - 18, 0)).toFloat(), 1.5f);
    }

    g.setColour (Palette::text);
    g.setFont (juce::Font (13.0f, isCurrent ? juce::Font::bold : juce::Font::plain));
    g.drawText (content.modified ? "*" + content.name : content.name,
                juce::Rectangle<int> (12, 3, w - 18, h / 2), juce::Justification::centredLeft, true);

    g.setColour (Palette::textDim);
    g.setFont (juce::Font (11.0f));
    g.drawText (content.detail, juce::Rectangle<int> (12, h / 2, w - 18, h / 2 - 3),
                juce::Justification::centredLeft, true);
}

void FileList::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Close");
        // The menu returns at once and answers later, when the panel may already be gone.
        juce::Component::SafePointer<FileList> safeThis (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                            [safeThis, row] (int result)
                            {
                                if (safeThis != nullptr)
                                    safeThis->rowMenuFinished (row, result);
                            });
        return;
    }

    if (onSelect)
        onSelect (row);
}

void FileList::rowMenuFinished (int row, int menuResult)
{
    // A menu dismissed without a choice reports 0 and falls through here.
    if (menuResult == 1 && onClose)
        onClose (row);
}

juce::var FileList::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    // An empty value tells the list box not to start a drag.
    if (rowsToDescribe.isEmpty() || ! canDrag || ! canDrag())
        return {};

    return juce::String (dragPrefix) + juce::String (rowsToDescribe[0]);
}
