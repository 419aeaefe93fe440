#pragma once

#include <juce_dsp/juce_dsp.h>

namespace platform
{
/** Keeps FFTW's single-precision library loaded for the rest of the process.

    The framework's FFT opens libfftw3f for each transform it makes and closes
    it when the transform goes, so the last transform to go unloads it: the
    next one loads it again and FFTW builds its planner from nothing, and the
    planner's memory, held only by the library's own globals, is cut off when
    they are unmapped. Holding the library open once avoids both. Safe from
    any thread; the work is done on the first call only. */
void keepFftwLoaded();

/** The framework's FFT, made after keepFftwLoaded(): what every transform of
    ours uses. */
class ResidentFft : public juce::dsp::FFT
{
public:
    explicit ResidentFft (int order) : juce::dsp::FFT ((keepFftwLoaded(), order)) {}
};
} // namespace platform
