/*
 * Holds the fixed names, colours and level settings that the rest of Auto Edit looks up by number.
 * Lookups by kind share one range check, so an unknown kind gives an empty name or grey instead of
 * reading outside the table.
 */
#include "autoedit/Cut.h"

namespace autoedit
{
namespace
{
    struct KindInfo
    {
        const char* singular;
        const char* plural;
        juce::uint32 colour;
    };

    // Indexed by CutKind, so the rows must keep the order of the enum.
    constexpr KindInfo kinds[numCutKinds] = {
        { "Filler", "Fillers", 0xFFFF453A },
        { "Repeat", "Repeats", 0xFFFF9F0A },
        { "Pause", "Pauses", 0xFF0A84FF },
        { "Presenter", "Presenter", 0xFFBF5AF2 },
        { "Overlap", "Overlaps", 0xFF8E8E93 },
        { "Sound", "Sounds", 0xFF30D158 },
        { "Breath", "Breaths", 0xFF64D2FF },
        { "Swearing", "Swearing", 0xFFFF375F },
        { "Personal info", "Personal", 0xFFFFD60A },
        { "Intro/outro", "Intro/outro", 0xFFAC8E68 },
    };

    bool isKind (int kind) { return kind >= 0 && kind < numCutKinds; }
} // namespace

juce::String cutKindName (int kind, bool plural)
{
    if (! isKind (kind))
        return {};
    return plural ? kinds[kind].plural : kinds[kind].singular;
}

juce::uint32 cutKindColour (int kind)
{
    return isKind (kind) ? kinds[kind].colour : 0xFF808080;
}

LevelSettings levelSettings (int level)
{
    // Values follow the field order of LevelSettings: here a silence over 1.2 s is cut down to 0.6
    // s.
    if (level == 0)
        return { 1.2, 0.6, 0.25, false, false, false };
    if (level == 2)
        return { 0.5, 0.3, 0.15, true, true, true };
    return { 0.8, 0.45, 0.2, true, true, true };
}

std::array<bool, numCutKinds> allKindsOn()
{
    std::array<bool, numCutKinds> on;
    on.fill (true);
    return on;
}
} // namespace autoedit
