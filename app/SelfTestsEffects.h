#pragma once

#include <juce_core/juce_core.h>

class SelfTestTarget;
class WaveformView;

/** The self-test checks of the effects: Normalize with Repeat, loudness
    normalization and Delete Silence on the test file, and generating, the
    Graphic Equalizer, stretch, Undo History and the Spectral View on a new
    file. Dialogs are skipped through the shared repeat flag with the values
    preset in the remembered values. */
namespace SelfTestsEffects
{
/** Normalize and F3, Normalize to Loudness and Delete Silence on the open test file. */
void checkEffectsOnTheTestFile (const SelfTestTarget& mc, int& failures);

/** A generated file, the Graphic EQ, stretch, Undo History and the Spectral View. */
void checkGeneratorsAndViews (const SelfTestTarget& mc, int& failures);

/** The system's SHA-256 (which checks downloaded models) against the
    framework's own, two independent implementations, on the test file. */
void checkModelChecksum (const juce::File& testFile, int& failures);

/** True when switching the view's Spectral View on (and waiting for its
    spectra) puts bright pixels of the spectrogram's colours into its waveform
    lanes that the waveform alone does not: only the lanes count, and only
    the spectrogram's colours, since the light palette's background, the
    rulers and the cursor are bright themselves. brightPixels gets the count
    with the spectrum on; the Spectral View is left off. */
bool spectralViewDrawsSpectrum (WaveformView& view, int& brightPixels);
} // namespace SelfTestsEffects
