#include "ui/Theme.h"

#include "ui/Palette.h"
#include "ui/WavelotLook.h"
#include "services/AppFolders.h"
#include "services/FileReplace.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::File themeSettingFile()
{
    return settingsFolder().getChildFile ("theme.txt");
}

int parseThemeSetting (const juce::String& text)
{
    // Only the sign and the first digit matter once clamped, so a long run of
    // digits can never overflow. The trimmed text is kept alive while it is
    // read: trimming a line end makes a new string.
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (! p.isDigit())
        return 0;
    if (negative)
        return 0;

    int value = 0;
    while (p.isDigit() && value <= 2)
        value = value * 10 + (int) (*p++ - '0');
    return juce::jlimit (0, 2, value);
}

int readThemeSetting()
{
    return parseThemeSetting (themeSettingFile().loadFileAsString());
}

bool writeThemeSetting (int setting)
{
    return replaceFileText (themeSettingFile(), juce::String (juce::jlimit (0, 2, setting)));
}

bool isDarkTheme (int setting)
{
    if (setting == 2)
        return true;
    if (setting == 0)
        return juce::Desktop::getInstance().isDarkModeActive();
    return false;
}

namespace
{
// A text editor keeps the colour its text was typed in; plain editors (no
// colour of their own) take the new theme's text colour too.
void recolourEditorText (juce::Component& component)
{
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        if (! editor->isColourSpecified (juce::TextEditor::textColourId))
            editor->applyColourToAllText (editor->findColour (juce::TextEditor::textColourId), false);

    for (auto* child : component.getChildren())
        recolourEditorText (*child);
}
} // namespace

void applyTheme (int setting)
{
    setPalette (isDarkTheme (setting));

    if (auto* look = dynamic_cast<WavelotLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        look->applyColours();

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i)))
            window->setBackgroundColour (Palette::window);

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* component = desktop.getComponent (i))
        {
            component->sendLookAndFeelChange();
            recolourEditorText (*component);
            component->repaint();
        }
}
