/*
 * Shows the document's cues in a list with three buttons, inside a floating window. Buttons,
 * double clicks and keys all end in goTo, renameCue or remove. Changes go to the document through
 * CueListModel, and the list keeps no copy of the cues: it reads them from the document when it
 * counts or paints rows, and refreshes on the document's change message. Going to a cue is left to
 * the onGoTo callback.
 */
#include "editview/CueListComponent.h"

#include "ui/Palette.h"
#include "editview/CueListModel.h"

CueListComponent::CueListComponent (AudioDocument& documentToShow, AlertQueue& alertsToUse)
    : document (documentToShow), alerts (alertsToUse)
{
    document.addChangeListener (this);

    list.setModel (this);
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, Palette::panel);
    addAndMakeVisible (list);

    for (auto* button : { &goToButton, &renameButton, &deleteButton })
        addAndMakeVisible (button);

    // With nothing selected the row is -1, which goTo and renameCue ignore.
    goToButton.onClick = [this] { goTo (list.getSelectedRow()); };
    renameButton.onClick = [this] { renameCue (list.getSelectedRow()); };
    deleteButton.onClick = [this] { remove (list.getSelectedRow()); };

    setSize (340, 360);
}

CueListComponent::~CueListComponent()
{
    // The document can outlive this panel, so it must not keep a listener that is gone.
    document.removeChangeListener (this);
    list.setModel (nullptr);
}

void CueListComponent::resized()
{
    auto inner = getLocalBounds().reduced (8);
    inner.setSize (std::max (inner.getWidth(), 0), std::max (inner.getHeight(), 0));

    // Each cut takes at most what is left, the rightmost button first. At a width of 200 the inner
    // row is 184: Delete and Rename get 80 each, the gaps 6 each, and Go To the remaining 12.
    auto row = inner.removeFromBottom (std::min (28, inner.getHeight()));
    deleteButton.setBounds (row.removeFromRight (std::min (80, row.getWidth())));
    row.removeFromRight (std::min (6, row.getWidth()));
    renameButton.setBounds (row.removeFromRight (std::min (80, row.getWidth())));
    row.removeFromRight (std::min (6, row.getWidth()));
    goToButton.setBounds (row.removeFromRight (std::min (70, row.getWidth())));

    inner.removeFromBottom (std::min (8, inner.getHeight()));
    list.setBounds (inner);
}

int CueListComponent::getNumRows()
{
    return (int) document.getCues().size();
}

void CueListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list may still paint a row whose cue has gone, until updateContent has run.
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    if (selected)
    {
        // Capped before the cast, since a uint8 would wrap: a doubled alpha of 400 would become
        // 144.
        const auto alpha = (juce::uint8) std::min (255, Palette::hover.getAlpha() * 2);
        g.setColour (Palette::hover.withAlpha (alpha));
        g.fillRoundedRectangle (2.0f, 1.0f, (float) (width - 4), (float) (height - 2), 4.0f);
    }

    g.setFont (juce::Font (13.0f));
    g.setColour (Palette::text);
    // The name ends at width - 110, just where the time column starts, so the two never overlap.
    g.drawText (CueListModel::rowName (document, row), juce::Rectangle<int> (10, 0, width - 120, height),
                juce::Justification::centredLeft, true);
    g.setColour (Palette::textDim);
    g.drawText (CueListModel::rowTime (document, row), juce::Rectangle<int> (width - 110, 0, 100, height),
                juce::Justification::centredRight, true);
}

void CueListComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    goTo (row);
}

void CueListComponent::deleteKeyPressed (int lastRowSelected)
{
    remove (lastRowSelected);
}

void CueListComponent::returnKeyPressed (int lastRowSelected)
{
    goTo (lastRowSelected);
}

void CueListComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    list.updateContent();
    // A renamed cue leaves the number of rows the same, so the rows are repainted explicitly.
    list.repaint();
}

bool CueListComponent::Rows::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // False leaves the key unused, so it travels on to the parent components.
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;

    return juce::ListBox::keyPressed (key);
}

void CueListComponent::goTo (int row)
{
    if (juce::isPositiveAndBelow (row, getNumRows()) && onGoTo)
        onGoTo (document.getCues()[(size_t) row].position);
}

void CueListComponent::remove (int row)
{
    CueListModel::remove (document, row);
}

void CueListComponent::renameCue (int row)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    auto box = std::make_unique<juce::AlertWindow> ("Rename Cue", juce::String(), juce::MessageBoxIconType::NoIcon, this);
    box->addTextEditor ("name", document.getCues()[(size_t) row].name, "Name");
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The name field has the keys when the box comes up, its old name
    // selected, so typing replaces it.
    auto* field = box->getTextEditor ("name");
    field->selectAll();

    // The box answers later, when this panel may already be deleted; both pointers then read as
    // null and nothing is renamed.
    juce::Component::SafePointer<CueListComponent> safe (this);
    juce::Component::SafePointer<juce::TextEditor> safeField (field);
    alerts.show (std::move (box), [safe, safeField, row] (int result)
    {
        if (result == 1 && safe != nullptr && safeField != nullptr)
            CueListModel::rename (safe->document, row, safeField->getText());
    });
}

//==============================================================================
CueWindow::CueWindow (AudioDocument& document, AlertQueue& alerts, std::function<void (juce::int64)> onGoTo)
    : juce::DocumentWindow ("Cue List", Palette::window, juce::DocumentWindow::closeButton, true)
{
    auto content = std::make_unique<CueListComponent> (document, alerts);
    content->onGoTo = std::move (onGoTo);
    // Kept before release() hands the content to the window, which owns it from then on; panel is
    // only a view of it.
    panel = content.get();

    setUsingNativeTitleBar (true);
    // True sizes the window to the content, which set itself to 340 by 360.
    setContentOwned (content.release(), true);
    setResizable (true, false);
    setAlwaysOnTop (true);
}

CueWindow::~CueWindow()
{
    // Deletes the panel while the window is still whole, which also takes it off the document's
    // listeners.
    clearContentComponent();
}

void CueWindow::closeButtonPressed()
{
    // The window doesn't hide or delete itself; without a callback the button does nothing.
    if (onCloseRequest)
        onCloseRequest();
}

void CueWindow::placeBeside (const juce::Component& owner)
{
    const auto area = owner.getScreenBounds();
    // For an owner whose right edge is at 1100, a window 340 wide goes to x = 740 and ends at
    // 1080.
    setTopLeftPosition (area.getRight() - 20 - getWidth(), area.getY() + 80);
}
