#pragma once

// One made-up recording of the trust benchmark as it was built: the sound,
// and what was really said in it and when.
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

namespace bench
{
/** A piece of speech with its true time: one word, or a whole phrase where
    the recording is spoken phrase by phrase. Kept pieces are the ones no cut
    may touch; a drawn-out word is kept too. */
struct TruthWord
{
    juce::String text;
    double start, end;
    bool presenter, kept;
    bool drawnOut = false;
    float softerDb = 0.0f; // said this many dB under the speaker's level
};

/** A planted event in the score file's terms: "filler", "retake", "pause",
    "personal" or "presenter". */
struct Event
{
    juce::String type;
    double start, end;
};

struct TruthTurn
{
    double start, end;
    bool presenter;
};

struct TrustCall
{
    juce::AudioBuffer<float> audio; // 44.1 kHz stereo, as Auto Edit hears it
    std::vector<TruthWord> words;
    std::vector<Event> events;
    std::vector<TruthTurn> turns;
    double length = 0.0;
    bool phoneIn = true;

    /** The caller's second turn, which comes down the line softer than the rest. */
    const TruthTurn* quietTurn() const
    {
        int callerTurns = 0;
        for (const auto& turn : turns)
            if (! turn.presenter && ++callerTurns == 2)
                return &turn;
        return nullptr;
    }

    bool inQuietTurn (const TruthWord& w) const
    {
        const auto* quiet = quietTurn();
        return quiet != nullptr && w.start >= quiet->start && w.end <= quiet->end + 0.01;
    }
};

inline double overlapOf (double a0, double a1, double b0, double b1)
{
    return std::max (0.0, std::min (a1, b1) - std::max (a0, b0));
}
} // namespace bench
