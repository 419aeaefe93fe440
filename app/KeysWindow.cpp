#include "app/KeysWindow.h"

#include "app/CommandTable.h"
#include "ui/Palette.h"

const char* const KeysWindow::statusText =
    "Keyboard shortcuts: the default keys are listed by menu; click a key to change it or + to add one. "
    "Changes are kept when you close this window.";

KeysWindow::KeysWindow (juce::KeyPressMappingSet& mappings)
    : juce::DocumentWindow ("Keyboard Shortcuts", Palette::window, juce::DocumentWindow::closeButton, true),
      keyMappings (mappings)
{
    auto editor = std::make_unique<juce::KeyMappingEditorComponent> (mappings, true);
    editor->setSize (520, 560);

    setUsingNativeTitleBar (true);
    setContentOwned (editor.release(), true);
    setResizable (true, false);
}

KeysWindow::~KeysWindow()
{
    clearContentComponent();
}

void KeysWindow::closeButtonPressed()
{
    // A mapping that cannot be written stays in force for this run.
    if (! saveKeyMappings (keyMappings, keysFile()))
        juce::Logger::writeToLog ("Keyboard shortcuts could not be written to " + keysFile().getFullPathName());

    if (onCloseRequest)
        onCloseRequest();
}
