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

#include <algorithm>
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

/** Seconds of planted pauses, and of them what applied pause cuts take out;
    and how many pauses are cut whole: in one piece, taking at least 80 % of
    what Standard may take (the pause less 0.45 s). A pause cut in two
    pieces around a kept stretch of its noise is not whole, however many of
    its seconds go. */
struct PauseSeconds
{
    static constexpr double standardKeeps = 0.45, wholeShare = 0.8;

    double planted = 0.0;
    double cut = 0.0;
    int pauses = 0, whole = 0, split = 0;
    double leastShare = 1.0;

    /** Adds the call's planted pauses, printing each one's seconds cut and
        the pieces they are cut in. */
    void add (const TrustCall& call, const autoedit::Analysis& analysis, const std::vector<autoedit::Cut>& cuts)
    {
        const auto rate = analysis.rate;
        for (const auto& e : call.events)
        {
            if (e.type != "pause")
                continue;
            std::vector<std::pair<double, double>> taken;
            for (const auto& c : cuts)
                if (c.kind == autoedit::Pause)
                    for (const auto& r : autoedit::removalRanges (analysis, { c }))
                        if (overlapOf (e.start, e.end, (double) r.first / rate, (double) r.second / rate) > 0.0)
                            taken.emplace_back (std::max (e.start, (double) r.first / rate), std::min (e.end, (double) r.second / rate));
            std::sort (taken.begin(), taken.end());
            double gone = 0.0;
            int pieces = 0;
            for (size_t i = 0; i < taken.size(); ++i)
            {
                // Two removals that meet take out one piece.
                pieces += i == 0 || taken[i].first > taken[i - 1].second + 0.001 ? 1 : 0;
                gone += taken[i].second - taken[i].first;
            }
            const auto share = gone / std::max (0.01, e.end - e.start - standardKeeps);
            planted += e.end - e.start;
            cut += gone;
            ++pauses;
            whole += pieces == 1 && share >= wholeShare ? 1 : 0;
            split += pieces > 1 ? 1 : 0;
            leastShare = std::min (leastShare, share);
            std::printf ("  planted pause %.2f-%.2f (%.2f s): %.2f s cut in %d piece%s%s\n", e.start, e.end, e.end - e.start, gone, pieces,
                         pieces == 1 ? "" : "s", pieces > 1 ? " (SPLIT)" : "");
        }
    }

    void addFrom (const PauseSeconds& other)
    {
        planted += other.planted;
        cut += other.cut;
        pauses += other.pauses;
        whole += other.whole;
        split += other.split;
        leastShare = std::min (leastShare, other.leastShare);
    }

    juce::String text() const
    {
        if (pauses == 0)
            return "0 of 0 s";
        return juce::String (cut, 1) + " of " + juce::String (planted, 1) + " s, least " + juce::String (juce::roundToInt (100.0 * leastShare))
               + " %; whole " + juce::String (whole) + " of " + juce::String (pauses) + ", in two or more pieces " + juce::String (split);
    }
};
} // namespace bench
