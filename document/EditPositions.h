#pragma once

#include "document/AudioDocument.h"

/** The positions the keyboard moves work on: those of the edit target (the
    document in the Edit View, the session in the Multitrack View) and its
    length. A selection exists when selStart is before selEnd. */
struct EditPositions
{
    juce::int64 cursor = 0, selStart = 0, selEnd = 0, viewStart = 0, viewEnd = 0, length = 0;

    bool hasSelection() const noexcept { return selStart < selEnd; }

    /** The document's positions and length. */
    static EditPositions of (const AudioDocument& document);
};

/** The step sizes of the moves, taken afresh from the visible range for
    every command, so zooming changes every step. */
struct StepSizes
{
    juce::int64 page = 1;       // the visible width, at least 1
    juce::int64 step = 1;       // page / 40, at least 1
    juce::int64 fine = 1;       // page / 200, at least 1
    juce::int64 scroll = 0;     // page / 10, may be 0

    static StepSizes of (const EditPositions& positions) noexcept;
};
