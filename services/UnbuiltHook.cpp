#include "services/UnbuiltHook.h"

#include <juce_core/juce_core.h>

void reportUnbuiltHook (const char* operation)
{
    juce::Logger::writeToLog (juce::String ("Not built yet: ") + operation
                              + " was called, but its feature is not part of this build; nothing done");
    jassertfalse;
}
