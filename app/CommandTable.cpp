/*
 * Fills a command registry from the shell and the features, and loads and saves the user's changes
 * to the default keys. Loading checks the whole file before it touches the mapping set, and looks
 * up each command in the set's command manager, so the commands must be registered with that
 * manager before loadKeyMappings is called.
 */
#include "app/CommandTable.h"

#include "app/AutoEditController.h"
#include "app/BatchCommands.h"
#include "app/CommandDispatch.h"
#include "app/EffectsController.h"
#include "app/ExchangeController.h"
#include "app/FilesController.h"
#include "app/MicCheckController.h"
#include "app/MultitrackController.h"
#include "app/PluginsController.h"
#include "app/SessionController.h"

#include "ui/Theme.h"

juce::KeyPress commandKey (int keyCode, int modifiers)
{
    // The text character is 0, so a key press matches on key code and modifiers whatever character
    // it produces.
    return juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), 0);
}

void registerAllCommands (CommandRegistry& registry, const CommandTargets& targets)
{
    // The multitrack target is passed here as well as to its own registration below, because some
    // shell commands act on it in the Multitrack View.
    CommandDispatcher::registerCommands (registry, targets.shell, targets.multitrack);
    FilesController::registerCommands (registry, targets.files);
    SessionController::registerCommands (registry, targets.sessions);
    ExchangeController::registerCommands (registry, targets.exchange);
    BatchCommands::registerCommands (registry, targets.batch);
    MicCheckController::registerCommands (registry, targets.micCheck);
    MultitrackController::registerCommands (registry, targets.multitrack);
    AutoEditController::registerCommands (registry, targets.autoEdit);
    EffectsController::registerCommands (registry, targets.effects);
    PluginsController::registerCommands (registry, targets.plugins);
}

//==============================================================================
juce::File keysFile()
{
    return themeSettingFile().getSiblingFile ("keys.xml");
}

namespace
{
/** True when every entry maps a registered command to a valid key. */
bool isSoundKeyMapping (const juce::XmlElement& xml, const juce::ApplicationCommandManager& manager)
{
    // A file based on an empty key set is refused; a missing attribute counts as based on the
    // defaults, the form saveKeyMappings writes.
    if (! xml.hasTagName ("KEYMAPPINGS") || ! xml.getBoolAttribute ("basedOnDefaults", true))
        return false;

    for (auto* entry : xml.getChildIterator())
    {
        if (! entry->hasTagName ("MAPPING") && ! entry->hasTagName ("UNMAPPING"))
            return false;

        // The id is hexadecimal text; a missing or unreadable one gives 0 and fails the file.
        const auto id = entry->getStringAttribute ("commandId").getHexValue32();

        if (id == 0 || manager.getCommandForID (id) == nullptr)
            return false;

        if (! juce::KeyPress::createFromDescription (entry->getStringAttribute ("key")).isValid())
            return false;
    }

    return true;
}
} // namespace

bool loadKeyMappings (juce::KeyPressMappingSet& mappings, const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto xml = juce::parseXML (file);

    // The check has to come first, because restoreFromXml resets the set to its defaults before it
    // applies the entries. A sound file with no entries therefore restores the default keys.
    if (xml == nullptr || ! isSoundKeyMapping (*xml, mappings.getCommandManager()))
        return false;

    return mappings.restoreFromXml (*xml);
}

bool saveKeyMappings (const juce::KeyPressMappingSet& mappings, const juce::File& file)
{
    const auto xml = mappings.createXml (true);

    if (xml == nullptr)
        return false;

    return xml->writeTo (file);
}
