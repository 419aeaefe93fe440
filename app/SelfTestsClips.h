#pragma once

#include <juce_core/juce_core.h>

class SelfTestTarget;

/** The self-test checks of clips in the Multitrack View: inserting the open
    file as a clip, opening a clip's file in the Edit View, Edit View edits
    and their undo reaching the clip, the clip's volume badge under the mouse,
    Mix Down, and a take that has no file. The multitrack operations are
    called directly, as the commands call them; mouse gestures are synthetic
    events handed to the Multitrack View. */
namespace SelfTestsClips
{
/** Starts from a fresh copy of the test file as the only open file and an
    emptied session; leaves no file open, an empty clean session and the Edit
    View showing. */
void checkClipsInTheMultitrackView (const SelfTestTarget& mc, const juce::File& testFile, int& failures);
} // namespace SelfTestsClips
