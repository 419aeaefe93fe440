// The open dialog's file name box takes a typed or pasted path although the
// dialog lets several files be picked.
#include "support/Scratch.h"
#include "ui/TypedPathBox.h"

#include <gtest/gtest.h>

namespace
{
// Drives a real file browser through its name box: files are made in two folders, the browser
// opens on one of them, and each text put in the box is checked against the file the browser then
// reports. The box found before attachTo is used throughout, so attaching has to change that same
// box and not replace it.
TEST (TypedPathBox, TheNameBoxTakesATypedOrPastedPath)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("open-here");
    const auto other = wavelot::test::makeScratchSubfolder ("elsewhere");
    for (const auto& f : { folder.getChildFile ("a.wav"), folder.getChildFile ("b.wav"), other.getChildFile ("c.wav") })
        ASSERT_TRUE (f.replaceWithText ("x"));

    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                            | juce::FileBrowserComponent::canSelectMultipleItems,
                                        folder, nullptr, nullptr);
    auto* box = TypedPathBox::findNameBox (browser);
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isReadOnly()) << "the framework's own choice with several files allowed";

    TypedPathBox::attachTo (browser);
    TypedPathBox::attachTo (browser); // a second attach changes nothing
    EXPECT_FALSE (box->isReadOnly());

    struct Case { juce::String text; juce::File chosen; bool valid; };
    // The chosen file and its validity are checked apart: a missing file and a folder still come
    // back from getSelectedFile, but do not count as valid.
    const Case cases[] = {
        { other.getChildFile ("c.wav").getFullPathName(), other.getChildFile ("c.wav"), true },   // pasted, elsewhere
        { "b.wav", folder.getChildFile ("b.wav"), true },                                          // typed name
        { folder.getChildFile ("nope.wav").getFullPathName(), folder.getChildFile ("nope.wav"), false },
        { other.getFullPathName(), other, false },                                                 // a folder
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // No message loop runs before the checks, so the browser must hold the new choice by the
        // time setText returns.
        box->setText (c.text, true);
        EXPECT_EQ (browser.getSelectedFile (0), c.chosen);
        EXPECT_EQ (browser.currentFileIsValid(), c.valid);
        if (c.valid)
        {
            EXPECT_EQ (browser.getNumSelectedFiles(), 1);
        }
    }
}
} // namespace
