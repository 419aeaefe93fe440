/*
 * Paints a component, children included, into an image at scale 1 and hands it to the PNG writer,
 * returning the file.
 */
#include "EditViewTestSupport.h"

#include "support/Pictures.h"
#include "support/Scratch.h"

namespace editview_test
{
juce::File writeSnapshot (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    return wavelot::test::writePng (image, wavelot::test::snapshotFolder().getChildFile (name + ".png"));
}
} // namespace editview_test
