/*
 * Shows one track's inserts as rows and keeps them in step with the session. Each row borrows a
 * raw TrackFx pointer from the track's chain, which is also how changeListenerCallback tells
 * whether the rows still match. Open and Remove go out through the rack's callbacks, while Bypass
 * writes to the session directly.
 */
#include "multitrack/TrackFxRack.h"

#include "ui/Palette.h"

namespace
{
const juce::Colour bypassOnColour (0xffe8b000);
}

TrackFxRack::Row::Row (TrackFxRack& owner, TrackFx* insert) : trackFx (insert)
{
    label.setFont (juce::Font (13.0f));
    label.setText (insert->description.name + "  (" + insert->description.manufacturerName + ")", juce::dontSendNotification);

    bypassButton.setClickingTogglesState (true);
    bypassButton.setColour (juce::TextButton::buttonOnColourId, bypassOnColour);
    bypassButton.setToggleState (insert->bypass.load(), juce::dontSendNotification);

    // The callback is looked up at the click, not here, so the owner may assign onOpen and
    // onRemove after the rack has built its rows. The reference to the rack stays valid because
    // the rack owns its rows.
    openButton.onClick = [&owner, insert] { if (owner.onOpen) owner.onOpen (insert); };
    removeButton.onClick = [&owner, insert] { if (owner.onRemove) owner.onRemove (insert); };
    // The button has already flipped when onClick runs, so its toggle state is the new bypass
    // value.
    bypassButton.onClick = [this, &owner, insert] { owner.session.setInsertBypass (insert, bypassButton.getToggleState()); };

    for (auto* c : std::initializer_list<juce::Component*> { &label, &openButton, &bypassButton, &removeButton })
        addAndMakeVisible (c);
}

void TrackFxRack::Row::resized()
{
    auto area = getLocalBounds();
    // Space is taken from the right and the label gets the rest: a 300 wide row leaves it 300 - 70
    // - 4 - 64 - 4 - 56 = 102. The jmin calls keep a narrow row from going below zero width.
    removeButton.setBounds (area.removeFromRight (juce::jmin (70, area.getWidth())));
    area.removeFromRight (juce::jmin (4, area.getWidth()));
    bypassButton.setBounds (area.removeFromRight (juce::jmin (64, area.getWidth())));
    area.removeFromRight (juce::jmin (4, area.getWidth()));
    openButton.setBounds (area.removeFromRight (juce::jmin (56, area.getWidth())));
    label.setBounds (area);
}

//==============================================================================
TrackFxRack::TrackFxRack (Session& s, int track) : session (s), trackIndex (track)
{
    session.addChangeListener (this);
    addButton.onClick = [this] { if (onAdd) onAdd (addButton); };
    addAndMakeVisible (addButton);
    rebuildRows();
}

TrackFxRack::~TrackFxRack()
{
    // The session holds a plain pointer to its listener, so it must be dropped before the rack is
    // gone.
    session.removeChangeListener (this);
}

void TrackFxRack::rebuildRows()
{
    rows.clear();

    if (juce::isPositiveAndBelow (trackIndex, (int) session.getTracks().size()))
        for (const auto& insert : session.getTracks()[(size_t) trackIndex].fx)
            addAndMakeVisible (rows.add (new Row (*this, insert.get())));

    // New rows do not change the rack's own size, so the layout has to be run by hand or they
    // would keep empty bounds.
    resized();
    repaint();
}

void TrackFxRack::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! juce::isPositiveAndBelow (trackIndex, (int) session.getTracks().size()))
        return;

    const auto& chain = session.getTracks()[(size_t) trackIndex].fx;
    bool same = (int) chain.size() == rows.size();

    // Compares pointers in chain order, so an added, removed or moved insert rebuilds the rows,
    // while other session changes leave them and their buttons alone.
    for (int i = 0; same && i < rows.size(); ++i)
        same = rows[i]->getInsert() == chain[(size_t) i].get();

    if (! same)
        rebuildRows();
}

void TrackFxRack::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);

    if (rows.isEmpty())
    {
        g.setColour (Palette::textDim);
        g.setFont (juce::Font (13.0f));
        // The 44 pixels left out are the bottom margin, button and gap from resized: 10 + 26 + 8.
        g.drawText ("No inserts on this track yet.", 0, 0, getWidth(), juce::jmax (0, getHeight() - 44),
                    juce::Justification::centred, true);
    }
}

void TrackFxRack::resized()
{
    auto area = getLocalBounds().reduced (10);
    // The button takes its space before the rows, so in a short rack the rows shrink first. At
    // height 100, 46 pixels remain for rows: 28 for the first, 4 of gap and 14 for the second.
    addButton.setBounds (area.removeFromBottom (juce::jmin (26, area.getHeight())).withWidth (juce::jmin (130, area.getWidth())));
    area.removeFromBottom (juce::jmin (8, area.getHeight()));

    for (auto* row : rows)
    {
        row->setBounds (area.removeFromTop (juce::jmin (28, area.getHeight())));
        area.removeFromTop (juce::jmin (4, area.getHeight()));
    }
}
