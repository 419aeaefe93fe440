// The Multitrack View's wiring in MainComponent: its buttons, its play head
// and its cursor clicks. Its commands are the multitrack controller's.
#include "app/MainComponent.h"

#include "ui/CommandIds.h"

//==============================================================================
void MainComponent::wireMultitrack()
{
    // Makes the two envelope buttons and the view itself, but shows none of them; setView does
    // that when the view changes.
    multitrackViewButton.setTooltip ("Multitrack View - arrange clips on tracks and mix (F12 toggles)");
    multitrackViewButton.onClick = [this] { setView (EditorView::multitrack); };

    volEnvButton.setTooltip ("Edit clip volume envelopes: click a clip to add points, drag them, right-click to remove");
    panEnvButton.setTooltip ("Edit clip pan envelopes: top = left, bottom = right");
    volEnvButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc8ff40));
    panEnvButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff40c8ff));
    // Both buttons run the registered command instead of acting themselves, so the work stays in
    // one place for every way of starting it.
    volEnvButton.onClick = [this] { commandRegistry.run (CommandIds::editVolumeEnvelopes); };
    panEnvButton.onClick = [this] { commandRegistry.run (CommandIds::editPanEnvelopes); };

    for (auto* button : { &volEnvButton, &panEnvButton })
    {
        // A click then leaves the keyboard focus where it was.
        button->setWantsKeyboardFocus (false);
        addChildComponent (button);
    }

    addChildComponent (multitrackView);

    // The hidden view draws no play head.
    multitrackView.playheadPosition = [this]() -> juce::int64
    {
        // Zero is a real position, the session's start, so -1 has to stand for "no play head".
        return getCurrentView() != EditorView::multitrack ? -1 : getPlayPosition();
    };

    // Cursor and length are read at the click, not when wired. At rest, while looping or during a
    // take, restartPlaybackAt leaves playback alone.
    multitrackView.onCursorMoved = [this] { restartPlaybackAt (session.getCursor(), session.length()); };
}
