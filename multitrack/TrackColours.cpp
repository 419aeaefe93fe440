/*
 * Holds the fixed table of track colours and turns indices and names into its entries; drawing
 * goes through the clamp, so an index outside the table still gives a colour.
 */
#include "multitrack/TrackColours.h"

const std::array<TrackColour, 8>& trackColourNames() noexcept
{
    // A constant table: initialised before any use, safe under concurrent first use.
    static constexpr std::array<TrackColour, 8> table { {
        { "Green", 0xFF3CC83Cu },
        { "Blue", 0xFF3A8DFFu },
        { "Purple", 0xFFA66BFFu },
        { "Pink", 0xFFFF5FA8u },
        { "Red", 0xFFFF5A4Eu },
        { "Orange", 0xFFFF9F2Eu },
        { "Yellow", 0xFFE8D140u },
        { "Teal", 0xFF2ED1C2u },
    } };
    return table;
}

int clampTrackColour (int index) noexcept
{
    // The upper bound follows the table's size: with eight entries, 9 becomes 7 (Teal) and -1
    // becomes 0 (Green).
    return juce::jlimit (0, (int) trackColourNames().size() - 1, index);
}

juce::Colour trackColourFor (int index) noexcept
{
    return juce::Colour (trackColourNames()[(size_t) clampTrackColour (index)].argb);
}

int trackColourIndexForName (const juce::String& name)
{
    const auto& table = trackColourNames();

    for (size_t i = 0; i < table.size(); ++i)
        if (name.equalsIgnoreCase (table[i].name))
            return (int) i;

    return 0;
}
