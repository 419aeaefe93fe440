// wavelot-plugin-scan <file>: loads one VST3 module and prints one line of
// XML per plug-in description it holds. The editor runs it for every file
// it scans, so a module that crashes or hangs while it loads ends this
// program instead of the editor. Exit code 0 when the module loaded.
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: wavelot-plugin-scan <plug-in file>\n";
        return 2;
    }

    // A plug-in may need the message manager while it is asked about itself.
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::String::fromUTF8 (argv[1]));

    const auto oneLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();

    for (auto* description : found)
        std::cout << description->createXml()->toString (oneLine).toStdString() << '\n';

    std::cout.flush();
    return found.isEmpty() ? 1 : 0;
}
