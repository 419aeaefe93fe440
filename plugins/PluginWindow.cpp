/*
 * Sizes a window from the inside out. PluginContent picks an editor and takes its size from it,
 * adding room for the bar, and the window takes its size from the content. When the editor resizes
 * itself, childBoundsChanged() calls fitToEditor(), whose setSize() leads to resized(), which puts
 * the bar back at the bottom.
 */
#include "plugins/PluginWindow.h"

#include "ui/Palette.h"

namespace
{
constexpr int extraHeight = 40;
constexpr int extraMinimumWidth = 360;

/** The editor with the optional bar under it; follows an editor that resizes itself. */
struct PluginContent : public juce::Component
{
    PluginContent (juce::AudioProcessor& processor, juce::Component* extraComponent) : extra (extraComponent)
    {
        // A processor has one active editor at a time, so if one is already open elsewhere, this
        // window shows the generic editor instead of taking over the first.
        if (processor.hasEditor() && processor.getActiveEditor() == nullptr)
            editor.reset (processor.createEditorIfNeeded());

        if (editor == nullptr)
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (processor);

        addAndMakeVisible (*editor);

        if (extra != nullptr)
            addAndMakeVisible (*extra);

        fitToEditor();
    }

    ~PluginContent() override
    {
        // The bar belongs to the caller, so it is detached, not deleted.
        if (extra != nullptr)
            removeChildComponent (extra);

        editor.reset();
    }

    void fitToEditor()
    {
        // With the bar, an editor of 300 by 200 gives 360 by 240.
        const int width = extra != nullptr ? juce::jmax (editor->getWidth(), extraMinimumWidth) : editor->getWidth();
        const int height = editor->getHeight() + (extra != nullptr ? extraHeight : 0);
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override       { g.fillAll (Palette::window); }

    void resized() override
    {
        if (extra != nullptr)
        {
            const int h = juce::jmin (getHeight(), extraHeight);
            extra->setBounds (0, getHeight() - h, getWidth(), h);
        }

        editor->setTopLeftPosition (0, 0);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == editor.get())
            fitToEditor();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component* extra;
};
} // namespace

PluginWindow::PluginWindow (juce::AudioProcessor& p, const juce::String& title, juce::Component* extra)
    : juce::DocumentWindow (title, Palette::window, juce::DocumentWindow::closeButton, true), processor (&p)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new PluginContent (p, extra), true);
    setResizable (false, false);
    setAlwaysOnTop (true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    // Deletes the content, and with it the editor, while the window is still whole.
    clearContentComponent();
}

void PluginWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
