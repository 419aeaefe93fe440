#pragma once

#include <juce_graphics/juce_graphics.h>

namespace wavelot::test
{
/** Where tests put the pictures a person may want to look at:
    $WAVELOT_SNAPSHOT_DIR when set, else "snapshots" in the scratch folder. */
juce::File snapshotFolder();

/** Writes an image as PNG over the target; the target, or an empty File when
    it could not be written. */
juce::File writePng (const juce::Image& image, const juce::File& target);
} // namespace wavelot::test
