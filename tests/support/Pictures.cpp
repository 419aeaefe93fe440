/*
 * Chooses the folder for test pictures and writes images as PNG, with an empty File for failure.
 */
#include "support/Pictures.h"

#include "support/Scratch.h"

namespace wavelot::test
{
juce::File snapshotFolder()
{
    const auto env = juce::SystemStats::getEnvironmentVariable ("WAVELOT_SNAPSHOT_DIR", {});
    auto folder = env.isNotEmpty() ? juce::File (env) : scratchFolder().getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

juce::File writePng (const juce::Image& image, const juce::File& target)
{
    // An output stream opens an existing file at its end, so the old picture must go first.
    target.deleteFile();
    {
        juce::FileOutputStream out (target);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return {};
        out.flush();
        if (out.getStatus().failed())
            return {};
    }
    return target;
}
} // namespace wavelot::test
