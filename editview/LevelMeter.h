#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A stereo level display from -60 to 0 dB: two bars that jump up at once and
    fall at most 1.5 dB per update, each with a peak mark held for 45 updates
    that then falls 1 dB per update. Fed once per 33 ms tick with the linear
    peaks of the last interval; it starts at full scale and falls to the floor
    within about 1.3 s. Message thread only. */
class LevelMeter : public juce::Component
{
public:
    LevelMeter();

    /** Linear peak magnitudes (0 to 1 and above) of the last interval; updates
        the ballistics and repaints only the meter. */
    void setLevels (float left, float right);

    /** The bar level and held peak of a side (0 left, 1 right), in dB. */
    float getLevel (int side) const noexcept { return levels[side & 1]; }
    float getPeak (int side) const noexcept  { return peaks[side & 1]; }

    /** True when both bars and peak marks lie on the floor: fed silence, the
        meter draws nothing more. */
    bool isAtRest() const noexcept;

    /** The linear peak as the meter reads it: dB, floored at -60. */
    static float toDecibels (float linear) noexcept;

    void paint (juce::Graphics&) override;

private:
    float levels[2] = { 0.0f, 0.0f };
    float peaks[2] = { 0.0f, 0.0f };
    int holds[2] = { 0, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
