#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The self-test checks of Clean Up Speech and the batch chain on the test
    file's audio, and of Export Between Cues and Batch Process on files
    written into a scratch folder. Each prints its check lines and counts
    its failures. */
namespace SelfTestsCleanUp
{
/** Clean Up Speech (when deep-filter is there, else one skipped line) and
    two batch chains on the first 20 s of the test file. */
void checkCleanUpAndBatchSteps (const juce::File& testFile, juce::AudioFormatManager& formats, int& failures);

/** The stretches between awkward cues, a levelled export of each, and a
    batch over two good files and a bad one, all written into a new scratch
    folder in the temp audio folder. Returns that folder, which the caller
    deletes when the run's last file checks are done. */
juce::File checkExportAndBatch (juce::AudioFormatManager& formats, int& failures);
} // namespace SelfTestsCleanUp
