/*
 * Works through a range of audio in fixed-size blocks and appends each result block to a new
 * store, while readChannels alone gathers the range into one buffer. run drives one effect:
 * measuring passes first, then a writing pass, then rewrites over the store just written for as
 * long as the effect asks. runStages chains calls of run by pointing the range at the last store.
 * storeResult goes the other way and cuts a finished buffer into blocks.
 */
#include "effects/BlockRunner.h"

#include "document/LayoutReader.h"
#include "document/StoreWriter.h"
#include "fx/TruePeakMeter.h"

// The set bits of mask as channel numbers, lowest first: mask 6 on a three-channel layout gives 1
// and 2. Bits beyond the layout's channels are ignored, and a null layout gives an empty list. run
// relies on the ascending order when it merges worked and kept channels.
std::vector<int> BlockRange::getChannels() const
{
    std::vector<int> channels;
    const int count = layout != nullptr ? layout->numChannels : 0;
    for (int c = 0; c < count; ++c)
        if ((mask & (1 << c)) != 0)
            channels.push_back (c);
    return channels;
}

namespace BlockRunner
{
SampleStorePtr run (const BlockRange& original, BlockEffect& effect, const EffectProgress& progress, Outcome& outcome)
{
    outcome = Outcome::nothing;
    auto range = original;
    const auto length = range.getLength();
    const auto worked = range.getChannels();
    if (range.layout == nullptr || length <= 0 || worked.empty() || ! effect.prepare (range))
        return nullptr;

    const int numWorked = (int) worked.size();
    const int documentChannels = range.layout->numChannels;
    // The pass budget, used both to scale progress and to stop the rewriting. One measuring pass
    // and two rewrites give 1 + 1 + 2 = 4; negative counts are taken as 0.
    const int mostPasses = std::max (0, effect.getMeasuringPasses()) + 1 + std::max (0, effect.getMostRewrites());

    auto reader = std::make_unique<LayoutReader> (range.layout);
    juce::AudioBuffer<float> work (numWorked, BlockEffect::blockSize);
    juce::AudioBuffer<float> kept (std::max (1, documentChannels - numWorked), BlockEffect::blockSize);
    auto* const* workChannels = work.getArrayOfWritePointers();

    auto readWorked = [&] (juce::int64 position, int count)
    {
        for (int j = 0; j < numWorked; ++j)
            reader->read (worked[(size_t) j], range.start + position, count, workChannels[j]);
    };

    int pass = 0;
    auto report = [&] (juce::int64 done)
    {
        // Finished passes plus the part done of this one, over the budget: with 4 passes, halfway
        // through the second is (1 + 0.5) / 4 = 0.375. The clamp covers measuring passes added
        // after a rewrite.
        const auto fraction = ((double) pass * (double) length + (double) done) / ((double) mostPasses * (double) length);
        if (progress && ! progress ((float) std::min (1.0, fraction)))
        {
            outcome = Outcome::cancelled;
            return false;
        }
        return true;
    };

    // Runs the measuring passes the effect asks for beyond those already run; false when
    // cancelled. more turns false when the effect has nothing (more) to write.
    int measured = 0;
    auto measurePasses = [&] (bool& more)
    {
        more = true;
        // measured carries over between calls, so after a rewrite only newly requested passes run.
        // The effect is asked for its count each time round because it may have grown.
        for (; measured < effect.getMeasuringPasses(); ++pass)
        {
            for (juce::int64 position = 0; position < length;)
            {
                const int count = (int) std::min<juce::int64> (BlockEffect::blockSize, length - position);
                readWorked (position, count);
                effect.measure (measured, workChannels, numWorked, position, count);
                position += count;
                if (! report (position))
                    return false;
            }

            // measured moves on even when the effect wants no more. The early return bypasses the
            // loop's own step, hence the separate ++pass.
            if (! effect.finishMeasuring (measured++))
            {
                more = false;
                ++pass;
                return true;
            }
        }
        return true;
    };

    bool more = true;
    if (! measurePasses (more) || ! more)
        return nullptr;

    std::vector<float*> out ((size_t) documentChannels);
    SampleStorePtr store;

    for (;;)
    {
        // The look-ahead may differ from pass to pass (a limiter that only some passes run).
        const int lookAhead = std::max (0, effect.getLookAhead());
        // Room for a block plus its look-ahead. Resizing can move the channel memory, so the
        // pointers have to be fetched again; readWorked sees the new ones through its reference.
        work.setSize (numWorked, BlockEffect::blockSize + lookAhead, false, false, true);
        workChannels = work.getArrayOfWritePointers();
        StoreWriter writer (documentChannels);

        for (juce::int64 position = 0; position < length;)
        {
            const int count = (int) std::min<juce::int64> (BlockEffect::blockSize, length - position);
            // The look-ahead shrinks at the end of the range: with blocks of 4, a look-ahead of 3
            // and 10 samples, the blocks at 0, 4 and 8 have 7, 6 and 2 samples available. Only
            // count of them are written; the rest are read afresh for the next block.
            const int available = (int) std::min<juce::int64> (count + lookAhead, length - position);
            readWorked (position, available);
            effect.process (workChannels, numWorked, position, count, available);

            // Merges the two buffers back into layout order, j stepping through the worked
            // channels and k through the kept ones. With channel 1 of two worked on, channel 0
            // comes from kept 0 and channel 1 from work 0.
            for (int c = 0, j = 0, k = 0; c < documentChannels; ++c)
            {
                if (j < numWorked && worked[(size_t) j] == c)
                {
                    out[(size_t) c] = workChannels[j++];
                    continue;
                }

                out[(size_t) c] = kept.getWritePointer (k++);
                reader->read (c, range.start + position, count, out[(size_t) c]);
            }

            if (! writer.append (out.data(), count))
            {
                outcome = Outcome::failed;
                return nullptr;
            }

            position += count;
            if (! report (position))
                return nullptr;
        }

        store = writer.finish();
        if (store == nullptr)
        {
            outcome = Outcome::failed;
            return nullptr;
        }

        ++pass;
        if (! effect.writeAgain() || pass >= mostPasses)
            break;

        if (! effect.startRewrite ([&] { return report (0); }))
        {
            outcome = Outcome::cancelled;
            return nullptr;
        }

        // The next pass reads what this one wrote; the store before it goes with its last holder.
        range.layout = makeLayout ({ { store, 0, store->length } }, documentChannels);
        // The new store holds just the range, so positions now start at 0. The mask still fits
        // because every channel was written.
        range.start = 0;
        range.end = length;
        reader = std::make_unique<LayoutReader> (range.layout);

        work.setSize (numWorked, BlockEffect::blockSize, false, false, true);
        workChannels = work.getArrayOfWritePointers();
        if (! measurePasses (more))
            return nullptr;
        // store still holds the last finished pass, which becomes the result.
        if (! more)
            break;
    }

    // An effect can turn its result down even after all passes; the outcome is then still nothing.
    if (! effect.keepResult())
        return nullptr;

    outcome = Outcome::written;
    return store;
}

SampleStorePtr runStages (const BlockRange& original, const std::vector<Stage>& stages, const EffectProgress& progress,
                          Outcome& outcome)
{
    outcome = Outcome::nothing;
    auto range = original;
    SampleStorePtr result;
    const auto numStages = (double) stages.size();

    for (size_t k = 0; k < stages.size(); ++k)
    {
        EffectProgress stageProgress;
        // Each stage gets an equal slice: the second of two, half done, reports (1 + 0.5) / 2 =
        // 0.75. An empty progress stays empty, so run skips its calls.
        if (progress)
            stageProgress = [&progress, k, numStages] (float f) { return progress ((float) (((double) k + f) / numStages)); };

        auto stageOutcome = Outcome::nothing;
        auto store = run (range, *stages[k].effect, stageProgress, stageOutcome);
        if (stageOutcome == Outcome::nothing && ! stages[k].required)
            continue;
        if (stageOutcome != Outcome::written)
        {
            outcome = stageOutcome;
            return nullptr;
        }

        // The next stage reads this one's result, which holds every channel of the range.
        result = std::move (store);
        // Replacing the layout lets go of the previous stage's store here, once this stage has
        // finished reading it.
        range.layout = makeLayout ({ { result, 0, result->length } }, original.layout->numChannels);
        range.start = 0;
        range.end = result->length;
    }

    if (result != nullptr)
        outcome = Outcome::written;
    return result;
}

bool measureLoudness (const BlockRange& range, fx::Loudness& result, const EffectProgress& progress)
{
    const auto worked = range.getChannels();
    const auto length = range.getLength();
    const int numWorked = (int) worked.size();
    if (range.layout == nullptr || length <= 0 || numWorked == 0)
    {
        // An empty range counts as measured: the caller gets a default result and true, since
        // false means cancelled.
        result = {};
        return true;
    }

    LayoutReader reader (range.layout);
    juce::AudioBuffer<float> work (numWorked, BlockEffect::blockSize);
    fx::LoudnessMeter meter (range.sampleRate, numWorked);
    std::vector<fx::TruePeakMeter> peaks ((size_t) numWorked);
    for (auto& p : peaks)
        p.start();

    for (juce::int64 position = 0; position < length;)
    {
        const int count = (int) std::min<juce::int64> (BlockEffect::blockSize, length - position);
        for (int j = 0; j < numWorked; ++j)
            reader.read (worked[(size_t) j], range.start + position, count, work.getWritePointer (j));

        meter.add (work.getArrayOfReadPointers(), count);
        for (int j = 0; j < numWorked; ++j)
            peaks[(size_t) j].add (work.getReadPointer (j), count);

        position += count;
        if (progress && ! progress ((float) ((double) position / (double) length)))
            return false;
    }

    // Built in a local and copied to result at the end, so a cancel above leaves the caller's
    // value untouched. The true peak is the highest over the channels.
    auto measured = meter.getLoudness();
    float peak = 0.0f;
    for (auto& p : peaks)
        peak = std::max (peak, p.finish());
    measured.truePeakDbtp = fx::gainToDb (peak);
    result = measured;
    return true;
}

juce::AudioBuffer<float> readChannels (const BlockRange& range)
{
    const auto worked = range.getChannels();
    juce::AudioBuffer<float> buffer ((int) worked.size(), (int) range.getLength());
    LayoutReader reader (range.layout);
    for (size_t j = 0; j < worked.size(); ++j)
        reader.read (worked[j], range.start, buffer.getNumSamples(), buffer.getWritePointer ((int) j));
    return buffer;
}

SampleStorePtr storeResult (const BlockRange& range, const juce::AudioBuffer<float>& result,
                            const EffectProgress& progress, Outcome& outcome)
{
    outcome = Outcome::nothing;
    const auto length = range.getLength();
    if (range.layout == nullptr || length <= 0)
        return nullptr;

    const auto worked = range.getChannels();
    const int documentChannels = range.layout->numChannels;
    const auto resultLength = (juce::int64) result.getNumSamples();

    // Which channel of result each of the layout's channels takes, or -1: as it was.
    std::vector<int> source ((size_t) documentChannels, -1);
    // With channel 1 of two worked on and a one-channel result, source becomes { -1, 0 }. Worked
    // channels beyond the result's count keep -1 and so their own audio.
    for (size_t j = 0; j < worked.size() && (int) j < result.getNumChannels(); ++j)
        source[(size_t) worked[j]] = (int) j;

    LayoutReader reader (range.layout);
    juce::AudioBuffer<float> block (documentChannels, BlockEffect::blockSize);
    std::vector<const float*> out ((size_t) documentChannels);
    StoreWriter writer (documentChannels);

    for (juce::int64 position = 0; position < length;)
    {
        const int count = (int) std::min<juce::int64> (BlockEffect::blockSize, length - position);
        // How much of this block result can supply. With a result of 10 samples and blocks of 4,
        // the block at 8 gets 2, and the one at 12 gets 0 because -2 is limited.
        const int fromResult = (int) juce::jlimit<juce::int64> (0, count, resultLength - position);

        for (int c = 0; c < documentChannels; ++c)
        {
            const int j = source[(size_t) c];
            auto* kept = block.getWritePointer (c);
            out[(size_t) c] = kept;

            if (j >= 0 && fromResult == count && ! result.hasBeenCleared())
            {
                out[(size_t) c] = result.getReadPointer (j) + position;   // written straight from the result
                continue;
            }

            int done = 0;
            if (j >= 0)
            {
                if (result.hasBeenCleared())
                    juce::FloatVectorOperations::clear (kept, fromResult);
                else
                    juce::FloatVectorOperations::copy (kept, result.getReadPointer (j) + position, fromResult);
                done = fromResult;
            }

            // Fills what result did not cover from the layout: the whole block for a kept channel,
            // or the tail where result ran out.
            if (done < count)
                reader.read (c, range.start + position + done, count - done, kept + done);
        }

        if (! writer.append (out.data(), count))
        {
            outcome = Outcome::failed;
            return nullptr;
        }

        position += count;
        if (progress && ! progress (1.0f))
        {
            outcome = Outcome::cancelled;
            return nullptr;
        }
    }

    auto store = writer.finish();
    outcome = store != nullptr ? Outcome::written : Outcome::failed;
    return store;
}
} // namespace BlockRunner
