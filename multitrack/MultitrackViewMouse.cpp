/*
 * Turns presses, drags, wheel turns and drops over the lanes into edits of the session. A press
 * tests the parts of the clips in its row, picks a drag mode and notes the clip's id; moves, trims
 * and gain drags also store the clip's values at the press, and later drag events work from those
 * and the pointer. The release ends the gesture, removes a point dragged off its clip, or opens
 * the clip menu. The undo state is pushed before a gesture's first change to a clip, so one drag
 * is one undo step.
 */
#include "multitrack/MultitrackView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// What the held button is doing. A press sets it and resetGesture returns it to none; while it is
// none, mouseDrag does nothing.
enum DragMode
{
    none = 0,
    rangeSelection,
    moveClip,
    trimStart,
    trimEnd,
    fadeInDrag,
    fadeOutDrag,
    envelopePoint,
    clipGain
};

// Counted on both sides of an edge: one at x = 200 answers from 194 to 206, so also a little
// outside the clip.
constexpr int edgeReach = 6;
constexpr float fadeHandleReach = 6.0f;

bool leftButtonOnly (const juce::ModifierKeys& mods) noexcept
{
    return mods.isLeftButtonDown() && ! mods.isRightButtonDown();
}
} // namespace

//==============================================================================
bool MultitrackView::nearFadeHandle (int row, const Session::Clip& clip, bool fadeIn, juce::Point<float> p) const noexcept
{
    return fadeHandlePosition (row, clip, fadeIn).getDistanceFrom (p) <= fadeHandleReach;
}

// In an envelope mode the body belongs to the envelope, and callers test it before the edges, so
// an edge grabbed inside the body gives way to it.
bool MultitrackView::inEnvelopeArea (int row, const Session::Clip& clip, juce::Point<int> p) const noexcept
{
    return envelopeMode != 0 && clipBodyRect (row, clip).contains (p);
}

int MultitrackView::clipUnder (int row, juce::int64 pos) const noexcept
{
    return session.clipAt (row, pos);
}

int MultitrackView::dragDistance (const juce::MouseEvent& e) const noexcept
{
    return juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition));
}

// Must run before the session call that changes the clip, so that the stored state is the one
// before the gesture. undoPushed also says that the drag has passed its threshold: mouseDrag then
// stops testing the distance, and mouseUp opens no menu.
void MultitrackView::pushUndoOnce()
{
    if (! undoPushed)
    {
        session.pushUndo();
        undoPushed = true;
    }
}

void MultitrackView::resetGesture() noexcept
{
    dragMode = none;
    dragClipId = -1;
    dragPointIndex = -1;
    removePointOnRelease = false;
}

//==============================================================================
void MultitrackView::mouseMove (const juce::MouseEvent& e)
{
    auto shape = juce::MouseCursor::NormalCursor;
    const auto p = e.getPosition();
    const auto row = trackAtY (p.y);

    if (p.x >= headerWidth && p.x < getWidth() && p.y >= 0 && p.y < lanesHeight() && row >= 0)
    {
        // Within a clip the tests run in the order a press uses, so the cursor shape announces
        // what a press would grab.
        for (const auto& clip : session.getTracks()[(size_t) row].clips)
        {
            const auto r = clipRect (row, clip);

            if (gainBadgeRect (r).contains (p))
            {
                shape = juce::MouseCursor::UpDownResizeCursor;
                break;
            }

            if (nearFadeHandle (row, clip, true, e.position) || nearFadeHandle (row, clip, false, e.position))
            {
                shape = juce::MouseCursor::LeftRightResizeCursor;
                break;
            }

            if (inEnvelopeArea (row, clip, p))
            {
                shape = juce::MouseCursor::CrosshairCursor;
                break;
            }

            if (std::abs (p.x - r.getX()) <= edgeReach || std::abs (p.x - r.getRight()) <= edgeReach)
            {
                shape = juce::MouseCursor::LeftRightResizeCursor;
                break;
            }

            // No break here: a clip later in the list may still have a badge, handle, body or edge
            // under the pointer, and its shape then replaces the hand.
            if (r.withHeight (std::min (r.getHeight(), (int) titleHeight)).contains (p))
                shape = juce::MouseCursor::DraggingHandCursor;
        }
    }

    setMouseCursor (shape);
}

void MultitrackView::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (p.x < headerWidth || p.x >= headerWidth + timelineWidth() || p.y < 0 || p.y >= lanesHeight())
        return;

    const auto pos = xToTime (e.position.x);
    resetGesture();
    undoPushed = false;
    popupPending = e.mods.isRightButtonDown();
    clickPosition = pos;

    const auto row = trackAtY (p.y);

    if (row >= 0)
    {
        session.selectTrack (row);

        // True means the press is dealt with, change message included. False can still leave a
        // move or trim mode set, which the test below respects.
        if (pressOnClipParts (e, row, pos))
            return;
    }

    // Reached on an empty spot, and also on a clip's body with the plain left button, which
    // selects the clip and starts a time range in one press.
    if (dragMode == none && ! e.mods.isRightButtonDown())
    {
        dragMode = rangeSelection;
        selectionAnchor = pos;
        session.setCursor (pos);
        session.setSelection (pos, pos);

        if (onCursorMoved)
            onCursorMoved();
    }

    session.sendChangeMessage();
}

// Finds what was hit by priority: gain badges, then fade handles and envelope, then edges, then
// title or body.
bool MultitrackView::pressOnClipParts (const juce::MouseEvent& e, int row, juce::int64 pos)
{
    const auto p = e.getPosition();
    const auto& clips = session.getTracks()[(size_t) row].clips;
    const auto leftOnly = leftButtonOnly (e.mods);

    // The badges of the whole row come first, so a badge wins even where the handle or body of an
    // earlier clip lies under the same pixel.
    if (leftOnly)
        for (const auto& clip : clips)
            if (gainBadgeRect (clipRect (row, clip)).contains (p))
            {
                dragMode = clipGain;
                dragClipId = clip.id;
                gainDbAtPress = dbFromGain (clip.gain);
                session.selectClip (clip.id);
                session.sendChangeMessage();
                return true;
            }

    for (const auto& clip : clips)
    {
        if (leftOnly)
            for (const bool fadeIn : { true, false })
                if (nearFadeHandle (row, clip, fadeIn, e.position))
                {
                    dragMode = fadeIn ? fadeInDrag : fadeOutDrag;
                    dragClipId = clip.id;
                    session.selectClip (clip.id);
                    session.sendChangeMessage();
                    return true;
                }

        if (inEnvelopeArea (row, clip, p))
        {
            pressOnEnvelope (e, row, clip);
            return true;
        }
    }

    auto c = clipUnder (row, pos);

    // No break: of several clips with an edge in reach, the last in the list wins, the one painted
    // on top. Where both edges of one clip are in reach, the start wins.
    if (leftOnly)
        for (const auto& clip : clips)
        {
            const auto r = clipRect (row, clip);

            if (std::abs (p.x - r.getX()) <= edgeReach)
            {
                c = clip.id;
                dragMode = trimStart;
            }
            else if (std::abs (p.x - r.getRight()) <= edgeReach)
            {
                c = clip.id;
                dragMode = trimEnd;
            }
        }

    if (c >= 0)
    {
        const auto* clip = session.findClip (c);
        const auto r = clipRect (row, *clip);

        if (dragMode == none)
        {
            // The right button or Alt moves the clip from any height; the plain left button needs
            // the title strip. Below it dragMode stays none, so mouseDown goes on to a range
            // selection.
            if (e.mods.isRightButtonDown() || e.mods.isAltDown() || p.y < r.getY() + titleHeight)
                dragMode = moveClip;
            else
                session.selectClip (c);
        }

        if (dragMode == moveClip || dragMode == trimStart || dragMode == trimEnd)
        {
            dragClipId = c;
            // Keeps the clip from jumping to the pointer: with start 1000 and a press at 1300 this
            // is 300, so a drag to 1800 asks for a start of 1500.
            grabOffset = pos - clip->start;
            startAtPress = clip->start;
            offsetAtPress = clip->offset;
            lengthAtPress = clip->length;
            session.selectClip (c);
        }
    }
    else
    {
        session.selectClip (-1);
    }

    return false;
}

// Edits a copy of the points and hands the whole list back through setClipEnvelope. Point
// positions count along the source, not the timeline, so a point stays with its sound when the
// clip is moved or trimmed.
void MultitrackView::pressOnEnvelope (const juce::MouseEvent& e, int row, const Session::Clip& clip)
{
    const auto pan = envelopeMode == 2;
    auto points = pan ? clip.panEnv : clip.volumeEnv;
    auto k = envelopePointAt (row, clip, pan, e.position);
    const auto id = clip.id;
    session.selectClip (id);

    if (e.mods.isRightButtonDown())
    {
        if (k >= 0)
        {
            session.pushUndo();
            points.erase (points.begin() + k);
            session.setClipEnvelope (id, pan, std::move (points));
        }

        session.sendChangeMessage();
        return;
    }

    // Pushed before a point may be added. dragEnvelopePoint and the removal in mouseUp push
    // nothing themselves, so press, drag and removal undo together.
    session.pushUndo();
    undoPushed = true;

    if (k < 0)
    {
        // An empty envelope stands for a flat line at its default, 0 for pan and 1 for volume.
        // Points at both ends of the clip hold that line, and the new point bends it between them.
        if (points.empty())
        {
            const auto d = pan ? 0.0f : 1.0f;
            points.push_back ({ clip.offset, d });
            points.push_back ({ clip.offset + clip.length, d });
        }

        // Timeline to source: with start 1000, offset 200 and a press at 1500, the position is
        // 700.
        const EnvelopePoint added { clip.offset + xToTime (e.position.x) - clip.start,
                                    envelopeValueFromY (pan, e.position.y, clipBodyRect (row, clip)) };
        points.push_back (added);
        // Points must stay sorted, since painting finds them by binary search. The stable sort
        // leaves the new point, appended last, behind any others at the same position, so the last
        // match in the loop below is the new one.
        std::stable_sort (points.begin(), points.end(),
                          [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.pos < b.pos; });

        for (size_t n = 0; n < points.size(); ++n)
            if (points[n].pos == added.pos)
                k = (int) n;

        session.setClipEnvelope (id, pan, std::move (points));
    }

    dragMode = envelopePoint;
    dragClipId = id;
    dragPointIndex = k;
    removePointOnRelease = false;
    session.sendChangeMessage();
}

//==============================================================================
void MultitrackView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == none)
        return;

    const auto x = juce::jlimit ((float) headerWidth, (float) (headerWidth + timelineWidth()), e.position.x);
    const auto pos = xToTime (x);

    if (dragMode == rangeSelection)
    {
        // The pointer may lie on either side of the anchor: anchor 5000 and pointer 3000 select
        // 3000 to 5000.
        session.setSelection (std::min (selectionAnchor, pos), std::max (selectionAnchor, pos));
        session.setCursor (session.getSelectionStart());
        session.sendChangeMessage();
        return;
    }

    int track = -1;
    const auto* clip = session.findClip (dragClipId, &track);

    if (clip == nullptr)
        return;

    switch (dragMode)
    {
        case moveClip:
        {
            // The threshold holds only until the first change; after that small distances count
            // too, so the clip can be brought back to where it was.
            if (! undoPushed && dragDistance (e) < 3)
                return;

            const auto s = std::max<juce::int64> (0, pos - grabOffset);
            // A snapped start wins, and the end counts only if the start found nothing. For length
            // 500 and s = 1010, an end snapped from 1510 to 1500 gives a start of 1000.
            const auto a = snapPosition (s, dragClipId);
            const auto b = snapPosition (s + lengthAtPress, dragClipId) - lengthAtPress;
            const auto newStart = a != s ? a : (b != s ? b : s);
            const auto target = trackAtY (e.getPosition().y);
            pushUndoOnce();
            session.moveClip (dragClipId, target >= 0 ? target : track, newStart);
            return;
        }

        case trimStart:
        {
            if (! undoPushed && dragDistance (e) < 2)
                return;

            const auto s = snapPosition (pos, dragClipId);
            // The time at which source position 0 would lie; the start can go no further left.
            // With start 1000, offset 200 and length 500, ns stays within 800 and 1499, which
            // leaves at least one sample.
            const auto earliest = startAtPress - offsetAtPress;
            const auto latest = startAtPress + lengthAtPress - 1;
            const auto ns = s < earliest ? earliest : std::min (s, latest);
            pushUndoOnce();
            // Offset and length follow the start, so the sound and the end keep their times: ns =
            // 900 in the example above gives offset 100 and length 600.
            session.trimClip (dragClipId, ns, offsetAtPress - startAtPress + ns, startAtPress + lengthAtPress - ns);
            return;
        }

        case trimEnd:
        {
            if (! undoPushed && dragDistance (e) < 2)
                return;

            const auto end = snapPosition (pos, dragClipId);
            const auto sourceLength = clip->source != nullptr && clip->source->store != nullptr
                                          ? clip->source->store->length : (juce::int64) 0;
            // The time at which the source runs out: for a source length of 2000, start 1000 and
            // offset 200 it is 2800.
            const auto latestEnd = sourceLength - offsetAtPress + startAtPress;
            const auto ne = end < startAtPress + 1 ? startAtPress + 1 : std::min (end, latestEnd);
            pushUndoOnce();
            session.trimClip (dragClipId, startAtPress, offsetAtPress, ne - startAtPress);
            return;
        }

        case fadeInDrag:
        case fadeOutDrag:
        {
            // The fade not being dragged is passed back as it was. The other becomes the distance
            // from the pointer to its own end of the clip: end 5000 and pointer 4200 give a
            // fade-out of 800.
            const auto fadeIn = clip->fadeIn, fadeOut = clip->fadeOut, start = clip->start, end = clip->end();
            pushUndoOnce();

            if (dragMode == fadeInDrag)
                session.setClipFades (dragClipId, pos - start, fadeOut);
            else
                session.setClipFades (dragClipId, fadeIn, end - pos);

            return;
        }

        case envelopePoint:
            dragEnvelopePoint (e, pos);
            return;

        case clipGain:
        {
            if (! undoPushed && dragDistance (e) < 2)
                return;

            pushUndoOnce();
            const auto vertical = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
            // Up is louder, as y grows downwards. From -6 dB, 20 pixels up give -1 dB, or -5 dB
            // with Shift, which scales the whole distance since the press.
            auto db = gainDbAtPress - (float) vertical * (e.mods.isShiftDown() ? 0.05f : 0.25f);

            if (! e.mods.isShiftDown() && std::abs (db) < 0.3f)
                db = 0.0f;

            session.setClipGainDb (dragClipId, juce::jlimit (-60.0f, 12.0f, db));
            return;
        }

        default:
            return;
    }
}

void MultitrackView::dragEnvelopePoint (const juce::MouseEvent& e, juce::int64 pos)
{
    int track = -1;
    const auto* clip = session.findClip (dragClipId, &track);
    const auto pan = envelopeMode == 2;

    if (clip == nullptr || dragPointIndex < 0)
        return;

    auto points = pan ? clip->panEnv : clip->volumeEnv;

    if (dragPointIndex >= (int) points.size())
        return;

    const auto r = clipRect (track, *clip);
    const auto b = clipBodyRect (track, *clip);
    const auto y = e.position.y;
    // Only a mark: the point goes in mouseUp, is painted red until then, and is kept if the
    // pointer comes back within 30 pixels.
    removePointOnRelease = y < (float) (b.getY() - 30) || y > (float) (r.getBottom() + 30);

    const auto k = (size_t) dragPointIndex;
    const auto sourceLength = clip->source != nullptr && clip->source->store != nullptr
                                  ? clip->source->store->length : (juce::int64) 0;
    // The neighbours limit the point, so the order holds and dragPointIndex keeps naming the same
    // point: neighbours at 100 and 200 allow 101 to 199. The outer limits are those of the source,
    // not of the trimmed clip.
    const auto lo = k > 0 ? points[k - 1].pos + 1 : (juce::int64) 0;
    const auto hi = k + 1 < points.size() ? points[k + 1].pos - 1 : sourceLength;
    // jlimit needs an upper limit not below the lower one, which neighbours one sample apart would
    // break; the point is then pinned to lo.
    points[k].pos = juce::jlimit (lo, std::max (lo, hi), clip->offset - clip->start + pos);
    points[k].value = envelopeValueFromY (pan, juce::jlimit ((float) b.getY(), (float) b.getBottom(), y), b);
    session.setClipEnvelope (dragClipId, pan, std::move (points));
}

void MultitrackView::mouseUp (const juce::MouseEvent&)
{
    // A right press on a clip enters moveClip at once. If it ends before the drag threshold,
    // nothing was pushed or moved, and the press counts as a request for the menu.
    if (dragMode == moveClip && popupPending && ! undoPushed && dragClipId >= 0)
    {
        const auto clipId = dragClipId;
        dragMode = none;
        dragClipId = -1;
        popupPending = false;
        showClipMenu (clipId, clickPosition);
        return;
    }

    popupPending = false;

    // No undo is pushed here, because pressOnEnvelope did so at the press.
    if (dragMode == envelopePoint && removePointOnRelease)
    {
        const auto pan = envelopeMode == 2;

        if (const auto* clip = session.findClip (dragClipId))
        {
            auto points = pan ? clip->panEnv : clip->volumeEnv;

            if (dragPointIndex >= 0 && dragPointIndex < (int) points.size())
            {
                points.erase (points.begin() + dragPointIndex);
                session.setClipEnvelope (dragClipId, pan, std::move (points));
            }
        }
    }

    resetGesture();
    repaint();
}

void MultitrackView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto row = trackAtY (e.getPosition().y);

    if (row >= 0)
        for (const auto& clip : session.getTracks()[(size_t) row].clips)
            if (gainBadgeRect (clipRect (row, clip)).contains (e.getPosition()))
            {
                const auto id = clip.id;
                session.pushUndo();
                session.setClipGainDb (id, 0.0f);
                return;
            }

    // The badge reset above works in any mode, but in an envelope mode a double click opens no
    // clip.
    if (envelopeMode != 0 || row < 0)
        return;

    const auto id = clipUnder (row, xToTime (e.position.x));

    if (id >= 0 && onOpenClip)
        onOpenClip (id);
}

void MultitrackView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCtrlDown())
    {
        // The two factors are inverses, 0.8 times 1.25 being 1, so a step in and a step out
        // cancel.
        zoomAbout (wheel.deltaY > 0.0f ? 0.8 : 1.25, xToTime (e.position.x));
    }
    else if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
    {
        // Scrolls by half the visible range per unit of deltaX: a view of 96000 samples and a
        // deltaX of 0.1 move it 4800 samples earlier.
        const auto product = (float) (session.getViewEnd() - session.getViewStart()) * wheel.deltaX;
        scrollTo (session.getViewStart() - (juce::int64) ((double) product * 0.5));
    }
    else
    {
        scrollY -= juce::roundToInt (wheel.deltaY * 240.0f);
        layoutHeaders();
        repaint();
    }
}

//==============================================================================
juce::PopupMenu MultitrackView::clipMenu (int clipId, juce::int64 p) const
{
    juce::PopupMenu menu;
    const auto* clip = session.findClip (clipId);

    if (clip == nullptr)
        return menu;

    // Strictly inside the clip, since a split at either end would leave an empty piece. The item
    // ids are matched in performClipMenuItem and need not follow the menu's order.
    menu.addItem (1, "Split Here", clip->start < p && p < clip->end());
    menu.addItem (2, "Split at Cursor", clip->start < session.getCursor() && session.getCursor() < clip->end());
    menu.addSeparator();
    menu.addItem (3, "Open in Edit View");
    menu.addItem (5, "Reset Clip Volume to 0 dB", clip->gain != 1.0f);
    menu.addItem (4, "Delete Clip");
    return menu;
}

void MultitrackView::showClipMenu (int clipId, juce::int64 position)
{
    if (session.findClip (clipId) == nullptr)
        return;

    // The menu answers later, when the view may be gone; the pointer then reads as null. The clip
    // is passed by id, not by address, for the same reason.
    juce::Component::SafePointer<MultitrackView> safe (this);
    clipMenu (clipId, position).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                               [safe, clipId, position] (int result)
                                               {
                                                   if (safe != nullptr)
                                                       safe->performClipMenuItem (result, clipId, position);
                                               });
}

void MultitrackView::performClipMenuItem (int itemId, int clipId, juce::int64 position)
{
    switch (itemId)
    {
        case 1: session.splitClip (clipId, position); break;
        // The cursor is read when the item is chosen, not when the menu opened.
        case 2: session.splitClip (clipId, session.getCursor()); break;
        case 3: if (onOpenClip) onOpenClip (clipId); break;
        case 4: session.deleteClip (clipId); break;
        case 5:
            // A clip deleted while the menu was open leaves no undo step behind.
            if (session.findClip (clipId) != nullptr)
            {
                session.pushUndo();
                session.setClipGainDb (clipId, 0.0f);
            }
            break;
        default: break;
    }
}

//==============================================================================
int MultitrackView::dropTrack (int y) const noexcept
{
    // A drop below the last row, or over no row at all, goes to the selected track.
    const auto row = trackAtY (y);
    return row >= 0 ? row : session.getSelectedTrack();
}

bool MultitrackView::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void MultitrackView::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (onFilesDropped)
        onFilesDropped (files, dropTrack (y), xToTime ((float) x));
}

bool MultitrackView::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith (openFileDragPrefix);
}

int MultitrackView::openFileIndexFromDescription (const juce::String& description)
{
    // A prefix with no digits after it gives index 0; -1 stands for a missing prefix, and
    // itemDropped ignores it.
    const auto at = description.indexOf (openFileDragPrefix);

    if (at < 0)
        return -1;

    // Leading digits only; a number past the int range saturates instead of
    // overflowing, and the receiver ignores an index beyond its list.
    juce::int64 value = 0;

    for (auto p = description.getCharPointer() + (at + (int) std::strlen (openFileDragPrefix)); p.isDigit(); ++p)
    {
        value = value * 10 + (juce::int64) (*p - '0');

        // Tested after each digit, so value is at most 2147483647 before the next one, and ten
        // times that still fits 64 bits.
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }

    return (int) value;
}

void MultitrackView::itemDropped (const SourceDetails& details)
{
    const auto index = openFileIndexFromDescription (details.description.toString());

    if (index >= 0 && onOpenFileDropped)
        onOpenFileDropped (index, dropTrack (details.localPosition.y), xToTime ((float) details.localPosition.x));
}
