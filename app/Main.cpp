// The editor's process entry: the framework's application main around
// WavelotApplication.
#include "app/WavelotApplication.h"
#include "platform/WindowSystemSetup.h"

static juce::JUCEApplicationBase* createApplication()
{
    return new WavelotApplication();
}

int main (int argc, char* argv[])
{
    // Before the framework opens the display.
    platform::createWindowManagerAtoms();

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
