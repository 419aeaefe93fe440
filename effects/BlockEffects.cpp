/*
 * Turns whole-range audio operations into effects that run one block at a time. Operations that
 * depend only on the block and its place in the range are lambdas wrapped in one template; the
 * others are classes that carry sums, filter states, a compressor or a limiter from block to
 * block. Their prepare sets up what depends on the range or its sample rate, so it has to come
 * before any measuring or writing. The blocks of a pass must then arrive front to back without
 * gaps, because the carried state continues where the last block ended.
 */
#include "effects/BlockEffects.h"

#include "fx/BiquadCascade.h"
#include "fx/BufferOps.h"
#include "fx/Compressor.h"
#include "fx/Filters.h"
#include "fx/GraphicEq.h"
#include "fx/TruePeakMeter.h"

#include <cmath>
#include <optional>

namespace BlockEffects
{
namespace
{
/** A block as a buffer that refers to it, for the fx operations that take one. */
juce::AudioBuffer<float> view (float* const* channels, int numChannels, int count)
{
    // This AudioBuffer constructor neither copies nor owns the samples: changes land in the
    // caller's block, and the buffer must not outlive it.
    return juce::AudioBuffer<float> (channels, numChannels, count);
}

/** An effect that changes each block on its own, knowing where it is in the range. */
template <typename Operation>
class EachBlock : public BlockEffect
{
public:
    explicit EachBlock (Operation o) : operation (std::move (o)) {}

    bool prepare (const BlockRange& range) override
    {
        length = range.getLength();
        sampleRate = range.sampleRate;
        return true;
    }

    void process (float* const* channels, int numChannels, juce::int64 position, int count, int) override
    {
        // The operation gets the range's full length as well as the block's. In a range of 100000
        // samples the second block has position 65536, count 34464 and length 100000.
        operation (channels, numChannels, position, count, length, sampleRate);
    }

private:
    Operation operation;
    juce::int64 length = 0;
    double sampleRate = 0.0;
};

// Deduces the operation's type, so that a lambda, whose type cannot be written out, can be passed
// directly.
template <typename Operation>
std::shared_ptr<BlockEffect> eachBlock (Operation operation)
{
    return std::make_shared<EachBlock<Operation>> (std::move (operation));
}

/** The exact peak of one channel of a range: the stores' 256-sample summaries
    for the whole summary blocks inside each piece, the samples for the ends. */
float rangePeak (const BlockRange& range, int channel)
{
    constexpr auto block = (juce::int64) SampleStore::blockSize;
    float peak = 0.0f;
    auto fold = [&] (const SampleStore& store, juce::int64 from, juce::int64 to)
    {
        // Empty parts are common, since a piece may start or end on a summary boundary or lie
        // inside a single summary block.
        if (to <= from)
            return;
        float lo = 0.0f, hi = 0.0f;
        store.getMinMax (channel, from, to, lo, hi);
        // lo and hi start at 0, so this keeps the largest absolute value: a lo of -0.8 with a hi
        // of 0.5 gives 0.8.
        peak = std::max ({ peak, -lo, hi });
    };

    for (const auto& piece : range.layout->slice (range.start, range.end))
    {
        const auto from = piece.offset, to = piece.offset + piece.length;
        // Rounds from up and to down to multiples of 256, kept within the piece. 100 to 1000
        // splits at 256 and 768. 300 to 400 holds no whole summary block, so both bounds become
        // 400 and the first part covers it all.
        const auto inner = std::min (to, std::max (from, (from + block - 1) / block * block));
        const auto innerEnd = std::max (inner, to / block * block);

        // Each part is either shorter than two summary blocks (read sample by sample) or
        // made of whole summary blocks, so none takes in samples outside the range.
        fold (*piece.store, from, inner);
        fold (*piece.store, inner, innerEnd);
        fold (*piece.store, innerEnd, to);
    }
    return peak;
}

class Normalize : public BlockEffect
{
public:
    Normalize (float level, bool link) : levelDb (level), linked (link) {}

    // Finds the peaks here instead of in a measuring pass, so the gains are fixed before the first
    // block is written.
    bool prepare (const BlockRange& range) override
    {
        gains.clear();
        float loudest = 0.0f;
        std::vector<float> peaks;
        for (int channel : range.getChannels())
        {
            peaks.push_back (rangePeak (range, channel));
            loudest = std::max (loudest, peaks.back());
        }

        // Below -150 dBFS there is nothing but noise floor to bring up.
        if (loudest <= 0.0f || std::max (20.0 * std::log10 ((double) loudest), -200.0) < -150.0)
            return false;

        // The gains follow the order of getChannels, the order in which process receives the
        // channels. With only the second channel worked on, its peak is read as channel 1 but its
        // gain is gains[0].
        for (auto peak : peaks)
        {
            const auto used = linked ? loudest : peak;
            // Unlinked, a silent channel beside a sounding one gets no gain and is left as it is,
            // since a peak of 0 gives nothing to scale from. Linked, both channels take the gain
            // of the louder one.
            gains.push_back (used > 0.0f ? std::optional<double> (fx::normalizeGain (used, levelDb)) : std::nullopt);
        }
        return true;
    }

    void process (float* const* channels, int numChannels, juce::int64, int count, int) override
    {
        for (int c = 0; c < numChannels; ++c)
            if (gains[(size_t) c])
                fx::scaleSamples (channels[c], count, *gains[(size_t) c]);
    }

private:
    const float levelDb;
    const bool linked;
    std::vector<std::optional<double>> gains;
};

class RemoveDc : public BlockEffect
{
public:
    bool prepare (const BlockRange& range) override
    {
        length = range.getLength();
        // Kept in double, because a long range adds up millions of samples and a float sum would
        // lose the small ones.
        sums.assign (range.getChannels().size(), 0.0);
        return true;
    }

    int getMeasuringPasses() const override { return 1; }

    void measure (int, float* const* channels, int numChannels, juce::int64, int count) override
    {
        for (int c = 0; c < numChannels; ++c)
            fx::addSamples (channels[c], count, sums[(size_t) c]);
    }

    void process (float* const* channels, int numChannels, juce::int64, int count, int) override
    {
        for (int c = 0; c < numChannels; ++c)
        {
            // The sum covers the whole range by now, so the same mean comes out for each block: a
            // sum of 480 over 48000 samples subtracts 0.01. A mean per block would put steps at
            // the block edges.
            const auto mean = (float) (sums[(size_t) c] / (double) length);
            for (int i = 0; i < count; ++i)
                channels[c][i] -= mean;
        }
    }

private:
    juce::int64 length = 0;
    std::vector<double> sums;
};

/** A biquad cascade whose states run on from block to block. */
class Cascade : public BlockEffect
{
public:
    using Design = std::function<int (double sampleRate, juce::IIRCoefficients* sections)>;

    // The design is only stored here; it can run no earlier than prepare, where the sample rate is
    // known.
    explicit Cascade (Design d) : design (std::move (d)) {}

    bool prepare (const BlockRange& range) override
    {
        length = range.getLength();
        // Fills sections and returns how many it used, which must not exceed the array's
        // maxSections.
        count = design (range.sampleRate, sections);
        states.assign (range.getChannels().size(), {});
        return true;
    }

    // The block's length is called n here, because count is the number of filter sections.
    void process (float* const* channels, int numChannels, juce::int64 position, int n, int) override
    {
        // The states snap to zero only where one run over the whole range would: at its end.
        fx::runBiquadCascade (sections, count, states.data(), channels, numChannels, 0, n, position + n >= length);
    }

private:
    Design design;
    juce::IIRCoefficients sections[fx::CascadeState::maxSections];
    int count = 0;
    juce::int64 length = 0;
    std::vector<fx::CascadeState> states;
};

class Compress : public BlockEffect
{
public:
    Compress (float t, float r, float a, float rel, float m) : threshold (t), ratio (r), attack (a), release (rel), makeUp (m) {}

    bool prepare (const BlockRange& range) override
    {
        // Replaces any earlier compressor, so a run starts from fresh state; the same object then
        // handles all blocks of that run.
        compressor.emplace (range.sampleRate, threshold, ratio, attack, release, makeUp);
        return true;
    }

    void process (float* const* channels, int numChannels, juce::int64, int count, int) override
    {
        compressor->process (channels, numChannels, count);
    }

private:
    const float threshold, ratio, attack, release, makeUp;
    std::optional<fx::Compressor> compressor;
};

class Limit : public BlockEffect
{
public:
    Limit (float c, float r) : ceiling (c), release (r) {}

    // The look-ahead depends on the rate, known with the range.
    bool prepare (const BlockRange& range) override
    {
        limiter.emplace (range.sampleRate, ceiling, release);
        return true;
    }

    int getLookAhead() const override { return limiter ? limiter->getLookAhead() : 0; }

    void process (float* const* channels, int numChannels, juce::int64, int count, int available) override
    {
        // The limiter changes count samples but may read up to available, which shrinks towards
        // count at the end of the range.
        limiter->process (channels, numChannels, count, available);
    }

private:
    const float ceiling, release;
    std::optional<fx::Limiter> limiter;
};

/** Normalize to Loudness: pass 0 measures the loudness, pass 1 the true peak
    after the gain; the first writing pass applies the gain (and the limiter
    when the peak is over the ceiling), each further one the tightened
    limiter over the last result, measuring what it writes. */
class LoudnessNormalize : public BlockEffect
{
public:
    LoudnessNormalize (double target, double ceiling, std::shared_ptr<fx::Loudness> holder)
        : targetLufs (fx::finiteOr (target)), ceilingDbtp (fx::finiteOr (ceiling)), result (std::move (holder))
    {
    }

    bool prepare (const BlockRange& range) override
    {
        sampleRate = range.sampleRate;
        numChannels = (int) range.getChannels().size();
        meter.emplace (sampleRate, numChannels);
        return true;
    }

    int getMeasuringPasses() const override { return 2; }

    void measure (int pass, float* const* channels, int n, juce::int64, int count) override
    {
        if (pass == 0)
        {
            meter->add (channels, count);
            return;
        }

        for (int c = 0; c < n; ++c)
        {
            // Applies the gain to the scratch block only, to learn the peak the writing pass would
            // produce. Nothing is stored, so the first writing pass has to apply the gain itself.
            juce::FloatVectorOperations::multiply (channels[c], gain, count);
            peakMeters[(size_t) c].add (channels[c], count);
        }
    }

    bool finishMeasuring (int pass) override
    {
        if (pass == 0)
        {
            // Without a finite loudness, as for silence, there is no distance to the target and
            // the effect ends here. Otherwise the gain is that distance: a target of -16 LUFS and
            // a measured -23 give +7 dB.
            const auto first = meter->getLoudness();
            if (! std::isfinite (first.integratedLufs))
                return false;

            // The integrated loudness is never below -70 LUFS, so this range holds every real
            // target; it only stops an absurd one from scaling the audio to infinity.
            gain = (float) fx::dbToGain (juce::jlimit (-200.0, 100.0, targetLufs - first.integratedLufs));
            startPeaks();
            return true;
        }

        truePeak = finishPeaks();
        // The limiter starts 0.3 dB under the ceiling, as a margin: a ceiling of -1 gives -1.3.
        // This and truePeak must be set before startWritingPass, which reads both.
        threshold = ceilingDbtp - 0.3;
        startWritingPass();
        return true;
    }

    int getLookAhead() const override { return limiter ? limiter->getLookAhead() : 0; }
    int getMostRewrites() const override { return 3; }

    void process (float* const* channels, int n, juce::int64, int count, int available) override
    {
        // Later passes read a result that already has the gain, so it is applied in the first one
        // only. It covers the look-ahead too, or the limiter would judge the coming samples at
        // their old level. Those samples arrive unchanged again with the next block, so none gets
        // the gain twice.
        if (rewrites == 0)
            for (int c = 0; c < n; ++c)
                juce::FloatVectorOperations::multiply (channels[c], gain, available);

        if (limiter)
            limiter->process (channels, n, count, available);

        // Measures after the limiter, and only the count samples that are finished, so that the
        // figures describe the written audio and no look-ahead sample counts twice.
        meter->add (channels, count);
        for (int c = 0; c < n; ++c)
            peakMeters[(size_t) c].add (channels[c], count);
    }

    bool writeAgain() override
    {
        const auto written = finishPeaks();
        if (! limiter)
        {
            // Nothing was limited: what was written has the peak measured before.
            return false;
        }

        truePeak = written;
        // Lowers the threshold by the overshoot plus 0.2 dB: with a ceiling of -1, a threshold of
        // -1.3 and a written peak of -0.6, it falls by 0.6 to -1.9. When no further pass follows,
        // the new value goes unused.
        threshold -= truePeak - ceilingDbtp + 0.2;
        // Allows three rewrites after the first writing pass. The third one's result stands
        // whatever its peak, and truePeak reports the peak it reached.
        if (truePeak <= ceilingDbtp || rewrites >= getMostRewrites())
            return false;

        // Has to rise before the next pass, since process takes a count of 0 as the sign to apply
        // the gain.
        ++rewrites;
        startWritingPass();
        return true;
    }

    bool keepResult() override
    {
        // The meter was renewed for the last writing pass, so this is the loudness of the final
        // result. The holder is filled even when the return value then discards that result.
        auto loudness = meter->getLoudness();
        loudness.truePeakDbtp = truePeak;
        if (result != nullptr)
            *result = loudness;
        return std::isfinite (loudness.integratedLufs);
    }

private:
    void startPeaks()
    {
        // Creates the meters on the first call and keeps them afterwards; start readies them for
        // another pass.
        peakMeters.resize ((size_t) numChannels);
        for (auto& m : peakMeters)
            m.start();
    }

    double finishPeaks()
    {
        float peak = 0.0f;
        // The loudest channel decides, because one limiter serves all channels.
        for (auto& m : peakMeters)
            peak = std::max (peak, m.finish());
        return fx::gainToDb (peak);
    }

    void startWritingPass()
    {
        // Limiter and meters begin anew for each writing pass, which goes back to the start of the
        // range; state left from the end of the last pass would distort its beginning. Without a
        // peak over the ceiling there is no limiter, and the look-ahead is 0.
        limiter.reset();
        if (truePeak > ceilingDbtp)
            limiter.emplace (sampleRate, (float) threshold, 80.0f);
        meter.emplace (sampleRate, numChannels);
        startPeaks();
    }

    const double targetLufs, ceilingDbtp;
    const std::shared_ptr<fx::Loudness> result;
    double sampleRate = 0.0, truePeak = -200.0, threshold = 0.0;
    int numChannels = 0, rewrites = 0;
    float gain = 1.0f;
    std::optional<fx::LoudnessMeter> meter;
    std::vector<fx::TruePeakMeter> peakMeters;
    std::optional<fx::Limiter> limiter;
};
} // namespace

std::shared_ptr<BlockEffect> amplify (float gainDb)
{
    // Captured by value, as in the other factories, because the effect runs after this call has
    // returned.
    return eachBlock ([gainDb] (float* const* channels, int numChannels, juce::int64, int count, juce::int64, double)
    {
        auto block = view (channels, numChannels, count);
        fx::amplify (block, gainDb);
    });
}

std::shared_ptr<BlockEffect> normalize (float levelDb, bool linked)
{
    return std::make_shared<Normalize> (levelDb, linked);
}

std::shared_ptr<BlockEffect> fade (bool fadeIn, int curve)
{
    return eachBlock ([fadeIn, curve] (float* const* channels, int numChannels, juce::int64 position, int count,
                                       juce::int64 length, double)
    {
        // Position and full length let the curve run on across block edges instead of starting
        // over in each block.
        fx::fadeRange (channels, numChannels, count, position, length, fadeIn, curve);
    });
}

std::shared_ptr<BlockEffect> silence()
{
    return eachBlock ([] (float* const* channels, int numChannels, juce::int64, int count, juce::int64, double)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (channels[c], count);
    });
}

std::shared_ptr<BlockEffect> invert()
{
    return eachBlock ([] (float* const* channels, int numChannels, juce::int64, int count, juce::int64, double)
    {
        auto block = view (channels, numChannels, count);
        fx::invert (block);
    });
}

std::shared_ptr<BlockEffect> removeDcOffset()
{
    return std::make_shared<RemoveDc>();
}

std::shared_ptr<BlockEffect> filter (float cutoffHz, bool steep, bool high)
{
    return std::make_shared<Cascade> ([cutoffHz, steep, high] (double rate, juce::IIRCoefficients* sections)
    {
        return fx::filterSections (rate, cutoffHz, steep, high, sections);
    });
}

std::shared_ptr<BlockEffect> graphicEq (const std::array<float, 10>& gainsDb)
{
    // Copies the ten gains into the design, as the caller's array may be gone when prepare runs.
    return std::make_shared<Cascade> ([gainsDb] (double rate, juce::IIRCoefficients* sections)
    {
        return fx::graphicEqSections (rate, gainsDb, sections);
    });
}

std::shared_ptr<BlockEffect> compress (float thresholdDb, float ratio, float attackMs, float releaseMs, float makeUpDb)
{
    return std::make_shared<Compress> (thresholdDb, ratio, attackMs, releaseMs, makeUpDb);
}

std::shared_ptr<BlockEffect> limit (float ceilingDb, float releaseMs)
{
    return std::make_shared<Limit> (ceilingDb, releaseMs);
}

std::shared_ptr<BlockEffect> normalizeLoudness (double targetLufs, double ceilingDbtp, std::shared_ptr<fx::Loudness> result)
{
    // The holder is shared, so the caller can read the measurement after the effect is gone; a
    // null one is allowed and skips the report.
    return std::make_shared<LoudnessNormalize> (targetLufs, ceilingDbtp, std::move (result));
}
} // namespace BlockEffects
