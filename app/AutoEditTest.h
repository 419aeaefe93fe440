#pragma once

#include <juce_core/juce_core.h>

class SelfTestTarget;

/** The console run of "--autoedittest": opens the recording on a headless
    main component, listens to it with Auto Edit's helpers, prints what was
    heard and the planned cuts, writes a picture of the review when
    WAVELOT_AE_SHOT names a file, applies the cuts and checks the edit (the
    length, the undo, the breath turned down, the clean-up's loudness), and
    scores the cuts against "<recording>.json" when that file plants events.
    Returns the number of failures; 1 when it could not get as far as the
    plan (the recording, the helpers, the models or the analysis). */
int runAutoEditTest (const SelfTestTarget& mainComponent, const juce::File& recording);
