/*
 * Copies a document's positions into a plain snapshot and derives the keyboard step sizes from its
 * visible width.
 */
#include "document/EditPositions.h"

#include <algorithm>

EditPositions EditPositions::of (const AudioDocument& document)
{
    EditPositions p;
    p.cursor = document.getCursor();
    p.selStart = document.getSelectionStart();
    p.selEnd = document.getSelectionEnd();
    p.viewStart = document.getViewStart();
    p.viewEnd = document.getViewEnd();
    p.length = document.getLength();
    return p;
}

StepSizes StepSizes::of (const EditPositions& positions) noexcept
{
    StepSizes s;
    s.page = std::max<juce::int64> (1, positions.viewEnd - positions.viewStart);
    // Integer division: a width of 150 gives step 3, fine 1 (raised from 0) and scroll 15.
    s.step = std::max<juce::int64> (1, s.page / 40);
    s.fine = std::max<juce::int64> (1, s.page / 200);
    s.scroll = s.page / 10;
    return s;
}
