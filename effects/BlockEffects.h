#pragma once

#include "effects/BlockEffect.h"
#include "fx/Loudness.h"
#include "fx/NoiseReduction.h"
#include "fx/StudioVoice.h"

#include <array>
#include <atomic>
#include <memory>

/** The in-place effects that are computed block by block, each giving sample
    for sample what its whole-buffer form in fx gives over the whole range.
    The values are the ones the effect actions have already clamped. */
namespace BlockEffects
{
std::shared_ptr<BlockEffect> amplify (float gainDb);

/** Brings the peak to levelDb, one gain for all channels when linked. The
    peak comes from the stores' summaries; a range whose peak is at or
    below -150 dBFS is left alone ("did nothing"). */
std::shared_ptr<BlockEffect> normalize (float levelDb, bool linked);

std::shared_ptr<BlockEffect> fade (bool fadeIn, int curve);
std::shared_ptr<BlockEffect> silence();
std::shared_ptr<BlockEffect> invert();

/** Measures each channel's mean in one pass and subtracts it in the next. */
std::shared_ptr<BlockEffect> removeDcOffset();

std::shared_ptr<BlockEffect> filter (float cutoffHz, bool steep, bool high);
std::shared_ptr<BlockEffect> graphicEq (const std::array<float, 10>& gainsDb);
std::shared_ptr<BlockEffect> compress (float thresholdDb, float ratio, float attackMs, float releaseMs, float makeUpDb);
std::shared_ptr<BlockEffect> limit (float ceilingDb, float releaseMs);

/** fx::normalizeLoudness in passes: the loudness, the true peak after the
    gain, then the gain (with the limiter when the peak is over the
    ceiling, once more over the result for each tightened limit). Keeps
    nothing when the range has no measurable loudness. The measurement of
    the result goes into `result` when one is given. */
std::shared_ptr<BlockEffect> normalizeLoudness (double targetLufs, double ceilingDbtp,
                                                std::shared_ptr<fx::Loudness> result = nullptr);

/** fx::reduceNoise, each channel an overlap-add of frames read a frame
    ahead of the block it finishes. */
std::shared_ptr<BlockEffect> reduceNoise (const fx::NoiseProfile& profile, float reductionDb, float sensitivity);

/** fx::deClip: a pass for each channel's peak, one for its clipped runs,
    then the rebuild and the ceiling gain, which read a little before and
    after each block. Keeps nothing when no run could be rebuilt; the
    number rebuilt goes into `rebuilt`. */
std::shared_ptr<BlockEffect> deClip (std::shared_ptr<std::atomic<juce::int64>> rebuilt);

/** fx::studioVoice as one chain of passes: each measurement reads what the stage before
    wrote (as it is written, where it can), the filters, de-essers and compressor run on from
    block to block. What the chain did goes into `report` when one is given. The
    measurements keep values per 10 ms and a tenth of the transform frames' band powers,
    not the audio: about 20 MB at the most for three hours at 48 kHz. */
std::shared_ptr<BlockEffect> studioVoice (double targetLufs, std::shared_ptr<fx::StudioVoiceReport> report = nullptr);
} // namespace BlockEffects
