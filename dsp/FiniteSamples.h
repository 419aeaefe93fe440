#pragma once

#include "dsp/SampleSource.h"

/** Sets every sample that is not a finite number (NaN, +Inf, -Inf) to 0 and
    returns how many there were. A float WAV can carry such samples in; no
    encoder, filter or meter of ours is handed one. */
int zeroNonFiniteSamples (float* data, int count) noexcept;

/** A source that delivers what `source` delivers with every sample that is
    not finite set to 0. */
SampleSource finiteSamplesOf (SampleSource source);
