#pragma once

#include "document/AudioDocument.h"
#include "document/EditPositions.h"

#include <optional>

/** The moves of the cursor and the selection, on positions alone. Those that
    may need the view to follow give the view start to scroll to. */
namespace SelectionMoves
{
/** Puts the cursor at p (clamped to the target) and collapses the selection
    there. Gives cursor - page / 2 when the cursor left the visible range. */
std::optional<juce::int64> moveCursor (EditPositions& positions, juce::int64 p) noexcept;

/** Selects from the cursor (the anchor, which never moves) to p (clamped).
    Gives p - page / 2 when p lies outside the visible range. */
std::optional<juce::int64> extendSelection (EditPositions& positions, juce::int64 p) noexcept;

/** The selection-edge nudges (selectionLeftSideLeft to
    selectionRightSideRight), by one fine step. Without a
    selection both edges start at the cursor; the start stays within
    [0, end], the end within [start, length]; the cursor goes to the start. */
void nudgeEdge (int commandId, EditPositions& positions) noexcept;

/** Where a cursor or extension command (goToStart to extendRight) goes: the
    position to move to, or nothing for another id. */
std::optional<juce::int64> targetOf (int commandId, const EditPositions& positions) noexcept;

/** Where a scroll command puts the view start (scrollToStart gives 0); nothing
    for another id. */
std::optional<juce::int64> scrollTargetOf (int commandId, const EditPositions& positions) noexcept;

/** The anchor of "Zoom to Left / Right Edge of Selection": that edge, or the
    cursor without a selection. */
juce::int64 edgeZoomAnchor (int commandId, const EditPositions& positions) noexcept;

/** The nearest zero crossing of the document's audio (the sum of its
    channels) at or beyond a position: backward when direction is at most 0,
    else forward, within a quarter of a second. The position itself when
    there is none, or fewer than two samples to look at. */
juce::int64 findZeroCrossing (const AudioDocument& document, juce::int64 position, int direction);

/** The zero-crossing commands (zeroAdjustIn to zeroRightSideRight) on the
    document's selection.
    False when there is no selection. The selection's start never ends up
    after its end: when Adjust In finds no crossing between the edges, the
    selection stays as it was. */
bool snapToZeroCrossings (int commandId, const AudioDocument& document, EditPositions& positions);
} // namespace SelectionMoves
