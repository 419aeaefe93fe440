#include "app/KeysWindow.h"

#include "app/CommandTable.h"
#include "app/KeyText.h"
#include "app/MenuModel.h"
#include "ui/Palette.h"

const char* const KeysWindow::statusText =
    "Keyboard shortcuts: the default keys are listed by menu; click a key to change it or + to add one. "
    "Changes are kept when you close this window.";

namespace
{
/** The framework's key editor, writing keys as the menus do ("Ctrl+S"). */
class KeyEditor : public juce::KeyMappingEditorComponent
{
public:
    using juce::KeyMappingEditorComponent::KeyMappingEditorComponent;
    juce::String getDescriptionForKeyPress (const juce::KeyPress& key) override { return keyText (key); }
};

void copyKeys (const juce::KeyPressMappingSet& from, juce::KeyPressMappingSet& to, const juce::Array<juce::CommandID>& ids)
{
    for (auto id : ids)
    {
        const auto keys = from.getKeyPressesAssignedToCommand (id);
        if (keys == to.getKeyPressesAssignedToCommand (id))
            continue;
        to.clearAllKeyPresses (id);
        for (const auto& key : keys)
            to.addKeyPress (id, key);
    }
}
} // namespace

juce::Array<juce::CommandID> KeysWindow::idsByMenu (juce::ApplicationCommandManager& manager)
{
    juce::Array<juce::CommandID> ids;
    const MenuModel::PlainItems plain;

    for (int index = 0; index < MenuModel::menuBarNames().size(); ++index)
    {
        const auto menu = MenuModel::buildMenu (index, manager, plain);
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (const auto& item = it.getItem(); item.commandManager != nullptr && item.itemID != 0)
                ids.addIfNotAlreadyThere (item.itemID);
    }

    for (int i = 0; i < manager.getNumCommands(); ++i)
        ids.addIfNotAlreadyThere (manager.getCommandForIndex (i)->commandID);

    // The editor groups by category in the order the categories first come,
    // so each category is moved to the place of the menu of its name
    // ("Insert into Multitrack" in the Edit menu must not bring the
    // Multitrack category before View).
    const auto menuNames = MenuModel::menuBarNames();
    const auto rank = [&] (juce::CommandID id)
    {
        const auto* info = manager.getCommandForID (id);
        const int index = info != nullptr ? menuNames.indexOf (info->categoryName) : -1;
        return index >= 0 ? index : menuNames.size();
    };
    std::stable_sort (ids.begin(), ids.end(), [&] (juce::CommandID a, juce::CommandID b) { return rank (a) < rank (b); });

    return ids;
}

KeysWindow::KeysWindow (juce::KeyPressMappingSet& mappings)
    : juce::DocumentWindow ("Keyboard Shortcuts", Palette::window, juce::DocumentWindow::closeButton, true),
      keyMappings (mappings)
{
    auto& manager = mappings.getCommandManager();
    const auto ids = idsByMenu (manager);
    for (auto id : ids)
        if (const auto* info = manager.getCommandForID (id))
            byMenu.registerCommand (*info);

    copyKeys (mappings, *byMenu.getKeyMappings(), ids);
    byMenu.getKeyMappings()->addChangeListener (this);

    auto editor = std::make_unique<KeyEditor> (*byMenu.getKeyMappings(), true);
    editor->setSize (520, 560);

    setUsingNativeTitleBar (true);
    setContentOwned (editor.release(), true);
    setResizable (true, false);
}

KeysWindow::~KeysWindow()
{
    clearContentComponent();
    byMenu.getKeyMappings()->removeChangeListener (this);
}

void KeysWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    copyKeys (*byMenu.getKeyMappings(), keyMappings, idsByMenu (keyMappings.getCommandManager()));
}

bool KeysWindow::keyPressed (const juce::KeyPress& key)
{
    // A key being assigned is read by the editor's own key box, which
    // takes Escape before this window sees it.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey))
    {
        closeButtonPressed();
        return true;
    }
    return juce::DocumentWindow::keyPressed (key);
}

void KeysWindow::closeButtonPressed()
{

    // A mapping that cannot be written stays in force for this run.
    if (! saveKeyMappings (keyMappings, keysFile()))
        juce::Logger::writeToLog ("Keyboard shortcuts could not be written to " + keysFile().getFullPathName());

    if (onCloseRequest)
        onCloseRequest();
}
