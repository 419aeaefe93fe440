#pragma once

#include "effects/BlockEffect.h"
#include "effects/EffectTypes.h"
#include "fx/Loudness.h"

/** Runs a BlockEffect over a range: reads the layout's store files with pread
    into one reused block (nothing of the range is mapped or copied whole),
    and appends each result block to a StoreWriter. The channels the effect
    does not work on are copied into the new store unchanged, so the store
    replaces the whole range. Runs on the job's thread. */
namespace BlockRunner
{
enum class Outcome
{
    written,     // the store holds the result
    nothing,     // the effect had nothing to do
    cancelled,   // progress answered false; nothing was kept
    failed       // a write failed (a full disk); nothing was kept
};

/** The range's result as a new store of the layout's channel count, or null
    with the outcome telling why. Progress runs from 0 to 1 over all passes. */
SampleStorePtr run (const BlockRange& range, BlockEffect& effect, const EffectProgress& progress, Outcome& outcome);

/** fx::measureLoudness of the worked-on channels of the range, read block by
    block as the effects are: the same values. False when progress cancelled
    (result is then left as it was). */
bool measureLoudness (const BlockRange& range, fx::Loudness& result, const EffectProgress& progress);

/** Reads the worked-on channels of a range into a new buffer (one channel
    per set bit of the mask), from the store files as the block passes do.
    May throw std::bad_alloc for a long range. */
juce::AudioBuffer<float> readChannels (const BlockRange& range);
} // namespace BlockRunner
