#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace autoedit
{
/** The kinds of edit Auto Edit proposes; the values index PlanOptions::kindOn. */
enum CutKind
{
    Filler = 0,
    Repeat = 1,
    Pause = 2,
    Presenter = 3,
    Overlap = 4,
    Sound = 5,
    Breath = 6,
    Swearing = 7,
    PersonalInfo = 8,
    IntroOutro = 9
};

constexpr int numCutKinds = 10;

/** One proposed edit. Times are seconds from the start of the analysed range.

    A cut that is on and applicable removes its range (gainDb >= 0, no bleep),
    lowers it by -gainDb decibels (gainDb < 0) or bleeps it (bleep). */
struct Cut
{
    int kind = Filler;
    double start = 0.0;
    double end = 0.0;
    juce::String label;  // the text shown in the cut list
    juce::String detail; // up to three words before, "  [ ]  ", up to three after
    bool on = false;
    bool applicable = true;
    float gainDb = 0.0f;
    bool bleep = false;
    bool offByDefault = false;
    juce::String offReason; // why an offByDefault cut is off, for the user; may be empty
};

/** The cut planner's choices. */
struct PlanOptions
{
    int breathsCutOut = 0;        // 0: breaths are lowered by 15 dB; else removed
    bool swearingBleeped = true;
    bool personalBleeped = false;
    bool kindOn[numCutKinds] = {};
};

/** The thresholds and passes behind one level (0 Light, 1 Standard, 2 Aggressive). */
struct LevelSettings
{
    double longestPause = 0.8; // a longer silence becomes a pause cut
    double pauseTo = 0.45;     // what a pause cut leaves of the silence
    double joinGap = 0.2;      // silence left at the join of a filler cut
    bool findRepeats = true;
    bool findPresenterCuts = true;
    bool findSounds = true;
};

/** The kind's singular or plural name; empty for a value that is no kind. */
juce::String cutKindName (int kind, bool plural);

/** The kind's ARGB colour, used by the cut list, the kind switches and the
    markers on the waveform; 0xFF808080 for a value that is no kind. */
juce::uint32 cutKindColour (int kind);

/** The settings of a level; any value but 0 and 2 gets Standard's. */
LevelSettings levelSettings (int level);

/** The ten kind switches, every one on. */
std::array<bool, numCutKinds> allKindsOn();
} // namespace autoedit
