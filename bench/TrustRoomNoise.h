#pragma once

// The room noise under the trust benchmark's recordings
// (WAVELOT_BENCH_ROOM: "none", "white" or "pink"; WAVELOT_BENCH_ROOM_DB its
// level, -48 dBFS RMS), and how much of each planted pause the applied
// pause cuts take out. A studio's room is rarely as quiet as its microphone's
// hiss: air handling and traffic lay a noise under the whole call, pink
// noise piling its power up at the low end where a voice's pitch lies.
#include "bench/TrustCall.h"

#include "autoedit/Analysis.h"
#include "autoedit/CutList.h"

#include "autoedit_fixtures/StudioNoise.h"

#include <cstdio>
#include <cstdlib>

namespace bench
{
inline bool heldFillersBySox();

struct RoomNoise
{
    int colour = -1; // fx::NoiseColour, or -1 for none
    float db = -48.0f;

    /** The room noise the environment asks for. */
    static RoomNoise chosen()
    {
        RoomNoise room;
        const juce::String name (std::getenv ("WAVELOT_BENCH_ROOM") != nullptr ? std::getenv ("WAVELOT_BENCH_ROOM") : "none");
        room.colour = name == "white" ? fx::noiseWhite : name == "pink" ? fx::noisePink : -1;
        if (const char* level = std::getenv ("WAVELOT_BENCH_ROOM_DB"))
            room.db = (float) std::atof (level);
        return room;
    }

    /** "" without room noise (the recordings' names as they always were),
        else "-pink48" and the like, so each noise keeps its own recordings
        and listening runs. */
    juce::String suffix() const
    {
        const juce::String held (heldFillersBySox() ? "-soxheld" : "");
        if (colour < 0)
            return held;
        return held + (colour == fx::noisePink ? "-pink" : "-white") + juce::String (std::abs (juce::roundToInt (db)));
    }

    juce::String description() const
    {
        if (colour < 0)
            return "no room noise";
        return juce::String (colour == fx::noisePink ? "pink" : "white") + " room noise at " + juce::String (juce::roundToInt (db)) + " dBFS";
    }

    void addTo (juce::AudioBuffer<float>& call) const
    {
        if (colour >= 0)
            autoedit::test::addRoomNoise (call, colour, db);
    }
};

/** Whether the held fillers are said as ordinary words and drawn out to
    0.4-0.65 s by sox's tempo change, which keeps their pitch
    (WAVELOT_BENCH_HELD_BY_SOX=1), rather than drawn out by the synthesizer. */
inline bool heldFillersBySox()
{
    return std::getenv ("WAVELOT_BENCH_HELD_BY_SOX") != nullptr;
}

/** Seconds of planted pauses, and of them what applied pause cuts take out. */
struct PauseSeconds
{
    double planted = 0.0;
    double cut = 0.0;

    /** Adds the call's planted pauses, printing each one's share cut. */
    void add (const TrustCall& call, const autoedit::Analysis& analysis, const std::vector<autoedit::Cut>& cuts)
    {
        const auto rate = analysis.rate;
        for (const auto& e : call.events)
        {
            if (e.type != "pause")
                continue;
            double gone = 0.0;
            for (const auto& c : cuts)
                if (c.kind == autoedit::Pause)
                    for (const auto& r : autoedit::removalRanges (analysis, { c }))
                        gone += overlapOf (e.start, e.end, (double) r.first / rate, (double) r.second / rate);
            planted += e.end - e.start;
            cut += gone;
            std::printf ("  planted pause %.2f-%.2f (%.2f s): %.2f s cut\n", e.start, e.end, e.end - e.start, gone);
        }
    }

    void addFrom (const PauseSeconds& other)
    {
        planted += other.planted;
        cut += other.cut;
    }

    juce::String text() const { return juce::String (cut, 1) + " of " + juce::String (planted, 1) + " s"; }
};
} // namespace bench
