#pragma once

#include "autoedit/Analysis.h"

#include <vector>

namespace autoedit
{
/** Splits a phone-in into presenter and caller turns by bandwidth: the
    studio microphone carries energy above 4.5 kHz, a telephone line nothing
    above 3.4 kHz. Short presenter interjections inside the caller's speech
    become overlaps.

    Conservative: it gives up (false, both lists empty) unless the audio
    clearly holds both kinds of sound for a real share of the time and the
    caller's turns have lost their high band as a telephone line leaves
    them, not merely sound duller than the presenter's. A phrase in which
    sounds with a clear high band make up a real share is the presenter's,
    its duller words too. A turn covers its speaker's quiet word tails and
    onsets, not the hiss around them. Times are seconds from the first sample
    of the range. Rates below 16 kHz give nothing without reading any audio. */
bool findPhoneTurns (const LayoutPtr& layout, int channels, double rate, juce::int64 start, juce::int64 length,
                     std::vector<Turn>& turns, std::vector<Overlap>& overlaps);

/** The second half of the pass, on frame classes (-1 quiet, 0 telephone band,
    1 wide band): smooths them, joins frames into turns, absorbs short turns,
    turns short presenter turns inside caller speech into overlaps, and
    checks that both speakers talk enough. hopSeconds and frameSeconds are
    the frames' step and length. */
bool turnsFromFrameClasses (const std::vector<int>& classes, double hopSeconds, double frameSeconds,
                            std::vector<Turn>& turns, std::vector<Overlap>& overlaps);
} // namespace autoedit
