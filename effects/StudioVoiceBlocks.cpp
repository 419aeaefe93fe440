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

/** Measures the programme's own loudness, to keep it; writes nothing. */
class OwnLoudness : public BlockEffect
{
public:
    explicit OwnLoudness (StudioVoiceRun& r) : run (r) {}

    bool prepare (const BlockRange& r) override
    {
        meter.emplace (r.sampleRate, (int) r.getChannels().size());
        return true;
    }

    int getMeasuringPasses() const override { return 1; }
    void measure (int, float* const* channels, int, juce::int64, int count) override { meter->add (channels, count); }

    bool finishMeasuring (int) override
    {
        run.target = fx::studio_voice::ownTarget (meter->getLoudness().integratedLufs);
        return false;
    }

    void process (float* const*, int, juce::int64, int, int) override {}

private:
    StudioVoiceRun& run;
    std::optional<fx::LoudnessMeter> meter;
};

/** The de-esser: its threshold measured, then the audio de-essed. */
class DeEss : public BlockEffect
{
public:
    explicit DeEss (StudioVoiceRun& r) : run (r) {}

    bool prepare (const BlockRange& r) override
    {
        deEsser.emplace (r.sampleRate, (int) r.getChannels().size());
        return true;
    }

    int getMeasuringPasses() const override { return 1; }
    void measure (int, float* const* channels, int, juce::int64, int count) override { deEsser->measure (channels, count); }

    bool finishMeasuring (int) override
    {
        deEsser->finishMeasuring();
        return true;
    }

    void process (float* const* channels, int, juce::int64, int count, int) override { deEsser->process (channels, count); }

    bool writeAgain() override
    {
        fx::addDeEssing (*run.report, *deEsser);
        return false;
    }

private:
    StudioVoiceRun& run;
    std::optional<fx::DeEsser> deEsser;
};

/** One look at the voice's spectrum and the equalizer it asks for; writes nothing when the
    voice was not found. The first look fills the report's spectrum before the change, the
    second only trims. */
class ToneEq : public BlockEffect
{
public:
    ToneEq (StudioVoiceRun& r, bool f) : run (r), first (f) {}

    bool prepare (const BlockRange& r) override
    {
        range = r;
        meter.emplace (r.sampleRate, (int) r.getChannels().size());
        return true;
    }

    int getMeasuringPasses() const override { return 1; }
    void measure (int, float* const* channels, int, juce::int64, int count) override { meter->add (channels, count); }

    bool finishMeasuring (int) override
    {
        const auto spectrum = meter->finish();
        meter.reset();
        if (first)
        {
            run.report->spectrumValid = spectrum.valid;
            if (spectrum.valid)
                run.report->spectrumBefore = spectrum.speechDb;
        }
        if (! spectrum.valid)
            return false;

        const auto gains = first ? fx::solveToneEq (spectrum, run.applied) : fx::trimToneEq (spectrum, run.applied);
        fx::studio_voice::addGains (run.applied, gains);
        eq = graphicEq (gains);
        return eq->prepare (range);
    }

    void process (float* const* channels, int numChannels, juce::int64 position, int count, int available) override
    {
        eq->process (channels, numChannels, position, count, available);
    }

private:
    StudioVoiceRun& run;
    const bool first;
    BlockRange range;
    std::optional<fx::VoiceSpectrumMeter> meter;
    std::shared_ptr<BlockEffect> eq;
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
        peaks.emplace (r.sampleRate);
        if (run.report->spectrumValid)
            spectrum.emplace (r.sampleRate, (int) r.getChannels().size());
        return true;
    }

    int getMeasuringPasses() const override { return 1; }

    void measure (int, float* const* channels, int numChannels, juce::int64, int count) override
    {
        peaks->add (channels, numChannels, count);
        if (spectrum)
            spectrum->add (channels, count);
    }

    bool finishMeasuring (int) override
    {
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
    const bool keepOwnLevel = run->target == 0.0;
    namespace sv = fx::studio_voice;

    // Each stage holds the run; the run lives as long as the chain.
    std::vector<BlockChain::Stage> stages {
        [] { return filter (sv::rumbleHz, true, true); },
        [run, keepOwnLevel]() -> std::shared_ptr<BlockEffect> {
            return keepOwnLevel ? std::make_shared<OwnLoudness> (*run) : nullptr;
        },
        [run] { return std::make_shared<DeEss> (*run); },
        [run] { return std::make_shared<ToneEq> (*run, true); },
        [run]() -> std::shared_ptr<BlockEffect> {
            return run->report->spectrumValid ? std::make_shared<ToneEq> (*run, false) : nullptr;
        },
        [run] { return std::make_shared<Compress> (*run); },
        [run] { return std::make_shared<DeEss> (*run); },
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

    // The high-pass, the own level, two de-essers, two looks at the tone and the compressor
    // (each stage a measuring and a writing pass), and two levellings of two measuring
    // passes and up to four writing passes each.
    return std::make_shared<BlockChain> (std::move (stages), 1 + 1 + 2 * 2 + 2 * 2 + 2 + 2 * 6);
}
} // namespace BlockEffects
