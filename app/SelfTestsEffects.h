#pragma once

#include <juce_core/juce_core.h>

class MainComponent;

/** The self-test checks of the effects: Normalize with Repeat, loudness
    normalization and Delete Silence on the test file, and generating, the
    Graphic Equalizer, stretch, Undo History and the Spectral View on a new
    file. Dialogs are skipped through the shared repeat flag with the values
    preset in the remembered values. */
namespace SelfTestsEffects
{
/** Normalize and F3, Normalize to Loudness and Delete Silence on the open test file. */
void checkEffectsOnTheTestFile (MainComponent& mc, int& failures);

/** A generated file, the Graphic EQ, stretch, Undo History and the Spectral View. */
void checkGeneratorsAndViews (MainComponent& mc, int& failures);

/** The system's SHA-256 (which checks downloaded models) against the
    framework's own, two independent implementations, on the test file. */
void checkModelChecksum (const juce::File& testFile, int& failures);
} // namespace SelfTestsEffects
