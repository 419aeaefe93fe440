#pragma once

#include "effects/BlockEffect.h"
#include "effects/EffectTypes.h"
#include "fx/Loudness.h"

#include <memory>
#include <vector>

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

/** One effect of a chain run by runStages. When it has nothing to do, the
    chain goes on with the audio as it was unless it is required. */
struct Stage
{
    std::shared_ptr<BlockEffect> effect;
    bool required = true;
};

/** The stages in order, each over the last one's result (the first over the
    range): the final store, holding every channel of the range, or null
    with the outcome telling why (nothing when no stage wrote anything or a
    required one had nothing to do). Each stage's store is dropped once the
    next has read it, so a chain needs two stores' room on disk at most,
    beside the document's. Progress runs from 0 to 1 over all stages. */
SampleStorePtr runStages (const BlockRange& range, const std::vector<Stage>& stages, const EffectProgress& progress,
                          Outcome& outcome);

/** fx::measureLoudness of the worked-on channels of the range, read block by
    block as the effects are: the same values. False when progress cancelled
    (result is then left as it was). */
bool measureLoudness (const BlockRange& range, fx::Loudness& result, const EffectProgress& progress);

/** Reads the worked-on channels of a range into a new buffer (one channel
    per set bit of the mask), from the store files as the block passes do.
    May throw std::bad_alloc for a long range. */
juce::AudioBuffer<float> readChannels (const BlockRange& range);

/** The range as a new store of the layout's channel count, the worked-on
    channels taken from result (one channel per set bit of the mask, in
    order, as readChannels gives them) and the others read from the layout
    unchanged, block by block: what an effect that works on a whole buffer
    gives back in place of the range. Where result has fewer channels or
    samples than the range, the range's own audio stays. Progress is asked
    (at 1) between blocks so that a cancel stops the write. Null with the
    outcome telling why (cancelled, or failed for a full disk). Runs on the
    job's thread, so the message thread only puts the store in place. */
SampleStorePtr storeResult (const BlockRange& range, const juce::AudioBuffer<float>& result,
                            const EffectProgress& progress, Outcome& outcome);
} // namespace BlockRunner
