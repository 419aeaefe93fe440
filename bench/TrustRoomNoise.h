#pragma once

// The room noise under the trust benchmark's recordings
// (WAVELOT_BENCH_ROOM: "none", "white", "pink", "brown" or "rumble", an air
// handler's (autoedit::test::rumble); WAVELOT_BENCH_ROOM_DB its
// level, -48 dBFS RMS; WAVELOT_BENCH_ROOM_SEED a draw of it, or draws "1-20"
// that each recording is made and planned with in turn), and how much of
// each planted pause the applied pause cuts take out. A studio's room is
// rarely as quiet as its microphone's hiss: air handling and traffic lay a
// noise under the whole call, pink noise piling its power up at the low end
// where a voice's pitch lies.
#include "bench/TrustCall.h"

#include "autoedit/Analysis.h"
#include "autoedit/CutList.h"

#include "autoedit_fixtures/StudioNoise.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench
{
inline bool heldFillersBySox();

struct RoomNoise
{
    int colour = -1; // fx::NoiseColour or autoedit::test::roomRumble, or -1 for none
    float db = -48.0f;
    int draw = -1;   // a draw of WAVELOT_BENCH_ROOM_SEED, or -1 for the one noise every recording always had

    /** The noises by colour (fx::NoiseColour, then autoedit::test::roomRumble). */
    static constexpr const char* names[] { "white", "pink", "brown", "rumble" };

    /** The room noise the environment asks for. */
    static RoomNoise chosen()
    {
        RoomNoise room;
        const juce::String name (std::getenv ("WAVELOT_BENCH_ROOM") != nullptr ? std::getenv ("WAVELOT_BENCH_ROOM") : "none");
        for (int colour = 0; colour < (int) std::size (names); ++colour)
            if (name == names[colour])
                room.colour = colour;
        if (const char* level = std::getenv ("WAVELOT_BENCH_ROOM_DB"))
            room.db = (float) std::atof (level);
        room.draw = draws().front();
        return room;
    }

    /** The draws WAVELOT_BENCH_ROOM_SEED asks for ("7", or "1-20"): -1 alone
        without it. */
    static std::vector<int> draws()
    {
        const char* seed = std::getenv ("WAVELOT_BENCH_ROOM_SEED");
        if (seed == nullptr)
            return { -1 };
        const juce::String text (seed);
        const auto first = std::max (0, text.upToFirstOccurrenceOf ("-", false, false).getIntValue());
        const auto last = text.containsChar ('-') ? std::max (first, text.fromFirstOccurrenceOf ("-", false, false).getIntValue()) : first;
        std::vector<int> all;
        for (int d = first; d <= last; ++d)
            all.push_back (d);
        return all;
    }

    /** "" without room noise (the recordings' names as they always were),
        else "-pink48" and the like, so each noise keeps its own recordings
        and listening runs. */
    juce::String suffix() const
    {
        const juce::String held (heldFillersBySox() ? "-soxheld" : "");
        if (colour < 0)
            return held;
        return held + "-" + names[colour] + juce::String (std::abs (juce::roundToInt (db)));
    }

    juce::String description() const
    {
        if (colour < 0)
            return "no room noise";
        return juce::String (names[colour]) + " room noise at " + juce::String (juce::roundToInt (db)) + " dBFS"
               + (draw >= 0 ? ", drawn from " + juce::String (std::getenv ("WAVELOT_BENCH_ROOM_SEED")) : juce::String());
    }

    /** Lays the noise under the recording named recording. Without a draw
        every recording has the same noise, as it always had; with one, each
        recording's noise is drawn afresh from the draw and its name, as a
        room's noise differs from one call to the next. The recording keeps
        its name, so its kept listening run is replayed on every draw
        (WAVELOT_BENCH_REUSE=1): the planner then meets the same words over
        noise drawn many times. */
    void addTo (juce::AudioBuffer<float>& call, const juce::String& recording) const
    {
        if (colour < 0)
            return;
        const auto seed = draw < 0 ? 13 : (int) (juce::String (draw) + "/" + recording).hashCode();
        autoedit::test::addRoomNoise (call, colour, db, seed);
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
