#pragma once

#include "playback/SessionPlayer.h"

#include "support/GainDelayPlugin.h"

#include <utility>
#include <vector>

namespace wavelot::test
{
/** A clock whose time is the work the watched inserts have done: every
    sample one of them processes costs its share / rate seconds, its share
    of a device period per block whatever the block's size, so the counts a
    test sees are exact however busy the machine. */
struct WorkClock final : SessionPlayer::Clock
{
    WorkClock() = default;
    WorkClock (const GainDelayPlugin& plugin, double shareOfRealTime) { watch (plugin, shareOfRealTime); }

    void watch (const GainDelayPlugin& plugin, double shareOfRealTime) { watched.emplace_back (&plugin, shareOfRealTime); }

    double seconds() const noexcept override
    {
        double total = 0.0;
        for (const auto& [plugin, share] : watched)
            total += (double) plugin->samplesProcessed.load() * share / rate;
        return total;
    }

    static constexpr double rate = 44100.0;
    std::vector<std::pair<const GainDelayPlugin*, double>> watched;
};
} // namespace wavelot::test
