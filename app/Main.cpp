// The editor's process entry: the framework's application main around
// WavelotApplication, after what a terminal user asks of the command line
// alone, the refusal of an option it does not know, and the check for a
// display.
#include "app/CommandLineFiles.h"
#include "app/StartupSwitches.h"
#include "app/WavelotApplication.h"
#include "platform/WindowSystemSetup.h"

#include <cstdio>

// The command line, read once here from argv; the application object takes
// it from here.
static startup::CommandLine commandLine;

static juce::JUCEApplicationBase* createApplication()
{
    return new WavelotApplication (commandLine);
}

static void print (std::FILE* stream, const juce::String& text)
{
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stream);
    std::fflush (stream);
}

int main (int argc, char* argv[])
{
    // --help and --version are answered here, with or without a display,
    // and never handed to an editor that is already running.
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    commandLine = startup::CommandLine (arguments);

    switch (commandLine.getTerminalRequest())
    {
        case startup::TerminalRequest::help:    print (stdout, startup::helpText()); return 0;
        case startup::TerminalRequest::version: print (stdout, startup::versionLine()); return 0;
        case startup::TerminalRequest::none:    break;
    }

    // Taken for a file name, an unknown option opened nothing and hid the
    // file named after it; it is refused before a display or a running
    // editor is asked, and nothing is made.
    if (const auto& unknown = commandLine.getUnknownOption(); unknown.isNotEmpty())
    {
        print (stderr, startup::unknownOptionText (unknown));
        return startup::commandLineRefused;
    }

    // The framework's first window on no display ends the process with a
    // crash; without one, say so and stop before anything is made. The test
    // runs make no window and run without a display.
    std::string noDisplay;
    if (! platform::connectToDisplay (noDisplay) && ! commandLine.isTestRun())
    {
        print (stderr, "Wavelot needs a graphical display, and " + juce::String (noDisplay)
                           + ". Start it from a desktop session (over ssh, with X forwarding). "
                             "Wavelot --help lists what it takes on the command line.\n");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
