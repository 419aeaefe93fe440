// fx::studioVoice as a chain of block effects, each stage measuring what the one before wrote.
#include "effects/BlockChain.h"
#include "effects/BlockEffects.h"
#include "fx/StudioVoice.h"
#include "fx/VoiceSpectrumMeter.h"

#include <optional>

namespace BlockEffects
{
namespace
{
/** What the stages share: the settings, what earlier stages measured, and the report. */
struct StudioVoiceRun
{
    double target = 0.0;
    std::array<float, 10> applied {};  // the equalizer gains applied so far
    std::shared_ptr<fx::StudioVoiceReport> report;
    std::shared_ptr<fx::Loudness> levelled, levelledAgain;
};

/** The rumble filter over a block, as the chain's first stage runs it. A measuring pass runs
    its own filter over its scratch block, so the filtered audio is never written before the
    de-esser's pass. */
std::shared_ptr<BlockEffect> rumbleFilter (const BlockRange& range)
{
    auto highPass = filter (fx::studio_voice::rumbleHz, true, true);
    highPass->prepare (range);
    return highPass;
}

/** The de-esser: its threshold measured, then the audio de-essed. The first one takes the
    rumble out of each block before both (and measures the loudness to keep, when asked). */
class DeEss : public BlockEffect
{
public:
    DeEss (StudioVoiceRun& r, bool afterRumble) : run (r), first (afterRumble) {}

    bool prepare (const BlockRange& r) override
    {
        deEsser.emplace (r.sampleRate, (int) r.getChannels().size(), r.getLength());
        if (first)
        {
            measuringFilter = rumbleFilter (r);
            writingFilter = rumbleFilter (r);
            if (run.target == 0.0)
                ownLoudness.emplace (r.sampleRate, (int) r.getChannels().size());
        }
        return true;
    }

    int getMeasuringPasses() const override { return 1; }

    void measure (int, float* const* channels, int numChannels, juce::int64 position, int count) override
    {
        if (measuringFilter != nullptr)
            measuringFilter->process (channels, numChannels, position, count, count);
        if (ownLoudness)
            ownLoudness->add (channels, count);
        deEsser->measure (channels, count);
    }

    bool finishMeasuring (int) override
    {
        if (ownLoudness)
            run.target = fx::studio_voice::ownTarget (ownLoudness->getLoudness().integratedLufs);
        deEsser->finishMeasuring();
        return true;
    }

    void process (float* const* channels, int numChannels, juce::int64 position, int count, int) override
    {
        if (writingFilter != nullptr)
            writingFilter->process (channels, numChannels, position, count, count);
        deEsser->process (channels, count);
    }

    bool writeAgain() override
    {
        fx::addDeEssing (*run.report, *deEsser);
        return false;
    }

private:
    StudioVoiceRun& run;
    const bool first;
    std::optional<fx::DeEsser> deEsser;
    std::shared_ptr<BlockEffect> measuringFilter, writingFilter;
    std::optional<fx::LoudnessMeter> ownLoudness;
};

/** The two looks at the voice's spectrum (each a pass for the levels and one for the
    frames) and the equalizers they ask for, written in one pass: the second look runs the
    first equalizer over its scratch blocks. Writes nothing when the voice was not found; the
    first look fills the report's spectrum before the change, the second only trims (and is
    left out when it finds no voice). */
class ToneEq : public BlockEffect
{
public:
    explicit ToneEq (StudioVoiceRun& r) : run (r) {}

    bool prepare (const BlockRange& r) override
    {
        range = r;
        meter.emplace (r.sampleRate, (int) r.getChannels().size());
        return true;
    }

    int getMeasuringPasses() const override { return 4; }

    void measure (int pass, float* const* channels, int numChannels, juce::int64 position, int count) override
    {
        if (pass >= 2)
            equalizers[0]->process (channels, numChannels, position, count, count);
        if (pass % 2 == 0)
            meter->addLevels (channels, count);
        else
            meter->addFrames (channels, count);
    }

    bool finishMeasuring (int pass) override
    {
        if (pass % 2 == 0)
        {
            // The second look's levels are of audio as long as the first's, which passed.
            if (! meter->finishLevels() && pass == 0)
                return false;
            if (pass == 2)
                equalizers = { equalizer (first) }; // its frames pass runs it from the start
            return true;
        }

        const auto spectrum = meter->finish();
        if (pass == 1)
        {
            run.report->spectrumValid = spectrum.valid;
            if (! spectrum.valid)
                return false;
            run.report->spectrumBefore = spectrum.speechDb;
            first = fx::solveToneEq (spectrum, run.applied);
            fx::studio_voice::addGains (run.applied, first);
            meter.emplace (range.sampleRate, (int) range.getChannels().size());
            equalizers = { equalizer (first) };
            return true;
        }

        // The writing pass runs both equalizers from the start.
        meter.reset();
        equalizers = { equalizer (first) };
        if (spectrum.valid)
        {
            const auto more = fx::trimToneEq (spectrum, run.applied);
            fx::studio_voice::addGains (run.applied, more);
            equalizers.push_back (equalizer (more));
        }
        return true;
    }

    void process (float* const* channels, int numChannels, juce::int64 position, int count, int available) override
    {
        for (auto& eq : equalizers)
            eq->process (channels, numChannels, position, count, available);
    }

private:
    std::shared_ptr<BlockEffect> equalizer (const std::array<float, 10>& gains) const
    {
        auto eq = graphicEq (gains);
        eq->prepare (range);
        return eq;
    }

    StudioVoiceRun& run;
    BlockRange range;
    std::optional<fx::VoiceSpectrumMeter> meter;
    std::array<float, 10> first {};
    std::vector<std::shared_ptr<BlockEffect>> equalizers;
};

/** The compressor, its threshold from the peaks of what the equalizer left; the same pass
    measures the spectrum after the equalizer for the report. */
class Compress : public BlockEffect
{
public:
    explicit Compress (StudioVoiceRun& r) : run (r) {}

    bool prepare (const BlockRange& r) override
    {
        range = r;
        peaks.emplace (r.sampleRate, r.getLength());
        if (run.report->spectrumValid)
            spectrum.emplace (r.sampleRate, (int) r.getChannels().size());
        return true;
    }

    // With the spectrum after the equalizer, a pass for its levels and one for its frames.
    int getMeasuringPasses() const override { return spectrum ? 2 : 1; }

    void measure (int pass, float* const* channels, int numChannels, juce::int64, int count) override
    {
        if (pass == 0)
        {
            peaks->add (channels, numChannels, count);
            if (spectrum)
                spectrum->addLevels (channels, count);
        }
        else
        {
            spectrum->addFrames (channels, count);
        }
    }

    bool finishMeasuring (int pass) override
    {
        if (pass == 0 && spectrum)
        {
            spectrum->finishLevels();
            return true;
        }

        auto& report = *run.report;
        if (spectrum)
        {
            report.eqGains = run.applied;
            report.spectrumAfter = spectrum->finish().speechDb;
            spectrum.reset();
        }
        report.compressorThresholdDb = fx::compressorThreshold (*peaks);
        namespace sv = fx::studio_voice;
        compressor = compress (report.compressorThresholdDb, sv::ratio, sv::attackMs, sv::releaseMs, 0.0f);
        return compressor->prepare (range);
    }

    void process (float* const* channels, int numChannels, juce::int64 position, int count, int available) override
    {
        compressor->process (channels, numChannels, position, count, available);
    }

private:
    StudioVoiceRun& run;
    BlockRange range;
    std::optional<fx::TenMsPeakMeter> peaks;
    std::optional<fx::VoiceSpectrumMeter> spectrum;
    std::shared_ptr<BlockEffect> compressor;
};
} // namespace

std::shared_ptr<BlockEffect> studioVoice (double targetLufs, std::shared_ptr<fx::StudioVoiceReport> report)
{
    auto run = std::make_shared<StudioVoiceRun>();
    run->target = fx::finiteOr (targetLufs);
    run->report = report != nullptr ? std::move (report) : std::make_shared<fx::StudioVoiceReport>();
    run->levelled = std::make_shared<fx::Loudness>();
    run->levelledAgain = std::make_shared<fx::Loudness>();
    namespace sv = fx::studio_voice;

    // Each stage holds the run; the run lives as long as the chain.
    std::vector<BlockChain::Stage> stages {
        [run] { return std::make_shared<DeEss> (*run, true); },
        [run] { return std::make_shared<ToneEq> (*run); },
        [run] { return std::make_shared<Compress> (*run); },
        [run] { return std::make_shared<DeEss> (*run, false); },
        [run] { return normalizeLoudness (run->target, sv::ceilingDbtp, run->levelled); },
        [run]() -> std::shared_ptr<BlockEffect> {
            if (sv::levelAgain (run->levelled->integratedLufs, run->target))
                return normalizeLoudness (run->target, sv::ceilingDbtp, run->levelledAgain);
            run->report->finalLufs = (float) run->levelled->integratedLufs;
            return nullptr;
        },
        [run]() -> std::shared_ptr<BlockEffect> {
            if (sv::levelAgain (run->levelled->integratedLufs, run->target))
                run->report->finalLufs = (float) run->levelledAgain->integratedLufs;
            return nullptr;
        },
    };

    // The rumble filter with the first de-esser (a measuring and a writing pass), the two
    // looks at the tone (four and one), the compressor (two and one), the second de-esser,
    // and two levellings of two measuring passes and up to four writing passes each.
    return std::make_shared<BlockChain> (std::move (stages), 2 + 5 + 3 + 2 + 2 * 6);
}
} // namespace BlockEffects
