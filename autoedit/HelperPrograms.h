#pragma once

#include <juce_core/juce_core.h>

namespace autoedit
{
/** The folder of the helper programs: $WAVELOT_AUTOEDIT_HELPERS when set and
    not empty, else "autoedit" beside the editor's executable. */
juce::File helpersFolder();

/** Where a helper is run from. The helpers folder comes first (whisper-cli in
    its "whisper" sub-folder); only an executable regular file counts there.
    Failing that, wavelot-asr comes from beside the editor's executable (where
    the build puts it) unless the helpers folder variable is set, and any other
    helper from PATH. When none is found, the path in the helpers folder. */
juce::File helperExecutable (const juce::String& name);

/** True when helperExecutable (name) is an executable regular file. */
bool helperPresent (const juce::String& name);

/** "wavelot-asr" when the worker is missing, else empty: Auto Edit cannot
    listen without it. */
juce::String missingHelpers();

/** The optional helpers that are missing ("whisper-cli",
    "sherpa-onnx-offline-speaker-diarization"), joined with ", ". Without them
    the analysis leaves out the second listen or the speaker separation. */
juce::String missingOptionalHelpers();
} // namespace autoedit
