#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** One entry of the fixed table of track colours: the name the session file
    stores and the colour the views draw (ARGB). */
struct TrackColour
{
    const char* name;
    juce::uint32 argb;
};

/** The eight track colours, in index order. A track keeps its colour as an
    index into this table. */
const std::array<TrackColour, 8>& trackColourNames() noexcept;

/** A colour index bounded to the table: below 0 gives 0, past the end the last entry. */
int clampTrackColour (int index) noexcept;

/** The colour drawn for a colour index, bounded to the table as above. */
juce::Colour trackColourFor (int index) noexcept;

/** The index of the entry whose name matches, ignoring case; 0 when none does. */
int trackColourIndexForName (const juce::String& name);
