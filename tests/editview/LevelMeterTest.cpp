#include "editview/LevelMeter.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
TEST (LevelMeter, ReadsDecibelsFlooredAtMinusSixty)
{
    struct Case { float linear; float db; };
    const Case cases[] = { { 1.0f, 0.0f }, { 0.5f, -6.0206f }, { 0.001f, -60.0f }, { 0.0005f, -60.0f },
                           { 0.0f, -60.0f }, { -1.0f, -60.0f }, { 2.0f, 6.0206f } };
    for (const auto& c : cases)
        EXPECT_NEAR (LevelMeter::toDecibels (c.linear), c.db, 1e-3) << c.linear;
}

TEST (LevelMeter, BarStartsAtFullScaleAndNeedsFortyCallsToReachTheFloor)
{
    LevelMeter meter;
    for (int call = 1; call <= 41; ++call)
    {
        meter.setLevels (0.0f, 0.0f);
        EXPECT_FLOAT_EQ (meter.getLevel (0), std::max (-1.5f * (float) call, -60.0f)) << call;
    }
    EXPECT_FLOAT_EQ (meter.getLevel (1), -60.0f);
}

TEST (LevelMeter, BarJumpsUpAtOnce)
{
    LevelMeter meter;
    for (int i = 0; i < 50; ++i)
        meter.setLevels (0.0f, 0.0f);

    meter.setLevels (1.0f, 0.1f);
    EXPECT_FLOAT_EQ (meter.getLevel (0), 0.0f);
    EXPECT_NEAR (meter.getLevel (1), -20.0f, 1e-4);
}

TEST (LevelMeter, PeakHoldsFortyFiveCallsThenFallsOneDecibelPerCall)
{
    LevelMeter meter;
    for (int i = 0; i < 80; ++i)
        meter.setLevels (0.0f, 0.0f);

    // A constant input keeps the mark still.
    for (int i = 0; i < 60; ++i)
        meter.setLevels (0.5f, 0.5f);
    const float d = LevelMeter::toDecibels (0.5f);
    EXPECT_FLOAT_EQ (meter.getPeak (0), d);
    EXPECT_FLOAT_EQ (meter.getLevel (0), d);

    // After the input drops: (calls since the drop, expected peak, expected bar).
    struct Step { int calls; float peak; float bar; };
    const Step steps[] = {
        { 1, d, d - 1.5f },
        { 44, d, std::max (d - 66.0f, -60.0f) },
        { 45, d - 1.0f, -60.0f },
        { 47, d - 3.0f, -60.0f },
        { 200, -60.0f, -60.0f },
    };

    int done = 0;
    for (const auto& s : steps)
    {
        for (; done < s.calls; ++done)
            meter.setLevels (0.0f, 0.0f);
        EXPECT_FLOAT_EQ (meter.getPeak (0), s.peak) << s.calls;
        EXPECT_FLOAT_EQ (meter.getLevel (0), s.bar) << s.calls;
        EXPECT_FLOAT_EQ (meter.getPeak (1), s.peak) << s.calls;
    }
}

TEST (LevelMeter, SidesAreIndependentAndANewHighPeakRestartsTheHold)
{
    LevelMeter meter;
    for (int i = 0; i < 80; ++i)
        meter.setLevels (0.0f, 0.0f);

    meter.setLevels (0.25f, 0.0f);
    for (int i = 0; i < 30; ++i)
        meter.setLevels (0.0f, 0.0f);
    meter.setLevels (0.5f, 0.0f);                     // higher: hold restarts
    for (int i = 0; i < 44; ++i)
        meter.setLevels (0.25f, 0.0f);                // lower than the held peak
    EXPECT_FLOAT_EQ (meter.getPeak (0), LevelMeter::toDecibels (0.5f));
    EXPECT_FLOAT_EQ (meter.getPeak (1), -60.0f);
    meter.setLevels (0.25f, 0.0f);
    EXPECT_FLOAT_EQ (meter.getPeak (0), LevelMeter::toDecibels (0.5f) - 1.0f);
}
} // namespace

namespace
{
/** A meter on screen that counts its paints. */
struct CountingMeter : LevelMeter
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        LevelMeter::paint (g);
    }
    int paints = 0;
};

// The meter is fed every 33 ms even when nothing plays; at rest it must not
// draw, or an idle editor keeps a core busy.
TEST (LevelMeter, RepaintsOnlyWhileSomethingMoves)
{
    CountingMeter meter;
    meter.setBounds (0, 0, 300, 20);
    meter.setOpaque (true);
    meter.addToDesktop (0);
    meter.setVisible (true);

    // Falling from full scale moves the bars: drawn.
    // (How soon the drawing reaches the screen is the window system's affair
    // on a busy machine; that it comes at all is the meter's.)
    for (int i = 0; i < 5; ++i)
        meter.setLevels (0.0f, 0.0f);
    EXPECT_TRUE (wavelot::test::pumpUntil ([&meter] { return meter.paints > 0; }, 5000));

    for (int i = 0; i < 120; ++i)
        meter.setLevels (0.0f, 0.0f);

    // A repaint asked for while the bars fell, or the window system's own
    // first exposure of the new window, may reach the screen late on a busy
    // machine: wait until the paint count has stayed put for 600 ms.
    for (int previous = -1, quiet = 0, tries = 0; quiet < 3 && tries < 50; ++tries)
    {
        previous = meter.paints;
        wavelot::test::pumpFor (200);
        quiet = meter.paints == previous ? quiet + 1 : 0;
    }

    // Other tests' windows on the same display can uncover this one and make
    // it paint once; a meter that repaints at rest paints in every round, so
    // one round of 30 updates without a paint in ten is what is asked (a
    // full parallel suite keeps opening and closing windows over this one).
    int atRest = meter.paints;
    bool restedOnce = false;
    for (int round = 0; round < 10 && ! restedOnce; ++round)
    {
        atRest = meter.paints;
        for (int i = 0; i < 30; ++i)
        {
            meter.setLevels (0.0f, 0.0f);
            wavelot::test::pumpFor (5);
        }
        restedOnce = meter.paints == atRest;
    }
    EXPECT_TRUE (restedOnce) << "silence at the floor repainted the meter";

    meter.setLevels (0.5f, 0.0f);
    EXPECT_TRUE (wavelot::test::pumpUntil ([&meter, atRest] { return meter.paints > atRest; }, 5000))
        << "a signal did not show";
}
} // namespace
