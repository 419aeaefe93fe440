/*
 * Works out where the cursor, the selection edges and the view start go for the navigation
 * commands, changing only the EditPositions it is given. targetOf and scrollTargetOf turn a
 * command into a raw position that may lie outside the audio; moveCursor and extendSelection clamp
 * theirs and, when it falls outside the view, return a new view start for the caller to apply. The
 * zero-crossing commands also read audio, through findZeroCrossing.
 */
#include "editview/SelectionMoves.h"

#include "ui/CommandIds.h"

#include <new>

namespace SelectionMoves
{
namespace
{
juce::int64 clampToTarget (const EditPositions& positions, juce::int64 p) noexcept
{
    // A negative length counts as 0, so the lower limit never exceeds the upper one, which jlimit
    // requires.
    return juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, positions.length), p);
}

std::optional<juce::int64> followTo (const EditPositions& positions, juce::int64 p, juce::int64 page) noexcept
{
    // Both view edges count as visible. The result is not limited: with a page of 1000, p = 5000
    // gives 4500 and p = 100 gives -400.
    if (p < positions.viewStart || p > positions.viewEnd)
        return p - page / 2;

    return std::nullopt;
}
} // namespace

std::optional<juce::int64> moveCursor (EditPositions& positions, juce::int64 p) noexcept
{
    const auto page = StepSizes::of (positions).page;
    positions.cursor = clampToTarget (positions, p);
    positions.selEnd = positions.cursor;
    positions.selStart = positions.selEnd;
    return followTo (positions, positions.cursor, page);
}

std::optional<juce::int64> extendSelection (EditPositions& positions, juce::int64 p) noexcept
{
    const auto page = StepSizes::of (positions).page;
    const auto b = clampToTarget (positions, p);

    // The selection flips over when b crosses the cursor: with the cursor at 100, b = 160 gives
    // 100 to 160 and b = 40 gives 40 to 100.
    if (b < positions.cursor)
    {
        positions.selStart = b;
        positions.selEnd = positions.cursor;
    }
    else
    {
        positions.selStart = positions.cursor;
        positions.selEnd = b;
    }

    return followTo (positions, b, page);
}

void nudgeEdge (int commandId, EditPositions& positions) noexcept
{
    const auto fine = StepSizes::of (positions).fine;

    // This lets a nudge grow a selection out of the cursor: at 500 with a fine step of 10, left
    // side left gives 490 to 500, while left side right changes nothing because the start stops at
    // the end.
    if (! positions.hasSelection())
        positions.selStart = positions.selEnd = positions.cursor;

    const auto length = std::max<juce::int64> (0, positions.length);
    auto& s = positions.selStart;
    auto& e = positions.selEnd;

    switch (commandId)
    {
        case CommandIds::selectionLeftSideLeft:   s = juce::jlimit<juce::int64> (0, std::max<juce::int64> (e, 0), s - fine); break;
        case CommandIds::selectionLeftSideRight:  s = juce::jlimit<juce::int64> (0, std::max<juce::int64> (e, 0), s + fine); break;
        case CommandIds::selectionRightSideLeft:  e = juce::jlimit<juce::int64> (s, std::max (length, s), e - fine); break;
        case CommandIds::selectionRightSideRight: e = juce::jlimit<juce::int64> (s, std::max (length, s), e + fine); break;
        default: return;
    }

    // The cursor is the anchor of extendSelection, so a later extension works from the start,
    // after a right-edge nudge too.
    positions.cursor = s;
}

std::optional<juce::int64> targetOf (int commandId, const EditPositions& p) noexcept
{
    const auto steps = StepSizes::of (p);

    switch (commandId)
    {
        case CommandIds::goToStart:       return (juce::int64) 0;
        case CommandIds::goToEnd:         return p.length;
        case CommandIds::cursorPageLeft:  return p.cursor - steps.page;
        case CommandIds::cursorPageRight: return p.cursor + steps.page;
        case CommandIds::cursorLeft:      return p.cursor - steps.step;
        case CommandIds::cursorRight:     return p.cursor + steps.step;
        case CommandIds::extendToStart:   return (juce::int64) 0;
        case CommandIds::extendToEnd:     return p.length;
        // The edge that moves is the one away from the cursor, so an extension can also shrink the
        // selection. With the cursor at 100 and 100 to 160 selected, extendLeft with a step of 10
        // gives 150; with 40 to 100 selected it gives 30.
        case CommandIds::extendPageLeft:  return (p.selStart < p.cursor ? p.selStart : p.selEnd) - steps.page;
        case CommandIds::extendPageRight: return (p.selEnd > p.cursor ? p.selEnd : p.selStart) + steps.page;
        case CommandIds::extendLeft:      return (p.selStart < p.cursor ? p.selStart : std::max (p.selEnd, p.cursor)) - steps.step;
        case CommandIds::extendRight:     return (p.selEnd > p.cursor ? p.selEnd : std::min (p.selStart, p.cursor)) + steps.step;
        default:                          return std::nullopt;
    }
}

std::optional<juce::int64> scrollTargetOf (int commandId, const EditPositions& p) noexcept
{
    const auto steps = StepSizes::of (p);

    switch (commandId)
    {
        case CommandIds::scrollToStart:   return (juce::int64) 0;
        case CommandIds::scrollToEnd:     return p.length - steps.page;
        case CommandIds::scrollPageLeft:  return p.viewStart - steps.page;
        case CommandIds::scrollPageRight: return p.viewStart + steps.page;
        case CommandIds::scrollLeft:      return p.viewStart - steps.scroll;
        case CommandIds::scrollRight:     return p.viewStart + steps.scroll;
        default:                          return std::nullopt;
    }
}

juce::int64 edgeZoomAnchor (int commandId, const EditPositions& p) noexcept
{
    if (! p.hasSelection())
        return p.cursor;

    return commandId == CommandIds::zoomToRightEdge ? p.selEnd : p.selStart;
}

juce::int64 findZeroCrossing (const AudioDocument& document, juce::int64 position, int direction)
{
    // At 44100 Hz the search spans at most 11025 samples. Going backward it reads those before
    // position, going forward it begins with position itself.
    const auto window = (juce::int64) (document.getSampleRate() * 0.25);
    juce::int64 from = 0, available = 0;

    if (direction <= 0)
    {
        from = std::max<juce::int64> (0, position - window);
        available = position - from;
    }
    else
    {
        from = position;
        available = document.getLength() - position;
    }

    const auto count = std::min (available, window);

    if (count <= 1)
        return position;

    juce::AudioBuffer<float> audio;

    try
    {
        audio = document.readRange (from, from + count);
    }
    catch (const std::bad_alloc&)
    {
        // Too little memory for the samples is treated like finding no crossing.
        return position;
    }

    const int n = audio.getNumSamples();
    const int channels = audio.getNumChannels();

    const auto sumAt = [&] (int i)
    {
        float s = 0.0f;
        for (int c = 0; c < channels; ++c)
            s += audio.getSample (c, i);
        return s;
    };

    // A sum of 0 counts with the negative side, so silence has no crossings, and the result is the
    // later sample of the pair: sums of 0.2, 0.1 and 0.0 from position 10 on give 12. Each loop
    // starts at the end next to position, so the nearest crossing wins.
    if (direction <= 0)
    {
        for (int i = n - 1; i >= 1; --i)
            if ((sumAt (i) <= 0.0f) != (sumAt (i - 1) <= 0.0f))
                return from + i;
    }
    else
    {
        for (int i = 1; i < n; ++i)
            if ((sumAt (i) <= 0.0f) != (sumAt (i - 1) <= 0.0f))
                return from + i;
    }

    return position;
}

bool snapToZeroCrossings (int commandId, const AudioDocument& document, EditPositions& p)
{
    if (! p.hasSelection())
        return false;

    switch (commandId)
    {
        case CommandIds::zeroAdjustIn:
        {
            // The two searches run towards each other and may pass: if the start at 1000 finds
            // 1100 and the end at 1010 finds 950, nothing is stored, yet the command counts as
            // handled.
            const auto start = findZeroCrossing (document, p.selStart, 1);
            const auto end = findZeroCrossing (document, p.selEnd, -1);

            // No crossing between the edges: there is nothing to adjust to.
            if (start > end)
                return true;

            p.selStart = start;
            p.selEnd = end;
            p.cursor = start;
            return true;
        }

        case CommandIds::zeroAdjustOut:
            p.selStart = findZeroCrossing (document, p.selStart, -1);
            p.selEnd = findZeroCrossing (document, p.selEnd, 1);
            p.cursor = p.selStart;
            return true;

        case CommandIds::zeroLeftSideLeft:
            p.selStart = findZeroCrossing (document, std::max<juce::int64> (0, p.selStart - 1), -1);
            p.cursor = p.selStart;
            return true;

        case CommandIds::zeroLeftSideRight:
            // The search knows nothing of the other edge, so min stops the start at selEnd,
            // leaving an empty selection at the furthest.
            p.selStart = std::min (findZeroCrossing (document, p.selStart + 1, 1), p.selEnd);
            p.cursor = p.selStart;
            return true;

        case CommandIds::zeroRightSideLeft:
            p.selEnd = std::max (findZeroCrossing (document, p.selEnd - 1, -1), p.selStart);
            return true;

        case CommandIds::zeroRightSideRight:
            // With the end already at p.length, the search starts beyond it and returns p.length +
            // 1 or more; min brings that back.
            p.selEnd = std::min (findZeroCrossing (document, p.selEnd + 1, 1), p.length);
            return true;

        default:
            return false;
    }
}
} // namespace SelectionMoves
