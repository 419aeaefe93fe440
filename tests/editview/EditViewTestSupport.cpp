#include "EditViewTestSupport.h"

#include "support/Scratch.h"

namespace editview_test
{
juce::File snapshotFolder()
{
    const auto env = juce::SystemStats::getEnvironmentVariable ("WAVELOT_SNAPSHOT_DIR", {});
    auto folder = env.isNotEmpty() ? juce::File (env) : wavelot::test::scratchFolder().getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

juce::File writeSnapshot (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    auto file = snapshotFolder().getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return {};
    return file;
}
} // namespace editview_test
