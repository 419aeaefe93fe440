/*
 * Checks fast lookups against plain scans by giving both the same random input and requiring equal
 * answers. The first test plans whole random calls both ways and compares the lists of cuts as
 * text; the second grows two sets of blocked times side by side and queries them after each
 * addition. Both use fixed seeds, so a failing round comes up again on the next run.
 */
#include "PlannerFixtures.h"

#include "autoedit/PlannerWork.h"

using namespace planner_test;

namespace
{
/** A random call: words of a small vocabulary with random gaps and lengths,
    some untimed or put back, speakers, turns, overlaps, a second listen and
    a level with noise, breaths and blips. */
autoedit::Analysis randomAnalysis (juce::Random& random)
{
    static const char* vocabulary[] = { "um", "uh", "the", "the", "i", "think", "yeah", "right", "you,", "you",
                                        "fucking", "oh", "seven", "double", "nine", "07700", "900123", "BT9", "5JG",
                                        "hello", "can", "hear", "me", "thanks", "for", "calling", "bye", "welcome",
                                        "to", "show.", "Main", "Street", "12", "cars.", "okay", "so" };
    autoedit::Analysis a;
    a.rate = 8000.0;
    a.channels = 1;
    double t = random.nextDouble() * 0.5;
    const int count = 50 + random.nextInt (250);
    for (int i = 0; i < count; ++i)
    {
        const auto length = 0.05 + random.nextDouble() * 0.5;
        auto w = makeWord (vocabulary[random.nextInt ((int) std::size (vocabulary))], t, t + length,
                           random.nextInt (20) == 0);
        w.presenter = random.nextBool();
        w.added = random.nextInt (5) == 0;
        a.words.push_back (w);
        // One gap in six can reach 2.5 s and the rest stay under 0.3 s. No gap is negative, so the
        // words stay in time order without overlapping, and untimed ones take up time too.
        t += length + (random.nextInt (6) == 0 ? random.nextDouble() * 2.5 : random.nextDouble() * 0.3);
    }
    t += random.nextDouble() * 2.0;
    a.length = (juce::int64) (t * a.rate);
    a.speakersKnown = random.nextBool();
    a.level.assign ((size_t) (t * 100.0), -60.0f);
    for (auto& level : a.level)
        level = -70.0f + random.nextFloat() * (random.nextInt (8) == 0 ? 50.0f : 25.0f);
    // Drawn after the noise so that the words overwrite it, each at one steady level between -25
    // and -15 dB. Unlike relevel, this includes untimed words.
    for (auto& w : a.words)
        setLevel (a, (int) (w.start * 100.0), (int) (w.end * 100.0), -25.0f + random.nextFloat() * 10.0f);
    // Turns start 1 to 4 s apart and last 0.5 to 3.5 s, so they can overlap, leave gaps or run
    // past the end.
    for (double s = 0.0; s < t; s += 1.0 + random.nextDouble() * 3.0)
        a.turns.push_back ({ s, s + 0.5 + random.nextDouble() * 3.0, random.nextBool() });
    for (int i = 0; i < 3; ++i)
    {
        // The starts are drawn independently, so overlaps and second-listen words are not in time
        // order.
        const auto s = random.nextDouble() * t;
        a.overlaps.push_back ({ s, s + random.nextDouble() });
        a.secondListen.push_back (makeWord (random.nextBool() ? "um" : "word", s, s + 0.2));
    }
    return a;
}
} // namespace

TEST (PlannerIndex, TheSortedSearchesGiveThePlainScansList)
{
    juce::Random random (20261214);
    for (int round = 0; round < 60; ++round)
    {
        const auto a = randomAnalysis (random);
        for (int level : { 0, 1, 2 })
            for (int mode : { 0, 1 })
            {
                // Drawn once for each pair of plans, so both searches work from the same options.
                auto o = options (random.nextBool(), random.nextBool(), random.nextInt (2));
                o.kindOn[random.nextInt (10)] = false;
                const auto fast = autoedit::planCutsWith (a, level, mode, o, false);
                const auto plain = autoedit::planCutsWith (a, level, mode, o, true);
                ASSERT_EQ (describe (fast), describe (plain)) << "round " << round << " level " << level << " mode " << mode;
            }
    }
}

TEST (PlannerIndex, BlockedTimesAnswerAsTheStretchesThemselves)
{
    juce::Random random (7);
    for (int round = 0; round < 200; ++round)
    {
        autoedit::BlockedTimes fast (false), plain (true);
        for (int i = 0; i < 30; ++i)
        {
            // Whole hundredths, so stretches often touch.
            const auto s = random.nextInt (500) * 0.01;
            // One stretch in ten ends 0.05 s before it starts, and a draw of 0 makes an empty one;
            // both forms must treat these alike.
            const auto e = s + (random.nextInt (10) == 0 ? -0.05 : random.nextInt (40) * 0.01);
            fast.add (s, e);
            plain.add (s, e);
            for (int q = 0; q < 10; ++q)
            {
                // Queries are at least 0.01 s long and can begin before zero or after the last
                // stretch.
                const auto qs = random.nextInt (520) * 0.01 - 0.1;
                const auto qe = qs + 0.01 + random.nextInt (30) * 0.01;
                ASSERT_EQ (fast.overlaps (qs, qe), plain.overlaps (qs, qe)) << qs << " " << qe;
            }
        }
    }
}
