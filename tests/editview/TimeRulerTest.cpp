#include "ui/Palette.h"
#include "ui/TimeRuler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
struct FormatCase
{
    juce::int64 samples;
    double rate;
    const char* expected;
};

TEST (FormatTime, Table)
{
    const FormatCase cases[] = {
        { 0, 44100, "0:00.000" },
        { 44100, 44100, "0:01.000" },
        { 10005, 10000, "0:01.001" },                    // 1000.5 ms rounds up
        { 10004, 10000, "0:01.000" },
        { 3600LL * 44100, 44100, "1:00:00.000" },
        { 35999996, 10000, "1:00:00.000" },              // 3 599 999.6 ms: never a minute of 60
        { 599999, 10000, "1:00.000" },                   // 59 999.9 ms: never a second of 60
        { (61 * 60 + 2) * 1000LL + 500, 1000, "1:01:02.500" },
        { 600LL * 48000, 48000, "10:00.000" },
        { 100LL * 3600 * 1000, 1000, "100:00:00.000" },  // hours are not padded or wrapped
        { 1, 48000, "0:00.000" },
        { 24, 48000, "0:00.001" },                       // 0.5 ms goes up
        { 5, 1000, "0:00.005" },
        { -1500, 1000, "-0:01.500" },
        { 44100, 0, "0:00.000" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatTime (c.samples, c.rate), juce::String (c.expected))
            << c.samples << " samples at " << c.rate;
}

TEST (TimeRuler, StepTable)
{
    struct Case { double pixelsPerSecond; double step; };
    const Case cases[] = {
        { 90.0, 1.0 },            // 10 s over 900 px
        { 89.9, 2.0 },            // 10 s over 899 px
        { 90000.0, 0.001 },
        { 89999.0, 0.002 },
        { 100.0 / 360000.0, 3600.0 },   // 100 hours over 100 px: no entry reaches 90 px
        { 90.0 / 3600.0, 3600.0 },
        { 90.0 / 1800.0, 1800.0 },
        { 6.0, 15.0 },            // 10 s = 60 px, 15 s = 90 px
        { 180.0, 0.5 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (timeRulerStep (c.pixelsPerSecond), c.step) << c.pixelsPerSecond << " px/s";
}

// Renders a ruler strip and lists the x of every tick mark (the 1 x 5 px
// rectangles at y + 2 in the tick colour).
std::vector<int> tickPositions (juce::int64 viewStart, juce::int64 viewEnd, double rate, int width)
{
    setPalette (true);
    juce::Image image (juce::Image::RGB, width, 20, true);
    {
        juce::Graphics g (image);
        drawTimeRuler (g, { 0, 0, width, 20 }, viewStart, viewEnd, rate);
    }

    std::vector<int> xs;
    const auto tick = juce::Colour (Palette::borderStrong);
    for (int x = 0; x < width; ++x)
        if (image.getPixelAt (x, 3) == tick && image.getPixelAt (x, 6) == tick && image.getPixelAt (x, 1) != tick)
            xs.push_back (x);
    return xs;
}

TEST (TimeRuler, TicksStartAtTheFirstStepMultipleAndEndAtTheViewEnd)
{
    // 2.3 s to 12.3 s over 900 px: 1 s steps, first tick at 3 s, last at 12 s.
    const auto xs = tickPositions (23000, 123000, 10000, 900);
    ASSERT_EQ (xs.size(), 10u);
    EXPECT_EQ (xs.front(), 63);             // (3 - 2.3) / 10 * 900
    EXPECT_EQ (xs.back(), 873);             // (12 - 2.3) / 10 * 900
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_EQ (xs[i] - xs[i - 1], 90) << i;
}

TEST (TimeRuler, AnyRangeGetsTicksAtLeast90PixelsApart)
{
    // Views far longer than the step table reaches, or far out on the
    // timeline: the tick count stays bounded by the width.
    struct Case
    {
        const char* label;
        juce::int64 viewStart, viewEnd;
        double rate;
        bool exactSpacing; // positions small enough for whole-sample arithmetic
    };
    const juce::int64 day = 86400LL * 44100;
    const Case cases[] = {
        { "a day", 0, day, 44100, true },
        { "thirty days", 0, 30 * day, 44100, true },
        { "to 2^53 and a tenth more", 0, ((juce::int64) 1 << 53) + ((juce::int64) 1 << 53) / 10, 44100, false },
        { "the whole 64-bit range", 0, std::numeric_limits<juce::int64>::max(), 1000, false },
        { "64 samples at 2^62", (juce::int64) 1 << 62, ((juce::int64) 1 << 62) + 64, 44100, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const int width = 900;
        const auto ticks = timeRulerTicks (c.viewStart, c.viewEnd, c.rate, width);
        EXPECT_LE ((int) ticks.size(), width / 90 + 2);

        if (! c.exactSpacing)
            continue;

        ASSERT_FALSE (ticks.empty());
        const auto pixels = [&] (juce::int64 t) { return (double) (t - c.viewStart) / (double) (c.viewEnd - c.viewStart) * width; };
        for (size_t i = 1; i < ticks.size(); ++i)
            EXPECT_GE (pixels (ticks[i]) - pixels (ticks[i - 1]), 90.0 - 1e-6) << i;
        EXPECT_GE (ticks.front(), c.viewStart);
        EXPECT_LE (ticks.back(), c.viewEnd);

        // The drawing shows the same ticks (one at the view's very end falls just past the strip).
        const auto xs = tickPositions (c.viewStart, c.viewEnd, c.rate, width);
        const auto inside = std::count_if (ticks.begin(), ticks.end(), [&] (juce::int64 t) { return pixels (t) < width; });
        EXPECT_EQ ((long) xs.size(), (long) inside);
    }
}

TEST (TimeRuler, EmptyOrInvertedRangeDrawsOnlyTheBackground)
{
    EXPECT_TRUE (tickPositions (5000, 5000, 10000, 300).empty());
    EXPECT_TRUE (tickPositions (9000, 5000, 10000, 300).empty());
    EXPECT_TRUE (tickPositions (0, 5000, 0, 300).empty());
}
} // namespace
